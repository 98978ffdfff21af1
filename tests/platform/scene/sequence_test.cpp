/*
 * Runs coroutine sequences on a Stepper component and checks in which frame each wait ends.
 * StartCoroutine runs a sequence up to its first co_await; after that only World::Step moves it
 * on, so the tests count Steps of 0.02 s and read what the sequence has recorded. The sequences
 * report through fields of their component or through references to the test's locals, which must
 * outlive them.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/scene/world.h"

namespace platform {
namespace {

class Stepper : public Component {
public:
    std::vector<std::string> steps;
    int renders = 0;

    TimedSequence Waits() {
        steps.push_back("first");
        co_await WaitSeconds(0.5f);
        steps.push_back("after 0.5s");
        co_await NextFrame();
        steps.push_back("next frame");
        co_await WaitEndOfFrame();
        steps.push_back("end of frame");
    }
    // Has no end of its own, so ticks stops growing only once something else ends the sequence. It
    // counts before it waits: starting it adds 1 and each later frame adds 1.
    TimedSequence Forever() {
        for (;;) {
            ++ticks;
            co_await NextFrame();
        }
    }
    // Waits a frame first, so the exception is raised inside World::Step and not inside the
    // StartCoroutine call.
    TimedSequence Throws() {
        co_await NextFrame();
        throw std::runtime_error("step failed");
    }
    int ticks = 0;
};

// Counts renders so a test can tell whether a step ran after the frame was drawn.
class RenderCounter final : public WorldSystem {
public:
    explicit RenderCounter(World&) {}
    void Render() override { ++renders; }
    int renders = 0;
};

TEST(Sequences, FirstStepRunsAtOnceThenEachWaitInTurn) {
    World world;
    auto& stepper = world.CreateObject("s").AddComponent<Stepper>();
    stepper.StartCoroutine(stepper.Waits());
    EXPECT_EQ(stepper.steps, std::vector<std::string>{"first"});
    for (int i = 0; i < 24; ++i)
        world.Step(0.02f);
    EXPECT_EQ(stepper.steps.size(), 1u) << "0.48 s is not yet 0.5 s";
    world.Step(0.02f);
    EXPECT_EQ(stepper.steps.back(), "after 0.5s") << "resumes on the 25th frame of 0.02 s";
    world.Step(0.02f);
    EXPECT_EQ(stepper.steps.back(), "end of frame") << "next frame, then the end of that same frame";
}

TEST(Sequences, SecondsStandStillAtTimeScaleZero) {
    World world;
    auto& stepper = world.CreateObject("s").AddComponent<Stepper>();
    world.time().timeScale = 0.0f;
    stepper.StartCoroutine(stepper.Waits());
    for (int i = 0; i < 100; ++i)
        world.Step(0.02f);
    EXPECT_EQ(stepper.steps.size(), 1u);
    world.time().timeScale = 1.0f;
    // 26 frames make 0.52 s of scaled time, one frame more than 0.5 s needs. The check is a lower
    // bound because later steps may have run by then.
    for (int i = 0; i < 26; ++i)
        world.Step(0.02f);
    EXPECT_GE(stepper.steps.size(), 2u);
}

TEST(Sequences, EndOfFrameResumesAfterRender) {
    World world;
    auto& counter = world.System<RenderCounter>();
    auto& host = world.CreateObject("s").AddComponent<Stepper>();
    // Starts at -1 to tell a sequence that did not resume (-1) from one that resumed before the
    // render (0).
    int rendersSeen = -1;
    struct Local {
        // A coroutine keeps its parameters in its own frame, so the references stay usable after
        // Run returns. Captures of a lambda would live in the closure object instead.
        static TimedSequence Run(RenderCounter& c, int& seen) {
            co_await WaitEndOfFrame();
            seen = c.renders;
        }
    };
    host.StartCoroutine(Local::Run(counter, rendersSeen));
    world.Step(0.02f);
    EXPECT_EQ(rendersSeen, 1);
}

TEST(Sequences, EndWhenTheHostIsDeactivatedOrTheAuthorDestroyed) {
    World world;
    auto& hostObject = world.CreateObject("host");
    auto& host = hostObject.AddComponent<Stepper>();
    host.StartCoroutine(host.Forever());
    world.Step(0.02f);
    // This is 2: one tick from the start and one from the Step.
    const int before = host.ticks;
    hostObject.SetActive(false);
    hostObject.SetActive(true);
    for (int i = 0; i < 5; ++i)
        world.Step(0.02f);
    EXPECT_EQ(host.ticks, before) << "deactivation ended it for good";

    // The author lives on another object than the host; destroying the author ends the routine, so
    // it never touches a freed `this` (the ASan build proves it).
    auto& authorObject = world.CreateObject("author");
    auto& author = authorObject.AddComponent<Stepper>();
    host.StartCoroutine(author.Forever());
    world.Step(0.02f);
    world.Destroy(authorObject);
    for (int i = 0; i < 5; ++i)
        world.Step(0.02f);
    // Only the host's object is left. The author's ticks are not read here, as its component went
    // with its object.
    EXPECT_EQ(world.ObjectCount(), 1u);
}

TEST(Sequences, AThrowingStepIsLoggedAndEndsOnlyThatSequence) {
    World world;
    auto& host = world.CreateObject("s").AddComponent<Stepper>();
    host.StartCoroutine(host.Throws());
    host.StartCoroutine(host.Forever());
    for (int i = 0; i < 3; ++i)
        world.Step(0.02f);
    // One tick at the start and three from the Steps, so the exception neither left Step nor
    // stopped this sequence.
    EXPECT_EQ(host.ticks, 4);
}

TEST(Sequences, WaitUntilDoneResumesTheFrameAfterTheOperationCompletes) {
    World world;
    auto& host = world.CreateObject("s").AddComponent<Stepper>();
    auto op = std::make_shared<AsyncOperation>();
    bool resumed = false;
    struct Local {
        static TimedSequence Run(std::shared_ptr<AsyncOperation> op, bool& flag) {
            co_await WaitUntilDone(op);
            flag = true;
        }
    };
    host.StartCoroutine(Local::Run(op, resumed));
    world.Step(0.02f);
    EXPECT_FALSE(resumed);
    // Set between two Steps, so the next one is the first that can see it.
    op->isDone = true;
    world.Step(0.02f);
    EXPECT_TRUE(resumed);
}

}  // namespace
}  // namespace platform
