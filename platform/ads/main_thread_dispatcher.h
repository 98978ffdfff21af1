#pragma once
// Hands work from any thread to the main thread. Outside services raise their callbacks on their own
// threads; game code only ever runs inside Drain, which the frame loop calls once per frame.

#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace platform {

class MainThreadDispatcher final {
public:
    // The constructing thread is the main thread until BindToCurrentThread says otherwise.
    MainThreadDispatcher();
    MainThreadDispatcher(const MainThreadDispatcher&) = delete;
    MainThreadDispatcher& operator=(const MainThreadDispatcher&) = delete;

    // Any thread. targetAlive, when given, is asked on the main thread just before the handler runs;
    // false skips the handler (its component is gone). label names the handler in the log.
    void Post(std::function<void()> handler, std::function<bool()> targetAlive = {}, std::string label = {});

    // Main thread only. Runs what was queued before the call, in order; work posted while draining
    // waits for the next frame. A handler that throws is logged and the drain goes on.
    // Returns the number of handlers run.
    int Drain();

    std::size_t Pending() const;
    bool IsMainThread() const;
    void BindToCurrentThread();

private:
    struct Job {
        std::function<void()> handler;
        std::function<bool()> targetAlive;
        std::string label;
    };

    mutable std::mutex mutex_;
    std::vector<Job> queue_;
    std::vector<Job> draining_;  // kept between frames so a steady drain allocates nothing
    std::thread::id mainThread_;
};

}  // namespace platform
