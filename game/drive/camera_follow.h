#pragma once
// CameraFollow: the rig of the three virtual cameras (menu, chase, level end), all pointed at the
// player's tram. LookAt: turns an object towards the object tagged "Player" and/or orbits it.

#include "platform/render/animation_curve.h"
#include "platform/scene/component.h"
#include "platform/scene/game_object.h"
#include "platform/vcam/virtual_camera.h"

namespace game {

class CameraFollow final : public platform::Component {
public:
    static inline platform::Ref<CameraFollow> instance;  // set at start-up
    platform::Ref<platform::VirtualCamera> FollowCam;
    platform::Ref<platform::VirtualCamera> startCam;
    platform::Ref<platform::VirtualCamera> LevelEndCam;

    // Points the six follow and look-at slots at GamePlay's _MainTram.
    void AssignPlayer();

protected:
    void Start() override;
};

class LookAt final : public platform::Component {
public:
    static inline platform::Ref<LookAt> instance;
    platform::Ref<platform::GameObject> target;  // the first object tagged "Player", found at start-up
    bool _startRotation = false;
    bool _startLooking = false;
    float speedMod = 0.0f;              // orbit, degrees per second
    float speedRot = 0.0f;              // input scale of rotCurve
    platform::AnimationCurve rotCurve;  // speedRot × frame time → largest turn this frame, degrees

protected:
    void Start() override;
    void Update() override;
};

}  // namespace game
