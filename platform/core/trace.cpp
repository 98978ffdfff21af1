/*
 * Turns each event into one JSON object and passes that object to the sinks in the order they were
 * added. Trace holds its mutex from the check for sinks until the last write returns, which keeps
 * events whole and in one order across threads. MemoryTraceSink has a second mutex because its
 * readers call it directly, without going through the trace.
 */
#include "platform/core/trace.h"

#include <nlohmann/json.hpp>
#include <utility>

namespace platform {

FileTraceSink::FileTraceSink(const std::string& path) : out_(path, std::ios::out | std::ios::trunc) {}

void FileTraceSink::Write(const nlohmann::json& event) {
    out_ << event.dump() << '\n';
    out_.flush();
}

MemoryTraceSink::MemoryTraceSink() = default;
MemoryTraceSink::~MemoryTraceSink() = default;

void MemoryTraceSink::Write(const nlohmann::json& event) {
    std::lock_guard lock(mutex_);
    events_.push_back(event);
}

std::vector<nlohmann::json> MemoryTraceSink::Events(size_t from) const {
    std::lock_guard lock(mutex_);
    if (from >= events_.size()) return {};
    // The copy is made while the lock is held, so a later Write cannot disturb what the caller
    // got.
    return {events_.begin() + static_cast<std::ptrdiff_t>(from), events_.end()};
}

size_t MemoryTraceSink::size() const {
    std::lock_guard lock(mutex_);
    return events_.size();
}

CallbackTraceSink::CallbackTraceSink(std::function<void(const nlohmann::json&)> onEvent)
    : onEvent_(std::move(onEvent)) {}

void CallbackTraceSink::Write(const nlohmann::json& event) {
    onEvent_(event);
}

std::vector<nlohmann::json> MemoryTraceSink::Take() {
    std::lock_guard lock(mutex_);
    // Leaves an empty vector behind, so size() and the `from` index of Events start again at 0.
    return std::exchange(events_, {});
}

bool Trace::Open(const std::string& path) {
    auto file = std::make_shared<FileTraceSink>(path);
    if (!file->IsOpen()) return false;
    AddSink(std::move(file));
    return true;
}

void Trace::AddSink(std::shared_ptr<TraceSink> sink) {
    std::lock_guard lock(mutex_);
    sinks_.push_back(std::move(sink));
}

bool Trace::IsOpen() const {
    std::lock_guard lock(mutex_);
    return !sinks_.empty();
}

void Trace::Event(const std::string& name) {
    Event(name, nlohmann::json::object());
}

void Trace::Event(const std::string& name, const nlohmann::json& fields) {
    // IsOpen spares the copy when there is no sink. Its lock is released before the call, since
    // the mutex is not recursive, and the other overload checks again.
    if (IsOpen()) Event(name, nlohmann::json(fields));
}

void Trace::Event(const std::string& name, nlohmann::json&& fields) {
    std::lock_guard lock(mutex_);
    if (sinks_.empty()) return;
    nlohmann::json line = nlohmann::json::object();
    line["event"] = name;
    for (auto& [key, value] : fields.items())
        line[key] = std::move(value);
    for (const auto& sink : sinks_)
        sink->Write(line);
}

}  // namespace platform
