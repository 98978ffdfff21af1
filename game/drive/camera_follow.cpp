#include "game/drive/camera_follow.h"

#include "game/flow/game_play.h"
#include "platform/scene/world.h"
#include "platform/time/time.h"

namespace game {

void CameraFollow::Start() {
    instance = Self();
    AssignPlayer();
}

void CameraFollow::AssignPlayer() {
    // Every camera gets the tram, the level-end one too, though it is shown only near the finish:
    // a tram exchanged in the garage must be the one it frames.
    const platform::Ref<platform::Transform> tram = GamePlay::instance->_MainTram->TransformRef();
    FollowCam->follow = tram;
    FollowCam->lookAt = tram;
    startCam->follow = tram;
    startCam->lookAt = tram;
    LevelEndCam->follow = tram;
    LevelEndCam->lookAt = tram;
}

void LookAt::Start() {
    instance = Self();
    target = world().FindWithTag("Player");
}

void LookAt::Update() {
    const float dt = Time().deltaTime;
    // Paused: nothing turns, whatever the curve gives at 0.
    if (!target || dt <= 0.0f) return;
    auto& own = transform();
    const platform::Vec3 centre = target->transform().position();
    if (_startLooking) {
        const platform::Quat look = platform::LookRotation(centre - own.position());
        own.SetRotation(platform::RotateTowards(own.rotation(), look, rotCurve(speedRot * dt)));
    }
    if (_startRotation) {
        const platform::Quat orbit = platform::AngleAxisDegrees(speedMod * dt, platform::kWorldUp);
        own.SetPositionAndRotation(centre + orbit * (own.position() - centre),
                                   glm::normalize(orbit * own.rotation()));
    }
}

}  // namespace game
