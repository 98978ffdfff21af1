/*
 * Steps particle systems through a World in 0.02 s frames and checks how particles are emitted,
 * aged, moved, capped and cleared, and what isPlaying reports meanwhile. MakeSystem configures a
 * system with play-on-awake off, so the test chooses when emission begins. Rates and bursts need
 * Play, while Emit adds particles directly, and these move without it. Results are read from the
 * live particles after RunFor or single steps.
 */
#include "platform/render/particle_system.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace platform {
namespace {

constexpr float kDt = 0.02f;

// Adding 0.5 before the cast rounds to the nearest frame; without it a quotient such as 14.999 for
// 0.3 s would lose a frame.
void RunFor(World& world, float seconds) {
    const int frames = static_cast<int>(seconds / kDt + 0.5f);
    for (int i = 0; i < frames; ++i)
        world.Step(kDt);
}

// A system that waits for Play, set up before it wakes as a scene would.
ParticleSystem& MakeSystem(World& world, const std::function<void(ParticleSystem&)>& setUp) {
    ParticleSystem* system = nullptr;
    world.Build([&] {
        system = &world.CreateObject("Sparkles").AddComponent<ParticleSystem>();
        system->playOnAwake = false;
        // Runs after playOnAwake is cleared, so a test's own settings have the last word.
        setUp(*system);
    });
    return *system;
}

TEST(ParticleSystem, PlayEmitsAndStopLetsTheLiveParticlesFadeOut) {
    World world;
    auto& sparkles = MakeSystem(world, [](ParticleSystem& s) {
        // 50 a second is one particle per frame, so 0.5 s gives about 25, and none has reached its
        // 1 s lifetime by then.
        s.rateOverTime = 50.0f;
        s.startLifetime = {1.0f, 1.0f};
        s.startColor = {1, 1, 1, 1};
        s.endColor = {1, 1, 1, 0};
    });
    RunFor(world, 0.5f);
    EXPECT_FALSE(sparkles.isPlaying());
    EXPECT_EQ(sparkles.particleCount(), 0);

    sparkles.Play();
    EXPECT_TRUE(sparkles.isPlaying());
    RunFor(world, 0.5f);
    EXPECT_NEAR(sparkles.particleCount(), 25, 1);

    sparkles.Stop();
    EXPECT_FALSE(sparkles.isPlaying());
    const int live = sparkles.particleCount();
    RunFor(world, 0.3f);
    EXPECT_EQ(sparkles.particleCount(), live) << "stopping emits no more but keeps the live ones";
    const auto& particles = sparkles.particles();
    // The oldest particle is about 0.8 s into its 1 s life, so its alpha, fading from 1 to 0,
    // should be near 0.2.
    const float oldest = std::max_element(particles.begin(), particles.end(), [](auto& a, auto& b) {
                             return a.age < b.age;
                         })->color.a;
    EXPECT_LT(oldest, 0.3f);
    // 1.1 s after Stop even the youngest particle has outlived its 1 s.
    RunFor(world, 0.8f);
    EXPECT_EQ(sparkles.particleCount(), 0);
}

TEST(ParticleSystem, AOneShotBurstPlaysUntilItsLastParticleDies) {
    World world;
    auto& burst = MakeSystem(world, [](ParticleSystem& s) {
        s.looping = false;
        s.duration = 0.5f;
        s.rateOverTime = 0.0f;
        s.bursts = {{0.0f, 30}, {0.2f, 5}};
        s.startLifetime = {1.0f, 1.0f};
    });
    burst.Play();
    world.Step(kDt);
    EXPECT_EQ(burst.particleCount(), 30);
    // At 0.32 s the second burst, due at 0.2 s, has added its 5, and none of the first 30 has
    // died.
    RunFor(world, 0.3f);
    EXPECT_EQ(burst.particleCount(), 35);
    EXPECT_TRUE(burst.isEmitting());  // the cycle lasts 0.5 s
    // At 1.62 s the cycle is over and the last burst, born near 0.2 s, died near 1.2 s, so nothing
    // keeps the system playing.
    RunFor(world, 1.3f);
    EXPECT_EQ(burst.particleCount(), 0);
    EXPECT_FALSE(burst.isPlaying());
}

TEST(ParticleSystem, NeverExceedsMaxParticlesAndKeepsItsStorage) {
    World world;
    auto& fountain = MakeSystem(world, [](ParticleSystem& s) {
        // 10000 a second is 200 per frame, twice the cap, so the first frame already fills the
        // system.
        s.rateOverTime = 10000.0f;
        s.maxParticles = 100;
    });
    fountain.Play();
    world.Step(kDt);
    const Particle* storage = fountain.particles().data();
    for (int i = 0; i < 100; ++i) {
        world.Step(kDt);
        ASSERT_LE(fountain.particleCount(), 100);
    }
    EXPECT_EQ(fountain.particleCount(), 100);
    EXPECT_EQ(fountain.particles().data(), storage) << "frames must not reallocate";
}

TEST(ParticleSystem, LocalParticlesMoveWithTheirObjectWorldParticlesStayBehind) {
    for (auto space : {SimulationSpace::Local, SimulationSpace::World}) {
        World world;
        auto& trail = MakeSystem(world, [&](ParticleSystem& s) {
            s.simulationSpace = space;
            s.startSpeed = {0.0f, 0.0f};
            s.rateOverTime = 0.0f;
        });
        // Emitted at the origin with no speed, so any change in x can only come from moving the
        // object afterwards.
        trail.Emit(1);
        trail.transform().SetLocalPosition(Vec3(10.0f, 0.0f, 0.0f));
        world.Step(kDt);
        const float x = trail.WorldPosition(trail.particles().front()).x;
        EXPECT_FLOAT_EQ(x, space == SimulationSpace::Local ? 10.0f : 0.0f);
    }
}

TEST(ParticleSystem, ConeSpeedAndGravityShapeTheFlight) {
    World world;
    auto& jet = MakeSystem(world, [](ParticleSystem& s) {
        s.angle = 0.0f;  // straight up
        s.startSpeed = {4.0f, 4.0f};
        s.gravityModifier = 1.0f;
        s.rateOverTime = 0.0f;
    });
    jet.Emit(1);
    RunFor(world, 0.4f);
    const Particle& p = jet.particles().front();
    EXPECT_NEAR(p.position.x, 0.0f, 1e-4f);
    // 20 steps leave 4 - 3.924 = 0.076 of upward speed. Stepping puts the height about 0.5 * 9.81
    // * 0.4 * 0.02 = 0.039 below the exact 0.815, within the 0.05 allowed.
    EXPECT_NEAR(p.velocity.y, 4.0f - 9.81f * 0.4f, 1e-3f);
    // Semi-implicit steps land within a step's worth of the exact arc.
    EXPECT_NEAR(p.position.y, 4.0f * 0.4f - 0.5f * 9.81f * 0.4f * 0.4f, 0.05f);
}

TEST(ParticleSystem, DeactivatingClearsAndPlayOnAwakeStartsAgain) {
    World world;
    ParticleSystem* smoke = nullptr;
    // playOnAwake keeps its default here, so the system is playing as soon as the build is done.
    world.Build([&] { smoke = &world.CreateObject("Smoke").AddComponent<ParticleSystem>(); });
    EXPECT_TRUE(smoke->isPlaying());
    RunFor(world, 0.5f);
    EXPECT_GT(smoke->particleCount(), 0);
    smoke->gameObject().SetActive(false);
    // Checked without a step in between: deactivating must clear the particles at once, not at the
    // next frame.
    EXPECT_EQ(smoke->particleCount(), 0);
    EXPECT_FALSE(smoke->isPlaying());
    smoke->gameObject().SetActive(true);
    EXPECT_TRUE(smoke->isPlaying());
}

TEST(ParticleSystem, PausedGameFreezesParticlesUnlessTheyRunOnUnscaledTime) {
    for (bool unscaled : {false, true}) {
        World world;
        auto& glitter = MakeSystem(world, [&](ParticleSystem& s) { s.useUnscaledTime = unscaled; });
        glitter.Play();
        // With a time scale of 0, scaled time stands still and nothing is emitted, though the
        // system has been told to play.
        world.time().timeScale = 0.0f;
        RunFor(world, 0.5f);
        EXPECT_EQ(glitter.particleCount() > 0, unscaled) << unscaled;
    }
}

}  // namespace
}  // namespace platform
