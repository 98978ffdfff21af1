#pragma once
// WinConfetti: two party poppers at the bottom corners of the win panel fire a burst of paper each
// time the panel is shown. The pieces rise, slow, fall and flutter (a flat piece turning shows its
// edge), then hide. The same seed every time, on the game's step, so a replay looks the same.

#include <cstdint>
#include <vector>

#include "platform/core/math.h"
#include "platform/scene/component.h"
#include "platform/ui/rect_transform.h"

namespace game {

class WinConfetti final : public platform::Component {
public:
    // The pieces: the first half anchored at the bottom left corner, the rest at the bottom right.
    std::vector<platform::Ref<platform::RectTransform>> pieces;
    float lifetime = 2.6f;
    float gravity = 1900.0f;  // canvas units per second squared

    void Fire();
    bool firing() const { return clock_ < lifetime; }

protected:
    void OnEnable() override { Fire(); }
    void Update() override;

private:
    struct Piece {
        platform::Vec2 start, velocity;
        float spin, phase, delay;
    };
    std::vector<Piece> state_;
    float clock_ = 1e9f;
};

}  // namespace game
