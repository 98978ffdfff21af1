/*
 * Emits particles and moves them, and runs the systems of a world once a frame. A ParticleSystem
 * registers itself in Awake; ParticleSimulation then calls Simulate on the active ones, which ages
 * and moves the living particles before adding new ones. Emission from the timeline and from Emit
 * both pass through EmitCount, which holds the limit on live particles. Two flags carry the
 * playback state: emitting_ while the cycle runs, and playing_ until the last particle has gone
 * too.
 */
#include "platform/render/particle_system.h"

#include <algorithm>
#include <cmath>

#include <glm/gtc/constants.hpp>

namespace platform {
namespace {
constexpr float kGravity = 9.81f;
// A lifetime range of zero or below still yields a positive lifetime, so age divided by lifetime
// is always defined.
constexpr float kShortestLife = 0.0001f;
// A frame longer than this many cycles is a hitch; the rest of it emits nothing.
constexpr int kMaxCyclesPerStep = 8;
// Frame times summed in floats fall a hair short of a cycle's end.
constexpr float kTimeSlack = 1e-5f;
}  // namespace

// ---------------------------------------------------------------------------------------------------
// Playback

void ParticleSystem::Awake() {
    auto& simulation = world().System<ParticleSimulation>();
    // A randomSeed of 0 means none was chosen, and the simulation supplies one; any other value
    // repeats the same sequence of random draws.
    random_.Seed(randomSeed != 0 ? randomSeed : simulation.NextSeed());
    simulation.Register(Self());
    Reserve();
}

void ParticleSystem::OnEnable() {
    if (playOnAwake) Play();
}

// Stop comes first so that emission is off by the time the particles are cleared.
void ParticleSystem::OnDisable() {
    Stop();
    Clear();
}

void ParticleSystem::Reserve() {
    const size_t wanted = static_cast<size_t>(std::max(maxParticles, 0));
    // Only ever grows the storage. A negative maxParticles counts as zero.
    if (particles_.capacity() < wanted) particles_.reserve(wanted);
}

// Calling it while already playing does not restart the cycle. After a Stop it begins a new one
// and leaves any particles still alive in place.
void ParticleSystem::Play() {
    if (playing_) return;
    Reserve();
    playing_ = true;
    emitting_ = true;
    cycleTime_ = 0.0f;
    emitDebt_ = 0.0f;
}

// Living particles are kept: Simulate does not look at playing_ and goes on ageing them until they
// expire.
void ParticleSystem::Stop() {
    playing_ = false;
    emitting_ = false;
}

void ParticleSystem::Clear() {
    particles_.clear();
    // A system that is still emitting keeps playing and fills up again.
    if (!emitting_) playing_ = false;
}

// Works without Play, since Simulate moves whatever is alive.
void ParticleSystem::Emit(int count) {
    Reserve();
    EmitCount(count);
}

// ---------------------------------------------------------------------------------------------------
// Simulation

Mat4 ParticleSystem::SimulationToWorld() const {
    return simulationSpace == SimulationSpace::World ? Mat4(1.0f) : transform().LocalToWorldMatrix();
}

Vec3 ParticleSystem::WorldPosition(const Particle& particle) const {
    return simulationSpace == SimulationSpace::World ? particle.position
                                                     : transform().TransformPoint(particle.position);
}

void ParticleSystem::Simulate(float dt) {
    // Written as a negation so that NaN is turned away together with zero and negative steps.
    if (!(dt > 0.0f) || !std::isfinite(dt)) return;
    // Most systems wait for their moment with nothing alive: there is nothing to age or emit.
    if (particles_.empty() && !emitting_) {
        playing_ = false;
        return;
    }

    const Vec3 down(0.0f, -kGravity * gravityModifier, 0.0f);
    // In local space the world's down must be expressed in the system's own axes: for a system
    // turned upside down, local gravity points along +y.
    const Vec3 gravity =
        simulationSpace == SimulationSpace::World ? down : glm::inverse(transform().rotation()) * down;
    const Color colorSpan{endColor.r - startColor.r, endColor.g - startColor.g, endColor.b - startColor.b,
                          endColor.a - startColor.a};
    const float sizeSpan = endSize - startSize;
    for (size_t i = 0; i < particles_.size();) {
        Particle& p = particles_[i];
        p.age += dt;
        if (p.age >= p.lifetime) {
            // The last particle fills the gap, which avoids shifting the rest but does not keep
            // their order. i stays put because the particle moved in has not been aged yet.
            p = particles_.back();
            particles_.pop_back();
            continue;
        }
        // Velocity changes before position, so gravity already acts on the movement of this same
        // step.
        p.velocity += gravity * dt;
        p.position += p.velocity * dt;
        const float t = p.age / p.lifetime;  // below 1 here
        p.color = {startColor.r + colorSpan.r * t, startColor.g + colorSpan.g * t,
                   startColor.b + colorSpan.b * t, startColor.a + colorSpan.a * t};
        p.size = startSize + sizeSpan * t;
        ++i;
    }

    int toEmit = 0;
    // Emission follows the ageing loop, so new particles are not aged or moved until the next
    // step.
    if (emitting_) AdvanceCycle(dt, toEmit);
    EmitCount(toEmit);
    // A one-shot system plays until its cycle is over and its last particle has gone.
    if (playing_ && !emitting_ && particles_.empty()) playing_ = false;
}

// Walks dt along the cycle, splitting it where the cycle ends. With a looping duration of 1,
// cycleTime_ at 0.9 and dt of 0.3, the first pass covers 0.9 to 1 and the second 0 to 0.2. At 25
// particles a second that is 7.5 owed: 7 are emitted and 0.5 is carried over.
void ParticleSystem::AdvanceCycle(float dt, int& toEmit) {
    const float cycle = std::max(duration, 0.0f);
    const float rate = std::max(rateOverTime, 0.0f);
    if (cycle == 0.0f) {
        // No time to emit over: the bursts at the start fire once and the cycle is over.
        for (const auto& burst : bursts)
            if (burst.time <= 0.0f) toEmit += std::max(burst.count, 0);
        emitting_ = false;
        return;
    }
    float remaining = dt;
    for (int pass = 0; pass < kMaxCyclesPerStep && remaining > 0.0f; ++pass) {
        const float start = cycleTime_;
        const bool wraps = start + remaining >= cycle - kTimeSlack;
        const float stop = wraps ? cycle : start + remaining;
        // The start counts and the end does not, so a burst exactly where two steps meet fires
        // once. A burst timed at or after the duration falls in no interval.
        for (const auto& burst : bursts)
            if (burst.time >= start && burst.time < stop) toEmit += std::max(burst.count, 0);
        // When the slack ends a cycle slightly early, stop - start is more than the time left. The
        // minimum keeps remaining from going below zero and emits nothing for time that has not
        // passed.
        emitDebt_ += rate * std::min(stop - start, remaining);
        remaining -= std::min(stop - start, remaining);
        cycleTime_ = stop;
        if (!wraps) break;
        if (!looping) {
            emitting_ = false;
            break;
        }
        cycleTime_ = 0.0f;
    }
    const float whole = std::floor(emitDebt_);
    emitDebt_ -= whole;
    // Limited while still a float, as a very high rate could exceed what an int holds. The amount
    // above the limit is dropped, not owed.
    toEmit += static_cast<int>(std::min(whole, static_cast<float>(std::max(maxParticles, 0))));
}

void ParticleSystem::EmitCount(int count) {
    // With a limit of 100 and 90 alive, a request for 25 adds 10. Negative requests end at the
    // check below.
    count = std::min(count, std::max(maxParticles, 0) - particleCount());
    if (count <= 0) return;
    const bool world = simulationSpace == SimulationSpace::World;
    const Mat4 toSimulation = world ? transform().LocalToWorldMatrix() : Mat4(1.0f);
    // Velocities take the rotation alone, so scaling the object moves the starting points but does
    // not change the speed.
    const Quat rotationToSimulation = world ? transform().rotation() : IdentityRotation();
    for (int i = 0; i < count; ++i)
        EmitOne(toSimulation, rotationToSimulation);
}

void ParticleSystem::EmitOne(const Mat4& toSimulation, const Quat& rotationToSimulation) {
    // Directions uniform over the cap around +y that the shape allows.
    float lowestCos = -1.0f;
    if (shape == ParticleShape::Hemisphere) lowestCos = 0.0f;
    if (shape == ParticleShape::Cone) lowestCos = std::cos(glm::radians(std::clamp(angle, 0.0f, 180.0f)));
    // Equal ranges of the cosine cover equal areas of a sphere, so a uniform draw here does not
    // crowd directions near the axis. A cone of 60 degrees draws from 0.5 to 1, and one of 90
    // matches the hemisphere.
    const float c = random_.Range(lowestCos, 1.0f);
    const float s = std::sqrt(std::max(0.0f, 1.0f - c * c));
    const float phi = random_.Range(0.0f, glm::two_pi<float>());
    const Vec3 direction(s * std::cos(phi), c, s * std::sin(phi));

    Vec3 origin(0.0f);
    if (radius > 0.0f) {
        if (shape == ParticleShape::Cone) {
            // The square root spreads points evenly over the disc: a draw of 0.25 gives half the
            // radius, and that inner half holds a quarter of the area.
            const float r = radius * std::sqrt(random_.Value());
            const float around = random_.Range(0.0f, glm::two_pi<float>());
            origin = Vec3(r * std::cos(around), 0.0f, r * std::sin(around));
        } else {
            // The cube root does the same for a volume: a draw of 0.125 gives half the radius. The
            // particle starts on the line it will fly along.
            origin = direction * (radius * std::cbrt(random_.Value()));
        }
    }

    Particle p;
    p.position = Vec3(toSimulation * Vec4(origin, 1.0f));
    p.velocity = rotationToSimulation * direction * random_.Range(startSpeed.min, startSpeed.max);
    p.lifetime = std::max(random_.Range(startLifetime.min, startLifetime.max), kShortestLife);
    p.color = startColor;
    p.size = startSize;
    particles_.push_back(p);
}

// ---------------------------------------------------------------------------------------------------
// The frame's pass

ParticleSimulation::ParticleSimulation(World& world) : world_(world) {
    systems_.reserve(64);
}

void ParticleSimulation::Register(Ref<ParticleSystem> system) {
    systems_.push_back(std::move(system));
}

void ParticleSimulation::PostLateUpdate(float dt) {
    // Dropping references to destroyed systems here means a system does not have to unregister.
    std::erase_if(systems_, [](const Ref<ParticleSystem>& s) { return !s; });
    const float unscaled = world_.time().unscaledDeltaTime;
    // The index and the size are read afresh each time, so the loop still holds if systems_ grows
    // during the pass.
    for (size_t i = 0; i < systems_.size(); ++i) {
        ParticleSystem* system = systems_[i].get();
        if (!system || !system->isActiveAndEnabled()) continue;
        const float step = system->useUnscaledTime ? unscaled : dt;
        world_.SafeCall(*system, "ParticleSystem", [&] { system->Simulate(step); });
    }
}

}  // namespace platform
