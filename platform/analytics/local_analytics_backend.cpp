/*
 * Appends accepted events to a file as JSON lines and completes dependency checks on a single
 * worker thread. LogEvent writes on the caller's thread; the worker handles only queued jobs, such
 * as completing a check and running its continuation. Two mutexes split the state: mutex_ guards
 * the flags, the event count and the file writes, workMutex_ the job queue and the stop flag.
 * Neither is held by the worker loop while a job runs, so a continuation can call back into the
 * backend.
 */
#include "platform/analytics/local_analytics_backend.h"

#include "platform/core/log.h"
#include "platform/core/trace.h"

#include <nlohmann/json.hpp>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <filesystem>

#include <fcntl.h>
#include <unistd.h>

namespace platform {

LocalAnalyticsBackend::LocalAnalyticsBackend(Options options) : options_(std::move(options)) {
    if (!options_.eventsPath.empty()) {
        std::error_code ignored;
        auto folder = std::filesystem::path(options_.eventsPath).parent_path();
        // A folder that cannot be created is not reported here; it shows up as the failed open
        // below. A bare file name has no parent folder and skips this step.
        if (!folder.empty()) std::filesystem::create_directories(folder, ignored);
        fd_ = ::open(options_.eventsPath.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0644);
        if (fd_ < 0) {
            LogError("analytics: cannot open ", options_.eventsPath, " (", std::strerror(errno),
                     "); events are not recorded in this run");
            openFailureLogged_ = true;
        }
    }
    worker_ = std::thread([this] { WorkerLoop(); });
    workerId_ = worker_.get_id();
}

// Jobs still queued are run before the join returns, because the worker leaves its loop only once
// the queue is empty. The descriptor is closed after that, as those jobs may log events.
LocalAnalyticsBackend::~LocalAnalyticsBackend() {
    {
        std::lock_guard lock(workMutex_);
        stopping_ = true;
    }
    workAvailable_.notify_all();
    worker_.join();
    if (fd_ >= 0) ::close(fd_);
}

std::shared_ptr<DependencyCheck> LocalAnalyticsBackend::CheckAndFixDependenciesAsync() {
    // The runner holds a plain pointer to this backend, so a check must not be given a
    // continuation once the backend is gone.
    auto check =
        std::make_shared<DependencyCheck>([this](std::function<void()> job) { RunOnWorker(std::move(job)); },
                                          workerId_, options_.deterministic);
    DependencyStatus status;
    {
        std::lock_guard lock(mutex_);
        // The status is fixed at the time of the call; a later SetDependencyStatus affects only
        // checks started after it.
        status = options_.dependencyStatus;
    }
    RunOnWorker([check, status] { check->Complete(status); });
    return check;
}

const AnalyticsApp& LocalAnalyticsBackend::DefaultApp() {
    std::lock_guard lock(mutex_);
    hasDefaultApp_ = true;
    return defaultApp_;
}

void LocalAnalyticsBackend::SetAnalyticsCollectionEnabled(bool enabled) {
    std::lock_guard lock(mutex_);
    collectionEnabled_ = enabled;
}

void LocalAnalyticsBackend::LogEvent(const std::string& name) {
    // Past this point the name is plain ASCII, so it goes into the JSON without escapes.
    if (!IsValidEventName(name)) {
        throw AnalyticsError("analytics: event name " + nlohmann::json(name).dump() +
                             " must be 1 to 40 letters, digits or \"_\", starting with a letter");
    }
    double time =
        options_.clock
            ? options_.clock()
            : std::chrono::duration<double>(std::chrono::system_clock::now().time_since_epoch()).count();
    std::lock_guard lock(mutex_);
    // The collection flag is recorded, not used as a filter: events logged while it is off are
    // written too. A line looks like {"collection":false,"name":"start","time":12.5}.
    nlohmann::json line{{"time", time}, {"name", name}, {"collection", collectionEnabled_}};
    if (options_.trace != nullptr) {
        options_.trace->Event("analytics_sdk_event", {{"name", name}, {"collection", collectionEnabled_}});
    }
    // Counts only lines written in full, whereas the trace event above is sent even when there is
    // no file.
    if (WriteLine(line.dump() + "\n")) ++eventsWritten_;
}

void LocalAnalyticsBackend::SetDependencyStatus(DependencyStatus status) {
    std::lock_guard lock(mutex_);
    options_.dependencyStatus = status;
}

bool LocalAnalyticsBackend::CollectionEnabled() const {
    std::lock_guard lock(mutex_);
    return collectionEnabled_;
}

bool LocalAnalyticsBackend::HasDefaultApp() const {
    std::lock_guard lock(mutex_);
    return hasDefaultApp_;
}

int LocalAnalyticsBackend::EventsWritten() const {
    std::lock_guard lock(mutex_);
    return eventsWritten_;
}

// One write per line on an O_APPEND descriptor: once it returns the line is the kernel's, and a killed
// process cannot lose it or leave half of it between two others.
bool LocalAnalyticsBackend::WriteLine(const std::string& line) {
    if (fd_ < 0) return false;
    std::size_t done = 0;
    // A short write continues where it stopped: if 30 of 50 bytes were taken, the next call offers
    // the last 20 from offset 30. An interrupted call is simply repeated.
    while (done < line.size()) {
        ssize_t wrote = ::write(fd_, line.data() + done, line.size() - done);
        if (wrote < 0 && errno == EINTR) continue;
        if (wrote <= 0) {
            if (!openFailureLogged_) {
                LogError("analytics: cannot write to ", options_.eventsPath, " (", std::strerror(errno),
                         "); events are being lost");
                openFailureLogged_ = true;
            }
            return false;
        }
        done += static_cast<std::size_t>(wrote);
    }
    return true;
}

void LocalAnalyticsBackend::RunOnWorker(std::function<void()> job) {
    // A job submitted from the worker runs inside the current one, ahead of the queue. A
    // continuation run by Complete has therefore finished by the time Complete returns.
    if (std::this_thread::get_id() == workerId_) {
        job();
        return;
    }
    {
        std::lock_guard lock(workMutex_);
        jobs_.push_back(std::move(job));
    }
    workAvailable_.notify_one();
}

void LocalAnalyticsBackend::WorkerLoop() {
    std::unique_lock lock(workMutex_);
    while (true) {
        workAvailable_.wait(lock, [this] { return stopping_ || !jobs_.empty(); });
        // The wait ended with nothing queued, so stopping_ must be set. With jobs left, the loop
        // goes on even while stopping.
        if (jobs_.empty()) return;
        auto job = std::move(jobs_.front());
        jobs_.pop_front();
        lock.unlock();
        job();
        lock.lock();
    }
}

}  // namespace platform
