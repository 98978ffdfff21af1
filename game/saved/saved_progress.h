#pragma once
// The level counters as the game advances them, and the analytics names of a level's outcomes.

#include <cstdint>
#include <string>

#include "platform/prefs/prefs_store.h"

namespace game {

// value + 1, held at the int32 maximum so a tampered save cannot overflow a counter.
std::int32_t Advanced(std::int32_t value);

// "level" + (levelIndex + 1) + outcome: the analytics name of a level's win or fail.
std::string LevelEventName(int levelIndex, const char* outcome);

// Makes the game start on level `number` (from 1): the level content played next and the level
// every label shows, as for a player who has passed the levels before it in order.
void PlayLevel(platform::PrefsStore& prefs, int number);

}  // namespace game
