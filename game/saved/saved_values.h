#pragma once
// Saved values as the economy reads them. The game never writes a negative level index or balance;
// one found in the store (an old or edited save) is read as 0, so it can neither pick a level that
// does not exist nor leave the player in debt.

#include <algorithm>

#include "game/saved/keys.h"
#include "platform/prefs/prefs_store.h"

namespace game {

inline int ReadLevelIndex(const platform::PrefsStore& prefs) {
    return std::max(prefs.GetInt(key::LevelIndex), 0);
}

inline int ReadCoins(const platform::PrefsStore& prefs) {
    return std::max(prefs.GetInt(key::coinsIndex), 0);
}

}  // namespace game
