#include "game/saved/saved_progress.h"

#include <algorithm>
#include <limits>

#include "game/saved/keys.h"

namespace game {

std::int32_t Advanced(std::int32_t value) {
    return value == std::numeric_limits<std::int32_t>::max() ? value : value + 1;
}

std::string LevelEventName(int levelIndex, const char* outcome) {
    return "level" + std::to_string(static_cast<std::int64_t>(levelIndex) + 1) + outcome;
}

void PlayLevel(platform::PrefsStore& prefs, int number) {
    const int index = std::max(number, 1) - 1;
    prefs.SetInt(key::LevelIndex, index);
    prefs.SetInt(key::LevelCompleteFailNo, index);
    // A player past the last level plays drawn levels; the level asked for is played as it is.
    prefs.SetInt(key::levelRandomCheck, 0);
}

}  // namespace game
