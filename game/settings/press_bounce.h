#pragma once
// PressBounce: a button answers the finger. While it is held it shrinks a little, and on release it
// springs back with a small overshoot. It follows the button's own state, so a press that slides off
// the button springs back too, and it runs on real time, so the paused game's buttons answer as well.

#include "platform/scene/component.h"
#include "platform/ui/controls.h"

namespace game {

class PressBounce final : public platform::Component {
public:
    platform::Ref<platform::Selectable> button;  // the control on this object when left empty
    float pressedScale = 0.92f;

    float scale() const { return scale_; }

protected:
    void Start() override;
    void OnDisable() override;
    void Update() override;

private:
    float scale_ = 1.0f, speed_ = 0.0f;
};

}  // namespace game
