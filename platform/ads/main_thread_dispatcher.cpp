/*
 * Two job lists keep posting and running apart. Post appends to queue_, and Drain swaps that list
 * into draining_ and runs it with mutex_ released, so a handler may call Post without deadlock.
 * BindToCurrentThread moves the main-thread role that Drain checks first.
 */
#include "platform/ads/main_thread_dispatcher.h"

#include "platform/core/log.h"

#include <exception>
#include <stdexcept>

namespace platform {

MainThreadDispatcher::MainThreadDispatcher() : mainThread_(std::this_thread::get_id()) {}

void MainThreadDispatcher::Post(std::function<void()> handler, std::function<bool()> targetAlive,
                                std::string label) {
    if (!handler) return;
    std::lock_guard lock(mutex_);
    queue_.push_back({std::move(handler), std::move(targetAlive), std::move(label)});
}

int MainThreadDispatcher::Drain() {
    if (!IsMainThread()) throw std::logic_error("dispatcher: Drain called off the main thread");
    {
        std::lock_guard lock(mutex_);
        // draining_ is cleared after the loop, so a list that still holds jobs here means a
        // handler called Drain again.
        if (!draining_.empty()) throw std::logic_error("dispatcher: Drain called from inside a handler");
        draining_.swap(queue_);
    }
    int ran = 0;
    for (auto& job : draining_) {
        const char* name = job.label.empty() ? "a queued handler" : job.label.c_str();
        try {
            // An exception from targetAlive is logged like one from the handler, but the job is
            // not counted, because ran goes up after this check.
            if (job.targetAlive && !job.targetAlive()) continue;
            ++ran;
            job.handler();
        } catch (const std::exception& error) {
            LogError("dispatcher: ", name, " failed: ", error.what());
        } catch (...) {
            LogError("dispatcher: ", name, " failed with an unknown exception");
        }
    }
    std::lock_guard lock(mutex_);
    draining_.clear();
    return ran;
}

std::size_t MainThreadDispatcher::Pending() const {
    std::lock_guard lock(mutex_);
    return queue_.size();
}

bool MainThreadDispatcher::IsMainThread() const {
    std::lock_guard lock(mutex_);
    return std::this_thread::get_id() == mainThread_;
}

void MainThreadDispatcher::BindToCurrentThread() {
    std::lock_guard lock(mutex_);
    mainThread_ = std::this_thread::get_id();
}

}  // namespace platform
