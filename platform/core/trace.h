#pragma once
// The run's trace: one JSON object per line for each thing a player or a service would notice.
// Tests and tools read it. Safe to call from any thread; a closed trace drops events.

#include <fstream>
#include <mutex>
#include <nlohmann/json_fwd.hpp>
#include <string>

namespace platform {

class Trace final {
public:
    // Returns false (and stays closed) when the file cannot be written.
    bool Open(const std::string& path);
    bool IsOpen() const;

    // Writes {"event": name, ...fields}; the line is flushed at once so a crash loses nothing. Callers
    // that pass fields include <nlohmann/json.hpp>; this header only declares the type.
    void Event(const std::string& name);
    void Event(const std::string& name, const nlohmann::json& fields);
    // The same, taking the fields' values over rather than copying them.
    void Event(const std::string& name, nlohmann::json&& fields);

private:
    mutable std::mutex mutex_;
    std::ofstream out_;
};

}  // namespace platform
