/*
 * Once a frame the train's nearness to the crossing becomes one of three states, -1, 0 or 1, and
 * Show paints the two lamp materials to match. The clock picks the lamp and runs only while the
 * train is near.
 */
#include "game/drive/crossing_lights.h"

#include <algorithm>
#include <cmath>

#include "platform/scene/world.h"

namespace game {

int CrossingLights::LitLamp(float clock, float blinkSeconds) {
    if (blinkSeconds <= 0.0f) return 0;
    // With blinkSeconds 0.45, a clock of 0.5 gives floor(1.11) = 1, the second lamp; 1.0 gives 2,
    // the first again.
    return static_cast<int>(std::floor(clock / blinkSeconds)) % 2;
}

float CrossingLights::DistanceToTrain(platform::Vec3 point, platform::Vec3 front, platform::Vec3 forward,
                                      float length) {
    const platform::Vec2 p{point.x, point.z}, head{front.x, front.z};
    platform::Vec2 back{-forward.x, -forward.z};
    const float size = glm::length(back);
    if (size > 1e-6f) back /= size;
    // The clamp keeps the nearest spot on the train: a point ahead of the front gives 0 and is
    // measured to the front itself.
    const float along = std::clamp(glm::dot(p - head, back), 0.0f, std::max(0.0f, length));
    return glm::length(p - (head + back * along));
}

void CrossingLights::Start() {
    // shown_ starts at -2, so this first call gets past Show's equality check and darkens both
    // lamps.
    Show(-1);
}

void CrossingLights::Update() {
    if (!train) return;
    const auto& t = *train;
    const bool near = DistanceToTrain(crossing, t.position(), t.forward(), trainLength) <= nearDistance;
    // Each approach starts on the first lamp.
    if (near && !near_) clock_ = 0.0f;
    near_ = near;
    if (near) clock_ += Time().deltaTime;
    Show(near ? LitLamp(clock_, blinkSeconds) : -1);
}

void CrossingLights::Show(int litLamp) {
    if (litLamp == shown_) return;  // only a change touches the materials
    shown_ = litLamp;
    if (lampA) lampA->SetColor(litLamp == 0 ? lit : dark);
    if (lampB) lampB->SetColor(litLamp == 1 ? lit : dark);
}

}  // namespace game
