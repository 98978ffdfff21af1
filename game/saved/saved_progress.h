#pragma once
// The level progress as every reader of the saved state sees it. A saved "LevelIndex" below 0 is
// nothing the game writes, so it reads as the first level everywhere: traffic, harmless contacts,
// the analytics numbers and the increments at a win or a skip all agree on it.

#include <cstdint>
#include <string>

#include "platform/prefs/prefs_store.h"

namespace game {

// "LevelIndex", with a negative value read as 0.
int SavedLevelIndex(const platform::PrefsStore& prefs);

// value + 1, held at the int32 maximum so a tampered save cannot overflow a counter.
std::int32_t Advanced(std::int32_t value);

// "level" + (levelIndex + 1) + outcome: the analytics name of a level's win or fail.
std::string LevelEventName(int levelIndex, const char* outcome);

}  // namespace game
