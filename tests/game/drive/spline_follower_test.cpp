/*
 * Drives a follower along a straight 600-unit track in frames of 0.02 s and checks its speed,
 * distance and state afterwards. Each test builds its own Drive, sets the follower's public fields
 * or the input, steps the world, then reads the result. The expected numbers are sums over frames
 * rather than formulas of continuous motion, so they depend on the frame length and on the speed
 * changing before the move within a frame. The last test reaches the follower through a touch area
 * instead.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "game/drive/spline_follower.h"
#include "platform/input/input.h"
#include "platform/scene/world.h"
#include "platform/spline/track.h"
#include "platform/ui/event_system.h"

namespace game {
namespace {

using platform::Vec3;
// One second is 50 frames. The expected distances are summed over frames of this length, so
// another value would shift them: speeding up at 2 from rest covers 1.02 in the first second here,
// not the 1.0 of continuous motion.
constexpr float kDt = 0.02f;

// The inner control points sit at one and two thirds of the length, at 200 and 400 for a track of
// 600, which spaces a cubic curve evenly from end to end.
platform::TrackCurve StraightTrack(float length) {
    return platform::TrackCurve({{Vec3(0, 0, 0), Vec3(0, 0, 0), Vec3(0, 0, length / 3)},
                                 {Vec3(0, 0, length), Vec3(0, 0, 2 * length / 3), Vec3(0, 0, length)}},
                                false);
}

// The members initialise in the order they are declared and refer to one another, so the world
// must stay first and the track object before its track. Being first, the world is also destroyed
// last.
struct Drive {
    platform::World world;
    // Nothing but its name marks this object, so renaming it would break the checks that a held
    // frame finds it.
    platform::GameObject& gameManager = world.CreateObject("Game Manager");
    platform::GameObject& trackObject = world.CreateObject("track");
    platform::Track& track = trackObject.AddComponent<platform::Track>(StraightTrack(600.0f));
    platform::GameObject& tram = world.CreateObject("tram");
    SplineFollower& follower = tram.AddComponent<SplineFollower>();
    platform::Input& input = world.System<platform::Input>();

    Drive() {
        trackObject.SetTag("TramTrack");
        // At 0.02 s a frame this adds 0.04 per frame, so the top speed of 10 takes 250 frames, or
        // 5 seconds.
        follower.acceleration = 2.0f;
        follower.followSpeed = 10.0f;
        follower.SetTrack(track.Self());
    }
    void Run(float seconds) {
        // Rounds instead of truncating, because a float quotient just under a whole number would
        // otherwise lose a frame and shift the sums.
        for (int i = 0, frames = static_cast<int>(std::lround(seconds / kDt)); i < frames; ++i)
            world.Step(kDt);
    }
    void HoldKey() { input.KeyDown(platform::Key::UpArrow); }
    void Release() { input.KeyUp(platform::Key::UpArrow); }
    double travelled() const { return follower.distance(); }
};

// Both ways of holding must give the same drive, so the first part repeats with the key and with
// the pointer. The second part follows one drive through speeding up, the cap, braking and rest.
TEST(SplineFollower, HoldingSpeedsUpToTheTopSpeedAndReleasingBrakesToRestAtTheSameRate) {
    enum class Hold { Key, Pointer };
    for (Hold hold : {Hold::Key, Hold::Pointer}) {
        Drive drive;
        if (hold == Hold::Key)
            drive.HoldKey();
        else
            drive.input.PointerDown({100.0f, 100.0f});  // the mouse is the first touch
        drive.Run(1.0f);
        // Fifty float steps of 0.04: errors of a few millionths.
        EXPECT_NEAR(drive.follower.tempSpeed, 2.0f, 1e-4f);
        // The sum starts at k = 1 because a frame raises the speed before it moves the tram.
        // Moving first would sum k = 0..49 and give 0.98.
        EXPECT_NEAR(drive.travelled(), 1.02, 1e-4);  // the sum of 0.04 k × 0.02 for k = 1..50
        EXPECT_TRUE(drive.follower.gameManager) << "a held frame looks up the flow controller's object";
    }

    Drive drive;
    drive.HoldKey();
    drive.Run(5.0f);
    EXPECT_NEAR(drive.follower.tempSpeed, 10.0f, 1e-4f);  // 250 float steps of 0.04
    // Rounding may leave 250 steps a hair short of 10. The extra second takes the speed onto the
    // cap, after which an exact comparison holds.
    drive.Run(1.0f);
    EXPECT_EQ(drive.follower.tempSpeed, 10.0f) << "capped at the top speed";
    drive.Release();
    drive.Run(5.0f);
    EXPECT_NEAR(drive.follower.tempSpeed, 0.0f, 1e-4f);
    // Five more frames absorb the rounding of the way down, so that rest can be compared with
    // exactly zero.
    drive.Run(0.1f);
    EXPECT_EQ(drive.follower.tempSpeed, 0.0f) << "never below rest";
    const double rest = drive.travelled();
    drive.Run(1.0f);
    EXPECT_EQ(drive.travelled(), rest);
}

// Speed and distance are checked apart because they can part ways: a selected control keeps the
// speed at 5 while the tram covers nothing, and the level end cruise covers 42 while the speed
// stays 0. Where both movements count they add up: 8.98 of braking and 42 of cruise make 50.98.
TEST(SplineFollower, OneSecondOfDrivingUnderEachCondition) {
    struct Case {
        const char* name;
        float startSpeed;
        bool holding;
        bool follow = true;
        bool levelEnd = false;
        bool controlSelected = false;
        float timeScale = 1.0f;
        float acceleration = 2.0f;
        float expectedSpeed = 0.0f;
        double expectedDistance = 0.0;
    };
    // Distances: a speed falling by 0.04 per frame from v covers 0.02 (50 v − 51) in a second.
    const Case cases[] = {
        {"release brakes", 10.0f, false, true, false, false, 1.0f, 2.0f, 8.0f, 8.98},
        {"follow off brakes as if released", 10.0f, true, false, false, false, 1.0f, 2.0f, 8.0f, 8.98},
        {"no acceleration never moves", 0.0f, true, true, false, false, 1.0f, 0.0f, 0.0f, 0.0},
        {"a selected control freezes a hold", 5.0f, true, true, false, true, 1.0f, 2.0f, 5.0f, 0.0},
        {"a selected control freezes a release", 5.0f, false, true, false, true, 1.0f, 2.0f, 5.0f, 0.0},
        {"level end cruises at 42 per second", 0.0f, false, true, true, false, 1.0f, 2.0f, 0.0f, 42.0},
        {"level end ignores holding", 0.0f, true, true, true, false, 1.0f, 2.0f, 0.0f, 42.0},
        {"level end adds the decaying drive", 10.0f, true, true, true, false, 1.0f, 2.0f, 8.0f, 50.98},
        {"level end still cruises past a selected control", 5.0f, true, true, true, true, 1.0f, 2.0f, 5.0f,
         42.0},
        {"time scale 0 holding", 5.0f, true, true, false, false, 0.0f, 2.0f, 5.0f, 0.0},
        {"time scale 0 released", 5.0f, false, true, false, false, 0.0f, 2.0f, 5.0f, 0.0},
    };
    for (const Case& c : cases) {
        Drive drive;
        drive.follower.tempSpeed = c.startSpeed;
        drive.follower.follow = c.follow;
        drive.follower.levelEnd = c.levelEnd;
        drive.follower.speed = 30.0f;
        drive.follower.acceleration = c.acceleration;
        // With a scale of 0 the world still steps 50 frames, but neither the speed nor the
        // distance may change.
        drive.world.time().timeScale = c.timeScale;
        if (c.holding) {
            // Held from before the control was pressed: pressing the key anew would end the selection.
            drive.follower.SetEnabled(false);
            drive.HoldKey();
            // This frame uses up the press while the follower is disabled, so the second that is
            // measured sees a key already down and starts from distance 0.
            drive.world.Step(kDt);
            drive.follower.SetEnabled(true);
        }
        if (c.controlSelected)
            drive.world.System<platform::EventSystem>().SetSelectedGameObject(
                drive.world.CreateObject("a button").AsRef());
        drive.Run(1.0f);
        EXPECT_NEAR(drive.follower.tempSpeed, c.expectedSpeed, 1e-4f) << c.name;
        EXPECT_NEAR(drive.travelled(), c.expectedDistance, 1e-3) << c.name;
        // The flow controller hears only of a hold that drives.
        EXPECT_EQ(static_cast<bool>(drive.follower.gameManager),
                  c.holding && c.follow && !c.levelEnd && !c.controlSelected)
            << c.name;
    }
}

// The selection comes first and the press second, the reverse of the table above. A full 2.0 after
// 50 frames means that not even the first frame is lost to the selection, since 49 frames would
// reach 1.96.
TEST(SplineFollower, APressOfTheDriveKeyEndsTheSelectionAndDrives) {
    Drive drive;
    auto& events = drive.world.System<platform::EventSystem>();
    events.SetSelectedGameObject(drive.world.CreateObject("a button").AsRef());
    drive.HoldKey();
    drive.Run(1.0f);
    EXPECT_FALSE(events.currentSelectedGameObject());
    EXPECT_NEAR(drive.follower.tempSpeed, 2.0f, 1e-4f);
}

TEST(SplineFollower, ACrashedTramBrakesAlsoInTheLevelEndCruise) {
    Drive drive;
    drive.follower.levelEnd = true;
    drive.follower.tempSpeed = 10.0f;
    drive.follower.follow = false;
    drive.Run(1.0f);
    EXPECT_NEAR(drive.travelled(), 8.98, 1e-3) << "only the braking drive moves it";
    drive.follower.follow = true;  // a second chance
    const double revived = drive.travelled();
    // The speed left from the first second is 8, so by the sums above the decaying drive adds 0.02
    // × (50 × 8 − 51) = 6.98 to the cruise. The check asks just for more than the cruise alone.
    drive.Run(1.0f);
    EXPECT_GT(drive.travelled() - revived, 42.0);
}

TEST(SplineFollower, StopsAtTheEndOfTheTrack) {
    Drive drive;
    drive.follower.levelEnd = true;
    // At 42 per second the end comes after about 14.3 seconds, so the follower spends the rest of
    // the run pressed against it and must neither wrap round nor overshoot.
    drive.Run(20.0f);  // 840 units of cruise on 600 of track
    EXPECT_DOUBLE_EQ(drive.follower.fraction(), 1.0);
    EXPECT_NEAR(drive.tram.transform().position().z, 600.0f, 1e-2f);
}

TEST(TouchArea, ATapSwitchesAStoppedFollowerBackOnAndTheDriveGoesOnFromItsKeptSpeed) {
    Drive drive;
    // The area is not given the follower. The check after the tap shows that it finds it by
    // itself.
    auto& area = drive.world.CreateObject("touch area").AddComponent<TouchArea>();
    drive.follower.tempSpeed = 10.0f;
    drive.follower.SetEnabled(false);
    drive.Run(1.0f);
    EXPECT_EQ(drive.travelled(), 0.0) << "a disabled follower stands still";

    area.OnPointerClick({});
    EXPECT_TRUE(drive.follower.enabled());
    EXPECT_EQ(area.splineFollower.get(), &drive.follower);
    // Nothing is held, so the kept speed of 10 brakes to 8 in this second, just as in the released
    // row of the table.
    drive.Run(1.0f);
    EXPECT_NEAR(drive.follower.tempSpeed, 8.0f, 1e-4f);
    EXPECT_NEAR(drive.travelled(), 8.98, 1e-3);

    area.OnPointerClick({});  // on an enabled follower: nothing changes
    EXPECT_TRUE(drive.follower.enabled());
    EXPECT_NEAR(drive.follower.tempSpeed, 8.0f, 1e-4f);
}

}  // namespace
}  // namespace game
