#pragma once
// Every key the game saves, with its exact text. The constant's name is the text wherever the text is
// an identifier. The comment gives the type and what an absent key reads as.

#include <string>
#include <string_view>
#include <vector>

namespace game {

// The levels the game ships, "1" to "50"; once "LevelIndex" reaches this count, "levelRandomCheck"
// makes every later level a random one of them.
inline constexpr int kShippedLevels = 50;

}  // namespace game

namespace game::key {

inline constexpr std::string_view LevelIndex = "LevelIndex";                    // int, 0
inline constexpr std::string_view LevelCompleteFailNo = "LevelCompleteFailNo";  // int, 0
inline constexpr std::string_view levelRandomCheck = "levelRandomCheck";        // int, 0
inline constexpr std::string_view onNext = "onNext";                            // int, 0
inline constexpr std::string_view TramIndex = "TramIndex";                      // int, 0
inline constexpr std::string_view coinsIndex = "coinsIndex";                    // int, 0
inline constexpr std::string_view LevelCompleteCoins = "LevelCompleteCoins";    // int, 0 (500 after start-up)
inline constexpr std::string_view VibrateCheck = "VibrateCheck";  // int, read with default 1 at start-up
inline constexpr std::string_view music = "music";                // float, 0.0 (0.5 after start-up)
inline constexpr std::string_view musicmuted = "musicmuted";      // int, 0
inline constexpr std::string_view sound = "sound";                // float, 0.0 (0.5 after start-up)
inline constexpr std::string_view soundmuted = "soundmuted";      // int, 0
inline constexpr std::string_view stars = "stars";                // int, 0
inline constexpr std::string_view PrivacyPolicyAccepted = "Privacy Policy Accepted";  // int, 0

// "TramBuy" + the garage index in decimal ("TramBuy0" for the first tram): int, 1 when owned.
std::string TramBuy(int index);

// "TramBuy" keys listed by All(): more than any garage holds, so a dump misses none.
inline constexpr int kListedTramBuys = 32;

// Every key above, in this order, then TramBuy0 … TramBuy31: what a dump of the saved values reads.
std::vector<std::string> All();

}  // namespace game::key
