#pragma once
// A store that lives only as long as the object: for tests and runs that must leave no file behind.

#include "platform/prefs/prefs_store.h"

#include <map>
#include <string>

namespace platform {

class MemoryPrefsStore final : public PrefsStore {
public:
    MemoryPrefsStore() = default;

protected:
    std::optional<PrefsValue> Read(std::string_view key) const override;
    void Write(std::string_view key, PrefsValue value) override;

private:
    std::map<std::string, PrefsValue, std::less<>> values_;
};

}  // namespace platform
