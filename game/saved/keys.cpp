/*
 * Builds the numbered tram keys and gathers them after the fixed ones in one list; a new fixed key
 * must be added to All() by hand, or the list lacks it.
 */
#include "game/saved/keys.h"

namespace game::key {

std::string TramBuy(int index) {
    return "TramBuy" + std::to_string(index);
}

std::vector<std::string> All() {
    std::vector<std::string> keys;
    for (std::string_view k : {LevelIndex, LevelCompleteFailNo, levelRandomCheck, onNext, TramIndex,
                               coinsIndex, LevelCompleteCoins, VibrateCheck, music, musicmuted, sound,
                               soundmuted, stars, PrivacyPolicyAccepted})
        keys.emplace_back(k);
    for (int tram = 0; tram < kListedTramBuys; ++tram)
        keys.push_back(TramBuy(tram));
    return keys;
}

}  // namespace game::key
