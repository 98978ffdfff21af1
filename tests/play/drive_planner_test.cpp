#include "play/drive_planner.h"

#include <gtest/gtest.h>

#include "play/autopilot.h"

namespace play {
namespace {

constexpr double kFrame = 0.02;

// Tram 0: 16 u/s top speed, 5 u/s² both ways, 11 units long.
TramMotion Tram(double distance, double speed) {
    return {distance, speed, 5.0, 16.0, 5.5};
}

TEST(DrivePlanner, AFutureRisesToTopSpeedCruisesAndBrakesAtTheTramsRate) {
    // From rest: 3.2 s up to 16 u/s (25.6 units), 0.8 s at it (12.8), 3.2 s braking (25.6).
    const Trajectory plan(Tram(0, 0), 4.0);
    EXPECT_NEAR(plan.stopDistance(), 64.0, 1e-9);
    EXPECT_NEAR(plan.stopTime(), 7.2, 1e-9);
    EXPECT_NEAR(plan.TimeToReach(25.6), 3.2, 1e-9);
    EXPECT_NEAR(plan.TimeToReach(38.4), 4.0, 1e-9);
    EXPECT_EQ(plan.TimeToReach(64.1), kNever);
    // Letting go at 10 u/s stands the tram 10 units on.
    EXPECT_NEAR(Trajectory(Tram(0, 10), 0).stopDistance(), 10.0, 1e-9);
}

TEST(DrivePlanner, WaitsShortOfACrossingWhileATrainIsOnItAndGoesOnceItHasPassed) {
    // A crossing whose stretch of track is blocked for the first 4 s; beyond what can be foreseen
    // (16 s) standing on it is never safe. The tram, driven frame by frame by the planner's choices,
    // from rest and from full speed further back.
    const double from = 25, to = 35, clearAt = 4;
    for (const TramMotion start : {Tram(0, 0), Tram(-60, 16)}) {
        double s = start.distance, v = start.speed, t = 0, firstBeyond = -1;
        for (; t < 12; t += kFrame) {
            const std::vector<BlockedStretch> blocked = {{from, to, 0.0, std::max(0.0, clearAt - t)},
                                                         {from, to, 16.0 - t, kNever}};
            const bool hold = Decide(Tram(s, v), blocked, kFrame).hold;
            v = hold ? std::min(v + 5 * kFrame, 16.0) : std::max(v - 5 * kFrame, 0.0);
            s += v * kFrame;
            // The game steps the speed before the travel, a hair ahead of the planner's curve.
            if (t < clearAt) {
                ASSERT_LT(s + 5.5, from + 0.2) << "at " << t << " s from " << start.distance;
            }
            if (firstBeyond < 0 && s - 5.5 > to) firstBeyond = t;
        }
        EXPECT_GT(firstBeyond, clearAt);
        EXPECT_LT(firstBeyond, clearAt + 3.0) << "from " << start.distance;
    }
    // With no train in sight the tram holds on over the crossing.
    EXPECT_TRUE(Decide(Tram(0, 16), {{from, to, 16.0, kNever}}, kFrame).hold);
}

TEST(AutopilotPlan, ReadsItsSettingsAndNamesTheLineItCannotRead) {
    const PlanParse good =
        ParsePlan("# a careful player\ngarage\nsecond-chance\nstart-delay 2.5\nlevels 3\n", "p");
    ASSERT_EQ(good.error, "");
    EXPECT_TRUE(good.plan.garage);
    EXPECT_TRUE(good.plan.secondChance);
    EXPECT_FALSE(good.plan.crash);
    EXPECT_DOUBLE_EQ(good.plan.startDelay, 2.5);
    EXPECT_EQ(good.plan.levels, 3);
    struct Case {
        std::string text, error;
    };
    for (const auto& c : std::vector<Case>{{"garage\nfly\n", "p:2: unknown setting \"fly\""},
                                           {"crash yes\n", "p:1: crash takes no value"},
                                           {"start-delay -1\n", "p:1: start-delay: expected seconds"},
                                           {"levels 2.5\n", "p:1: levels: expected a whole number"}})
        EXPECT_EQ(ParsePlan(c.text, "p").error.rfind(c.error, 0), 0u) << ParsePlan(c.text, "p").error;
}

}  // namespace
}  // namespace play
