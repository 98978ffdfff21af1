// The game's flow as a player meets it, in the real game scene: winning, the second chance, the garage.

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "content/game_scene/game_panel.h"
#include "content/game_scene/main_menu.h"
#include "content/game_scene/outcome_panels.h"
#include "content/level_file.h"
#include "content/levels.h"
#include "content/tram_file.h"
#include "game/drive/level_progress_bar.h"
#include "game/economy/selection_manager.h"
#include "game/flow/level_fail.h"
#include "game/saved/keys.h"
#include "tests/content/game_roads.h"

namespace content::testing {
namespace {

using game::GamePlay;
namespace key = game::key;
namespace main_menu = game_scene::main_menu;
namespace outcome_panels = game_scene::outcome_panels;

// A hold reaches the drive in the frame after it, and each wait of a sequence resumes at a frame's
// boundary.
constexpr double kFrameTolerance = 3.0 * GameHarness::kDt;

bool RunToTheNextGameScene(GameHarness& game) {
    return game.RunUntilEvent("scene_activated", 5.0f) && game.RunToMainMenu();
}

// From a fresh start to the tutorial's stop on level 1, and on again past it.
void DriveThroughTheTutorialStop(GameHarness& game) {
    ASSERT_TRUE(game.RunToMainMenu());
    game.Hold();
    ASSERT_TRUE(game.RunUntilEvent("tutorial_stop", 20.0f));
    game.Release();
    game.Frame();
    ASSERT_TRUE(game.Press("GamePlay.ResumeTUT"));
}

TEST(GameFlow, WinningTheFirstLevelCountsItsRewardUpAndNextLevelOpensTheSecond) {
    GameHarness game;
    ASSERT_TRUE(game.RunToMainMenu());
    EXPECT_EQ(game.Label(main_menu::kLevelLabel), "LEVEL 1");
    WinLevelOne(game);

    EXPECT_EQ(game.Label(outcome_panels::kWinLevel), "LEVEL 1");
    EXPECT_EQ(game.prefs().GetInt(key::LevelIndex), 1);
    EXPECT_EQ(game.prefs().GetInt(key::LevelCompleteFailNo), 1);
    EXPECT_EQ(game.prefs().GetInt(key::coinsIndex), 500);
    // The win's interstitial covers the game, which stands still behind it until the player closes it;
    // then the label counts from 0 to the reward, rising frame by frame, and stays on it.
    ASSERT_TRUE(game.RunUntilNoAdvert());
    std::vector<int> shown;
    for (int frame = 0; frame < 120; ++frame) {
        game.Frame();
        shown.push_back(std::stoi(game.Label(outcome_panels::kWinCoins)));
    }
    EXPECT_TRUE(std::is_sorted(shown.begin(), shown.end()));
    EXPECT_TRUE(std::any_of(shown.begin(), shown.end(), [](int coins) { return coins > 0 && coins < 500; }));
    EXPECT_EQ(shown.back(), 500);

    ASSERT_TRUE(game.Press("GamePlay.Next"));
    ASSERT_TRUE(RunToTheNextGameScene(game));
    EXPECT_EQ(game.Label(main_menu::kLevelLabel), "LEVEL 2");
    EXPECT_EQ(game::SelectionManager::instance->lvlno, 2);
    EXPECT_EQ(game.Label(main_menu::kBalance + std::string(" Amount")), "500");
}

TEST(GameFlow, TheWinIsSavedWholeInTheFrameOfTheFinishAndItsPanelOnlyCountsItUp) {
    GameHarness game;
    ASSERT_NO_FATAL_FAILURE(DriveThroughTheTutorialStop(game));
    game.Hold();
    ASSERT_TRUE(game.RunUntilEvent("level_complete", 60.0f));
    game.Release();

    // A quit now, half a second before the win panel, keeps the level passed and paid.
    EXPECT_FALSE(GamePlay::instance->LevelComplete->activeInHierarchy());
    EXPECT_EQ(game.prefs().GetInt(key::LevelIndex), 1);
    EXPECT_EQ(game.prefs().GetInt(key::LevelCompleteFailNo), 1);
    EXPECT_EQ(game.prefs().GetInt(key::LevelCompleteCoins), 500);
    EXPECT_EQ(game.prefs().GetInt(key::coinsIndex), 500);
    const int finish = game.Events("level_complete").at(0)["frame"];
    ASSERT_EQ(game.Events("coins_paid").size(), 1u);
    EXPECT_EQ(game.Events("coins_paid")[0]["frame"], finish);
    EXPECT_EQ(game.Events("saved_value_written", {{"key", "coinsIndex"}, {"value", 500}}).at(0)["frame"],
              finish);

    ASSERT_TRUE(game.RunUntil([] { return GamePlay::instance->LevelComplete->activeInHierarchy(); }, 5.0f));
    ASSERT_TRUE(game.RunUntilNoAdvert());
    game.Run(2.5f);
    EXPECT_EQ(game.Label(outcome_panels::kWinCoins), "500");
    EXPECT_EQ(game.prefs().GetInt(key::coinsIndex), 500);
    EXPECT_EQ(game.Events("coins_paid").size(), 1u);
}

TEST(GameFlow, ACountOfLevelsAtTheInt32LimitShowsAndAdvancesWithoutOverflowing) {
    constexpr int kMax = 2147483647;
    GameHarness game({.saved = {{std::string(key::LevelCompleteFailNo), kMax}}});
    ASSERT_TRUE(game.RunToMainMenu());
    EXPECT_EQ(game.Label(main_menu::kLevelLabel), "LEVEL 2147483648");
    EXPECT_EQ(game.Label(main_menu::kCurrentLevel), "2147483648");
    EXPECT_EQ(game.Label(main_menu::kNextLevel), "2147483649");
    WinLevelOne(game);
    EXPECT_EQ(game.Label(game_scene::game_panel::kCurrentLevel), "2147483648");
    EXPECT_EQ(game.Label(game_scene::game_panel::kNextLevel), "2147483649");
    EXPECT_EQ(game.prefs().GetInt(key::LevelCompleteFailNo), kMax);
    EXPECT_EQ(game.Label(outcome_panels::kWinLevel), "LEVEL 2147483647");
    EXPECT_EQ(game.prefs().GetInt(key::coinsIndex), 500);
}

TEST(GameFlow, TheProgressBarFillsUpJustAsTheTramReachesTheFinish) {
    GameHarness game;
    ASSERT_NO_FATAL_FAILURE(DriveThroughTheTutorialStop(game));
    const auto bar = game.world().FindObjectOfType<game::LevelProgressBar>();
    ASSERT_TRUE(bar);
    const double finish = LoadLevel(LevelPath(GameHarness::AssetsDir(), 1)).triggers.back().distance;
    float atThreeQuarters = -1.0f;
    game.Hold();
    ASSERT_TRUE(game.RunUntil(
        [&] {
            if (atThreeQuarters < 0.0f && TramDistance(game) >= 0.75 * finish)
                atThreeQuarters = bar->uiFillImage->fillAmount;
            return game.HasEvent("level_complete");
        },
        60.0f));
    game.Release();
    EXPECT_GE(bar->uiFillImage->fillAmount, 0.999f) << "at " << TramDistance(game) << " of " << finish;
    EXPECT_LT(atThreeQuarters, 0.8f);
}

TEST(GameFlow, ASecondChanceRevivesTheTramWhereItCrashedUnderAShieldThatFadesOnceItDrivesAgain) {
    GameHarness game({.saved = {{std::string(key::LevelIndex), 1}}});
    ASSERT_TRUE(game.RunToMainMenu());
    CrashIntoTheTrainOnLevelTwo(game);
    ASSERT_TRUE(game.RunUntilEvent("save_me_shown", 2.0f));
    game.Run(0.6f);  // the tram and the level hide behind the panel
    GamePlay& flow = *GamePlay::instance;
    ASSERT_FALSE(flow._MainTram->activeSelf());
    const double crashedAt = TramDistance(game);

    flow._SaveMeAfterWatchVideo();
    game.Frame();
    const game::LevelFail& fail = *game::LevelFail::instance;
    EXPECT_TRUE(flow._MainTram->activeInHierarchy());
    EXPECT_TRUE(flow._CurrentLevel->activeInHierarchy());
    EXPECT_FALSE(flow.saveMePabel->activeInHierarchy());
    EXPECT_TRUE(flow.GamePanel->activeInHierarchy());
    // Hit while still braking: the revived tram is placed by its follower, which may differ from where
    // the hit left the body by the one frame of motion it was hit in.
    EXPECT_NEAR(TramDistance(game), crashedAt, 0.1);
    EXPECT_TRUE(fail.protection->activeInHierarchy());
    EXPECT_FALSE(flow.hitCheck);

    // The shield waits for the player: standing still it stays up however long the wait.
    game.Run(6.0f);
    EXPECT_TRUE(fail.protection->activeInHierarchy());
    EXPECT_FALSE(flow.hitCheck);
    EXPECT_FALSE(game.HasEvent("level_failed"));

    game.Hold();
    const double drivingFrom = game.world().time().timeAsDouble;
    ASSERT_TRUE(game.RunUntil([&] { return flow.hitCheck; }, 4.0f));
    EXPECT_NEAR(game.world().time().timeAsDouble - drivingFrom, 1.0 + fail.duration, kFrameTolerance);
    EXPECT_FALSE(fail.protection->activeInHierarchy());
    EXPECT_GT(TramDistance(game), crashedAt);
    EXPECT_EQ(game.Events("crash").size(), 1u);
}

TEST(GameFlow, ATramBoughtAndSelectedInTheGarageIsTheOneThatDrives) {
    const std::vector<TramData> trams = LoadTrams(GameHarness::AssetsDir() + "/trams.json");
    ASSERT_GE(trams.size(), 2u);
    const TramData& second = trams[1];
    const int coins = second.price + 500;
    GameHarness game({.saved = {{std::string(key::coinsIndex), coins}}});
    ASSERT_TRUE(game.RunToMainMenu());

    ASSERT_TRUE(game.Press("GamePlay.StoreBtn"));
    ASSERT_TRUE(game.Press("SelectionManager.RightButton"));
    ASSERT_TRUE(game.Press("SelectionManager.TramBuy"));
    EXPECT_TRUE(game.HasEvent("tram_bought", {{"index", 1}, {"price", second.price}}));
    EXPECT_EQ(game.prefs().GetInt(key::coinsIndex), 500);
    EXPECT_EQ(game.prefs().GetInt(key::TramBuy(1)), 1);
    EXPECT_EQ(game.prefs().GetInt(key::TramIndex), 0);  // bought is not yet chosen

    ASSERT_TRUE(game.Press("SelectionManager.TramSelectionLateBtn"));
    ASSERT_TRUE(game.Press("GamePlay.Select"));
    EXPECT_TRUE(game.HasEvent("tram_selected", {{"index", 1}}));
    EXPECT_EQ(game.prefs().GetInt(key::TramIndex), 1);
    ASSERT_TRUE(GamePlay::instance->mainMenu->activeInHierarchy());

    game.Hold();
    game.Run(1.0f);
    const auto follower = GamePlay::instance->_MainTram->GetComponent<game::SplineFollower>();
    ASSERT_TRUE(follower);
    EXPECT_EQ(game.world().FindObjectOfType<game::SplineFollower>().get(), follower.get());
    EXPECT_FLOAT_EQ(follower->followSpeed, second.followSpeed);
    EXPECT_FLOAT_EQ(follower->speed, second.speed);
    EXPECT_FLOAT_EQ(follower->acceleration, second.acceleration);
    EXPECT_GT(follower->distance(), 0.0);
}

}  // namespace
}  // namespace content::testing
