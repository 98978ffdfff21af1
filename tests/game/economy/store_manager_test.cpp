/*
 * Checks the coin economy through a scene stepped by hand and a preference store that can be read
 * back. The StoreManager tests build a Wallet, seed the saved values, then call Start, which adds
 * the manager and runs one frame so that it loads them. From there they call the manager directly
 * and compare what it leaves in the preferences, on the labels and in the trace. Seeding has to
 * come before Start, because the start-up reads the balance and the reward and writes them back.
 * The game's singletons and the ad flags are static and outlive a Wallet, so each case builds its
 * own.
 */
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <cmath>
#include <cstdint>
#include <limits>
#include <memory>
#include <string>
#include <vector>

#include "game/ads/ad_manager.h"
#include "game/economy/store_manager.h"
#include "game/flow/game_play.h"
#include "game/saved/keys.h"
#include "platform/core/trace.h"
#include "platform/device/device.h"
#include "platform/prefs/prefs_access.h"
#include "platform/scene/service.h"
#include "platform/scene/world.h"
#include "tests/support/told_states.h"

namespace game {
namespace {

// One frame is 0.02 s, so 50 frames make a second; Run and the frame counts below depend on it.
constexpr float kDt = 0.02f;
constexpr std::int32_t kMax = std::numeric_limits<std::int32_t>::max();
constexpr std::int32_t kMin = std::numeric_limits<std::int32_t>::min();

// The object is switched off before the caller adds a component, so the component never sits on an
// active object.
platform::GameObject& InactiveObject(platform::World& world, const char* name) {
    auto& object = world.CreateObject(name);
    object.SetActive(false);
    return object;
}

// Member order matters. The references below are initialised from `world`, so it has to be
// declared before them. The device and the trace sink come before it, so they are destroyed after
// the world that uses them.
struct Wallet {
    // Every Wallet starts offline; a test that needs a connection changes the reachability before
    // Start.
    platform::Device device{
        platform::DeviceOverrides{4096, platform::NetworkReachability::NotReachable, false}};
    std::shared_ptr<platform::MemoryTraceSink> trace = std::make_shared<platform::MemoryTraceSink>();
    platform::World world;
    platform::PrefsStore& prefs = world.System<platform::Prefs>().store();
    // The flow controller only holds the notice panel and the button: its own hooks never run.
    platform::GameObject& holder = InactiveObject(world, "Game Manager");
    GamePlay& game = holder.AddComponent<GamePlay>();
    platform::GameObject& warningPanel = world.CreateObject("rewarded video panel");
    platform::Text& warning = warningPanel.AddComponent<platform::Text>();
    platform::Button& doubleButton = world.CreateObject("double reward").AddComponent<platform::Button>();
    platform::GameObject& winPanel = world.CreateObject("win panel");
    // A child of the win panel, so the label stays hidden until that panel is activated, even
    // though its own object is on.
    platform::Text& rewardLabel =
        world.CreateObject("reward", &winPanel.transform()).AddComponent<platform::Text>();
    platform::Text& menuCoins = world.CreateObject("menu coins").AddComponent<platform::Text>();
    platform::Text& garageCoins = world.CreateObject("garage coins").AddComponent<platform::Text>();
    // Left without a StoreManager, so that a test can seed the preferences before Start adds one.
    platform::GameObject& walletObject = world.CreateObject("wallet");

    Wallet() {
        platform::ServiceOf<platform::Device>(world).Attach(device);
        world.trace().AddSink(trace);
        // Set by hand, since the inactive holder runs no hook that could do it.
        GamePlay::instance = game.Self();
        game._rewardedVideoPanel = warningPanel.AsRef();
        game._WarningTxt = warning.Self();
        game._WarningMsgs = {"No internet connection", "No video available"};
        game.DoubleRewardButton = doubleButton.Self();
        // Hidden at first, so finding the panel active later means that a request raised the
        // notice.
        warningPanel.SetActive(false);
        winPanel.SetActive(false);
    }

    // Wired and started, as at a scene load.
    StoreManager& Start() {
        auto& manager = walletObject.AddComponent<StoreManager>();
        manager.coinsText = {menuCoins.Self(), garageCoins.Self()};
        manager.levelCompleteCoinsText = rewardLabel.Self();
        // The labels have to be wired before this step, because it is the one in which the
        // start-up writes the balance to them.
        world.Step(kDt);
        return manager;
    }
    void Run(float seconds) {
        // Rounds to the nearest frame instead of truncating: 1.5 / 0.02 should be 75, but a float
        // quotient slightly below that would lose a frame.
        for (int i = 0, frames = static_cast<int>(std::lround(seconds / kDt)); i < frames; ++i)
            world.Step(kDt);
    }
    // Filters by the "event" field and keeps the sink's order, so back() is the last match
    // recorded.
    std::vector<nlohmann::json> Events(const std::string& name) const {
        std::vector<nlohmann::json> found;
        for (auto& event : trace->Events())
            if (event["event"] == name) found.push_back(std::move(event));
        return found;
    }
};

// The amount is 64 bits wide and the balance 32. kMax - 10 plus 100 would pass the limit by 90 and
// stays at kMax. In the last two rows even a 64-bit sum would overflow, so clamping after a plain
// addition is not enough.
TEST(AddCoins, SaturatesAtTheInt32Limits) {
    struct Case {
        std::int32_t balance;
        std::int64_t amount;
        std::int32_t expected;
    };
    const Case cases[] = {
        {500, 1000, 1500},
        {1000, -1000, 0},
        {kMax - 10, 100, kMax},
        {kMin + 5, -100, kMin},
        {kMax, std::numeric_limits<std::int64_t>::max(), kMax},
        {kMin, std::numeric_limits<std::int64_t>::min(), kMin},
    };
    for (const Case& c : cases)
        EXPECT_EQ(AddCoins(c.balance, c.amount), c.expected) << c.balance << " + " << c.amount;
}

TEST(StoreManager, StartUpLoadsTheRewardAndTheBalanceAndShowsItOnEveryLabel) {
    struct Case {
        const char* name;
        bool saved;
        int coins;
        int reward;
        const char* shown;
        int expectedCoins;
        int expectedReward;
    };
    const Case cases[] = {
        {"a fresh install", false, 0, 0, "0", 0, 500},
        {"a saved reward is kept", true, 1234, 1500, "1234", 1234, 1500},
        {"a negative balance reads as 0", true, -30, 500, "0", 0, 500},
    };
    for (const Case& c : cases) {
        Wallet wallet;
        // A fresh install leaves both keys absent, so the HasKey check below shows that the
        // start-up itself wrote the balance.
        if (c.saved) {
            wallet.prefs.SetInt(key::coinsIndex, c.coins);
            wallet.prefs.SetInt(key::LevelCompleteCoins, c.reward);
        }
        // Built after the seeding and before Start, so only the start-up's writes come after it.
        platform::testing::ToldStates told(
            wallet.prefs, {std::string(key::LevelCompleteCoins), std::string(key::coinsIndex)});
        StoreManager& manager = wallet.Start();
        EXPECT_TRUE(told.OnlyTheWholeAction()) << c.name << ": the start-up's writes are one save";
        EXPECT_EQ(StoreManager::instance.get(), &manager) << c.name;
        EXPECT_TRUE(wallet.prefs.HasKey(key::coinsIndex)) << c.name;
        EXPECT_EQ(wallet.prefs.GetInt(key::coinsIndex), c.expectedCoins) << c.name;
        EXPECT_EQ(wallet.prefs.GetInt(key::LevelCompleteCoins), c.expectedReward) << c.name;
        EXPECT_EQ(manager.totalCoins, c.expectedCoins) << c.name;
        EXPECT_EQ(wallet.menuCoins.text, c.shown) << c.name;
        EXPECT_EQ(wallet.garageCoins.text, c.shown) << c.name;
    }
}

// The reward rises by 500 at every fifth completion after the first, and it rises before it is
// paid. Completion 6 turns 500 into 1000 and pays the 1000, so a balance of 100 becomes 1100;
// completion 7 pays 1000 again.
TEST(StoreManager, TheLevelRewardGrowsAtTheCompletionsSixElevenSixteen) {
    // A player completing every level in order: after completion n, "LevelIndex" and
    // "LevelCompleteFailNo" both read n. A saved count at the int32 limits raises nothing and
    // overflows nothing.
    struct Case {
        int completed;
        int rewardBefore;
        int expected;
        int levelIndex = -1;  // -1: the same as `completed`
    };
    const Case cases[] = {{1, 500, 500},       {5, 500, 500},      {6, 500, 1000},   {7, 1000, 1000},
                          {10, 1000, 1000},    {11, 1000, 1500},   {16, 1500, 2000}, {21, 2000, 2500},
                          {kMin, 500, 500, 6}, {kMax, 500, 500, 6}};
    for (const Case& c : cases) {
        Wallet wallet;
        wallet.prefs.SetInt(key::LevelCompleteCoins, c.rewardBefore);
        wallet.prefs.SetInt(key::coinsIndex, 100);
        StoreManager& manager = wallet.Start();
        // Written after the start-up, so the growth has to be decided from what the preferences
        // hold when EarnLevelReward is called.
        wallet.prefs.SetInt(key::LevelIndex, c.levelIndex < 0 ? c.completed : c.levelIndex);
        wallet.prefs.SetInt(key::LevelCompleteFailNo, c.completed);
        manager.EarnLevelReward();
        EXPECT_EQ(manager.levelCompleteCOins, c.expected) << c.completed;
        EXPECT_EQ(manager.doubleCoins, c.expected) << c.completed;
        EXPECT_EQ(wallet.prefs.GetInt(key::LevelCompleteCoins), c.expected) << c.completed;
        EXPECT_EQ(wallet.prefs.GetInt(key::coinsIndex), 100 + c.expected) << c.completed;
        // One finish makes one payment, and its event carries the raised reward and the balance
        // after it. The size is asserted because the next lines index the first element.
        const auto paid = wallet.Events("coins_paid");
        ASSERT_EQ(paid.size(), 1u) << c.completed;
        EXPECT_EQ(paid[0]["amount"], c.expected);
        EXPECT_EQ(paid[0]["balance"], 100 + c.expected);
    }
}

// Paying and showing are separate steps: EarnLevelReward changes the saved balance (40 + 500 =
// 540), LevelCompleteCoins only animates the reward label, and CoinsUpdate brings the balance
// labels up to date.
TEST(StoreManager, TheRewardCountsUpOnceTheWinPanelShowsAndTheBalanceLabelsWaitForARefresh) {
    Wallet wallet;
    wallet.prefs.SetInt(key::coinsIndex, 40);
    StoreManager& manager = wallet.Start();
    // A marker the count never writes, so the first change of text shows when the count begins,
    // even though it begins at "0".
    wallet.rewardLabel.text = "-";
    manager.EarnLevelReward();
    EXPECT_EQ(wallet.prefs.GetInt(key::coinsIndex), 540) << "paid at the finish, before the panel";
    EXPECT_EQ(wallet.rewardLabel.text, "-");
    manager.LevelCompleteCoins();
    wallet.Run(1.0f);
    EXPECT_EQ(wallet.rewardLabel.text, "-") << "the count waits for its hidden label";

    wallet.winPanel.SetActive(true);
    // Counts the frames up to the first write: one to notice the label, then 0.3 / 0.02 = 15 of
    // delay, 16 in all. The cap of 100 ends the loop if the count never starts.
    int frames = 0;
    while (wallet.rewardLabel.text == "-" && frames < 100) {
        wallet.world.Step(kDt);
        ++frames;
    }
    // The label is seen on the next frame, then its delay of 0.3 s runs.
    EXPECT_EQ(frames, 16);
    EXPECT_EQ(wallet.rewardLabel.text, "0");
    wallet.Run(1.5f);
    EXPECT_EQ(wallet.rewardLabel.text, "500");
    // Still the balance from the start-up, although 540 has been saved since the finish.
    EXPECT_EQ(wallet.menuCoins.text, "40");
    EXPECT_EQ(wallet.prefs.GetInt(key::coinsIndex), 540) << "the panel pays nothing more";
    manager.CoinsUpdate();
    EXPECT_EQ(wallet.menuCoins.text, "540");
}

// The double is a second payment of the same reward, not a replacement: the balance goes from 0 to
// 1000 at the finish and to 2000 after the video.
TEST(StoreManager, TheDoubledRewardPaysOnceMoreAndCountsFromTheRewardToTheDouble) {
    Wallet wallet;
    wallet.prefs.SetInt(key::LevelCompleteCoins, 1000);
    StoreManager& manager = wallet.Start();
    wallet.winPanel.SetActive(true);
    manager.EarnLevelReward();
    manager.LevelCompleteCoins();
    // Two seconds cover the delay and the whole first count, so the doubling begins from a settled
    // label.
    wallet.Run(2.0f);
    ASSERT_EQ(wallet.rewardLabel.text, "1000");
    ASSERT_EQ(wallet.prefs.GetInt(key::coinsIndex), 1000);

    manager._DoubleRewardADDedAfterWatchVideo();
    // The full double is on the label at once; the count takes the label over on the next frame
    // and sets it back to 1000.
    EXPECT_EQ(wallet.rewardLabel.text, "2000");
    EXPECT_EQ(manager.doubleCoins, 2000);
    EXPECT_EQ(wallet.prefs.GetInt(key::coinsIndex), 2000);
    EXPECT_FALSE(wallet.doubleButton.interactable);
    wallet.Run(0.02f);
    EXPECT_EQ(wallet.rewardLabel.text, "1000") << "the count starts from the reward";
    // At 1400 the count has added 400 of its 1000, which shows that it climbs and does not jump to
    // the end.
    wallet.Run(0.6f);
    EXPECT_EQ(wallet.rewardLabel.text, "1400");
    wallet.Run(1.0f);
    EXPECT_EQ(wallet.rewardLabel.text, "2000");
    EXPECT_EQ(wallet.Events("coins_paid").back()["balance"], 2000);
}

// Up to level 49 the bonus is 200 plus 5 per level: 10 gives 250 and 49 gives 445. At 50 it is
// 500, where the formula would give 450, and a negative index gets the 200 of level 0 instead of
// 180.
TEST(StoreManager, TheCoinBonusDependsOnTheLevelIndex) {
    struct Case {
        int levelIndex;
        int bonus;
    };
    for (const Case& c : {Case{0, 200}, Case{10, 250}, Case{49, 445}, Case{50, 500}, Case{-4, 200}}) {
        Wallet wallet;
        wallet.prefs.SetInt(key::coinsIndex, 7);
        StoreManager& manager = wallet.Start();
        wallet.prefs.SetInt(key::LevelIndex, c.levelIndex);
        manager.StoreRewardAfterWatchVideo();
        EXPECT_EQ(wallet.prefs.GetInt(key::coinsIndex), 7 + c.bonus) << c.levelIndex;
        EXPECT_EQ(manager.totalCoins, 7 + c.bonus) << c.levelIndex;
        // Unlike the level reward, this bonus refreshes the balance labels itself, with no call to
        // CoinsUpdate.
        EXPECT_EQ(wallet.menuCoins.text, std::to_string(7 + c.bonus)) << c.levelIndex;
    }
}

// Only 100 coins fit below the limit and the smallest bonus is 200, so the payment has to stop at
// kMax.
TEST(StoreManager, ABalanceNearTheLimitSaturatesInsteadOfWrapping) {
    Wallet wallet;
    wallet.prefs.SetInt(key::coinsIndex, kMax - 100);
    StoreManager& manager = wallet.Start();
    manager.StoreRewardAfterWatchVideo();
    EXPECT_EQ(wallet.prefs.GetInt(key::coinsIndex), kMax);
}

TEST(StoreManager, RequestsAskForTheirVideoOnlineAndShowTheNoConnectionNoticeOffline) {
    struct Case {
        void (StoreManager::*request)();
        const char* placement;
        // Points at the static flag that the request should raise, so one loop body can check both
        // requests.
        bool* flag;
    };
    const Case cases[] = {
        {&StoreManager::DoubleReward, "Double_Rewarded", &StoreManager::_doubleRewardADD},
        {&StoreManager::RewardedAdCoins, "Coins_Rewarded", &StoreManager::_StoreDoubleRewardADD},
    };
    for (const Case& c : cases) {
        // The flags are static, so the second request's offline pass follows the first one's
        // online pass. It expects both flags down, which holds only if they are cleared in
        // between.
        for (bool online : {false, true}) {
            Wallet wallet;
            // The facade stands by unstarted: with no mediation it declines, as with no video ready.
            auto& facade = InactiveObject(wallet.world, "ads").AddComponent<AdManager>();
            AdManager::Instance = facade.Self();
            if (online)
                wallet.device.SetNetworkReachability(
                    platform::NetworkReachability::ReachableViaLocalAreaNetwork);
            StoreManager& manager = wallet.Start();
            (manager.*c.request)();
            EXPECT_EQ(*c.flag, online) << c.placement;
            // With the check above, this shows that an offline request raises neither flag, not
            // even the other request's.
            EXPECT_EQ(StoreManager::_doubleRewardADD || StoreManager::_StoreDoubleRewardADD, online)
                << c.placement;
            EXPECT_EQ(wallet.warningPanel.activeSelf(), !online) << c.placement;
            EXPECT_EQ(wallet.warning.text, online ? "" : "No internet connection") << c.placement;
            const auto requests = wallet.Events("ad_request");
            ASSERT_EQ(requests.size(), online ? 1u : 0u) << c.placement;
            if (online) {
                EXPECT_EQ(requests[0]["placement"], c.placement);
            }
            // Asking for a video pays nothing.
            EXPECT_EQ(wallet.prefs.GetInt(key::coinsIndex), 0) << c.placement;
        }
    }
}

}  // namespace
}  // namespace game
