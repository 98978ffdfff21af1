/*
 * Pins the exact spelling of the saved keys. The first test compares each constant with a literal
 * text and then compares the list from key::All() with the same table, so constants, texts and
 * list have to agree. The second test pins how a garage index becomes a key.
 */
#include "game/saved/keys.h"

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

namespace game {
namespace {

// The texts are what saved files from every earlier run contain: a changed letter loses progress.
TEST(PrefsKeys, EveryKeyHasItsExactSavedText) {
    const std::vector<std::pair<std::string_view, const char*>> table{
        {key::LevelIndex, "LevelIndex"},
        {key::LevelCompleteFailNo, "LevelCompleteFailNo"},
        {key::levelRandomCheck, "levelRandomCheck"},
        {key::onNext, "onNext"},
        {key::TramIndex, "TramIndex"},
        {key::coinsIndex, "coinsIndex"},
        {key::LevelCompleteCoins, "LevelCompleteCoins"},
        {key::VibrateCheck, "VibrateCheck"},
        {key::music, "music"},
        {key::musicmuted, "musicmuted"},
        {key::sound, "sound"},
        {key::soundmuted, "soundmuted"},
        {key::stars, "stars"},
        {key::PrivacyPolicyAccepted, "Privacy Policy Accepted"},
    };
    // A set drops repeats, so its size falls below the table's as soon as two constants share one
    // text and would overwrite each other's saved value.
    std::set<std::string_view> distinct;
    for (const auto& [constant, text] : table) {
        EXPECT_EQ(constant, text);
        distinct.insert(constant);
    }
    EXPECT_EQ(distinct.size(), table.size());

    // The dump of the saved values lists each of them once, then the garage's purchases.
    const std::vector<std::string> all = key::All();
    // Asserted, since the loop below indexes all by the table's positions and would read past the
    // end of a shorter list.
    ASSERT_EQ(all.size(), table.size() + key::kListedTramBuys);
    for (size_t i = 0; i < table.size(); ++i)
        EXPECT_EQ(all[i], table[i].second) << i;
    // The table has 14 entries, so the first purchase stands at index 14.
    EXPECT_EQ(all[table.size()], "TramBuy0");
    EXPECT_EQ(all.back(), "TramBuy31");
    EXPECT_EQ(std::set<std::string>(all.begin(), all.end()).size(), all.size());
}

TEST(PrefsKeys, TramBuyIsFollowedByTheIndexWithoutLeadingZeros) {
    EXPECT_EQ(key::TramBuy(0), "TramBuy0");
    EXPECT_EQ(key::TramBuy(7), "TramBuy7");
    EXPECT_EQ(key::TramBuy(10), "TramBuy10");
    EXPECT_EQ(key::TramBuy(123), "TramBuy123");
}

}  // namespace
}  // namespace game
