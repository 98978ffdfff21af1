/*
 * Sends each log message to one process-wide sink, or to stderr when none is set. A mutex guards
 * the sink, while the on/off flags are atomics read without it. LogCapture swaps in a sink that
 * stores lines and puts the previous one back when destroyed.
 */
#include "platform/core/log.h"

#include <atomic>
#include <cstdio>
#include <memory>
#include <mutex>
#include <vector>

namespace platform {
namespace {

// Function-local statics are built on first use, so logging works even from other files' static
// initialisers.
std::mutex& SinkMutex() {
    static std::mutex mutex;
    return mutex;
}
LogSink& CurrentSink() {
    static LogSink sink;
    return sink;
}
std::atomic<bool> debugEnabled{false};
std::atomic<bool> enabled{true};

const char* LevelName(LogLevel level) {
    switch (level) {
        case LogLevel::Debug:
            return "debug";
        case LogLevel::Info:
            return "info";
        case LogLevel::Warning:
            return "warning";
        case LogLevel::Error:
            return "error";
    }
    return "?";
}

}  // namespace

void Log::Write(LogLevel level, std::string_view message) {
    if (!enabled.load(std::memory_order_relaxed)) return;
    // Held while the sink runs, so messages do not interleave; a sink must therefore not log or
    // call SetSink itself.
    std::lock_guard lock(SinkMutex());
    if (auto& sink = CurrentSink()) {
        sink(level, message);
        return;
    }
    // A string_view need not end in a zero, hence the explicit length.
    std::fprintf(stderr, "[%s] %.*s\n", LevelName(level), static_cast<int>(message.size()), message.data());
}

void Log::SetDebugEnabled(bool on) {
    debugEnabled = on;
}
bool Log::DebugEnabled() {
    return debugEnabled.load(std::memory_order_relaxed);
}
void Log::SetEnabled(bool on) {
    enabled = on;
}

LogSink Log::SetSink(LogSink sink) {
    std::lock_guard lock(SinkMutex());
    auto previous = std::move(CurrentSink());
    CurrentSink() = std::move(sink);
    return previous;
}

// Shared with the sink's lambda, so the lines stay valid for as long as either holds them.
struct LogCapture::State {
    mutable std::mutex mutex;
    std::vector<std::string> lines;
};

LogCapture::LogCapture() : state_(std::make_shared<State>()) {
    previous_ = Log::SetSink([state = state_](LogLevel level, std::string_view message) {
        std::lock_guard lock(state->mutex);
        state->lines.push_back(std::string(LevelName(level)) + ": " + std::string(message));
    });
}

LogCapture::~LogCapture() {
    // Restores what was there at construction, so nested captures must end in reverse order.
    Log::SetSink(std::move(previous_));
}

std::string LogCapture::Text() const {
    std::lock_guard lock(state_->mutex);
    std::string text;
    for (const auto& line : state_->lines)
        text += line + "\n";
    return text;
}

bool LogCapture::Contains(std::string_view fragment) const {
    return Count(fragment) > 0;
}

// Counts lines, not occurrences, and searches the level prefix too: "error: " finds each error
// line.
int LogCapture::Count(std::string_view fragment) const {
    std::lock_guard lock(state_->mutex);
    int count = 0;
    for (const auto& line : state_->lines)
        if (line.find(fragment) != std::string::npos) ++count;
    return count;
}

}  // namespace platform
