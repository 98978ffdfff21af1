/*
 * Plays crashes and close passes frame by frame and checks what the tram, the car and the screen
 * do afterwards. ImpactScene extends the flow's scene with the impact component, its sparks, cues,
 * dust and sounds. A test first drives the tram up to speed, then puts a car or a train in its way
 * and steps on, reading speeds, positions, the camera's shake and the trace. The effects are
 * timed, so the length of each Run decides which phase of an effect a check sees.
 */
#include "game/flow/crash_impact.h"

#include <gtest/gtest.h>

#include "game/drive/ground_hit_particles.h"
#include "game/settings/audio_settings.h"
#include "platform/audio/audio_clip.h"
#include "platform/physics/oriented_box.h"
#include "tests/game/flow/flow_scene.h"

namespace game {
namespace {

using testing::FlowScene;

// A quiet clip of its own: these rules hold for any sound, and the game's sounds are content.
platform::AudioClipPtr QuietClip(const char* name) {
    // 24000 zero samples on one channel at 48000 Hz are half a second of silence.
    return std::make_shared<const platform::AudioClip>(name, 1, 48000, std::vector<float>(24000, 0.0f));
}

constexpr const char* kCar = platform::TrafficSpawner::kCarTag;

// The flow's scene with the tram's impact, a screen overlay for its cues and sparks for its hits.
struct ImpactScene : FlowScene {
    CrashImpact* impact = nullptr;
    ImpactCues* cues = nullptr;

    ImpactScene() {
        world.Build([&] {
            impact = &tram->AddComponent<CrashImpact>();
            auto& sparks = world.CreateObject("Sparks", &tram->transform());
            auto& system = sparks.AddComponent<platform::ParticleSystem>();
            // Sparks must not play by themselves, or a particle count above zero would not prove a
            // hit.
            system.playOnAwake = false;
            system.looping = false;
            // Simulated in world space, so sparks already thrown stay behind while the tram, their
            // parent, moves on.
            system.simulationSpace = platform::SimulationSpace::World;
            system.maxParticles = 64;
            impact->sparks = system.Self();
            auto& overlay = world.CreateObject("Cues");
            cues = &overlay.AddComponent<ImpactCues>();
            auto& flash = world.CreateObject("Flash", &overlay.transform());
            cues->flash = flash.AddComponent<platform::Image>().Self();
            // The flash and the popup start inactive, so finding one active means that a cue
            // switched it on.
            flash.SetActive(false);
            auto& popup = world.CreateObject("Popup", &overlay.transform());
            cues->nearMiss = popup.AddComponent<platform::Text>().Self();
            popup.SetActive(false);
            auto& landing = world.CreateObject("Landing").AddComponent<GroundHitParticles>();
            landing._GroundPos = landing.gameObject().TransformRef();
            // A recipe for the dust object, built when a car lands. The tests look the result up
            // by the name "Dust".
            landing._Par = std::make_shared<const platform::Template>("Dust", [](GameObject& dust) {
                dust.AddComponent<EffectLifetime>();
                auto& system = dust.AddComponent<platform::ParticleSystem>();
                system.looping = false;
                // One burst of five particles at time 0, each living 0.5 s, so the effect is over
                // about half a second after the landing.
                system.duration = 0.1f;
                system.startLifetime = {0.5f, 0.5f};
                system.bursts.push_back({0.0f, 5});
            });
            impact->landing = landing.Self();
            auto& sound = world.CreateObject("Sound").AddComponent<SoundManager>();
            // The same clip fills all seven slots, so a sound index from 0 to 6 finds something to
            // play.
            sound.Sounds.assign(7, QuietClip("whoosh"));
        });
    }

    // Runs one frame before Hold, then lets the tram gather speed for the given time.
    void Drive(double seconds) {
        Step();
        Hold();
        Run(seconds);
    }

    // Reads the shake from the listener and not from the camera's position, which also changes as
    // the camera follows the tram.
    platform::Vec3 ShakeOffset() {
        return game->_FollowCamera->GetComponent<platform::ImpulseListener>()->Offset();
    }

    bool Overlaps(GameObject& car) {
        return platform::Overlap(car.GetComponent<platform::BoxCollider>()->WorldBox(),
                                 tram->GetComponent<platform::BoxCollider>()->WorldBox());
    }

    // A road car in the traffic's container, driven here by hand.
    GameObject& Car() {
        GameObject* made = nullptr;
        world.Build([&] {
            made = &world.CreateObject("Car", &cars->transform());
            made->SetTag(kCar);
            made->AddComponent<platform::BoxCollider>().size = platform::Vec3(2.0f, 1.6f, 4.4f);
            made->AddComponent<platform::Rigidbody>();
        });
        return *made;
    }

    // The car crosses the tram's path `gap` units of free road ahead of its front, from one side to
    // the other, keeping pace with the tram.
    void CrossAhead(GameObject& car, float gap) {
        // Measured from centre to centre: a gap of 1.5 puts the car 3.5 units ahead. The car is
        // turned to face sideways, so its width of 2, not its length of 4.4, lies along the tram's
        // path.
        const float reach = 1.0f + gap + 1.0f;  // the tram's half length, the gap, the car's half width
        for (float side = -12.0f; side <= 12.0f; side += 0.4f) {
            // The tram's transform is read again on every step; a position taken once would let a
            // moving tram close the gap and hit the car. The crossing takes about 60 frames at 0.4
            // units each.
            const platform::Transform& at = tram->transform();
            car.transform().SetPositionAndRotation(at.position() + at.forward() * reach + at.right() * side,
                                                   platform::LookRotation(at.right()));
            Step();
        }
    }
};

TEST(CrashImpact, TheCarIsKnockedClearTheViewShakesThenStillsAndTheScreenFlashes) {
    ImpactScene scene;
    // Past the first level, where a car would only warn, so that this touch counts as a crash.
    scene.prefs().SetInt(key::LevelIndex, 1);
    scene.Drive(1.0);
    // Taken before the touch, as the reference for the share of speed lost.
    const float speedBefore = scene.follower->tempSpeed;
    GameObject& car = scene.Touch(kCar, false);
    const platform::Vec3 start =
        scene.tram->transform().position() + scene.tram->transform().forward() * 2.0f;
    car.transform().SetPosition(start);
    scene.Step();

    ASSERT_EQ(scene.impact->knockedCar(), &car);
    EXPECT_LT(scene.follower->tempSpeed, speedBefore * 0.5f) << "the blow takes most of the speed";
    EXPECT_GT(scene.follower->tempSpeed, 0.0f) << "and the tram still brakes";
    EXPECT_GT(scene.impact->sparks->particleCount(), 0);
    EXPECT_FALSE(scene.Overlaps(car));

    // Both results are gathered over all the frames, since a shake can pass through zero and one
    // sample might miss it. The overlap is checked on every frame, because the car may not sink
    // back into the tram on its way.
    bool shook = false, flashed = false;
    for (int frame = 0; frame < 20; ++frame) {  // the first 0.4 s
        scene.Step();
        EXPECT_FALSE(scene.Overlaps(car)) << "frame " << frame;
        shook = shook || platform::Magnitude(scene.ShakeOffset()) > 0.05f;
        flashed = flashed || scene.cues->flash->gameObject().activeSelf();
    }
    EXPECT_TRUE(shook);
    EXPECT_TRUE(flashed);
    EXPECT_GT(platform::Distance(car.transform().position(), start), 2.0f) << "knocked away";

    // Brings the time since the blow to about 0.8 s, when the offset has to be exactly zero and
    // the flash gone.
    scene.Run(0.4);  // the listener is off from 0.5 s
    EXPECT_EQ(scene.ShakeOffset(), platform::Vec3(0.0f));
    EXPECT_FALSE(scene.cues->flash->gameObject().activeSelf());
    EXPECT_FALSE(scene.Overlaps(car));
    EXPECT_EQ(scene.Events("impact").size(), 1u);
}

// A train costs more speed than a car: under a fifth is left here, against under a half in the
// test above. The flash still shows, but no car is knocked.
TEST(CrashImpact, ATrainStopsTheTramHardAndKnocksNothing) {
    ImpactScene scene;
    scene.Drive(1.0);
    const float speedBefore = scene.follower->tempSpeed;
    scene.TrainOnTram(*scene.train);
    scene.Step();
    ASSERT_EQ(scene.Values("crash", "tag"), std::vector<std::string>{"Train"});
    EXPECT_EQ(scene.impact->knockedCar(), nullptr);
    EXPECT_LT(scene.follower->tempSpeed, speedBefore * 0.2f);
    scene.Run(0.2);
    EXPECT_TRUE(scene.cues->flash->gameObject().activeSelf());
}

// Follows one knock through its phases: in the air at 0.1 s, landed with dust by 0.5 s, released
// to the traffic by 1.1 s and the dust gone by 1.6 s.
TEST(CrashImpact, AWarningTouchKnocksTheCarAndCuesButTheRunGoesOn) {
    ImpactScene scene;  // the first level content: cars only warn
    scene.Drive(1.0);
    GameObject& car = scene.Touch(kCar, false);
    // Noted before the hit lifts the car, so the dust can be checked against the height of the
    // road.
    const float road = car.transform().position().y;
    scene.Step();
    EXPECT_EQ(scene.impact->knockedCar(), &car);
    // The follower still follows, so the tram keeps running; this is what sets a warning apart
    // from a crash.
    EXPECT_TRUE(scene.follower->follow);
    scene.Run(0.1);
    EXPECT_TRUE(scene.cues->flash->gameObject().activeSelf());
    EXPECT_GT(platform::Magnitude(scene.ShakeOffset()), 0.0f);
    EXPECT_FALSE(scene.world.Find("Dust")) << "no dust while the car is in the air";
    scene.Run(0.4);
    const auto dust = scene.world.Find("Dust");
    ASSERT_TRUE(dust) << "dust where the car came down";
    EXPECT_NEAR(dust->transform().position().y, road, 1e-3f);
    EXPECT_LT(platform::Distance(dust->transform().position(), car.transform().position()), 1.0f);
    scene.Run(0.6);
    EXPECT_EQ(scene.impact->knockedCar(), nullptr) << "back to the traffic";
    scene.Run(0.5);
    EXPECT_FALSE(scene.world.Find("Dust")) << "the dust goes once it has settled";
    EXPECT_EQ(scene.Events("near_miss").size(), 0u) << "a touch is no near miss";
}

// A gap of 1.5 counts as close and one of 6 does not. Each crossing counts once although it lasts
// many frames, and the same car can count again on its next crossing.
TEST(NearMiss, IsTracedOncePerCloseCarPassAndPaysNothing) {
    struct Case {
        const char* what;
        float gap;
        int passes;
        size_t nearMisses;
    } cases[] = {
        {"a close pass", 1.5f, 1, 1},
        {"two close passes", 1.0f, 2, 2},
        {"a pass well clear", 6.0f, 1, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ImpactScene scene;
        scene.prefs().SetInt(key::LevelIndex, 1);
        scene.Drive(1.0);
        const int coins = scene.prefs().GetInt(key::coinsIndex);
        GameObject& car = scene.Car();
        // Each crossing starts again at 12 units to the left, so the car is far from the tram
        // between two passes.
        for (int pass = 0; pass < c.passes; ++pass)
            scene.CrossAhead(car, c.gap);
        EXPECT_EQ(scene.Events("near_miss").size(), c.nearMisses);
        EXPECT_EQ(scene.Events("crash").size(), 0u);
        // The balance is compared with the one read before the passes, so a near miss may be
        // traced and cued but must not pay.
        EXPECT_EQ(scene.prefs().GetInt(key::coinsIndex), coins);
        if (c.nearMisses > 0) {
            EXPECT_TRUE(scene.cues->PoppedUp());
            const auto sounds = scene.Events("sound");
            // One sound for each near miss; asserted because back() needs a non-empty list.
            ASSERT_EQ(sounds.size(), c.nearMisses);
            EXPECT_EQ(sounds.back()["placement"], scene.impact->nearMissSound);
        }
    }
}

// The gap of 1.5 is the one that counts as close above, and the tram is never driven, so its
// standing still is what makes the difference.
TEST(NearMiss, AStandingTramEarnsNone) {
    ImpactScene scene;
    scene.prefs().SetInt(key::LevelIndex, 1);
    scene.Step();
    scene.CrossAhead(scene.Car(), 1.5f);
    EXPECT_EQ(scene.Events("near_miss").size(), 0u);
}

}  // namespace
}  // namespace game
