#pragma once
// The analytics SDK on the desktop: the dependency check runs on the backend's worker thread and each
// accepted event is appended as a JSON line to a file in the data folder. Every line is written
// through at once, so an event whose LogEvent returned survives the process being killed.

#include "platform/analytics/analytics_sdk.h"

#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <string>
#include <thread>

namespace platform {

class Trace;

class LocalAnalyticsBackend final : public AnalyticsSdk {
public:
    struct Options {
        std::string eventsPath;  // created (with its folder) if missing, appended to otherwise
        DependencyStatus dependencyStatus = DependencyStatus::Available;
        // The "time" of each line, in seconds; empty uses wall-clock seconds since 1970. A headless
        // run passes its own clock so two runs write the same file.
        std::function<double()> clock;
        // A continuation attached to the dependency check has run on the worker by the time
        // ContinueWith returns, so the collection flag of later events is the same on every run.
        bool deterministic = true;
        Trace* trace = nullptr;
    };

    explicit LocalAnalyticsBackend(Options options);
    ~LocalAnalyticsBackend() override;
    LocalAnalyticsBackend(const LocalAnalyticsBackend&) = delete;
    LocalAnalyticsBackend& operator=(const LocalAnalyticsBackend&) = delete;

    std::shared_ptr<DependencyCheck> CheckAndFixDependenciesAsync() override;
    const AnalyticsApp& DefaultApp() override;
    void SetAnalyticsCollectionEnabled(bool enabled) override;
    void LogEvent(const std::string& name) override;

    // For tests.
    void SetDependencyStatus(DependencyStatus status);
    bool CollectionEnabled() const;
    bool HasDefaultApp() const;
    int EventsWritten() const;

private:
    void RunOnWorker(std::function<void()> job);
    void WorkerLoop();
    bool WriteLine(const std::string& line);

    Options options_;
    mutable std::mutex mutex_;
    int fd_ = -1;
    bool openFailureLogged_ = false;
    bool collectionEnabled_ = false;
    bool hasDefaultApp_ = false;
    int eventsWritten_ = 0;
    AnalyticsApp defaultApp_{"[DEFAULT]"};

    std::mutex workMutex_;
    std::condition_variable workAvailable_;
    std::deque<std::function<void()>> jobs_;
    bool stopping_ = false;
    std::thread worker_;
    std::thread::id workerId_;
};

}  // namespace platform
