#include "game/settings/press_bounce.h"

#include <algorithm>
#include <cmath>

#include "platform/scene/game_object.h"
#include "platform/scene/world.h"

namespace game {

namespace {

// A stiff, lightly damped spring: down in a few frames, back in about a sixth of a second with a
// small overshoot.
constexpr float kStiffness = 900.0f;
constexpr float kDamping = 28.0f;
constexpr float kMaxStep = 1.0f / 120.0f;  // the spring is stepped finely whatever the frame rate

}  // namespace

void PressBounce::Start() {
    if (!button) button = gameObject().GetComponent<platform::Selectable>();
}

void PressBounce::OnDisable() {
    // A hidden button shows again at rest.
    if (scale_ == 1.0f && speed_ == 0.0f) return;
    scale_ = 1.0f;
    speed_ = 0.0f;
    transform().SetLocalScale(platform::Vec3(1.0f));
}

void PressBounce::Update() {
    float dt = Time().unscaledDeltaTime;
    const bool pressed = button && button->currentState() == platform::SelectionState::Pressed;
    const float target = pressed ? pressedScale : 1.0f;
    if (!pressed && scale_ == 1.0f && speed_ == 0.0f) return;  // at rest: nothing to do
    while (dt > 0.0f) {
        const float step = std::min(dt, kMaxStep);
        speed_ += (kStiffness * (target - scale_) - kDamping * speed_) * step;
        scale_ += speed_ * step;
        dt -= step;
    }
    if (!pressed && std::abs(scale_ - 1.0f) < 1e-3f && std::abs(speed_) < 1e-2f) {
        scale_ = 1.0f;
        speed_ = 0.0f;
    }
    transform().SetLocalScale(platform::Vec3(scale_, scale_, 1.0f));
}

}  // namespace game
