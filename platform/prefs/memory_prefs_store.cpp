/*
 * Backs the store with an ordered map whose transparent comparator lets string_view keys be looked
 * up without building a std::string.
 */
#include "platform/prefs/memory_prefs_store.h"

namespace platform {

std::optional<PrefsValue> MemoryPrefsStore::Read(std::string_view key) const {
    auto it = values_.find(key);
    if (it == values_.end()) return std::nullopt;
    return it->second;
}

void MemoryPrefsStore::Write(std::string_view key, PrefsValue value) {
    auto it = values_.find(key);
    if (it == values_.end()) {
        // The map owns a copy of the key, so the caller's view may end.
        values_.emplace(std::string(key), value);
    } else {
        it->second = value;
    }
}

}  // namespace platform
