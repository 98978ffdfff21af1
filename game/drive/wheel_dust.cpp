/*
 * Each frame turns the follower's speed into a particle rate for the dust and starts the particle
 * system once that rate is above zero.
 */
#include "game/drive/wheel_dust.h"

#include <algorithm>

#include "game/drive/spline_follower.h"
#include "platform/scene/game_object.h"

namespace game {

float WheelDust::Rate(float speed, float topSpeed, float fromShare, float fullRate) {
    // Keeps both divisions below from dividing by zero.
    if (topSpeed <= 0.0f || fromShare >= 1.0f) return 0.0f;
    const float share = std::clamp(speed / topSpeed, 0.0f, 1.0f);
    // With fromShare 0.45 and fullRate 36, a share of 0.725 is halfway up the ramp and gives 18.
    return share <= fromShare ? 0.0f : fullRate * (share - fromShare) / (1.0f - fromShare);
}

void WheelDust::Start() {
    if (!follower) follower = gameObject().GetComponent<game::SplineFollower>();
}

void WheelDust::Update() {
    if (!dust || !follower) return;
    // A stopped follower (the finish, a crash, the tutorial's stop) throws no dust.
    const float speed = follower->enabled() ? follower->tempSpeed : 0.0f;
    const float rate = Rate(speed, follower->followSpeed, fromShare, fullRate);
    dust->rateOverTime = rate;
    if (rate > 0.0f && !dust->isPlaying()) dust->Play();
}

}  // namespace game
