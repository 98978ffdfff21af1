// The adverts' roads through the real game, on the simulated ad network: the start-up chain behind its
// gates, the four rewarded videos, the analytics events of a win and a loss.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "content/game_scene/main_menu.h"
#include "content/game_scene/outcome_panels.h"
#include "game/economy/store_manager.h"
#include "game/saved/keys.h"
#include "platform/traffic/traffic_spawner.h"
#include "tests/content/game_roads.h"

namespace content::testing {
namespace {

using game::GamePlay;
using platform::NetworkReachability;
using play::testing::GameOptions;
namespace key = game::key;
namespace main_menu = game_scene::main_menu;
namespace outcome_panels = game_scene::outcome_panels;

constexpr auto kOnline = NetworkReachability::ReachableViaLocalAreaNetwork;
constexpr auto kOffline = NetworkReachability::NotReachable;

GameOptions Saved(std::vector<std::pair<std::string, int>> saved) {
    GameOptions options;
    options.saved = std::move(saved);
    return options;
}

// ---- start-up

// What the ad network was asked for in a run, as its side of the trace shows it.
struct Requested {
    bool initialize, appOpen, interstitial, rewarded, banner;
    friend bool operator==(const Requested&, const Requested&) = default;
};

std::ostream& operator<<(std::ostream& out, const Requested& r) {
    return out << "{initialize " << r.initialize << ", app-open " << r.appOpen << ", interstitial "
               << r.interstitial << ", rewarded " << r.rewarded << ", banner " << r.banner << "}";
}

Requested RequestsOf(const GameHarness& game) {
    auto asked = [&](const char* op, const char* format) {
        nlohmann::json fields = {{"op", op}};
        if (format) fields["format"] = format;
        return game.HasEvent("ad_sdk_request", fields);
    };
    return {asked("initialize", nullptr), asked("load", "appOpen"), asked("load", "interstitial"),
            asked("load", "rewarded"), asked("createBanner", "banner")};
}

TEST(AdStartUp, EachFormatComesUpBehindItsMemoryAndNetworkGatesAndAnalyticsStartsWithThem) {
    struct Case {
        const char* device;
        int memoryMb;
        bool offlineAtFirst;  // the network comes back after the facade's 0.2 s test
        Requested expected;
        bool analytics;
    };
    const std::vector<Case> cases = {
        {"1000 MB", 1000, false, {false, false, false, false, false}, false},
        {"1001 MB", 1001, false, {true, true, false, false, true}, true},
        {"2000 MB", 2000, false, {true, true, false, false, true}, true},
        {"2001 MB", 2001, false, {true, true, true, true, true}, true},
        {"offline at 0.2 s, then online", 4000, true, {false, false, false, false, false}, false},
    };
    for (const Case& c : cases) {
        GameOptions options;
        options.memoryMb = c.memoryMb;
        options.network = c.offlineAtFirst ? kOffline : kOnline;
        GameHarness game(options);
        game.Run(0.5f);
        game.device().SetNetworkReachability(kOnline);
        ASSERT_TRUE(game.RunToMainMenu()) << c.device;
        game.Run(3.0f);

        EXPECT_EQ(RequestsOf(game), c.expected) << c.device;
        EXPECT_EQ(game.analytics().CollectionEnabled(), c.analytics) << c.device;
        if (!c.expected.interstitial) continue;
        // The first interstitial and rewarded loads wait for the first app-open result, which shows
        // its advert at once.
        const auto trace = game.Trace();
        auto first = [&](const std::string& name, const nlohmann::json& fields) {
            for (size_t i = 0; i < trace.size(); ++i)
                if (play::testing::EventMatches(trace[i], name, fields)) return i;
            return trace.size();
        };
        const size_t appOpenLoaded = first("ad_loaded", {{"kind", "app_open"}});
        EXPECT_LT(appOpenLoaded, first("ad_sdk_request", {{"op", "load"}, {"format", "interstitial"}}));
        EXPECT_LT(appOpenLoaded, first("ad_sdk_request", {{"op", "load"}, {"format", "rewarded"}}));
        EXPECT_TRUE(game.HasEvent("ad_shown", {{"kind", "app_open"}}));
    }
}

// A game scene that starts before the ad network has set the banner up (the phone is offline, or the
// network is slow to answer) still finishes its start-up: the traffic of level content "4" is 10 cars.
TEST(AdStartUp, TheGameScenesStartUpFinishesBeforeTheBannerExists) {
    for (const NetworkReachability network : {kOffline, kOnline}) {
        GameOptions options = Saved({{std::string(key::LevelIndex), 3}});
        options.network = network;
        options.bootLoadingTime = 0.0f;
        GameHarness game(options);
        ASSERT_TRUE(game.RunToMainMenu());
        const auto spawner =
            GamePlay::instance->_TrafficSpawnerController->GetComponent<platform::TrafficSpawner>();
        EXPECT_EQ(spawner->totalCarCount, 10) << platform::NetworkReachabilityName(network);
        EXPECT_EQ(spawner->activeCarCount, 10) << platform::NetworkReachabilityName(network);
    }
}

// ---- the four rewarded videos

// A rewarded video asked for by the control wired to `handler`, played to its end.
void WatchRewardedVideo(GameHarness& game, const std::string& handler, const std::string& placement) {
    ASSERT_TRUE(game.RunUntilNoAdvert()) << "an earlier advert still covers the game";
    ASSERT_TRUE(game.Press(handler)) << handler;
    game.Frame();  // the network's callbacks reach the game in the next frame
    ASSERT_TRUE(game.HasEvent("ad_shown", {{"kind", "rewarded"}, {"placement", placement}})) << placement;
    ASSERT_TRUE(game.RunUntilNoAdvert(30.0f));
    game.Frame();
    ASSERT_TRUE(game.HasEvent("ad_closed", {{"kind", "rewarded"}, {"watched", true}})) << placement;
}

// The video plays longer than the second chance's countdown: while a fullscreen advert covers the game
// the countdown must not run out underneath it.
TEST(RewardedVideo, ASecondChanceWatchedToItsEndRevivesTheCrashedTram) {
    GameHarness game(Saved({{std::string(key::LevelIndex), 1}}));
    ASSERT_TRUE(game.RunToMainMenu());
    CrashIntoTheTrainOnLevelTwo(game);
    ASSERT_TRUE(game.RunUntilEvent("save_me_shown", 2.0f));
    WatchRewardedVideo(game, "GamePlay.SaveMebtn", "Get_Chance_Rewarded_Video");

    EXPECT_EQ(game.Events("reward_granted").size(), 1u);
    EXPECT_FALSE(game.HasEvent("level_failed"));
    const GamePlay& flow = *GamePlay::instance;
    ASSERT_TRUE(flow._MainTram);
    EXPECT_TRUE(flow._MainTram->activeInHierarchy());
    EXPECT_TRUE(flow.GamePanel->activeInHierarchy());
    EXPECT_FALSE(flow.saveMePabel->activeInHierarchy());
    EXPECT_FALSE(flow.LevelFailPanel->activeInHierarchy());
    // The video was asked for within a second of the crash, before the crash had hidden the tram;
    // once time runs again that step must not hide the revived tram.
    game.Run(1.5f);
    EXPECT_TRUE(flow._MainTram->activeInHierarchy());
    EXPECT_TRUE(flow._CurrentLevel->activeInHierarchy());
}

TEST(RewardedVideo, ASkipWatchedFromTheLosePanelOpensTheNextLevel) {
    GameHarness game(Saved({{std::string(key::LevelIndex), 1}, {std::string(key::LevelCompleteFailNo), 1}}));
    ASSERT_TRUE(game.RunToMainMenu());
    CrashIntoTheTrainOnLevelTwo(game);
    ASSERT_TRUE(game.RunUntil([] { return GamePlay::instance->LevelFailPanel->activeInHierarchy(); }, 10.0f));
    EXPECT_EQ(game.Label(outcome_panels::kLoseLevel), "LEVEL 2");
    WatchRewardedVideo(game, "GamePlay.SkipLevel", "Level_Skipped_Rewarded_Video");

    // The grant reloads the game scene at once, under the closing video.
    ASSERT_TRUE(game.RunToMainMenu());
    EXPECT_EQ(game.Events("scene_activated", {{"name", "Game"}}).size(), 2u);
    EXPECT_EQ(game.prefs().GetInt(key::LevelIndex), 2);
    EXPECT_EQ(game.prefs().GetInt(key::LevelCompleteFailNo), 2);
    EXPECT_EQ(game.Label(main_menu::kLevelLabel), "LEVEL 3");
}

TEST(RewardedVideo, TheCoinBonusGrowsWithTheLevelReached) {
    struct Case {
        int levelIndex;
        int bonus;
    };
    for (const Case c : {Case{0, 200}, Case{10, 250}, Case{49, 445}}) {
        constexpr int kBalance = 100;
        GameHarness game(
            Saved({{std::string(key::LevelIndex), c.levelIndex}, {std::string(key::coinsIndex), kBalance}}));
        ASSERT_TRUE(game.RunToMainMenu());
        WatchRewardedVideo(game, "StoreManager.RewardedAdCoins", "Coins_Rewarded");
        EXPECT_EQ(game.prefs().GetInt(key::coinsIndex), kBalance + c.bonus) << c.levelIndex;
        EXPECT_EQ(game.Label(main_menu::kBalance + std::string(" Amount")),
                  std::to_string(kBalance + c.bonus))
            << c.levelIndex;
    }
}

TEST(RewardedVideo, TheWinsRewardDoublesOncePerWinPanel) {
    GameHarness game;
    ASSERT_TRUE(game.RunToMainMenu());
    WinLevelOne(game);
    ASSERT_TRUE(game.RunUntilNoAdvert());  // the win's interstitial
    WatchRewardedVideo(game, "StoreManager.DoubleReward", "Double_Rewarded");
    game.Run(2.0f);  // the label counts on to the doubled reward

    EXPECT_EQ(game.prefs().GetInt(key::coinsIndex), 1000);
    EXPECT_EQ(game.Label(outcome_panels::kWinCoins), "1000");
    EXPECT_FALSE(GamePlay::instance->DoubleRewardButton->interactable);
    EXPECT_FALSE(game.Press("StoreManager.DoubleReward"));
    EXPECT_EQ(game.prefs().GetInt(key::coinsIndex), 1000);
}

TEST(RewardedVideo, AVideoClosedBeforeItsEndPaysNothingAndLeavesTheRewardPending) {
    GameHarness game(Saved({{std::string(key::coinsIndex), 100}}));
    ASSERT_TRUE(game.RunToMainMenu());
    ASSERT_TRUE(game.RunUntilNoAdvert());
    ASSERT_TRUE(game.Press("StoreManager.RewardedAdCoins"));
    ASSERT_TRUE(game.CloseAdvertEarly());
    game.Run(1.0f);

    EXPECT_TRUE(game.HasEvent("ad_closed", {{"kind", "rewarded"}, {"watched", false}}));
    EXPECT_FALSE(game.HasEvent("reward_granted"));
    EXPECT_EQ(game.prefs().GetInt(key::coinsIndex), 100);
    EXPECT_TRUE(game::StoreManager::_StoreDoubleRewardADD);
}

// ---- analytics

TEST(Analytics, WinningTheFirstLevelIsLoggedAsLevel2WinAndOnlyWhileOnline) {
    for (const NetworkReachability network : {kOnline, kOffline}) {
        const bool online = network == kOnline;
        GameHarness game;
        ASSERT_TRUE(game.RunToMainMenu());
        game.device().SetNetworkReachability(network);
        WinLevelOne(game);
        game.Frame();
        EXPECT_TRUE(game.HasEvent("analytics_event", {{"name", "level2win"}, {"sent", online}}))
            << platform::NetworkReachabilityName(network);
        // Dropped while offline, not kept for later.
        game.device().SetNetworkReachability(kOnline);
        game.Run(1.0f);
        EXPECT_EQ(game.analytics().EventsWritten(), online ? 1 : 0)
            << platform::NetworkReachabilityName(network);
    }
}

TEST(Analytics, LosingTheFirstLevelIsLoggedAsLevel1Fail) {
    GameHarness game;
    ASSERT_TRUE(game.RunToMainMenu());
    game.Hold();
    game.Run(1.0f);
    game.Release();
    TrainReachesTheTram(game);
    ASSERT_TRUE(game.RunUntilEvent("level_failed", 10.0f));
    game.Frame();
    EXPECT_TRUE(game.HasEvent("analytics_event", {{"name", "level1fail"}, {"sent", true}}));
    EXPECT_EQ(game.Label(outcome_panels::kLoseLevel), "LEVEL 1");
    EXPECT_EQ(game.analytics().EventsWritten(), 1);
}

}  // namespace
}  // namespace content::testing
