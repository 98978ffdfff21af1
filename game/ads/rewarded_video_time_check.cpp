/*
 * Switches the world's time scale between 0 and 1; no earlier value is remembered.
 */
#include "game/ads/rewarded_video_time_check.h"

#include "platform/scene/world.h"

namespace game {

void RewardedVideoTimeCheck::OnEnable() {
    world().time().timeScale = 0.0f;
}

void RewardedVideoTimeCheck::OnDisable() {
    world().time().timeScale = 1.0f;
}

}  // namespace game
