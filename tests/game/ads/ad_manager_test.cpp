/*
 * Checks the ad facade: when it starts its controller, which adverts the device's memory lets
 * through, what its Show calls return, and the quality settings it picks. Tests built on AdWorld
 * choose memory and network, step frames, then read the simulated network's pending operations and
 * overlay. AdManager::Instance is static, so the test that builds its own world has to clear it,
 * as AdWorld does in its destructor. The last test covers a panel that stops game time.
 */
#include "game/ads/ad_manager.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "game/ads/rewarded_video_time_check.h"
#include "tests/game/ads/ads_fixture.h"

namespace game {
namespace {

using platform::NetworkReachability;
using testing::AdWorld;

// The memory limit is strict: 1000 MB starts nothing and 1001 MB does. Either kind of network
// connection will do.
TEST(AdManager, StartsTheControllerOnceAfterAFifthOfASecondOnlyOnlineWithMoreThan1000Mb) {
    struct Case {
        int memoryMb;
        NetworkReachability network;
        bool started;
    };
    for (const Case c : {Case{1000, NetworkReachability::ReachableViaLocalAreaNetwork, false},
                         Case{1001, NetworkReachability::ReachableViaLocalAreaNetwork, true},
                         Case{4000, NetworkReachability::ReachableViaCarrierDataNetwork, true},
                         Case{4000, NetworkReachability::NotReachable, false}}) {
        AdWorld ads(c.memoryMb, c.network);
        // This makes 8 frames, 0.16 s, still short of the 0.2 s delay. The next 0.1 s adds 5
        // frames and reaches 0.26 s, past it.
        ads.Run(0.16f);
        EXPECT_FALSE(ads.ads.IsInitialized() || !ads.ads.PendingOperations().empty()) << c.memoryMb;
        ads.Run(0.1f);
        // The test never completes the initialisation, so it stays as the one pending operation. A
        // second start would raise the count.
        EXPECT_EQ(ads.ads.PendingOperations().size(), c.started ? 1u : 0u) << c.memoryMb;
        // The network coming back later does not bring the adverts up in this run.
        ads.SetDevice(c.memoryMb, NetworkReachability::ReachableViaLocalAreaNetwork);
        ads.Run(1.0f);
        EXPECT_EQ(ads.ads.PendingOperations().size(), c.started ? 1u : 0u) << c.memoryMb;
    }
}

// The return value does not prove that an advert appeared: at 2000 MB a loaded interstitial
// returns true yet nothing is shown, while at 2001 MB it is shown. False comes back when memory
// suffices but no advert is loaded.
TEST(AdManager, GatesEachFormatByMemoryAndReportsWhetherAnAdvertWasReady) {
    struct Case {
        int memoryMb;
        bool loaded;
        bool returns;
        bool shown;
    };
    for (const Case c : {Case{1500, true, true, false}, Case{2000, true, true, false},
                         Case{2001, true, true, true}, Case{2001, false, false, false}}) {
        // Start-up runs with 4000 MB so that the interstitial load begins in every case. Memory
        // drops to the tested value only just before the show call.
        AdWorld ads(4000);
        ads.Run(0.3f);
        ads.Initialize();
        // The app-open load is failed rather than completed, because a loaded one would show at
        // once and occupy the overlay checked below.
        ads.ads.FailLoad(ads.units().appOpen, platform::AdErrorCode::NoFill);  // starts the first loads
        ads.Frame();
        if (c.loaded) ads.ads.CompleteLoad(ads.units().interstitial);
        ads.Run(0.1f);
        ads.SetDevice(c.memoryMb, NetworkReachability::ReachableViaLocalAreaNetwork);
        EXPECT_EQ(ads.facade->ShowInterstitialAd("Level_Win"), c.returns) << c.memoryMb;
        EXPECT_EQ(ads.ads.Overlay().showing, c.shown) << c.memoryMb;
        EXPECT_TRUE(ads.facade->ShowBanner());
    }
}

TEST(AdManager, WithoutAControllerNothingIsReadyAndNothingBreaks) {
    AdWorld ads(4000);
    // The reference is cleared before the first frame, so the delayed start, the show calls and
    // the resume all meet an empty controller.
    ads.facade->maxMediation = {};
    ads.Run(0.5f);
    EXPECT_FALSE(ads.facade->ShowInterstitialAd("Level_Lose"));
    EXPECT_FALSE(ads.facade->ShowRewardedAds("Get_Chance_Rewarded_Video"));
    EXPECT_TRUE(ads.facade->ShowBanner());
    ads.world.SetApplicationPaused(true);
    ads.world.SetApplicationPaused(false);
    EXPECT_TRUE(ads.ads.PendingOperations().empty());
}

// Offline at start-up means the controller never starts, so both ShowBanner and HideBanner must
// cope without a banner.
TEST(AdManager, ABannerAskedForBeforeTheAdvertsCameUpIsQuietlySkipped) {
    AdWorld ads(4000, NetworkReachability::NotReachable);
    ads.Run(0.5f);
    EXPECT_TRUE(ads.facade->ShowBanner());
    ads.facade->HideBanner();
    EXPECT_TRUE(ads.ads.Banners().empty());
}

TEST(AdManager, TextureLimitFollowsMemoryAndPerPixelLightsGoOff) {
    // Each limit is tried on both sides: below 1200 MB gives 3, from 1200 to 2499 gives 2, and
    // from 2500 gives 1.
    for (const auto& [memoryMb, limit] :
         std::vector<std::pair<int, int>>{{1199, 3}, {1200, 2}, {2499, 2}, {2500, 1}}) {
        AdWorld ads(memoryMb);
        ads.Frame();
        EXPECT_EQ(ads.device.Quality().masterTextureLimit, limit) << memoryMb;
        EXPECT_EQ(ads.device.Quality().pixelLightCount, 0);
    }
}

// Both scenes create an AdManager. The one from the first scene must outlive the load, and the one
// from the second must give way to it.
TEST(AdManager, SurvivesSceneLoadsAndACopyInALaterSceneRemovesItself) {
    platform::Device device;
    platform::World world;
    platform::ServiceOf<platform::Device>(world).Attach(device);
    world.scenes().AddScene(
        0, "First", [](platform::World& w) { w.CreateObject("AdManager").AddComponent<AdManager>(); });
    world.scenes().AddScene(
        1, "Second", [](platform::World& w) { w.CreateObject("AdManager").AddComponent<AdManager>(); });
    world.scenes().LoadScene(0);
    world.Step(0.02f);
    const auto first = AdManager::Instance;
    ASSERT_TRUE(first);
    world.scenes().LoadScene(1);
    // The load and the removal of the second AdManager must both be finished after these two
    // steps.
    world.Step(0.02f);
    world.Step(0.02f);
    EXPECT_EQ(AdManager::Instance.get(), first.get());
    EXPECT_EQ(world.FindObjectsOfType<AdManager>().size(), 1u);
    AdManager::Instance = {};
}

// No frame runs here, so the load must be requested by the resume call itself, even before the SDK
// has been initialised. The limit is strict again: 1000 MB requests nothing, 1001 MB one load.
TEST(AdManager, ResumingAboveOneThousandMbShowsALoadedAppOpenAdvertOrLoadsOne) {
    for (const int memoryMb : {1000, 1001}) {
        AdWorld ads(memoryMb);
        ads.world.SetApplicationPaused(true);
        ads.world.SetApplicationPaused(false);
        EXPECT_EQ(ads.PendingLoads(ads.units().appOpen), memoryMb > 1000 ? 1 : 0) << memoryMb;
    }
}

TEST(RewardedVideoTimeCheck, GameTimeStandsStillWhileItsPanelIsShown) {
    platform::World world;
    auto& panel = world.CreateObject("Notice");
    // Hidden before the component is added, so that adding it does not stop time yet.
    panel.SetActive(false);
    panel.AddComponent<RewardedVideoTimeCheck>();
    world.Step(0.02f);
    EXPECT_FLOAT_EQ(world.time().timeScale, 1.0f);
    // No step follows, so showing or hiding the panel must change the time scale immediately.
    panel.SetActive(true);
    EXPECT_FLOAT_EQ(world.time().timeScale, 0.0f);
    panel.SetActive(false);
    EXPECT_FLOAT_EQ(world.time().timeScale, 1.0f);
}

}  // namespace
}  // namespace game
