/*
 * Tests the moving scenery beside the track: a train that runs to a target and starts over,
 * windmill blades, ground-hit effects, crossing lamps and wheel dust. The tests of motion advance
 * a world in 0.02 s steps and compare transforms with values worked out from speed times time, so
 * 50 steps stand for one second. The crossing lamps are driven by a real TrainMove, and the test
 * recomputes from the train's position when they ought to blink.
 */
#include <gtest/gtest.h>

#include <memory>

#include "game/drive/crossing_lights.h"
#include "game/drive/ground_hit_particles.h"
#include "game/drive/train_move.h"
#include "game/drive/wheel_dust.h"
#include "game/drive/windmil_rotation.h"
#include "platform/physics/physics.h"
#include "platform/scene/world.h"

namespace game {
namespace {

using platform::Vec3;
constexpr float kDt = 0.02f;

// A train at the origin, with its start there too and its target 10 units along +x. The members
// depend on their order: world has to exist before the objects made in it, and train before the
// mover added to it.
struct Crossing {
    platform::World world;
    platform::GameObject& train = world.CreateObject("train");
    platform::GameObject& start = world.CreateObject("start");
    platform::GameObject& end = world.CreateObject("end");
    TrainMove& mover = train.AddComponent<TrainMove>();

    explicit Crossing(float speed) {
        end.transform().SetLocalPosition(Vec3(10, 0, 0));
        mover.target = end.TransformRef();
        mover.startposition = start.TransformRef();
        mover.speed = speed;
    }
    void Run(int frames) {
        for (int i = 0; i < frames; ++i)
            world.Step(kDt);
    }
    float x() const { return train.transform().position().x; }
};

TEST(TrainMove, RunsTowardsItsTargetAndStopsOnIt) {
    struct Case {
        const char* name;
        float speed;
        int frames;
        float expectedX;
        bool paused = false;
        bool disabled = false;
    };
    // Fifty frames are one second, so speed 5 ends at x = 5. In 150 frames it could cover 15
    // units, yet the expected x stays at the target's 10.
    const Case cases[] = {
        {"one second at 5", 5.0f, 50, 5.0f},
        {"stays on the target without a trigger", 5.0f, 150, 10.0f},
        {"speed 0 stands still", 0.0f, 50, 0.0f},
        {"negative speed moves away", -5.0f, 50, -5.0f},
        {"paused game stands still", 5.0f, 50, 0.0f, true},
        {"disabled mover stands still", 5.0f, 50, 0.0f, false, true},
    };
    for (const Case& c : cases) {
        Crossing crossing(c.speed);
        if (c.paused) crossing.world.time().timeScale = 0.0f;
        if (c.disabled) crossing.mover.SetEnabled(false);
        crossing.Run(c.frames);
        // 50 float steps of 0.1 units each: well within a ten-thousandth.
        EXPECT_NEAR(crossing.x(), c.expectedX, 1e-4f) << c.name;
    }
    Crossing exact(5.0f);
    exact.Run(150);
    EXPECT_EQ(exact.train.transform().position(), Vec3(10, 0, 0));  // no overshoot, no drift
}

TEST(TrainMove, JumpsBackToItsStartAtTheEndVolume) {
    Crossing crossing(10.0f);
    const auto heading = platform::AngleAxisDegrees(90.0f, Vec3(0, 1, 0));
    crossing.train.transform().SetLocalRotation(heading);
    // The start is tilted differently from the train, so the final rotation check shows that a
    // jump takes over the start's position and not its rotation.
    crossing.start.transform().SetLocalRotation(platform::AngleAxisDegrees(30.0f, Vec3(1, 0, 0)));
    crossing.train.AddComponent<platform::BoxCollider>();  // no body: the volume meets it all the same

    // Stands in the train's way at x = 3, so each full run passes through it; with a tag other
    // than Trigger_train it must not cause a jump.
    auto& other = crossing.world.CreateObject("other volume");
    other.transform().SetLocalPosition(Vec3(3, 0, 0));
    other.AddComponent<platform::BoxCollider>().isTrigger = true;
    other.SetTag("Finish");
    auto& volume = crossing.world.CreateObject("volume");
    volume.transform().SetLocalPosition(Vec3(8, 0, 0));
    volume.AddComponent<platform::BoxCollider>().isTrigger = true;
    volume.SetTag("Trigger_train");

    float farthest = 0.0f;
    int jumps = 0;
    float previous = crossing.x();
    for (int i = 0; i < 200; ++i) {
        crossing.Run(1);
        farthest = std::max(farthest, crossing.x());
        // The speed is positive, so x can fall only by a jump back.
        if (crossing.x() < previous) ++jumps;
        previous = crossing.x();
    }
    // It touches the volume (edges at 7.5 against the train's 0.5 half size) and never reaches 10;
    // each run of about 0.7 s ends with a jump, and the other tag does nothing.
    EXPECT_LT(farthest, 7.5f);
    // 200 frames are 4 s, room for five runs of about 0.7 s.
    EXPECT_GE(jumps, 5);
    EXPECT_EQ(crossing.train.transform().rotation(), heading);
}

TEST(Windmil_rotation, TurnsAboutItsOwnZAtTheDrawnSpeed) {
    platform::World world;
    auto& blades = world.CreateObject("blades");
    const auto facing = platform::AngleAxisDegrees(90.0f, Vec3(0, 1, 0));  // local Z is world X
    blades.transform().SetLocalRotation(facing);
    auto& windmill = blades.AddComponent<Windmil_rotation>();
    // Equal bounds leave the random draw a single outcome, so one second at 90 degrees a second is
    // a quarter turn.
    windmill.min = windmill.max = 90.0f;
    for (int i = 0; i < 50; ++i)
        world.Step(kDt);
    EXPECT_FLOAT_EQ(windmill.windmil_speed, 90.0f);
    // Multiplying on the right applies the turn in the blades' own frame, about local Z rather
    // than world Z.
    const auto expected = facing * platform::AngleAxisDegrees(90.0f, Vec3(0, 0, 1));
    // Where the blade's own X axis points: 50 float steps stay within a ten-thousandth.
    EXPECT_LT(platform::Distance(blades.transform().right(), expected * Vec3(1, 0, 0)), 1e-4f);
    EXPECT_LT(platform::Distance(blades.transform().forward(), Vec3(1, 0, 0)), 1e-4f);  // Z stays put

    // With the defaults each frame draws anew between 30 and 150, both ends allowed.
    windmill.min = 30.0f;
    windmill.max = 150.0f;
    float lowest = 1e9f, highest = -1e9f, sum = 0.0f;
    for (int i = 0; i < 2000; ++i) {
        world.Step(kDt);
        lowest = std::min(lowest, windmill.windmil_speed);
        highest = std::max(highest, windmill.windmil_speed);
        sum += windmill.windmil_speed;
    }
    EXPECT_GE(lowest, 30.0f);
    EXPECT_LE(highest, 150.0f);
    // A uniform draw over a range of 120 has a deviation of 120 / √12, about 34.6; divided by
    // √2000 that gives the error named here, so 3 allows nearly four of them.
    EXPECT_NEAR(sum / 2000.0f, 90.0f, 3.0f);  // 2000 uniform draws: a standard error near 0.8

    const auto before = blades.transform().rotation();
    world.time().timeScale = 0.0f;
    world.Step(kDt);
    EXPECT_EQ(blades.transform().rotation(), before);
}

TEST(GroundHitParticles, EachCallCreatesOneEffectAtTheGroundSpot) {
    platform::World world;
    auto& spot = world.CreateObject("spot");
    spot.transform().SetLocalPosition(Vec3(4, 0, -2));
    spot.transform().SetLocalRotation(platform::AngleAxisDegrees(45.0f, Vec3(0, 1, 0)));
    auto& effects = world.CreateObject("effects").AddComponent<GroundHitParticles>();

    // A scene event calls it by name; without an effect set that is the scene's fault.
    EXPECT_THROW(effects.CallOperation("GroundHitPar"), std::logic_error);
    effects._GroundPos = spot.TransformRef();
    effects._Par = std::make_shared<platform::Template>("dust", nullptr);
    effects.CallOperation("GroundHitPar");
    effects.CallOperation("GroundHitPar");

    // Counted with no step in between: the effects must exist as soon as the calls return. The
    // template's name is what marks them among the world's objects.
    int created = 0;
    world.ForEachObject([&](platform::GameObject& object) {
        if (object.name() != "dust") return;
        ++created;
        EXPECT_EQ(object.transform().position(), Vec3(4, 0, -2));
        EXPECT_EQ(object.transform().rotation(), spot.transform().rotation());
    });
    EXPECT_EQ(created, 2);
}

// A train of 20 units runs along x through a crossing at the origin: the lamps blink in turn only
// while some part of it is within reach of the crossing, wagons included once the front has passed.
TEST(CrossingLights, BlinkInTurnOnlyWhileATrainIsNear) {
    platform::World world;
    auto& train = world.CreateObject("train");
    auto& start = world.CreateObject("start");
    auto& end = world.CreateObject("end");
    start.transform().SetLocalPosition(Vec3(-60, 0, 0));
    end.transform().SetLocalPosition(Vec3(60, 0, 0));
    train.transform().SetPositionAndRotation(Vec3(-60, 0, 0), platform::LookRotation(Vec3(1, 0, 0)));
    auto& mover = train.AddComponent<TrainMove>();
    mover.target = end.TransformRef();
    mover.startposition = start.TransformRef();
    mover.speed = 20.0f;
    auto& lights = world.CreateObject("lights").AddComponent<CrossingLights>();
    lights.train = train.TransformRef();
    lights.trainLength = 20.0f;
    lights.nearDistance = 15.0f;
    lights.lampA = std::make_shared<platform::Material>("a");
    lights.lampB = std::make_shared<platform::Material>("b");

    bool sawA = false, sawB = false, nearWithFrontPast = false;
    // 300 frames at 20 units a second carry the front 120 units, from -60 to 60, so both the
    // approach and the departure are seen.
    for (int i = 0; i < 300; ++i) {
        world.Step(kDt);
        const float front = train.transform().position().x;
        // The train covers front - 20 to front, and the crossing reaches 15 either way: the lamps
        // blink from front = -15 until front = 35.
        const bool near = front >= -15.0f && front - 20.0f <= 15.0f;
        ASSERT_EQ(lights.trainNear(), near) << "front at " << front;
        const bool a = lights.lampA->color() == lights.lit, b = lights.lampB->color() == lights.lit;
        EXPECT_EQ(a + b, near ? 1 : 0) << "one lamp at a time, none when clear; front at " << front;
        sawA |= a;
        sawB |= b;
        nearWithFrontPast |= near && front > 15.0f;
    }
    EXPECT_TRUE(sawA && sawB) << "the two lamps take turns";
    EXPECT_TRUE(nearWithFrontPast) << "the wagons keep the lights on";
    EXPECT_EQ(CrossingLights::LitLamp(0.0f, 0.45f), 0) << "each approach starts on the first lamp";
    EXPECT_EQ(CrossingLights::LitLamp(0.5f, 0.45f), 1);
    // 0.95 / 0.45 is a little over 2, so two whole turns have passed and the first lamp is lit
    // again; at 0.5 one has passed and it is the second's.
    EXPECT_EQ(CrossingLights::LitLamp(0.95f, 0.45f), 0);
}

TEST(WheelDust, ThickensFromAShareOfTheTopSpeedToTheFullRate) {
    struct Case {
        float speed, topSpeed, rate;
    };
    // Dust starts at 0.45 × 16 = 7.2. A speed of 11.6 lies halfway from there to 16 and gives half
    // of 36, which is 18; above the top speed the rate stays at 36, and a top speed of 0 or a
    // negative speed gives 0.
    const Case cases[] = {{0.0f, 16.0f, 0.0f},   {7.2f, 16.0f, 0.0f},   {11.6f, 16.0f, 18.0f},
                          {16.0f, 16.0f, 36.0f}, {24.0f, 16.0f, 36.0f}, {5.0f, 0.0f, 0.0f},
                          {-3.0f, 16.0f, 0.0f}};
    for (const Case& c : cases)
        EXPECT_NEAR(WheelDust::Rate(c.speed, c.topSpeed, 0.45f, 36.0f), c.rate, 1e-3f)
            << c.speed << " of " << c.topSpeed;
}

}  // namespace
}  // namespace game
