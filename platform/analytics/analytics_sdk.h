#pragma once
// The narrow interface to an analytics SDK: a dependency check that completes asynchronously, the
// default app, the data-collection switch and named events.

#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <thread>

namespace platform {

enum class DependencyStatus {
    Available,
    UnavailableDisabled,  // the services are switched off on the device
    UnavailableInvalid,   // installed, but broken
    UnavailableMissing,   // not installed
    UnavailableUpdating,
    UnavailableOther,
};
const char* DependencyStatusName(DependencyStatus status);

// An event the SDK refuses: the message is the whole reason.
class AnalyticsError : public std::invalid_argument {
public:
    using std::invalid_argument::invalid_argument;
};

// 1 to 40 characters of letters, digits and "_", starting with a letter.
bool IsValidEventName(std::string_view name);

// The running dependency check. It completes once; its continuation runs on a worker thread, also
// when attached after completion.
class DependencyCheck final : public std::enable_shared_from_this<DependencyCheck> {
public:
    using Continuation = std::function<void(DependencyStatus)>;
    // Runs a job on the backend's worker thread.
    using Runner = std::function<void(std::function<void()>)>;

    // waitForContinuation: ContinueWith returns only once the continuation has run (unless called on
    // the worker itself, which would wait for itself).
    DependencyCheck(Runner runner, std::thread::id workerThread, bool waitForContinuation);

    // One continuation per check. One that throws is logged.
    void ContinueWith(Continuation continuation);
    // Blocks until completed.
    DependencyStatus Wait() const;

    // For the backend: completes the check; a second call does nothing.
    void Complete(DependencyStatus status);

private:
    void Run(Continuation continuation, DependencyStatus status);

    Runner runner_;
    std::thread::id workerThread_;
    bool waitForContinuation_;
    mutable std::mutex mutex_;
    mutable std::condition_variable changed_;
    std::optional<DependencyStatus> status_;
    Continuation continuation_;
    bool continuationDone_ = false;
};

struct AnalyticsApp {
    std::string name;
};

class AnalyticsSdk {
public:
    virtual ~AnalyticsSdk() = default;

    // Asynchronous; the result completes once with a status.
    virtual std::shared_ptr<DependencyCheck> CheckAndFixDependenciesAsync() = 0;
    // Obtains, and thereby sets up, the default app instance. Safe from any thread.
    virtual const AnalyticsApp& DefaultApp() = 0;
    // Safe from any thread.
    virtual void SetAnalyticsCollectionEnabled(bool enabled) = 0;
    // Throws AnalyticsError for a name that breaks the naming rule.
    virtual void LogEvent(const std::string& name) = 0;
};

}  // namespace platform
