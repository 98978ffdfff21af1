#include "game/drive/ground_hit_particles.h"

#include <stdexcept>

#include "platform/scene/game_object.h"

namespace game {

GroundHitParticles::GroundHitParticles() {
    // Registered at construction so a scene event wired before the object wakes still finds it.
    RegisterOperation("GroundHitPar", [this] { GroundHitPar(); });
}

void GroundHitParticles::GroundHitPar() {
    if (!_Par) throw std::logic_error("GroundHitParticles on '" + gameObject().name() + "': _Par is not set");
    Instantiate(*_Par, _GroundPos->position(), _GroundPos->rotation());
}

void EffectLifetime::Update() {
    int alive = 0;
    for (const auto& system : gameObject().GetComponentsInChildren<platform::ParticleSystem>())
        alive += system->isPlaying() ? 1 : system->particleCount();
    seen_ = seen_ || alive > 0;
    if (seen_ && alive == 0) Destroy(gameObject());
}

}  // namespace game
