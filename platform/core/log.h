#pragma once
// The debug log: one line per message, safe to call from any thread. Tests install a sink to read it.

#include <functional>
#include <memory>
#include <sstream>
#include <string>
#include <string_view>

namespace platform {

enum class LogLevel { Debug, Info, Warning, Error };

using LogSink = std::function<void(LogLevel, std::string_view)>;

class Log final {
public:
    static void Write(LogLevel level, std::string_view message);

    // Debug lines are dropped unless switched on (the game switches them on in debug builds).
    static void SetDebugEnabled(bool on);
    static bool DebugEnabled();

    // A release build switches all output off; a sink still sees nothing then.
    static void SetEnabled(bool on);

    // Replaces the sink; an empty sink restores the default (stderr). Returns the previous one.
    static LogSink SetSink(LogSink sink);
};

namespace detail {
template <typename... Args>
std::string Concat(const Args&... args) {
    std::ostringstream out;
    (out << ... << args);
    return out.str();
}
}  // namespace detail

template <typename... Args>
void LogDebug(const Args&... args) {
    if (Log::DebugEnabled()) Log::Write(LogLevel::Debug, detail::Concat(args...));
}
template <typename... Args>
void LogInfo(const Args&... args) {
    Log::Write(LogLevel::Info, detail::Concat(args...));
}
template <typename... Args>
void LogWarning(const Args&... args) {
    Log::Write(LogLevel::Warning, detail::Concat(args...));
}
template <typename... Args>
void LogError(const Args&... args) {
    Log::Write(LogLevel::Error, detail::Concat(args...));
}

// Collects log lines for the lifetime of the object; restores the previous sink afterwards.
class LogCapture final {
public:
    LogCapture();
    ~LogCapture();
    LogCapture(const LogCapture&) = delete;
    LogCapture& operator=(const LogCapture&) = delete;

    std::string Text() const;
    bool Contains(std::string_view fragment) const;
    int Count(std::string_view fragment) const;

private:
    struct State;
    std::shared_ptr<State> state_;
    LogSink previous_;
};

}  // namespace platform
