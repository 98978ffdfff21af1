/*
 * Runs coroutines and delayed calls frame by frame and checks in which frame, and at which point
 * of it, each one resumes. Stepper's coroutines leave a trace in steps and ticks; a test hands
 * them to a host's StartCoroutine, advances the World in frames of 0.02 s and compares the trace.
 * StartCoroutine already runs the body up to its first wait, so a trace has its first entry before
 * any frame. The last test uses no World: it moves a Time by hand and calls RunDueCalls itself.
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

    // Chains the three kinds of wait, with an entry before the first and after each, so the size
    // of steps tells which wait the sequence is held at.
    TimedSequence Waits() {
        steps.push_back("first");
        co_await WaitSeconds(0.5f);
        steps.push_back("after 0.5s");
        co_await NextFrame();
        steps.push_back("next frame");
        co_await WaitEndOfFrame();
        steps.push_back("end of frame");
    }
    // Never ends by itself, so a tick count that stands still means something stopped it. The
    // count goes up before the wait: one tick at the start and one per frame, n + 1 after n
    // frames.
    TimedSequence Forever() {
        for (;;) {
            ++ticks;
            co_await NextFrame();
        }
    }
    // The wait comes first so that the exception leaves a step resumed by the World's frame, not
    // the StartCoroutine call in the test.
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
    // One frame more than the 25 that 0.5 s takes. By then the sequence may have passed its later
    // waits too, so the check below asks for at least two entries, not exactly two.
    for (int i = 0; i < 26; ++i)
        world.Step(0.02f);
    EXPECT_GE(stepper.steps.size(), 2u);
}

TEST(Sequences, EndOfFrameResumesAfterRender) {
    World world;
    auto& counter = world.System<RenderCounter>();
    auto& host = world.CreateObject("s").AddComponent<Stepper>();
    // Starts at -1 to tell a sequence that never resumed from one that resumed before the render,
    // which would store 0.
    int rendersSeen = -1;
    struct Local {
        // What the sequence needs comes in as parameters, which the coroutine keeps in its own
        // frame across waits. Captures of a lambda would stay in the lambda object and could be
        // gone at the resume.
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
    const int before = host.ticks;
    // Off and on again with no frame between: a look at the active state during the next frame
    // would find nothing changed, so the deactivation itself must end the routine.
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
    // Destruction waits for the end of the frame, so the next step still has the author alive; the
    // frames after it are the ones that must not resume the routine.
    world.Destroy(authorObject);
    for (int i = 0; i < 5; ++i)
        world.Step(0.02f);
    EXPECT_EQ(world.ObjectCount(), 1u);
}

// The passes look at a routine's host only after something may have stopped one: each way of stopping
// still reaches a routine that has waited through many passes, and only its own.
TEST(Sequences, AStopADeactivationOrADeathReachesLongWaitingRoutinesOfThatHostAlone) {
    World world;
    std::vector<Stepper*> hosts;
    for (const char* name : {"stopped", "deactivated", "destroyed", "untouched"}) {
        auto& host = world.CreateObject(name).AddComponent<Stepper>();
        host.StartCoroutine(host.Forever());
        hosts.push_back(&host);
    }
    for (int i = 0; i < 10; ++i)
        world.Step(0.02f);
    std::vector<int> before;
    for (Stepper* host : hosts)
        before.push_back(host->ticks);
    hosts[0]->StopAllCoroutines();
    world.Step(0.02f);
    hosts[1]->gameObject().SetActive(false);
    hosts[1]->gameObject().SetActive(true);
    world.Step(0.02f);
    world.Destroy(hosts[2]->gameObject());
    for (int i = 0; i < 5; ++i)
        world.Step(0.02f);
    // All had 11 ticks in before: one at the start and ten frames. The first gets no more; the
    // second gets the one frame before its deactivation; the last gets 1 + 1 + 5 = 7. The
    // destroyed host is not read, as its component is gone.
    EXPECT_EQ(hosts[0]->ticks, before[0]);
    EXPECT_EQ(hosts[1]->ticks, before[1] + 1);
    EXPECT_EQ(hosts[3]->ticks, before[3] + 7);
}

TEST(Sequences, ADelayRestartedEveryFrameEndsEachInItsTurnBesideALongRoutine) {
    // One ends every frame while others keep waiting and starting: the ended ones leave the list in
    // batches, and no routine may lose its turn or its order meanwhile.
    World world;
    auto& host = world.CreateObject("s").AddComponent<Stepper>();
    host.StartCoroutine(host.Forever());
    struct Local {
        static TimedSequence Delay(World& w, int started, std::vector<std::pair<int, int>>& ended) {
            co_await WaitSeconds(0.1f);
            ended.push_back({started, w.time().frameCount});
        }
    };
    std::vector<std::pair<int, int>> ended;
    constexpr int kFrames = 60;
    for (int frame = 0; frame < kFrames; ++frame) {
        host.StartCoroutine(Local::Delay(world, world.time().frameCount, ended));
        world.Step(0.02f);
    }
    EXPECT_EQ(host.ticks, kFrames + 1);
    // A delay of 0.1 s ends in the fifth frame, counting the one right after its start. The delay
    // of round 0 ends in round 4 and that of round 55 in round 59, so the last four are still
    // waiting: 60 - 4 = 56.
    ASSERT_EQ(ended.size(), static_cast<size_t>(kFrames - 4));
    for (size_t i = 0; i < ended.size(); ++i) {
        EXPECT_EQ(ended[i].first, ended[0].first + static_cast<int>(i)) << "in the order started";
        EXPECT_EQ(ended[i].second - ended[i].first, ended[0].second - ended[0].first) << i;
    }
}

TEST(Sequences, AThrowingStepIsLoggedAndEndsOnlyThatSequence) {
    World world;
    auto& host = world.CreateObject("s").AddComponent<Stepper>();
    host.StartCoroutine(host.Throws());
    host.StartCoroutine(host.Forever());
    for (int i = 0; i < 3; ++i)
        world.Step(0.02f);
    // One tick at the start and one in each of three frames. The sequence that throws was started
    // first, so its failure in the first frame must not cost this one its turn.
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
    op->isDone = true;
    world.Step(0.02f);
    EXPECT_TRUE(resumed);
}

// Delayed calls run earliest first and, at equal due times, in the order they were scheduled; a call
// scheduled while calls run waits for the next pass even when it is due, and can still be cancelled.
TEST(DelayedCalls, RunByDueTimeThenByOrderAndWhatARunSchedulesWaitsAPass) {
    Time clock;
    Scheduler scheduler(clock);
    auto cell = std::make_shared<LifeCell>();
    int a = 0, b = 0;
    struct Case {
        void* target;
        const char* operation;
        float seconds;
    };
    // Listed out of due order, with the ties spread over both targets, so that neither the order
    // of scheduling nor a grouping by target gives the expected result. Only the addresses of a
    // and b matter.
    for (const Case& c : std::vector<Case>{{&a, "late", 0.3f},
                                           {&a, "tie 1", 0.2f},
                                           {&b, "early", 0.1f},
                                           {&b, "tie 2", 0.2f},
                                           {&a, "cancelled", 0.2f},
                                           {&a, "tie 3", 0.2f}})
        scheduler.Schedule(c.target, cell, c.operation, c.seconds);
    scheduler.Cancel(&a, "cancelled");
    std::vector<std::string> ran;
    auto run = [&](const Scheduler::Call& call) {
        ran.push_back(call.operation);
        if (call.operation == "early") {
            // A negative delay is due at once, yet this call must not join the pass that is
            // running.
            scheduler.Schedule(&b, cell, "scheduled in a pass", -1.0f);
            scheduler.Schedule(&b, cell, "cancelled in the pass", -0.5f);
        }
        if (call.operation == "tie 1") {
            EXPECT_TRUE(scheduler.Has(&b, "cancelled in the pass"));
            scheduler.Cancel(&b, "cancelled in the pass");
        }
    };
    // The clock reaches 0.25 s: the calls at 0.1 and 0.2 are due, the one at 0.3 is not.
    clock.BeginFrame(0.25f);
    scheduler.RunDueCalls(run);
    EXPECT_EQ(ran, (std::vector<std::string>{"early", "tie 1", "tie 2", "tie 3"}));
    ran.clear();
    // At 0.35 s "late" is due as well, but the call with the negative delay was due before it and
    // runs first.
    clock.BeginFrame(0.1f);
    scheduler.RunDueCalls(run);
    EXPECT_EQ(ran, (std::vector<std::string>{"scheduled in a pass", "late"}));
    EXPECT_FALSE(scheduler.Has(&b, {}));
}

}  // namespace
}  // namespace platform
