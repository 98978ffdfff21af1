#include "game/settings/panel_appear.h"

#include <algorithm>

#include "platform/scene/game_object.h"
#include "platform/scene/world.h"

namespace game {

float PanelAppear::progress() const {
    if (duration <= 0.0f) return 1.0f;
    return std::clamp(elapsed_ / duration, 0.0f, 1.0f);
}

void PanelAppear::OnEnable() {
    elapsed_ = 0.0f;
    rest_ = written_ = transform().localScale().x;
    Apply();
}

void PanelAppear::OnDisable() {
    // A hidden card waits at its own size, so nothing else ever sees it half grown.
    elapsed_ = duration;
    Apply();
}

void PanelAppear::Update() {
    if (!appearing()) return;
    elapsed_ += Time().unscaledDeltaTime;
    Apply();
}

void PanelAppear::Apply() {
    platform::Vec3 scale = transform().localScale();
    // A layout that placed the card anew (the screen turned) has the last word on its size.
    if (scale.x != written_) rest_ = scale.x;
    const float t = progress();
    const float eased = 1.0f - (1.0f - t) * (1.0f - t) * (1.0f - t);  // ease-out cubic
    written_ = rest_ * (fromScale + (1.0f - fromScale) * eased);
    scale.x = scale.y = written_;
    transform().SetLocalScale(scale);
    if (platform::Graphic* shade = veil.get()) shade->fadeAlpha = eased;
}

}  // namespace game
