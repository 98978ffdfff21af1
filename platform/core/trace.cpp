#include "platform/core/trace.h"

#include <nlohmann/json.hpp>

namespace platform {

bool Trace::Open(const std::string& path) {
    std::lock_guard lock(mutex_);
    out_.open(path, std::ios::out | std::ios::trunc);
    return out_.is_open();
}

bool Trace::IsOpen() const {
    std::lock_guard lock(mutex_);
    return out_.is_open();
}

void Trace::Event(const std::string& name) {
    Event(name, nlohmann::json::object());
}

void Trace::Event(const std::string& name, const nlohmann::json& fields) {
    if (IsOpen()) Event(name, nlohmann::json(fields));
}

void Trace::Event(const std::string& name, nlohmann::json&& fields) {
    std::lock_guard lock(mutex_);
    if (!out_.is_open()) return;
    nlohmann::json line = nlohmann::json::object();
    line["event"] = name;
    for (auto& [key, value] : fields.items())
        line[key] = std::move(value);
    out_ << line.dump() << '\n';
    out_.flush();
}

}  // namespace platform
