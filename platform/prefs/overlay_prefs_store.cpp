#include "platform/prefs/overlay_prefs_store.h"

#include <cmath>

namespace platform {

std::optional<PrefsValue> OverlayPrefsStore::Read(std::string_view key) const {
    if (auto it = written_.find(key); it != written_.end()) return it->second;
    if (!saved_.HasKey(key)) return std::nullopt;
    // A key keeps the type it was written with; read as the other type it gives the default. NaN is
    // never saved, so it tells an int from a float.
    const float f = saved_.GetFloat(key, NAN);
    if (std::isnan(f)) return PrefsValue(saved_.GetInt(key));
    return PrefsValue(f);
}

void OverlayPrefsStore::Write(std::string_view key, PrefsValue value) {
    if (auto it = written_.find(key); it != written_.end())
        it->second = value;
    else
        written_.emplace(std::string(key), value);
}

}  // namespace platform
