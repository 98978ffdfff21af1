#pragma once
// WheelDust: dust thrown up behind the tram's wheels once it runs fast, thicker the nearer it is to
// its top speed, and none when it is slow or stands. The particles stay where they were thrown, so
// the tram leaves a trail.

#include "platform/render/particle_system.h"
#include "platform/scene/component.h"

namespace game {

class SplineFollower;

class WheelDust final : public platform::Component {
public:
    platform::Ref<game::SplineFollower> follower;  // the one on this object when left empty
    platform::Ref<platform::ParticleSystem> dust;
    float fromShare = 0.45f;  // of the top speed, where the dust begins
    float fullRate = 36.0f;   // particles per second at top speed

    // The dust's rate at `speed` with a top speed of `topSpeed`.
    static float Rate(float speed, float topSpeed, float fromShare, float fullRate);

protected:
    void Start() override;
    void Update() override;
};

}  // namespace game
