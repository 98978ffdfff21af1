/*
 * Pins down a queue that other threads post work to and one thread drains. Post takes a handler,
 * optionally with a check that its target still exists and a name for the log. Drain runs what was
 * queued before it began, in order, and returns how many handlers it ran. The tests cover order
 * under contention, posting from inside a handler, exceptions, vanished targets and draining on
 * the wrong thread.
 */
#include "platform/ads/main_thread_dispatcher.h"

#include "platform/core/log.h"

#include <gtest/gtest.h>

#include <memory>
#include <stdexcept>
#include <thread>
#include <vector>

namespace platform {
namespace {

TEST(MainThreadDispatcher, RunsWorkFromEveryThreadInOrderOnTheMainThread) {
    MainThreadDispatcher dispatcher;
    const auto mainThread = std::this_thread::get_id();
    constexpr int kThreads = 4;
    constexpr int kPerThread = 200;
    std::vector<std::vector<int>> seen(kThreads);
    // Neither this counter nor seen is locked. That works because the handlers touch them inside
    // Drain on this thread, while the posters merely queue.
    int offMain = 0;

    std::vector<std::thread> posters;
    for (int t = 0; t < kThreads; ++t) {
        // t is copied because the loop changes it while the new thread is running.
        posters.emplace_back([&, t] {
            for (int i = 0; i < kPerThread; ++i) {
                dispatcher.Post([&, t, i] {
                    if (std::this_thread::get_id() != mainThread) ++offMain;
                    seen[t].push_back(i);
                });
            }
        });
    }
    // Drain while the posters are still at it: each drain takes what was queued before it began.
    int ran = 0;
    // Ends after 4 × 200 = 800 handlers. The joins come later, since joining first would leave no
    // posting to overlap with the drains.
    while (ran < kThreads * kPerThread)
        ran += dispatcher.Drain();
    for (auto& poster : posters)
        poster.join();

    EXPECT_EQ(offMain, 0);
    for (int t = 0; t < kThreads; ++t) {
        // Order is promised within one thread's posts, so each thread has its own list; how the
        // threads interleave is left open.
        ASSERT_EQ(seen[t].size(), static_cast<std::size_t>(kPerThread));
        for (int i = 0; i < kPerThread; ++i)
            EXPECT_EQ(seen[t][i], i) << "thread " << t;
    }
}

// The first drain runs 1 and 2 and leaves 3 queued, hence the results 2 and 1. A handler that
// posts itself again therefore cannot keep a single frame busy forever.
TEST(MainThreadDispatcher, WorkPostedWhileDrainingWaitsForTheNextFrame) {
    MainThreadDispatcher dispatcher;
    std::vector<int> order;
    dispatcher.Post([&] {
        order.push_back(1);
        dispatcher.Post([&] { order.push_back(3); });
    });
    dispatcher.Post([&] { order.push_back(2); });
    EXPECT_EQ(dispatcher.Drain(), 2);
    EXPECT_EQ(order, (std::vector<int>{1, 2}));
    EXPECT_EQ(dispatcher.Drain(), 1);
    EXPECT_EQ(order, (std::vector<int>{1, 2, 3}));
}

TEST(MainThreadDispatcher, AThrowingHandlerIsLoggedAndTheDrainGoesOn) {
    MainThreadDispatcher dispatcher;
    LogCapture log;
    std::vector<int> order;
    dispatcher.Post([&] { order.push_back(1); });
    // The empty second argument leaves out the target check. The next handler throws an int, which
    // has no what() and can be stopped only by a catch-all.
    dispatcher.Post([] { throw std::runtime_error("reward panel missing"); }, {}, "rewarded.rewardReceived");
    dispatcher.Post([] { throw 42; });
    dispatcher.Post([&] { order.push_back(2); });
    dispatcher.Drain();
    EXPECT_EQ(order, (std::vector<int>{1, 2}));
    EXPECT_TRUE(log.Contains("error: dispatcher: rewarded.rewardReceived failed: reward panel missing"));
    EXPECT_TRUE(log.Contains("unknown exception"));
}

TEST(MainThreadDispatcher, AHandlerWhoseTargetIsGoneBeforeTheDrainIsSkipped) {
    MainThreadDispatcher dispatcher;
    auto target = std::make_shared<int>(0);
    std::weak_ptr<int> watch = target;
    int ran = 0;
    // The check is asked at drain time, when the target has gone, and holds a weak pointer so that
    // the queue does not keep the target alive. The skipped handler does not count in Drain's
    // result; adding 10 rather than 1 tells which one ran.
    dispatcher.Post([&] { ++ran; }, [watch] { return !watch.expired(); });
    dispatcher.Post([&] { ran += 10; }, [] { return true; });
    target.reset();  // the component is destroyed after the callback was queued
    EXPECT_EQ(dispatcher.Drain(), 1);
    EXPECT_EQ(ran, 10);
}

TEST(MainThreadDispatcher, DrainingOffTheMainThreadIsRefused) {
    MainThreadDispatcher dispatcher;
    bool refused = false;
    std::thread other([&] {
        // Caught inside the thread, because an exception leaving a thread function ends the
        // process. No drain has run before this one, so the right to drain does not go to
        // whichever thread asks first.
        try {
            dispatcher.Drain();
        } catch (const std::logic_error&) {
            refused = true;
        }
    });
    other.join();
    EXPECT_TRUE(refused);
}

}  // namespace
}  // namespace platform
