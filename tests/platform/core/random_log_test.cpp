/*
 * Checks that a seeded random generator covers its ranges and repeats, and that the log keeps
 * debug lines behind a switch and loses no line written from several threads; log output is read
 * back through a LogCapture made before the first line.
 */
#include <gtest/gtest.h>

#include <set>
#include <thread>
#include <vector>

#include "platform/core/log.h"
#include "platform/core/random.h"

namespace platform {
namespace {

TEST(Random, RangesIncludeBothEndsAndTheSameSeedRepeats) {
    Random random(42);
    std::set<int> seen;
    float low = 1, high = 0;
    for (int i = 0; i < 20000; ++i) {
        // 20000 draws over 44 values give each about 455 hits, so an end that never comes out
        // means a wrong range rather than bad luck.
        const int n = random.Range(5, 48);
        ASSERT_GE(n, 5);
        ASSERT_LE(n, 48);
        seen.insert(n);
        const float f = random.Range(30.0f, 150.0f);
        ASSERT_GE(f, 30.0f);
        ASSERT_LE(f, 150.0f);
        low = std::min(low, random.Value());
        high = std::max(high, random.Value());
    }
    EXPECT_EQ(seen.size(), 44u) << "every value of 5..48 comes out";
    EXPECT_LT(low, 0.001f);
    EXPECT_GT(high, 0.999f);
    EXPECT_EQ(random.Range(7, 7), 7);

    Random a(9), b(9);
    for (int i = 0; i < 100; ++i)
        ASSERT_EQ(a.NextU64(), b.NextU64());
}

TEST(Log, DebugLinesNeedTheSwitchAndWritesFromManyThreadsAllArrive) {
    LogCapture capture;
    LogDebug("hidden");
    Log::SetDebugEnabled(true);
    LogDebug("shown ", 1);
    // The switch is set on Log, not on the capture, so it is put back for later tests.
    Log::SetDebugEnabled(false);
    EXPECT_FALSE(capture.Contains("hidden"));
    EXPECT_TRUE(capture.Contains("debug: shown 1"));

    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t)
        threads.emplace_back([t] {
            for (int i = 0; i < 250; ++i)
                LogInfo("thread ", t, " line ", i);
        });
    for (auto& thread : threads)
        thread.join();
    EXPECT_EQ(capture.Count("info: thread "), 1000);
}

}  // namespace
}  // namespace platform
