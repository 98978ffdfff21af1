// The main menu's settings as a player reaches them: rating the game and sharing it.

#include <gtest/gtest.h>

#include <string>

#include "content/game_scene/main_menu.h"
#include "content/game_scene/settings_panel.h"
#include "game/flow/game_play.h"
#include "game/saved/keys.h"
#include "tests/support/game_harness.h"

namespace content::testing {
namespace {

using game::GamePlay;
using play::testing::GameHarness;
namespace main_menu = game_scene::main_menu;

constexpr const char* kRateUsButton = game_scene::settings_panel::kRateUsButton;

// Returns void because the ASSERT macros leave the function they stand in with a bare return.
void OpenTheMenusSettings(GameHarness& game) {
    ASSERT_TRUE(game.RunToMainMenu());
    // A full-screen advert takes the presses made while it covers the menu, so the settings button
    // is pressed only once none is showing.
    ASSERT_TRUE(game.RunUntilNoAdvert());
    ASSERT_TRUE(game.PressButtonNamed(main_menu::kSettingsButton));
    ASSERT_TRUE(game.Shown(game_scene::settings_panel::kMenu.panel));
}

TEST(MenuSettings, FourOrFiveStarsOpenTheAppStorePageAndFewerAreThanked) {
    struct Case {
        int stars;
        bool appStorePage;
    };
    // Three and four stars stand on either side of the threshold, and five is the upper end. Each
    // case starts its own game, so no saved rating or open dialog carries over.
    for (const Case c : {Case{3, false}, Case{4, true}, Case{5, true}}) {
        GameHarness game;
        OpenTheMenusSettings(game);
        ASSERT_TRUE(game.PressButtonNamed(kRateUsButton)) << c.stars;
        ASSERT_TRUE(GamePlay::instance->rateUs && GamePlay::instance->rateUs->activeInHierarchy());
        // PressNth counts from zero: a rating of 3 presses the star at index 2.
        ASSERT_TRUE(game.PressNth("RateUs.stars", c.stars - 1)) << c.stars;
        // The rating is already saved by the press on the star, before submit.
        EXPECT_EQ(game.prefs().GetInt(game::key::stars), c.stars);
        ASSERT_TRUE(game.Press("RateUs.submit")) << c.stars;
        game.Run(1.0f);

        const std::string appStorePage =
            game.settings().appStoreAddress + "/store/apps/details?id=" + game.settings().packageIdentifier;
        // Comparing with the expected flag checks both ways: for three stars the event must be
        // absent.
        EXPECT_EQ(game.HasEvent("open_url", {{"url", appStorePage}, {"opened", false}}), c.appStorePage)
            << c.stars;
        // A thanked player is back on the main menu; one sent to the app store finds the dialog still open.
        EXPECT_EQ(GamePlay::instance->rateUs->activeInHierarchy(), c.appStorePage) << c.stars;
        EXPECT_EQ(GamePlay::instance->mainMenu->activeInHierarchy(), !c.appStorePage) << c.stars;
    }
}

TEST(MenuSettings, SharingOpensTheShareSheetWithTheGamesSubjectAndText) {
    GameHarness game;
    OpenTheMenusSettings(game);
    ASSERT_TRUE(game.Press("ShareAppLink.shareText"));
    const auto shares = game.Events("share");
    // Exactly one share is expected, and stopping here on a mismatch keeps shares[0] from reading
    // an empty list.
    ASSERT_EQ(shares.size(), 1u);
    EXPECT_FALSE(shares[0].value("subject", "").empty());
    EXPECT_FALSE(shares[0].value("text", "").empty());
}

}  // namespace
}  // namespace content::testing
