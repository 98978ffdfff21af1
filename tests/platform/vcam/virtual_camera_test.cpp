/*
 * Runs a small world frame by frame and checks where CameraBrain puts the main camera. Virtual
 * cameras propose a position, aim and field of view; the brain picks the live one, blends towards
 * it when the choice changes, and writes the result to its own object. Tests therefore change the
 * virtual cameras or the tram, call Run so that the change takes effect, and only then read
 * view(). Impulses take the same path, reaching the view through a listener on the live camera.
 */
#include "platform/vcam/virtual_camera.h"

#include "platform/vcam/impulse.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace platform {
namespace {

// Fifty frames make one second; the frame counts and expected values below depend on this step.
constexpr float kDt = 0.02f;

// The main camera with its brain, the tram, and the start and follow cameras: the start camera
// active at a fixed spot, the follow camera inactive, as a game scene begins.
struct Rig {
    // Owns the objects that the pointers below refer to, so they are valid only as long as the rig
    // is.
    World world;
    Transform* tram = nullptr;
    Camera* camera = nullptr;
    CameraBrain* brain = nullptr;
    VirtualCamera* startCam = nullptr;
    VirtualCamera* followCam = nullptr;

    Rig() {
        world.Build([&] {
            tram = &world.CreateObject("Tram").transform();
            auto& main = world.CreateObject("Main Camera");
            camera = &main.AddComponent<Camera>();
            brain = &main.AddComponent<CameraBrain>();
            startCam = &Fixed("startCam", Vec3(0.0f), 40.0f);
            followCam = &Fixed("FollowCam", Vec3(10.0f, 0.0f, 0.0f), 60.0f);
            followCam->gameObject().SetActive(false);
        });
    }
    // The camera gets no follow or look-at target, so it stays where it is placed until a test
    // assigns one.
    VirtualCamera& Fixed(const char* name, Vec3 at, float fov) {
        auto& object = world.CreateObject(name);
        object.transform().SetLocalPosition(at);
        auto& vcam = object.AddComponent<VirtualCamera>();
        vcam.fieldOfView = fov;
        return vcam;
    }
    void Run(int frames) {
        for (int i = 0; i < frames; ++i)
            world.Step(kDt);
    }
    // The switch the flow makes when a run starts.
    void TapToPlay() {
        // Both changes happen between two steps, so the brain sees only the finished switch.
        followCam->gameObject().SetActive(true);
        startCam->gameObject().SetActive(false);
    }
    // Reads the main camera's position as the brain left it at the last step, not that of a
    // virtual camera.
    Vec3 view() const { return brain->transform().position(); }
};

TEST(CameraBrain, ShowsTheLastActivatedCameraUnlessAnotherHasHigherPriority) {
    Rig rig;
    // With no blend time a switch is a cut, so one frame is enough to see its result.
    rig.brain->defaultBlend = 0.0f;
    rig.Run(1);
    EXPECT_EQ(rig.brain->activeCamera().get(), rig.startCam);

    rig.followCam->gameObject().SetActive(true);  // both active: the later one is live
    rig.Run(1);
    EXPECT_EQ(rig.brain->activeCamera().get(), rig.followCam);
    EXPECT_EQ(rig.view(), Vec3(10.0f, 0.0f, 0.0f));

    // Switching the object off and on again makes it the most recently activated camera, although
    // it was created first.
    rig.startCam->gameObject().SetActive(false);
    rig.startCam->gameObject().SetActive(true);
    rig.Run(1);
    EXPECT_EQ(rig.brain->activeCamera().get(), rig.startCam);

    // The start camera is still the latest one activated, so only priority can explain the change.
    rig.followCam->priority = 20;
    rig.Run(1);
    EXPECT_EQ(rig.brain->activeCamera().get(), rig.followCam);

    // With no live camera the view stays where it was.
    rig.followCam->SetEnabled(false);
    // One camera is taken out by disabling its component and the other by deactivating its object;
    // either way it is no longer a candidate.
    rig.startCam->gameObject().SetActive(false);
    rig.Run(1);
    EXPECT_FALSE(rig.brain->activeCamera());
    EXPECT_EQ(rig.view(), Vec3(10.0f, 0.0f, 0.0f));
}

TEST(CameraBrain, BlendsEasingInAndOutOverTheBlendTime) {
    struct Case {
        float blend;
        int frames;
        float expectedX;  // start camera at 0, follow camera at 10
    };
    // The values follow the curve 3t² - 2t³. After 10 frames of a one-second blend t is 0.2, which
    // gives 0.12 - 0.016 = 0.104 of the 10 units, or 1.04.
    for (auto c : std::vector<Case>{
             {1.0f, 10, 1.04f},  // ease in: 0.2 s in, only 10% of the way
             {1.0f, 25, 5.0f},
             {1.0f, 40, 8.96f},  // ease out
             {1.0f, 50, 10.0f},
             {2.0f, 50, 5.0f},
             {0.0f, 1, 10.0f},  // a cut
         }) {
        Rig rig;
        rig.brain->defaultBlend = c.blend;
        // This frame makes the start camera live first, so that the switch has a view to blend
        // from.
        rig.Run(1);
        rig.TapToPlay();
        rig.Run(c.frames);
        EXPECT_NEAR(rig.view().x, c.expectedX, 1e-3f) << c.blend << "s blend after " << c.frames << " frames";
        // The field of view goes from 40 to 60 with the same weight as the position, so each unit
        // of x adds 2 degrees: 42.08 at x = 1.04.
        EXPECT_NEAR(rig.camera->fieldOfView, 40.0f + 2.0f * c.expectedX, 1e-2f);
        EXPECT_EQ(rig.brain->isBlending(), c.expectedX < 10.0f);
    }
}

TEST(CameraBrain, ASwitchDuringABlendStartsFromTheBlendedView) {
    Rig rig;
    rig.Run(1);
    rig.TapToPlay();
    rig.Run(25);
    const float halfway = rig.view().x;
    rig.startCam->gameObject().SetActive(true);
    rig.followCam->gameObject().SetActive(false);
    // In the first frame of a one-second blend the eased weight is only about 0.0012, so a view at
    // x = 5 would move about 0.006, within the tolerance.
    rig.Run(1);
    EXPECT_NEAR(rig.view().x, halfway, 0.01f) << "no jump back to either camera";
    // Together with the frame above this makes one second since the second switch, by which time
    // the blend must have ended.
    rig.Run(49);
    EXPECT_FLOAT_EQ(rig.view().x, 0.0f);
}

TEST(VirtualCamera, KeepsItsOffsetInTheChosenSpaceAndAimsAtItsTarget) {
    struct Case {
        FollowSpace space;
        Vec3 expected;
    };
    // The tram at (100, 0, 50) heading along +x with its nose 30° up; offset 3 up and 8 behind.
    for (auto c : std::vector<Case>{
             {FollowSpace::World, {100.0f, 3.0f, 42.0f}},
             {FollowSpace::TargetHeading, {92.0f, 3.0f, 50.0f}},
             {FollowSpace::Target, {91.572f, -1.402f, 50.0f}},
         }) {
        Rig rig;
        rig.tram->SetLocalPosition(Vec3(100.0f, 0.0f, 50.0f));
        rig.tram->SetLocalRotation(EulerDegrees({-30.0f, 90.0f, 0.0f}));
        rig.startCam->follow = rig.tram->gameObject().TransformRef();
        rig.startCam->lookAt = rig.tram->gameObject().TransformRef();
        rig.startCam->followSpace = c.space;
        // World space adds this offset unturned. Heading space turns it by the 90° yaw only, so 8
        // behind becomes 8 less in x. Target space also applies the pitch: x is 100 - 3 * 0.5 - 8
        // * 0.866 = 91.572 and y is 3 * 0.866 - 8 * 0.5 = -1.402.
        rig.startCam->followOffset = Vec3(0.0f, 3.0f, -8.0f);
        rig.Run(1);
        const Vec3 at = rig.view();
        EXPECT_NEAR(Distance(at, c.expected), 0.0f, 1e-2f) << static_cast<int>(c.space);
        const Vec3 toTram = Normalize(rig.tram->position() - at);
        // A dot product above 0.9999 allows the aim to be off by about 0.8 degrees at most.
        EXPECT_GT(glm::dot(rig.brain->transform().forward(), toTram), 0.9999f);
    }
}

TEST(VirtualCamera, DampingClosesNinetyNinePercentOfAGapInItsTime) {
    Rig rig;
    rig.startCam->follow = rig.tram->gameObject().TransformRef();
    rig.startCam->followSpace = FollowSpace::World;
    rig.startCam->followOffset = Vec3(0.0f);
    rig.startCam->positionDamping = Vec3(1.0f);
    // The first frame puts the camera on its target; damping applies to movement after that.
    rig.Run(1);
    EXPECT_FLOAT_EQ(rig.view().x, 0.0f) << "a camera starts on its target, undamped";
    rig.tram->SetLocalPosition({10.0f, rig.tram->localPosition().y, rig.tram->localPosition().z});
    // After 0.1 s a gap that shrinks to 1% in a second is still 10 * 0.01^0.1, about 6.3. After
    // the full 50 frames it is 10 * 0.01 = 0.1.
    rig.Run(5);
    EXPECT_GT(10.0f - rig.view().x, 5.0f);
    rig.Run(45);
    EXPECT_NEAR(10.0f - rig.view().x, 0.1f, 1e-3f);
}

TEST(VirtualCamera, ScreenOffsetPlacesTheTargetOffCentre) {
    Rig rig;
    rig.tram->SetLocalPosition(Vec3(0.0f, 0.0f, 20.0f));
    rig.startCam->lookAt = rig.tram->gameObject().TransformRef();
    rig.startCam->screenOffset = Vec2(0.1f, -0.2f);
    rig.Run(1);
    const Transform& view = rig.brain->transform();
    // Brings the tram into the camera's own axes, where z is depth and x / z and y / z give its
    // place on the screen.
    const Vec3 local = glm::inverse(view.rotation()) * (rig.tram->position() - view.position());
    const float halfHeight = std::tan(glm::radians(rig.startCam->fieldOfView) * 0.5f);
    // Both axes are divided by the full view height at depth 1, so the offset is a fraction of
    // screen height even sideways. At 40 degrees that height is about 0.728, so 0.1 means x / z of
    // about 0.073.
    EXPECT_NEAR(local.x / local.z / (2.0f * halfHeight), 0.1f, 1e-4f);
    EXPECT_NEAR(local.y / local.z / (2.0f * halfHeight), -0.2f, 1e-4f);
}

TEST(ImpulseListener, ShakesTheViewOnlyWhileEnabled) {
    Rig rig;
    rig.brain->defaultBlend = 0.0f;
    auto& listener = rig.followCam->gameObject().AddComponent<ImpulseListener>();
    auto& source = rig.tram->gameObject().AddComponent<ImpulseSource>();
    rig.TapToPlay();
    rig.Run(1);
    ASSERT_EQ(rig.view(), Vec3(10.0f, 0.0f, 0.0f));

    source.GenerateImpulse(Vec3(0.0f, 1.0f, 0.0f));
    // The largest deviation over several frames is kept, because a shake may pass through zero in
    // any single frame.
    float largest = 0.0f;
    for (int frame = 0; frame < 5; ++frame) {
        rig.Run(1);
        largest = std::max(largest, std::fabs(rig.view().y));
    }
    EXPECT_GT(largest, 0.5f);
    listener.SetEnabled(false);
    rig.Run(1);
    EXPECT_EQ(rig.view(), Vec3(10.0f, 0.0f, 0.0f)) << "a disabled listener adds nothing at once";

    // The listener is enabled again so that a still view proves the impulse itself has ended, 31
    // frames or 0.62 s after it was generated.
    listener.SetEnabled(true);
    rig.Run(25);
    EXPECT_EQ(rig.view(), Vec3(10.0f, 0.0f, 0.0f)) << "the shake has died out";
    EXPECT_EQ(rig.world.System<Impulses>().activeCount(), 0);
}

}  // namespace
}  // namespace platform
