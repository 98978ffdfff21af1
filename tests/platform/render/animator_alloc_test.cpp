// Counts the heap allocations of the whole program, to show an animator binds without any.
#include <gtest/gtest.h>

#include "platform/render/animator.h"
#include "tests/support/allocation_counter.h"

namespace platform {
namespace {

// A pooled object's animator, built hidden: it binds when first shown and again at every showing,
// mid-run, with paths too long to be stored inside a string.
TEST(Animator, BindsWithoutAllocatingWhenFirstShownAndWhenShownAgain) {
    World world;
    GameObject* car = nullptr;
    Transform* wheel = nullptr;
    world.Build([&] {
        car = &world.CreateObject("Car");
        car->SetActive(false);
        auto& body = world.CreateObject("Body with doors", &car->transform());
        wheel = &world.CreateObject("Left front wheel", &body.transform()).transform();
        auto& animator = car->AddComponent<Animator>();
        AnimationClip drive("Drive");
        drive.loop = true;
        drive.AddTransformCurve("Body with doors/Left front wheel", TransformChannel::EulerX,
                                AnimationCurve::Linear(0, 0, 1, 360));
        drive.AddTransformCurve("Body with doors", TransformChannel::PositionY,
                                AnimationCurve::Linear(0, 0, 1, 1));
        animator.AddState("Drive", drive);
        // A shown one beside it, as a scene has: the animators' system is there before the car shows.
        world.CreateObject("Windmill").AddComponent<Animator>().AddState("Turn", drive);
    });
    world.Step(0.02f);
    testing::StartCountingAllocations();
    for (int showing = 0; showing < 3; ++showing) {
        car->SetActive(true);
        for (int frame = 0; frame < 10; ++frame)
            world.Step(0.02f);
        car->SetActive(false);
        world.Step(0.02f);
    }
    EXPECT_EQ(testing::StopCountingAllocations(), 0);
    EXPECT_NE(wheel->localRotation(), IdentityRotation()) << "the wheel turned";
}

}  // namespace
}  // namespace platform
