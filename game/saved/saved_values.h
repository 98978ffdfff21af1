#pragma once
// The one way the game reaches its saved values: `Saved(world)` reads and writes them, and the
// readers below apply the clamps every reader must agree on. The game never writes a negative level
// index or balance; one found in the store (an old or edited save) is read as 0, so it can neither
// pick a level that does not exist nor leave the player in debt, and traffic, harmless contacts, the
// analytics numbers and the increments at a win or a skip all see the same level.

#include <algorithm>

#include "game/saved/keys.h"
#include "platform/prefs/prefs_access.h"
#include "platform/prefs/prefs_store.h"
#include "platform/scene/world.h"

namespace game {

inline platform::PrefsStore& Saved(platform::World& world) {
    return world.System<platform::Prefs>().store();
}

// "LevelIndex", with a negative value read as 0.
inline int SavedLevelIndex(const platform::PrefsStore& prefs) {
    return std::max(prefs.GetInt(key::LevelIndex), 0);
}

// "coinsIndex", with a negative value read as 0.
inline int SavedCoins(const platform::PrefsStore& prefs) {
    return std::max(prefs.GetInt(key::coinsIndex), 0);
}

}  // namespace game
