/*
 * Runs a World through RunHeadless under frame, time and predicate limits and checks that the
 * first one met ends the run. A hook before each step counts the steps, so the returned result,
 * the hook and the world's clock must agree on the number.
 */
#include "platform/backend/headless/headless_loop.h"

#include <gtest/gtest.h>

#include <stdexcept>

namespace platform {
namespace {

TEST(HeadlessLoop, StopsAtTheFirstConditionMet) {
    struct Case {
        int frames;
        double seconds;
        int untilFrame;  // -1: no predicate
        int expectedFrames;
    };
    // A limit of -1 is unset, but 0 frames is a real limit that takes no step. With 100 frames and
    // 0.5 s, time wins: 0.5 / 0.02 = 25 steps.
    for (const Case c : {Case{10, -1, -1, 10}, Case{-1, 1.0, -1, 50}, Case{100, 0.5, -1, 25},
                         Case{-1, -1, 7, 7}, Case{0, -1, -1, 0}}) {
        World world;
        HeadlessOptions options;
        options.frames = c.frames;
        options.seconds = c.seconds;
        if (c.untilFrame >= 0) options.until = [c](World& w) { return w.time().frameCount >= c.untilFrame; };
        int stepsSeen = 0;
        options.beforeStep = [&](World&, float dt) {
            EXPECT_FLOAT_EQ(dt, 0.02f);
            ++stepsSeen;
        };
        const HeadlessResult result = RunHeadless(world, options);
        EXPECT_EQ(result.frames, c.expectedFrames) << c.frames << " " << c.seconds << " " << c.untilFrame;
        EXPECT_EQ(stepsSeen, c.expectedFrames);
        EXPECT_EQ(world.time().frameCount, c.expectedFrames);
    }
}

TEST(HeadlessLoop, RefusesARunThatCouldNotEnd) {
    World world;
    // Default options set no limit.
    EXPECT_THROW(RunHeadless(world, {}), std::invalid_argument);
    HeadlessOptions badStep;
    badStep.frames = 1;
    // A frame limit does not excuse a zero step.
    badStep.dt = 0.0f;
    EXPECT_THROW(RunHeadless(world, badStep), std::invalid_argument);
}

}  // namespace
}  // namespace platform
