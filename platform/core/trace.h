#pragma once
// The run's trace: one JSON object per event for each thing a player or a service would notice.
// Tests and tools read it: from a file, or in the same process through a sink of their own, without
// writing and parsing it back. Safe to call from any thread; a trace with no sink drops events.

#include <cstddef>
#include <fstream>
#include <functional>
#include <memory>
#include <mutex>
#include <nlohmann/json_fwd.hpp>
#include <string>
#include <vector>

namespace platform {

// Where the events go. `Write` is called under the trace's lock, one event at a time, in the order
// the events happened, from whichever thread traced it.
class TraceSink {
public:
    virtual ~TraceSink() = default;
    virtual void Write(const nlohmann::json& event) = 0;
};

// One line of JSON per event, flushed at once so a crash loses nothing.
class FileTraceSink final : public TraceSink {
public:
    // Check `IsOpen` after: a file that cannot be written leaves the sink closed.
    explicit FileTraceSink(const std::string& path);
    bool IsOpen() const { return out_.is_open(); }
    void Write(const nlohmann::json& event) override;

private:
    std::ofstream out_;
};

// Keeps every event, for a reader in the same process.
class MemoryTraceSink final : public TraceSink {
public:
    MemoryTraceSink();
    ~MemoryTraceSink() override;
    void Write(const nlohmann::json& event) override;
    // The events written so far, or those since the first `from`.
    std::vector<nlohmann::json> Events(size_t from = 0) const;
    size_t size() const;
    // The events written since the last Take, kept no longer: a reader that follows a long run.
    std::vector<nlohmann::json> Take();

private:
    mutable std::mutex mutex_;
    std::vector<nlohmann::json> events_;
};

// Hands each event to a function (which must not trace again: the trace is locked meanwhile).
class CallbackTraceSink final : public TraceSink {
public:
    explicit CallbackTraceSink(std::function<void(const nlohmann::json&)> onEvent);
    void Write(const nlohmann::json& event) override;

private:
    std::function<void(const nlohmann::json&)> onEvent_;
};

class Trace final {
public:
    // Adds a file sink; returns false (adding nothing) when the file cannot be written.
    bool Open(const std::string& path);
    // Adds a sink; every event from now on reaches it too.
    void AddSink(std::shared_ptr<TraceSink> sink);
    // Whether any sink takes events (a caller may skip building fields for none).
    bool IsOpen() const;

    // Writes {"event": name, ...fields} to every sink. Callers that pass fields include
    // <nlohmann/json.hpp>; this header only declares the type.
    void Event(const std::string& name);
    void Event(const std::string& name, const nlohmann::json& fields);
    // The same, taking the fields' values over rather than copying them.
    void Event(const std::string& name, nlohmann::json&& fields);

private:
    mutable std::mutex mutex_;
    std::vector<std::shared_ptr<TraceSink>> sinks_;
};

}  // namespace platform
