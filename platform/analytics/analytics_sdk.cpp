/*
 * Names dependency statuses, checks event names, and runs a one-shot dependency check that joins a
 * status to a continuation. The two may arrive in either order: ContinueWith and Complete each
 * store their half under the mutex, and whichever comes second passes the continuation to Run.
 * Wait needs only the status, while ContinueWith may also block until the continuation has
 * finished.
 */
#include "platform/analytics/analytics_sdk.h"

#include "platform/core/log.h"

namespace platform {

const char* DependencyStatusName(DependencyStatus status) {
    switch (status) {
        case DependencyStatus::Available:
            return "Available";
        case DependencyStatus::UnavailableDisabled:
            return "UnavailableDisabled";
        case DependencyStatus::UnavailableInvalid:
            return "UnavailableInvalid";
        case DependencyStatus::UnavailableMissing:
            return "UnavailableMissing";
        case DependencyStatus::UnavailableUpdating:
            return "UnavailableUpdating";
        case DependencyStatus::UnavailableOther:
            return "UnavailableOther";
    }
    // Reached only by a value outside the enumerators, such as a cast integer.
    return "?";
}

bool IsValidEventName(std::string_view name) {
    // The size counts bytes: 40 pass, 41 fail. The empty check must also come first, because
    // front() needs a character.
    if (name.empty() || name.size() > 40) return false;
    auto letter = [](char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); };
    if (!letter(name.front())) return false;
    for (char c : name) {
        if (!(letter(c) || (c >= '0' && c <= '9') || c == '_')) return false;
    }
    return true;
}

DependencyCheck::DependencyCheck(Runner runner, std::thread::id workerThread, bool waitForContinuation)
    : runner_(std::move(runner)), workerThread_(workerThread), waitForContinuation_(waitForContinuation) {}

void DependencyCheck::ContinueWith(Continuation continuation) {
    if (!continuation) return;
    std::optional<DependencyStatus> status;
    {
        std::lock_guard lock(mutex_);
        // The stored continuation is never cleared, so a second one is refused even after the
        // first has run.
        if (continuation_)
            throw std::logic_error("analytics: the dependency check already has a continuation");
        continuation_ = continuation;
        status = status_;
    }
    // Already complete: the continuation still runs on the worker, never on the caller's thread.
    if (status) Run(std::move(continuation), *status);
    // With no status yet, this blocks until another thread calls Complete and the job has run.
    if (waitForContinuation_ && std::this_thread::get_id() != workerThread_) {
        std::unique_lock lock(mutex_);
        changed_.wait(lock, [this] { return continuationDone_; });
    }
}

DependencyStatus DependencyCheck::Wait() const {
    std::unique_lock lock(mutex_);
    changed_.wait(lock, [this] { return status_.has_value(); });
    return *status_;
}

void DependencyCheck::Complete(DependencyStatus status) {
    Continuation continuation;
    {
        std::lock_guard lock(mutex_);
        // The first status wins; returning here also keeps the continuation from being run twice.
        if (status_) return;
        status_ = status;
        continuation = continuation_;
    }
    changed_.notify_all();
    if (continuation) Run(std::move(continuation), status);
}

void DependencyCheck::Run(Continuation continuation, DependencyStatus status) {
    // The captured shared pointer keeps the check alive until the job ends, so the object must be
    // owned by a shared_ptr. Callers release the mutex first, since the job locks it.
    runner_([self = shared_from_this(), continuation = std::move(continuation), status] {
        try {
            continuation(status);
        } catch (const std::exception& error) {
            LogError("analytics: the dependency check's continuation failed: ", error.what());
        } catch (...) {
            LogError("analytics: the dependency check's continuation failed with an unknown exception");
        }
        {
            std::lock_guard lock(self->mutex_);
            // Set after a throw too, otherwise a waiting ContinueWith would never return.
            self->continuationDone_ = true;
        }
        self->changed_.notify_all();
    });
}

}  // namespace platform
