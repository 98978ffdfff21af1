/*
 * Drives the mediation controller through start-up, load retries, reward grants and banner tracing
 * by playing the ad network's part. Each test answers or fails pending loads, steps a frame so
 * that the answer arrives, and then looks at the pending loads, the overlay, the reward flags, the
 * saved coins or the trace. The first app-open result is what releases the first interstitial and
 * rewarded loads, so many tests begin by failing that load, which also keeps an advert off the
 * screen. Pending rewards are static flags on GamePlay and StoreManager, which RewardOwners clears
 * between worlds.
 */
#include "game/ads/max_mediation_controller.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <memory>
#include <string>
#include <vector>

#include "game/economy/store_manager.h"
#include "game/flow/game_play.h"
#include "game/saved/keys.h"
#include "platform/core/trace.h"
#include "platform/prefs/prefs_access.h"
#include "tests/game/ads/ads_fixture.h"

namespace game {
namespace {

using platform::AdErrorCode;
using platform::NetworkReachability;
using testing::AdWorld;

constexpr auto kOnline = NetworkReachability::ReachableViaLocalAreaNetwork;

struct Formats {
    bool appOpen, interstitial, rewarded, banner;
    // The defaulted comparison lets one EXPECT_EQ check all four formats together.
    friend bool operator==(const Formats&, const Formats&) = default;
};

// Judges a format from the network's side: it is up once something has subscribed to its events
// or, for the banner, once a banner exists. No load has to succeed for that.
Formats FormatsUp(const AdWorld& ads) {
    return {ads.ads.appOpen.loaded.SubscriberCount() > 0, ads.ads.interstitial.loaded.SubscriberCount() > 0,
            ads.ads.rewarded.rewardReceived.SubscriberCount() > 0, !ads.ads.Banners().empty()};
}

TEST(MediationController, BringsEachFormatUpBehindItsOwnGateAndStartsAnalyticsLast) {
    struct Case {
        int memoryMb;
        Formats expected;
    };
    // 2000 and 2001 MB sit on either side of the gate for interstitial and rewarded, which opens
    // above 2000. The app-open advert and the banner are already up at 1001.
    for (const Case c : {Case{1001, {true, false, false, true}}, Case{2000, {true, false, false, true}},
                         Case{2001, {true, true, true, true}}}) {
        AdWorld ads(c.memoryMb, kOnline);
        ads.Run(0.3f);
        ads.Initialize();
        EXPECT_EQ(FormatsUp(ads), c.expected) << c.memoryMb;
        EXPECT_EQ(ads.PendingLoads(ads.units().appOpen), 1) << c.memoryMb;
        EXPECT_TRUE(ads.analytics.CollectionEnabled()) << c.memoryMb;
        EXPECT_EQ(ads.controller->dependencyStatus->load(), platform::DependencyStatus::Available);
    }
}

TEST(MediationController, OfflineWhenTheSdkIsReadySkipsEveryFormatButAnalytics) {
    AdWorld ads(4000, kOnline);
    ads.Run(0.3f);
    // The device is online when the world starts and goes offline before the SDK is ready, so a
    // connection check made only at the start would wrongly bring the formats up.
    ads.SetDevice(4000, NetworkReachability::NotReachable);
    ads.Initialize();
    EXPECT_EQ(FormatsUp(ads), (Formats{false, false, false, false}));
    EXPECT_TRUE(ads.analytics.CollectionEnabled());
}

TEST(MediationController, TheFirstAppOpenResultStartsTheFirstInterstitialAndRewardedLoads) {
    for (const bool appOpenLoads : {true, false}) {
        AdWorld ads(4000, kOnline);
        ads.Run(0.3f);
        ads.Initialize();
        // Start-up is over by now, yet no interstitial load has been asked for: it waits for the
        // app-open result, not for time to pass.
        EXPECT_EQ(ads.PendingLoads(ads.units().interstitial), 0);
        if (appOpenLoads)
            ads.ads.CompleteLoad(ads.units().appOpen);
        else
            ads.ads.FailLoad(ads.units().appOpen, AdErrorCode::NoFill);
        ads.Frame();
        EXPECT_EQ(ads.PendingLoads(ads.units().interstitial), 1) << appOpenLoads;
        EXPECT_EQ(ads.PendingLoads(ads.units().rewarded), 1) << appOpenLoads;
        // A loaded first app-open advert shows at once; a failed one is not tried again.
        EXPECT_EQ(ads.ads.Overlay().showing, appOpenLoads);
        // Holds for both outcomes: the loaded advert is on screen and its successor is not
        // requested yet, and the failed one gets no retry.
        EXPECT_EQ(ads.PendingLoads(ads.units().appOpen), 0);
        EXPECT_FALSE(ads.controller->isFirstLoad);
    }
}

// The first app-open advert covers the game and its time stands still, so the start-up steps that
// subscribe the interstitial and rewarded handlers wait; the first loads' answers must not.
TEST(MediationController, FirstLoadsThatAnswerUnderTheAppOpenAdvertAreRetried) {
    AdWorld ads(4000, kOnline);
    ads.Run(0.3f);
    ads.ads.CompleteInitialization();
    ads.Run(0.3f);  // step 1 only: the app-open load
    ads.ads.CompleteLoad(ads.units().appOpen);
    ads.Frame();
    ASSERT_TRUE(ads.ads.Overlay().showing);
    ads.world.time().timeScale = 0.0f;  // the game stands still under the advert
    ads.ads.FailLoad(ads.units().interstitial, AdErrorCode::NoFill);
    ads.ads.FailLoad(ads.units().rewarded, AdErrorCode::NetworkTimeout);
    ads.Frame();
    // A count of 1 shows that the failure was heard although game time stands still and the later
    // start-up steps have not run.
    EXPECT_EQ(ads.controller->interstitialRetryAttempt, 1);
    EXPECT_EQ(ads.controller->rewardedRetryAttempt, 1);
    ads.ads.FinishAdvert();
    ads.ads.PressClose();
    ads.world.time().timeScale = 1.0f;
    // The first retry waits 2 s, so 2.1 s covers it once time runs again.
    ads.Run(2.1f);
    EXPECT_EQ(ads.PendingLoads(ads.units().interstitial), 1);
    EXPECT_EQ(ads.PendingLoads(ads.units().rewarded), 1);
    // The start-up steps that follow subscribe nothing twice: one answer, one retry.
    ads.Run(1.0f);
    ads.ads.FailLoad(ads.units().rewarded, AdErrorCode::NoFill);
    ads.Frame();
    // The count goes from 1 to 2. A handler subscribed a second time by the later start-up steps
    // would count the same failure twice and give 3.
    EXPECT_EQ(ads.controller->rewardedRetryAttempt, 2);
    EXPECT_EQ(ads.ads.rewarded.loadFailed.SubscriberCount(), 1u);
}

// Showing without a video must request one only if nothing else will. With the first loads
// skipped, the show adds the single load; with one under way it adds none, so the count stays 1;
// with a retry scheduled it leaves the work to the retry, so the count is 0.
TEST(MediationController, ARewardedShowWithNothingLoadedOrOnItsWayAsksForAVideo) {
    struct Case {
        const char* what;
        bool firstLoadsRan;  // online when the first app-open result came
        bool failLoad;       // the first load failed: a retry is on its way
        int loadsAfterShow;
    };
    for (const Case c :
         {Case{"first loads skipped offline", false, false, 1},
          Case{"first load still on its way", true, false, 1}, Case{"a retry is scheduled", true, true, 0}}) {
        AdWorld ads(4000, kOnline);
        ads.Run(0.3f);
        ads.Initialize();
        // Being offline when the app-open result arrives is what makes the controller skip the
        // first loads.
        if (!c.firstLoadsRan) ads.SetDevice(4000, NetworkReachability::NotReachable);
        ads.ads.FailLoad(ads.units().appOpen, AdErrorCode::NoFill);
        ads.Frame();
        // Back online before the show, so that the connection cannot be the reason for a missing
        // load.
        ads.SetDevice(4000, kOnline);
        if (c.failLoad) {
            ads.ads.FailLoad(ads.units().rewarded, AdErrorCode::NoFill);
            ads.Frame();
        }
        ads.controller->ShowRewardedAd("Coins_Rewarded");
        EXPECT_EQ(ads.PendingLoads(ads.units().rewarded), c.loadsAfterShow) << c.what;
        EXPECT_FALSE(ads.ads.Overlay().showing) << c.what;
    }
}

TEST(MediationController, FailedLoadsRetryAfterTwoFourSixEightTenThenTwelveSecondsAndASuccessResets) {
    AdWorld ads(4000, kOnline);
    ads.Run(0.3f);
    ads.Initialize();
    ads.ads.FailLoad(ads.units().appOpen, AdErrorCode::NoFill);
    ads.Frame();
    const std::string unit = ads.units().interstitial;
    // Fails the unit's pending load and counts frames until a new one appears, so a load must be
    // pending at each call, and a successful call leaves one for the next. A wait of 2 s is 100
    // frames. The limit of 999 frames is just under 20 s, beyond the longest wait of 12 s; -1
    // means that no reload came.
    const auto secondsUntilReload = [&] {
        ads.ads.FailLoad(unit, AdErrorCode::NoFill);
        ads.Frame();
        for (int frame = 1; frame < 1000; ++frame) {
            ads.Frame();
            if (ads.PendingLoads(unit) > 0) return frame * AdWorld::kDt;
        }
        return -1.0f;
    };
    // The wait grows by 2 s with each failure up to the sixth, and the second 12 shows that it
    // stops growing there. The tolerance is one and a half frames.
    for (const float expected : {2.0f, 4.0f, 6.0f, 8.0f, 10.0f, 12.0f, 12.0f})
        ASSERT_NEAR(secondsUntilReload(), expected, 0.03f);
    // Completes the load that the last call above left pending.
    ads.ads.CompleteLoad(unit);
    ads.Frame();
    EXPECT_EQ(ads.controller->interstitialRetryAttempt, 0);
    // Closing the advert loads the next one; its failure waits 2 s again.
    ads.controller->ShowInterstitial("Level_Win");
    ads.ads.FinishAdvert();
    ads.ads.PressClose();
    ads.Frame();
    EXPECT_NEAR(secondsUntilReload(), 2.0f, 0.03f);
}

TEST(MediationController, ARetryScheduledBeforeTheControllerWentDoesNotRun) {
    AdWorld ads(4000, kOnline);
    ads.Run(0.3f);
    ads.Initialize();
    ads.ads.FailLoad(ads.units().appOpen, AdErrorCode::NoFill);
    ads.Frame();
    ads.ads.FailLoad(ads.units().rewarded, AdErrorCode::NoFill);
    ads.Frame();
    // The controller goes while its 2 s retry is still waiting, and the 3 s that follow run past
    // the moment it was due.
    ads.world.Destroy(*ads.controller);
    ads.Run(3.0f);
    EXPECT_EQ(ads.PendingLoads(ads.units().rewarded), 0);
    // Callbacks for the gone controller are dropped by the dispatcher.
    ads.ads.FailLoad(ads.units().interstitial, AdErrorCode::NoFill);
    // Nothing is asserted here: the late answer only has to pass through without reaching the
    // destroyed controller.
    ads.Run(0.1f);
}

// A world with the two owners of pending rewards, neither started: only what the grants touch.
struct RewardOwners {
    // Declare it after its AdWorld, so that it is destroyed first and the world is still there.
    explicit RewardOwners(AdWorld& ads) {
        ads.world.Build([&] {
            auto& holder = ads.world.CreateObject("Owners");
            // The holder is switched off before the components are added, which keeps them from
            // starting.
            holder.SetActive(false);
            GamePlay::instance = holder.AddComponent<GamePlay>().Self();
            StoreManager::instance = holder.AddComponent<StoreManager>().Self();
            auto& panel = ads.world.CreateObject("Notice");
            GamePlay::instance->_rewardedVideoPanel = panel.AsRef();
        });
    }
    ~RewardOwners() {
        // The flags are static and outlive the world, so a reward left raised by one case would be
        // granted in the next.
        GamePlay::_LevelSkipRewardedAD = GamePlay::_SaveMeRewardedAD = false;
        StoreManager::_doubleRewardADD = StoreManager::_StoreDoubleRewardADD = false;
    }
};

// Watches the loaded rewarded video to its end.
void WatchRewardedVideo(AdWorld& ads) {
    ads.ads.CompleteLoad(ads.units().rewarded);
    ads.Frame();
    ads.controller->ShowRewardedAd("Coins_Rewarded");
    ads.ads.FinishAdvert();
    ads.Frame();
}

TEST(RewardDispatch, GrantsTheFirstRaisedFlagInOrderClearsOnlyItAndAlwaysRestoresTime) {
    struct Case {
        bool doubleReward, skip, saveMe, coins;
        std::vector<bool> after;  // doubleReward, skip, saveMe, coins
    };
    // The order is double reward, level skip, save me, coins. In the second case the last three
    // are raised and only the skip is cleared; the other two stay up for later videos. The last
    // case has no flag raised, yet time must still be restored.
    const std::vector<Case> cases = {
        {true, true, false, false, {false, true, false, false}},
        {false, true, true, true, {false, false, true, true}},
        {false, false, true, true, {false, false, false, true}},
        {false, false, false, true, {false, false, false, false}},
        {false, false, false, false, {false, false, false, false}},
    };
    for (const auto& c : cases) {
        AdWorld ads(4000, kOnline);
        ads.Run(0.3f);
        ads.Initialize();
        ads.ads.FailLoad(ads.units().appOpen, AdErrorCode::NoFill);
        ads.Frame();
        RewardOwners owners(ads);
        StoreManager::_doubleRewardADD = c.doubleReward;
        GamePlay::_LevelSkipRewardedAD = c.skip;
        GamePlay::_SaveMeRewardedAD = c.saveMe;
        StoreManager::_StoreDoubleRewardADD = c.coins;
        // Stops the game before the video, so the scale of 1 checked below can only come from the
        // reward handling.
        ads.world.time().timeScale = 0.0f;
        WatchRewardedVideo(ads);
        EXPECT_EQ((std::vector<bool>{StoreManager::_doubleRewardADD, GamePlay::_LevelSkipRewardedAD,
                                     GamePlay::_SaveMeRewardedAD, StoreManager::_StoreDoubleRewardADD}),
                  c.after);
        EXPECT_FLOAT_EQ(ads.world.time().timeScale, 1.0f);
        EXPECT_FALSE(GamePlay::instance->_rewardedVideoPanel->activeSelf());
    }
}

TEST(RewardDispatch, TheCoinBonusPaysByLevelAndAVideoClosedEarlyPaysNothing) {
    AdWorld ads(4000, kOnline);
    ads.Run(0.3f);
    ads.Initialize();
    ads.ads.FailLoad(ads.units().appOpen, AdErrorCode::NoFill);
    ads.Frame();
    RewardOwners owners(ads);
    auto& prefs = ads.world.System<platform::Prefs>().store();
    // The bonus depends on the level; at index 10 it is the 250 coins checked at the end.
    prefs.SetInt(key::LevelIndex, 10);

    StoreManager::_StoreDoubleRewardADD = true;
    ads.ads.CompleteLoad(ads.units().rewarded);
    ads.Frame();
    ads.controller->ShowRewardedAd("Coins_Rewarded");
    ads.Run(5.0f);  // the close control shows before the video ends
    ads.ads.PressClose();
    ads.Run(0.1f);
    EXPECT_EQ(prefs.GetInt(key::coinsIndex), 0);
    // The flag stays raised after the early close, so the full video below still pays for it.
    EXPECT_TRUE(StoreManager::_StoreDoubleRewardADD);

    // Works without a further request from the test, because closing the first video has already
    // asked for the next one.
    WatchRewardedVideo(ads);
    EXPECT_EQ(prefs.GetInt(key::coinsIndex), 250);
    EXPECT_FALSE(StoreManager::_StoreDoubleRewardADD);
}

TEST(RewardDispatch, AVideoThatCannotBeShownSaysSoOnTheNoticePanel) {
    AdWorld ads(4000, kOnline);
    RewardOwners owners(ads);
    // The messages are picked by position. The device is online here, so the second one is
    // expected, not "offline".
    GamePlay::instance->_WarningMsgs = {"offline", "no video"};
    ads.world.Build([&] {
        GamePlay::instance->_WarningTxt =
            ads.world.CreateObject("Text").AddComponent<platform::Text>().Self();
    });
    // The panel is hidden first, so finding it active afterwards proves that the call opened it.
    // The SDK is not initialised yet at this point.
    GamePlay::instance->_rewardedVideoPanel->SetActive(false);
    ads.controller->ShowRewardedAd("Get_Chance_Rewarded_Video");
    EXPECT_TRUE(GamePlay::instance->_rewardedVideoPanel->activeSelf());
    EXPECT_EQ(GamePlay::instance->_WarningTxt->text, "no video");

    // A reward button pressed with no video ready: the facade says false and the player is told.
    ads.Run(0.3f);
    ads.Initialize();
    GamePlay::instance->_rewardedVideoPanel->SetActive(false);
    GamePlay::instance->_WarningTxt->text.clear();
    EXPECT_FALSE(ads.facade->ShowRewardedAds("Double_Rewarded"));
    EXPECT_TRUE(GamePlay::instance->_rewardedVideoPanel->activeSelf());
    EXPECT_EQ(GamePlay::instance->_WarningTxt->text, "no video");
    // The app-open load is still unanswered, so the first rewarded load has not been released and
    // the one counted here comes from this press.
    EXPECT_EQ(ads.PendingLoads(ads.units().rewarded), 1) << "and a video is asked for";
}

TEST(MediationController, TracesTheBannerShownOnceWhenItFirstAppearsOnScreen) {
    AdWorld ads(4000, kOnline);
    const auto trace = std::make_shared<platform::MemoryTraceSink>();
    ads.world.trace().AddSink(trace);
    ads.Run(0.3f);
    ads.Initialize();  // the banner is created and shown, with no creative yet
    // Showing a banner that has no creative puts nothing on screen, so it must add no event.
    ads.facade->ShowBanner();
    ads.ads.CompleteLoad(ads.units().banner);
    // The creative arrives for a banner that is already meant to be visible, which gives the first
    // event. The repeated show adds none, and showing it again after the hide gives the second.
    ads.Frame();
    ads.facade->ShowBanner();  // already on screen
    ads.facade->HideBanner();
    ads.facade->ShowBanner();  // on screen again
    std::vector<std::string> shown;
    for (const auto& event : trace->Events())
        if (event.value("event", "") == "ad_shown")
            shown.push_back(event.value("kind", "") + "/" + event.value("placement", ""));
    EXPECT_EQ(shown, (std::vector<std::string>{"banner/Banner", "banner/Banner"}));
}

}  // namespace
}  // namespace game
