#pragma once
// PanelAppear: a card grows into place instead of popping up. Each time it is shown it starts a
// little small and eases out to its own size in under a fifth of a second, while the veil behind it
// darkens from clear. It runs on real time, so the paused game's cards open the same way, and it
// never holds back a press: the card and its buttons take the finger from the first frame.

#include "platform/scene/component.h"
#include "platform/ui/graphic.h"

namespace game {

class PanelAppear final : public platform::Component {
public:
    platform::Ref<platform::Graphic> veil;  // fades in with the card; none: only the card grows
    float duration = 0.18f;                 // seconds of real time
    float fromScale = 0.9f;                 // the card's share of its size on the first frame

    bool appearing() const { return elapsed_ < duration; }
    // How far the card has come, 0 when shown to 1 when in place.
    float progress() const;

protected:
    void OnEnable() override;
    void OnDisable() override;
    void Update() override;

private:
    void Apply();

    float elapsed_ = 0.0f;
    float rest_ = 1.0f;     // the card's own scale, as its layout leaves it
    float written_ = 1.0f;  // the scale this component last set, to notice a layout that set another
};

}  // namespace game
