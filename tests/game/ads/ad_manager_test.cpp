#include "game/ads/ad_manager.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "game/ads/max_mediation_controller.h"
#include "game/ads/rewarded_video_time_check.h"
#include "platform/device/device.h"
#include "platform/scene/service.h"
#include "platform/scene/world.h"

namespace game {
namespace {

using platform::NetworkReachability;

// A controller that records what the facade asks of it, with every format loaded.
class RecordingController final : public MaxMediationController {
public:
    std::vector<std::string> calls;
    bool loaded = true;
    void Init() override { calls.push_back("Init"); }
    bool IsInterstitialLoaded() const override { return loaded; }
    void ShowInterstitial(const std::string& placement) override {
        calls.push_back("interstitial " + placement);
    }
    bool IsRewardedAdLoaded() const override { return loaded; }
    void ShowRewardedAd(const std::string& placement) override { calls.push_back("rewarded " + placement); }
    bool IsBannerAdLoaded() const override { return true; }
    void ShowBanner() override { calls.push_back("banner"); }
    void HideBanner() override { calls.push_back("hide banner"); }
    void ShowAdIfReady() override { calls.push_back("app open"); }
};

struct Facade {
    explicit Facade(int memoryMb,
                    NetworkReachability network = NetworkReachability::ReachableViaLocalAreaNetwork,
                    bool withController = true) {
        platform::DeviceOverrides overrides;
        overrides.memoryMb = memoryMb;
        overrides.network = network;
        device.Apply(overrides);
        platform::ServiceOf<platform::Device>(world).Attach(device);
        world.Build([&] {
            auto& object = world.CreateObject("AdManager");
            ads = object.AddComponent<AdManager>().Self();
            if (withController) {
                controller = object.AddComponent<RecordingController>().Self();
                ads->maxMediation = controller;
            }
        });
    }
    ~Facade() { AdManager::Instance = {}; }
    void Run(float seconds) {
        for (float t = 0.0f; t < seconds; t += 0.02f)
            world.Step(0.02f);
    }
    platform::Device device;  // outlives the world
    platform::World world;
    platform::Ref<AdManager> ads;
    platform::Ref<RecordingController> controller;
};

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
        Facade facade(c.memoryMb, c.network);
        const auto expected = c.started ? std::vector<std::string>{"Init"} : std::vector<std::string>{};
        facade.Run(0.15f);
        EXPECT_TRUE(facade.controller->calls.empty()) << c.memoryMb;
        facade.Run(0.15f);
        EXPECT_EQ(facade.controller->calls, expected) << c.memoryMb;
        // The network coming back later does not bring the adverts up in this run.
        facade.device.SetNetworkReachability(NetworkReachability::ReachableViaLocalAreaNetwork);
        facade.Run(1.0f);
        EXPECT_EQ(facade.controller->calls, expected) << c.memoryMb;
    }
}

TEST(AdManager, GatesEachFormatByMemoryAndReportsWhetherTheRequestWasHandled) {
    struct Case {
        int memoryMb;
        bool loaded;
        bool interstitialReturns, rewardedReturns;
        std::vector<std::string> calls;
    };
    const std::vector<Case> cases = {
        {1000, true, true, true, {}},
        {1500, true, true, true, {"banner"}},
        {2000, true, true, true, {"banner"}},
        {2001, true, true, true, {"interstitial Level_Win", "rewarded Coins_Rewarded", "banner"}},
        {2001, false, false, false, {"banner"}},
    };
    for (const auto& c : cases) {
        Facade facade(c.memoryMb, NetworkReachability::NotReachable);
        facade.controller->loaded = c.loaded;
        EXPECT_EQ(facade.ads->ShowInterstitialAd("Level_Win"), c.interstitialReturns) << c.memoryMb;
        EXPECT_EQ(facade.ads->ShowRewardedAds("Coins_Rewarded"), c.rewardedReturns) << c.memoryMb;
        EXPECT_TRUE(facade.ads->ShowBanner());
        EXPECT_EQ(facade.controller->calls, c.calls) << c.memoryMb << " loaded " << c.loaded;
    }
}

TEST(AdManager, WithoutAControllerNothingIsReadyAndNothingBreaks) {
    Facade facade(4000, NetworkReachability::ReachableViaLocalAreaNetwork, false);
    facade.Run(0.5f);
    EXPECT_FALSE(facade.ads->ShowInterstitialAd("Level_Lose"));
    EXPECT_FALSE(facade.ads->ShowRewardedAds("Get_Chance_Rewarded_Video"));
    EXPECT_TRUE(facade.ads->ShowBanner());
    facade.world.SetApplicationPaused(true);
    facade.world.SetApplicationPaused(false);
}

TEST(AdManager, TextureLimitFollowsMemoryAndPerPixelLightsGoOff) {
    for (const auto& [memoryMb, limit] :
         std::vector<std::pair<int, int>>{{1199, 3}, {1200, 2}, {2499, 2}, {2500, 1}}) {
        Facade facade(memoryMb);
        facade.world.Step(0.02f);
        EXPECT_EQ(facade.device.Quality().masterTextureLimit, limit) << memoryMb;
        EXPECT_EQ(facade.device.Quality().pixelLightCount, 0);
    }
}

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
    world.Step(0.02f);
    world.Step(0.02f);
    EXPECT_EQ(AdManager::Instance.get(), first.get());
    EXPECT_EQ(world.FindObjectsOfType<AdManager>().size(), 1u);
    AdManager::Instance = {};
}

TEST(AdManager, ResumingShowsTheAppOpenAdvertAboveOneThousandMb) {
    for (const auto& [memoryMb, shows] : std::vector<std::pair<int, bool>>{{1000, false}, {1001, true}}) {
        Facade facade(memoryMb, NetworkReachability::NotReachable);
        facade.world.SetApplicationPaused(true);
        facade.world.SetApplicationPaused(false);
        EXPECT_EQ(facade.controller->calls,
                  shows ? std::vector<std::string>{"app open"} : std::vector<std::string>{})
            << memoryMb;
    }
}

TEST(RewardedVideoTimeCheck, GameTimeStandsStillWhileItsPanelIsShown) {
    platform::World world;
    auto& panel = world.CreateObject("Notice");
    panel.SetActive(false);
    panel.AddComponent<RewardedVideoTimeCheck>();
    world.Step(0.02f);
    EXPECT_FLOAT_EQ(world.time().timeScale, 1.0f);
    panel.SetActive(true);
    EXPECT_FLOAT_EQ(world.time().timeScale, 0.0f);
    panel.SetActive(false);
    EXPECT_FLOAT_EQ(world.time().timeScale, 1.0f);
}

}  // namespace
}  // namespace game
