#pragma once
// ParticleSystem: a small CPU particle effect. It emits by rate and by bursts within a cycle of
// `duration` seconds (looping or once), moves each particle by its velocity and gravity, and blends
// colour and size from start to end over the particle's life. The renderer reads particles().
//
// Play() starts a cycle (it does nothing while already playing). Stop() ends the emission at once;
// the live particles finish their lives and fade out. isPlaying() is true from Play until Stop, or
// for a one-shot system until its cycle is over and its last particle has died.
// Deactivating the object (or disabling the component) stops and clears it; with playOnAwake it
// starts again when enabled.
//
// Particles are simulated in PostLateUpdate, in scaled time unless useUnscaledTime is set. Storage
// is reserved for maxParticles when the system wakes and when it plays, so frames allocate nothing.

#include <cstdint>
#include <vector>

#include "platform/core/random.h"
#include "platform/render/material.h"
#include "platform/scene/world.h"

namespace platform {

struct Particle {
    Vec3 position{0.0f};  // in the simulation space: world, or the system's own local space
    Vec3 velocity{0.0f};
    Color color{};
    float size = 1.0f;
    float age = 0.0f;
    float lifetime = 1.0f;
};

// A value drawn uniformly between min and max for each new particle.
struct ParticleRange {
    float min = 0.0f;
    float max = 0.0f;
};

struct ParticleBurst {
    float time = 0.0f;  // seconds into the cycle
    int count = 0;
};

// Emission directions, around the system's local up (+y) axis.
enum class ParticleShape { Sphere, Hemisphere, Cone };
enum class SimulationSpace { Local, World };

class ParticleSystem final : public Component {
public:
    // ---- main
    float duration = 5.0f;  // seconds of one cycle
    bool looping = true;
    bool playOnAwake = true;
    ParticleRange startLifetime{5.0f, 5.0f};
    ParticleRange startSpeed{5.0f, 5.0f};
    float startSize = 1.0f;
    float endSize = 1.0f;
    Color startColor{};
    Color endColor{1.0f, 1.0f, 1.0f, 0.0f};
    float gravityModifier = 0.0f;  // times 9.81 m/s² downwards
    int maxParticles = 1000;
    SimulationSpace simulationSpace = SimulationSpace::Local;
    bool useUnscaledTime = false;
    // 0: a seed of its own from the order in which systems wake, so runs repeat exactly.
    std::uint64_t randomSeed = 0;

    // ---- emission
    float rateOverTime = 10.0f;  // particles per second while emitting
    std::vector<ParticleBurst> bursts;

    // ---- shape
    ParticleShape shape = ParticleShape::Cone;
    float angle = 25.0f;  // the cone's half angle, degrees
    float radius = 0.0f;  // emit from within this distance of the centre (a disc for the cone)

    // ---- look
    MaterialPtr material;  // none: the renderer's default particle look

    // ---- playback
    void Play();
    void Stop();
    // Removes every live particle at once.
    void Clear();
    // Emits `count` particles now, playing or not (up to maxParticles).
    void Emit(int count);

    bool isPlaying() const { return playing_; }
    bool isEmitting() const { return emitting_; }
    int particleCount() const { return static_cast<int>(particles_.size()); }
    const std::vector<Particle>& particles() const { return particles_; }
    // Seconds into the current cycle.
    float time() const { return cycleTime_; }

    // Where a particle is in the world (particles of a local system move with their object).
    Vec3 WorldPosition(const Particle& particle) const;
    // Maps the simulation space to the world: the object's matrix, or identity.
    Mat4 SimulationToWorld() const;

    // Advances the system by dt seconds; the frame does this in PostLateUpdate.
    void Simulate(float dt);

protected:
    void Awake() override;
    void OnEnable() override;
    void OnDisable() override;

private:
    void Reserve();
    void EmitOne(const Mat4& toSimulation, const Quat& rotationToSimulation);
    void EmitCount(int count);
    void AdvanceCycle(float dt, int& toEmit);

    std::vector<Particle> particles_;
    Random random_;
    float cycleTime_ = 0.0f;
    float emitDebt_ = 0.0f;  // fractional particles owed by the emission rate
    bool playing_ = false;
    bool emitting_ = false;
};

// Runs every active particle system once per frame, after the animators and tweens.
class ParticleSimulation final : public WorldSystem {
public:
    static constexpr int kOrder = 30;

    explicit ParticleSimulation(World& world);

    void Register(Ref<ParticleSystem> system);
    // Every registered system that still exists, active or not (renderers check activeness).
    const std::vector<Ref<ParticleSystem>>& systems() const { return systems_; }
    // Seeds for systems without one of their own.
    std::uint64_t NextSeed() { return ++seeds_; }

    void PostLateUpdate(float dt) override;
    int Order() const override { return kOrder; }

private:
    World& world_;
    std::vector<Ref<ParticleSystem>> systems_;
    std::uint64_t seeds_ = 0;
};

}  // namespace platform
