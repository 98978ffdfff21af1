#pragma once
// GroundHitParticles: creates a particle effect at a fixed spot on the ground when a scene event
// calls "GroundHitPar". The effect looks after itself once created.

#include <memory>

#include "platform/render/particle_system.h"
#include "platform/scene/component.h"
#include "platform/scene/template.h"
#include "platform/scene/transform.h"

namespace game {

class GroundHitParticles final : public platform::Component {
public:
    platform::Ref<platform::Transform> _GroundPos;
    std::shared_ptr<const platform::Template> _Par;

    GroundHitParticles();

    // One new copy of _Par at _GroundPos's position and rotation.
    void GroundHitPar();
};

// On the root of a one-shot effect: the effect goes once its particles have all died, so a copy made
// for each hit never piles up.
class EffectLifetime final : public platform::Component {
protected:
    void Update() override;

private:
    bool seen_ = false;  // a particle was alive
};

}  // namespace game
