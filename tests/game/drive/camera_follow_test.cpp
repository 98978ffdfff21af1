/*
 * Checks that the camera rig binds its three virtual cameras to the current tram, and that a
 * looking or orbiting object turns in game time. The rig takes its tram from GamePlay::instance,
 * so that has to be set, with _MainTram filled in, before the first step binds the cameras. The
 * LookAt test runs a table of cases, each in a fresh world for 50 steps of 0.02 s, which is one
 * second at a timeScale of 1.
 */
#include <gtest/gtest.h>

#include "game/drive/camera_follow.h"
#include "game/flow/game_play.h"
#include "platform/scene/world.h"

namespace game {
namespace {

using platform::Vec3;
constexpr float kDt = 0.02f;

// The flow controller stands by only as the holder of _MainTram: on an inactive object its own
// hooks never run.
GamePlay& FlowController(platform::World& world) {
    auto& holder = world.CreateObject("Game Manager");
    holder.SetActive(false);
    auto& game = holder.AddComponent<GamePlay>();
    // Set by hand, as no hook of the inactive holder will do it; the rig reaches the tram through
    // this static reference.
    GamePlay::instance = game.Self();
    return game;
}

TEST(CameraFollow, AllThreeCamerasFollowAndLookAtTheTramOfTheMoment) {
    platform::World world;
    GamePlay& game = FlowController(world);
    auto& first = world.CreateObject("tram 0");
    game._MainTram = first.AsRef();
    auto& rig = world.CreateObject("rig").AddComponent<CameraFollow>();
    platform::VirtualCamera* cameras[3];
    const char* names[] = {"follow cam", "start cam", "level end cam"};
    for (int i = 0; i < 3; ++i)
        cameras[i] = &world.CreateObject(names[i]).AddComponent<platform::VirtualCamera>();
    rig.FollowCam = cameras[0]->Self();
    rig.startCam = cameras[1]->Self();
    rig.LevelEndCam = cameras[2]->Self();

    world.Step(kDt);  // the rig's start-up binds the cameras
    EXPECT_EQ(CameraFollow::instance.get(), &rig);
    for (auto* camera : cameras) {
        EXPECT_EQ(camera->follow, first.TransformRef()) << camera->gameObject().name();
        EXPECT_EQ(camera->lookAt, first.TransformRef()) << camera->gameObject().name();
    }

    auto& second = world.CreateObject("tram 1");  // exchanged in the garage
    game._MainTram = second.AsRef();
    rig.AssignPlayer();
    // A second call with the same tram must leave the bindings as they are.
    rig.AssignPlayer();
    for (auto* camera : cameras) {
        EXPECT_EQ(camera->follow, second.TransformRef()) << camera->gameObject().name();
        EXPECT_EQ(camera->lookAt, second.TransformRef()) << camera->gameObject().name();
    }
}

TEST(LookAt, TurnsTowardsAndOrbitsThePlayerInGameTime) {
    struct Case {
        const char* name;
        bool looking;
        bool rotating;
        float curveValue;  // the turn the curve allows per frame, degrees
        float speedMod;
        float timeScale;
        Vec3 expectedPosition;
        Vec3 expectedForward;
    };
    // An orbit at speedMod 90 covers 90 × 50 × 0.02 = 90 degrees about the y axis, which takes the
    // looker from (10, 0, 0) to (0, 0, -10) and its forward from +z to +x. The player stands at
    // the origin, so facing it from (10, 0, 0) means a forward of -x.
    const Case cases[] = {
        {"a curve of 0 keeps the rotation", true, false, 0.0f, 0.0f, 1.0f, {10, 0, 0}, {0, 0, 1}},
        {"a large curve faces the target", true, false, 1000.0f, 0.0f, 1.0f, {10, 0, 0}, {-1, 0, 0}},
        {"orbits a quarter turn", false, true, 0.0f, 90.0f, 1.0f, {0, 0, -10}, {1, 0, 0}},
        {"a negative speed orbits the other way", false, true, 0.0f, -90.0f, 1.0f, {0, 0, 10}, {-1, 0, 0}},
        {"paused: no turn", true, false, 1000.0f, 0.0f, 0.0f, {10, 0, 0}, {0, 0, 1}},
        {"paused: no orbit", false, true, 0.0f, 90.0f, 0.0f, {10, 0, 0}, {0, 0, 1}},
    };
    for (const Case& c : cases) {
        platform::World world;
        // Tagged but not handed to the LookAt, which has to find it by itself; the check on target
        // at the end of the loop confirms that.
        world.CreateObject("player").SetTag("Player");
        auto& looker = world.CreateObject("looker");
        looker.transform().SetLocalPosition(Vec3(10, 0, 0));
        auto& look = looker.AddComponent<LookAt>();
        look._startLooking = c.looking;
        look._startRotation = c.rotating;
        look.speedRot = 1.0f;
        look.rotCurve = platform::AnimationCurve::Constant(0.0f, 1.0f, c.curveValue);
        look.speedMod = c.speedMod;
        world.time().timeScale = c.timeScale;
        for (int i = 0; i < 50; ++i)
            world.Step(kDt);
        // Fifty small turns in single precision.
        const Vec3 position = looker.transform().position();
        const Vec3 forward = looker.transform().forward();
        for (int axis = 0; axis < 3; ++axis) {
            EXPECT_NEAR(position[axis], c.expectedPosition[axis], 1e-3f) << c.name;
            // Ten times tighter than the position: an error of 1e-4 in the angle moves a looker 10
            // units out by 1e-3.
            EXPECT_NEAR(forward[axis], c.expectedForward[axis], 1e-4f) << c.name;
        }
        EXPECT_TRUE(look.target) << c.name;
    }
}

}  // namespace
}  // namespace game
