/*
 * Plays the game's part against a simulated ad network and checks which callbacks arrive, in what
 * order and in which frame. AdHarness owns a dispatcher and a network that posts to it; Frame
 * advances the network's clock and then drains, and the handlers subscribed in the constructor
 * append names to seen. Tests set a key, initialise, load, show and close, then compare what Take
 * returns with an exact list. Automatic options let operations finish after a seeded latency,
 * manual ones wait for the test, and one test runs in real time with a worker thread.
 */
#include "platform/ads/simulated_ad_network.h"

#include "platform/core/log.h"

#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace platform {
namespace {

// One id for each format, because the network ties a unit to the format it was first used with:
// loading the interstitial id as a rewarded ad throws in the last test.
const std::string kInterstitial = "00000000000000a1";
const std::string kRewarded = "00000000000000a2";
const std::string kBanner = "00000000000000a3";
const std::string kAppOpen = "00000000000000a4";

// Latencies lie between 0.2 and 0.5 s, which explains the waits below: 0.1 s is too short for an
// answer and 0.6 s is long enough for a load. The braces fill the fields by position, so their
// order matters.
SimulatedAdNetwork::Options Automatic(float fillRate = 1.0f, std::uint64_t seed = 1) {
    SimulatedAdNetwork::Options options;
    options.network = {fillRate, 0.2f, 0.5f, seed};
    return options;
}

// Time alone completes nothing here; a test has to call CompleteInitialization, CompleteLoad or
// FailLoad.
SimulatedAdNetwork::Options Manual() {
    auto options = Automatic();
    options.manual = true;
    return options;
}

// A frame loop around the network, recording every callback as the game would see it.
struct AdHarness {
    explicit AdHarness(SimulatedAdNetwork::Options options) : network(dispatcher, std::move(options)) {
        Record(network.initialized, "initialized");
        RecordFullscreen(network.interstitial, "interstitial");
        RecordFullscreen(network.rewarded, "rewarded");
        RecordFullscreen(network.appOpen, "appOpen");
        // Subscribed apart from the other fullscreen events because the reward's label goes into
        // the recorded text.
        network.rewarded.rewardReceived.Subscribe(
            [this](const std::string&, const AdReward& reward, const AdInfo&) {
                Seen("rewarded.rewardReceived " + reward.label);
            });
        network.banner.loaded.Subscribe([this](const std::string&, const AdInfo&) { Seen("banner.loaded"); });
        network.banner.loadFailed.Subscribe([this](const std::string&, const AdError& error) {
            Seen(std::string("banner.loadFailed ") + error.CodeName());
        });
        network.banner.clicked.Subscribe(
            [this](const std::string&, const AdInfo&) { Seen("banner.clicked"); });
        network.banner.revenuePaid.Subscribe(
            [this](const std::string&, const AdInfo&) { Seen("banner.revenuePaid"); });
    }

    // The lambda accepts whatever arguments the event passes and drops them. It keeps its own copy
    // of name, since the parameter is gone by the time a callback arrives.
    template <typename Event>
    void Record(Event& event, std::string name) {
        event.Subscribe([this, name](const auto&...) { Seen(name); });
    }

    void RecordFullscreen(FullscreenAdEvents& events, const std::string& format) {
        Record(events.loaded, format + ".loaded");
        // The code's name becomes part of the text, so one string comparison tells NoFill from
        // NetworkError.
        events.loadFailed.Subscribe([this, format](const std::string&, const AdError& error) {
            Seen(format + ".loadFailed " + error.CodeName());
        });
        Record(events.displayed, format + ".displayed");
        events.displayFailed.Subscribe(
            [this, format](const std::string&, const AdError& error, const AdInfo&) {
                Seen(format + ".displayFailed " + error.CodeName());
            });
        Record(events.clicked, format + ".clicked");
        Record(events.hidden, format + ".hidden");
        Record(events.revenuePaid, format + ".revenuePaid");
    }

    // A call on the wrong thread is counted and still recorded, so the lists stay complete and a
    // test can check the count at its end. seen and frames grow together: entry i of both
    // describes the same callback.
    void Seen(const std::string& what) {
        if (std::this_thread::get_id() != mainThread) ++offMainThread;
        seen.push_back(what);
        frames.push_back(frame);
    }

    // Tick has to come before Drain, so that an operation falling due in this frame is also
    // reported in it. The other way round, an advert would be ready one frame before its loaded
    // callback.
    void Frame(double dt = 0.02) {
        ++frame;
        network.Tick(dt);
        dispatcher.Drain();
    }

    void Run(double seconds) {
        // Run(0.6) means 30 frames. Adding 0.5 before the cast keeps a quotient just under 30 from
        // being cut to 29.
        for (int i = 0, n = static_cast<int>(seconds / 0.02 + 0.5); i < n; ++i)
            Frame();
    }

    // The key comes first because InitializeSdk throws without one, and 0.5 s is the greatest
    // latency. The "initialized" entry stays in seen, so tests that compare whole lists call Take
    // first.
    void Start() {
        network.SetSdkKey(std::string(86, 'k'));
        network.InitializeSdk();
        Run(0.5);
    }

    // What arrived since the last call.
    std::vector<std::string> Take() {
        std::vector<std::string> taken;
        // The swap hands over the entries and empties seen in one go; frames is cleared with it so
        // that the two keep matching.
        taken.swap(seen);
        frames.clear();
        return taken;
    }

    // Declared before the network, which receives it in its constructor, and therefore also
    // destroyed after it.
    MainThreadDispatcher dispatcher;
    SimulatedAdNetwork network;
    const std::thread::id mainThread = std::this_thread::get_id();
    int offMainThread = 0;
    int frame = 0;
    std::vector<std::string> seen;
    std::vector<int> frames;
};

using Seen = std::vector<std::string>;

TEST(SimulatedAdNetwork, StartsAndLoadsAfterALatencyAndCallsBackOnTheMainThread) {
    AdHarness ads(Automatic());
    ads.network.SetSdkKey(std::string(86, 'k'));
    ads.network.InitializeSdk();
    ads.Frame(0.1);  // below the least latency
    EXPECT_FALSE(ads.network.IsInitialized());
    EXPECT_TRUE(ads.Take().empty());
    ads.Run(0.4);
    EXPECT_TRUE(ads.network.IsInitialized());
    EXPECT_EQ(ads.Take(), (Seen{"initialized"}));

    ads.network.LoadInterstitial(kInterstitial);
    ads.Frame(0.1);
    EXPECT_FALSE(ads.network.IsInterstitialReady(kInterstitial));
    // The callback reaches the drain of the very frame in which the advert became ready.
    while (!ads.network.IsInterstitialReady(kInterstitial)) {
        // Checked while the advert is not ready yet, so a callback that ran ahead of readiness
        // would fail here.
        ASSERT_TRUE(ads.seen.empty());
        ads.Frame();
        // The load was requested at 0.5 s and takes at most another 0.5 s; with 0.1 s of slack
        // this bound ends the loop if the advert never becomes ready.
        ASSERT_LT(ads.network.Now(), 0.5 + 0.5 + 0.1);
    }
    EXPECT_EQ(ads.Take(), (Seen{"interstitial.loaded"}));
    EXPECT_EQ(ads.offMainThread, 0);
}

TEST(SimulatedAdNetwork, TheSameSeedGivesTheSameCallbacksInTheSameFrames) {
    auto script = [](std::uint64_t seed) {
        // At a fill rate of one half each load depends on the seed for its outcome as well as its
        // latency. Eight rounds of two loads give 16 outcomes, enough for two different seeds to
        // part ways.
        AdHarness ads(Automatic(0.5f, seed));
        ads.Start();
        std::vector<std::pair<int, std::string>> log;
        for (int round = 0; round < 8; ++round) {
            ads.network.LoadInterstitial(kInterstitial);
            ads.network.LoadRewardedAd(kRewarded);
            ads.Run(0.6);
            if (ads.network.IsRewardedAdReady(kRewarded)) {
                ads.network.ShowRewardedAd(kRewarded, "Coins_Rewarded");
                ads.network.FinishAdvert();
                ads.network.PressClose();
                ads.Frame();
            }
        }
        // Frame numbers go into the log beside the names, so a callback that merely arrives a
        // frame later also counts as a difference.
        for (std::size_t i = 0; i < ads.seen.size(); ++i)
            log.emplace_back(ads.frames[i], ads.seen[i]);
        return log;
    };
    auto first = script(7);
    EXPECT_EQ(first, script(7));
    EXPECT_NE(first, script(8));
}

TEST(SimulatedAdNetwork, LoadFailuresCarryNamedErrorCodes) {
    struct Case {
        const char* name;
        float fillRate;
        NetworkReachability network;
        bool initializeFirst;
        std::string expected;
    };
    // The no-fill row is on carrier data and still expects NoFill, not NetworkError, so a mobile
    // connection counts as online. The last row skips Start, which leaves the SDK uninitialised
    // when the load is requested.
    for (const auto& c : std::vector<Case>{
             {"filled", 1.0f, NetworkReachability::ReachableViaLocalAreaNetwork, true, "rewarded.loaded"},
             {"no fill", 0.0f, NetworkReachability::ReachableViaCarrierDataNetwork, true,
              "rewarded.loadFailed NoFill"},
             {"offline", 1.0f, NetworkReachability::NotReachable, true, "rewarded.loadFailed NetworkError"},
             {"too early", 1.0f, NetworkReachability::ReachableViaLocalAreaNetwork, false,
              "rewarded.loadFailed SdkNotInitialized"},
         }) {
        auto options = Automatic(c.fillRate);
        // Holding c by reference works because the harness is destroyed at the end of the same
        // loop pass.
        options.reachability = [&c] { return c.network; };
        AdHarness ads(options);
        if (c.initializeFirst) ads.Start();
        // Drops the "initialized" entry of the rows that started, so all rows can expect exactly
        // one callback.
        ads.Take();
        ads.network.LoadRewardedAd(kRewarded);
        ads.Run(0.6);
        EXPECT_EQ(ads.Take(), (Seen{c.expected})) << c.name;
        EXPECT_EQ(ads.network.IsRewardedAdReady(kRewarded), c.expected == "rewarded.loaded") << c.name;
    }
}

TEST(SimulatedAdNetwork, ReadinessIsPerUnitAndAShownAdvertIsUsedUp) {
    AdHarness ads(Automatic());
    ads.Start();
    ads.network.LoadRewardedAd(kRewarded);
    ads.network.LoadInterstitial(kInterstitial);
    ads.Run(0.6);
    ads.network.LoadAppOpenAd(kAppOpen);  // still loading when shown below
    ads.Take();

    EXPECT_FALSE(ads.network.IsAppOpenAdReady(kAppOpen));
    // Three shows in one frame, reported in the order of the calls: the app open ad has not
    // finished loading, the rewarded video displays and pays, and the interstitial is refused
    // because the video is up. The rewarded unit stops being ready at the call itself, before any
    // callback.
    ads.network.ShowAppOpenAd(kAppOpen);
    ads.network.ShowRewardedAd(kRewarded, "Get_Chance_Rewarded_Video");
    EXPECT_FALSE(ads.network.IsRewardedAdReady(kRewarded));
    EXPECT_TRUE(ads.network.IsInterstitialReady(kInterstitial));
    ads.network.ShowInterstitial(kInterstitial, "Level_Win");  // while the video covers the game
    ads.Frame();
    EXPECT_EQ(ads.Take(),
              (Seen{"appOpen.displayFailed FullscreenAdNotReady", "rewarded.displayed",
                    "rewarded.revenuePaid", "interstitial.displayFailed FullscreenAdAlreadyShowing"}));
    EXPECT_TRUE(ads.network.IsInterstitialReady(kInterstitial)) << "a refused show keeps its advert";

    AdOverlay overlay = ads.network.Overlay();
    EXPECT_TRUE(overlay.showing);
    EXPECT_EQ(overlay.format, AdFormat::Rewarded);
    EXPECT_EQ(overlay.placement, "Get_Chance_Rewarded_Video");
}

// Both passes share the first 4 s: at 1 s closing is refused, at 4 s it is allowed with 15 - 4 =
// 11 s left. One pass then watches on and is rewarded; the other closes early and gets the same
// list without the reward.
TEST(SimulatedAdNetwork, ARewardedVideoPaysOnlyWhenWatchedToTheEnd) {
    for (bool watchToEnd : {true, false}) {
        AdHarness ads(Automatic());
        ads.Start();
        ads.network.LoadRewardedAd(kRewarded);
        ads.Run(0.6);
        ads.Take();
        ads.network.ShowRewardedAd(kRewarded, "Double_Rewarded");
        ads.Run(1.0);
        EXPECT_FALSE(ads.network.Overlay().closeVisible);
        EXPECT_FALSE(ads.network.PressClose()) << "no close control yet";
        ads.Run(3.0);
        AdOverlay overlay = ads.network.Overlay();
        EXPECT_TRUE(overlay.closeVisible);
        EXPECT_NEAR(overlay.secondsLeft, 11.0f, 0.05f);  // 15 s video, 4 s in; frame steps add up in float
        EXPECT_TRUE(ads.network.Overlay().closeRect.Contains({1800.0f, 80.0f}));
        // 4 + 11.1 = 15.1 s, a few frames past the end of the video, which absorbs the rounding of
        // the summed steps.
        if (watchToEnd) ads.Run(11.1);
        EXPECT_TRUE(ads.network.PressClose());
        ads.Run(20.0);  // nothing further arrives for a closed advert
        EXPECT_FALSE(ads.network.Overlay().showing);
        if (watchToEnd) {
            EXPECT_EQ(ads.Take(), (Seen{"rewarded.displayed", "rewarded.revenuePaid",
                                        "rewarded.rewardReceived coins", "rewarded.hidden"}));
        } else {
            EXPECT_EQ(ads.Take(), (Seen{"rewarded.displayed", "rewarded.revenuePaid", "rewarded.hidden"}));
        }
    }
}

// PressClose is never called here. The wait is 5 s of advert, the 1 s set in autoCloseSeconds and
// two frames of 0.02 s as margin.
TEST(SimulatedAdNetwork, UnattendedRunsCloseAdvertsByThemselvesWhenAsked) {
    auto options = Automatic();
    options.autoCloseSeconds = 1.0f;
    AdHarness ads(options);
    ads.Start();
    ads.network.LoadInterstitial(kInterstitial);
    ads.Run(0.6);
    ads.Take();
    ads.network.ShowInterstitial(kInterstitial, "Level_Lose");
    ads.network.ClickAdvert();
    ads.Run(5.0 + 1.0 + 0.04);
    EXPECT_EQ(ads.Take(), (Seen{"interstitial.displayed", "interstitial.revenuePaid", "interstitial.clicked",
                                "interstitial.hidden"}));
}

// Unlike a show refused because another advert is up, a failed display consumes the advert: the
// unit is no longer ready, and the game has to load again before the next show.
TEST(SimulatedAdNetwork, AnAdvertThatFailsToDisplayIsUsedUp) {
    AdHarness ads(Automatic());
    ads.Start();
    ads.network.LoadInterstitial(kInterstitial);
    ads.Run(0.6);
    ads.Take();
    ads.network.FailNextDisplay(AdErrorCode::DisplayFailed);
    ads.network.ShowInterstitial(kInterstitial, "Shop_Back");
    ads.Frame();
    EXPECT_EQ(ads.Take(), (Seen{"interstitial.displayFailed DisplayFailed"}));
    EXPECT_FALSE(ads.network.Overlay().showing);
    EXPECT_FALSE(ads.network.IsInterstitialReady(kInterstitial));
}

TEST(SimulatedAdNetwork, TheBannerLoadsByItselfAndPaysOnceItIsSeen) {
    auto options = Automatic();
    // Keeps periodic reloads out of the lists below, which expect a single load.
    options.bannerRefreshSeconds = 0;
    AdHarness ads(options);
    ads.Start();
    ads.Take();
    ads.network.CreateBanner(kBanner, BannerPosition::BottomCenter);
    ads.network.SetBannerExtraParameter(kBanner, "adaptive_banner", "true");
    ads.network.SetBannerPlacement(kBanner, "Banner");
    ads.network.SetBannerBackgroundColor(kBanner, Color{0, 0, 0, 0});
    ads.Run(0.6);
    EXPECT_EQ(ads.Take(), (Seen{"banner.loaded"})) << "not paid while hidden";
    EXPECT_FALSE(ads.network.ClickBanner(kBanner));

    // Shown twice and paid once: revenue belongs to the loaded advert, not to each time it
    // appears. The click counts now, while the same call on the hidden banner returned false.
    ads.network.ShowBanner(kBanner);
    ads.network.ClickBanner(kBanner);
    ads.network.HideBanner(kBanner);
    ads.network.ShowBanner(kBanner);
    ads.Frame();
    EXPECT_EQ(ads.Take(), (Seen{"banner.revenuePaid", "banner.clicked"}));

    BannerView view = ads.network.Banners().at(0);
    EXPECT_TRUE(view.visible && view.loaded);
    EXPECT_EQ(view.placement, "Banner");
    EXPECT_EQ(view.extraParameters.at("adaptive_banner"), "true");
    // The rectangle is in a 1920 × 1080 space with y growing downwards, so a bottom-centred banner
    // ends at 1080 and has its middle at 960.
    EXPECT_FLOAT_EQ(view.rect.y + view.rect.height, 1080.0f);
    EXPECT_FLOAT_EQ(view.rect.x + view.rect.width / 2, 960.0f);
}

TEST(SimulatedAdNetwork, AFailedBannerTriesAgainByItself) {
    AdHarness ads(Automatic(0.0f));
    ads.Start();
    ads.Take();
    ads.network.CreateBanner(kBanner, BannerPosition::BottomCenter);
    // Shown before anything has loaded, so the retry that succeeds pays at once, without another
    // call from the game.
    ads.network.ShowBanner(kBanner);
    ads.Run(0.6);
    EXPECT_EQ(ads.Take(), (Seen{"banner.loadFailed NoFill"}));
    // The new rate applies to later loads. A single failure within 0.6 s shows that the banner
    // waits before trying again, and 10 s covers that wait and the latency.
    ads.network.SetFillRate(1.0f);
    ads.Run(10.0);
    EXPECT_EQ(ads.Take(), (Seen{"banner.loaded", "banner.revenuePaid"}));
}

TEST(SimulatedAdNetwork, ManualModeWaitsForTheTestToCompleteEachOperation) {
    AdHarness ads(Manual());
    ads.network.SetSdkKey(std::string(86, 'k'));
    ads.network.InitializeSdk();
    // A minute is far beyond the greatest latency, so only the missing completion can be holding
    // the start-up back.
    ads.Run(60.0);
    EXPECT_FALSE(ads.network.IsInitialized());
    ASSERT_EQ(ads.network.PendingOperations().size(), 1u);
    ads.network.CompleteInitialization();

    ads.network.LoadInterstitial(kInterstitial);
    ads.network.LoadRewardedAd(kRewarded);
    // Operations are listed in the order they were requested, and the finished initialisation has
    // already left the list.
    auto pending = ads.network.PendingOperations();
    ASSERT_EQ(pending.size(), 2u);
    EXPECT_EQ(pending[1].format, AdFormat::Rewarded);
    EXPECT_EQ(pending[1].adUnitId, kRewarded);

    ads.network.FailLoad(kInterstitial, AdErrorCode::NetworkTimeout);
    ads.network.CompleteLoad(kRewarded);
    EXPECT_TRUE(ads.seen.empty()) << "callbacks wait for the frame's drain";
    ads.dispatcher.Drain();
    // Callbacks come in the order of completion. "initialized" leads because nothing has been
    // drained since CompleteInitialization.
    EXPECT_EQ(ads.Take(), (Seen{"initialized", "interstitial.loadFailed NetworkTimeout", "rewarded.loaded"}));
    // The rewarded load is no longer pending, so completing it a second time throws instead of
    // reporting another advert.
    EXPECT_THROW(ads.network.CompleteLoad(kRewarded), std::logic_error);
}

TEST(SimulatedAdNetwork, InRealTimeModeCallbacksStillOnlyReachTheMainThread) {
    auto options = Automatic();
    // Lets a worker thread complete operations by the real clock. The tiny latencies set next make
    // it hand over often while this thread drains.
    options.deterministic = false;
    options.network.latencyMinSeconds = 0;
    options.network.latencyMaxSeconds = 0.01f;
    AdHarness ads(options);
    ads.network.SetSdkKey(std::string(86, 'k'));
    ads.network.InitializeSdk();
    // The worker hands callbacks over while the main thread drains; TSan watches the hand-off.
    for (int i = 0; i < 20000 && ads.seen.size() < 1 + 3 * 20; ++i) {
        // Loads start on every tenth pass, which leaves drains in between for the worker to
        // overlap with.
        if (ads.network.IsInitialized() && i % 10 == 0) {
            ads.network.LoadInterstitial(kInterstitial);
            ads.network.LoadRewardedAd(kRewarded);
            if (ads.network.IsRewardedAdReady(kRewarded)) {
                ads.network.ShowRewardedAd(kRewarded, "check");
                ads.network.FinishAdvert();
                ads.network.PressClose();
            }
        }
        ads.Frame(0.02);
        std::this_thread::sleep_for(std::chrono::microseconds(50));
    }
    // 61 callbacks are the start-up plus 60 more. The limit of 20000 passes makes a stalled
    // hand-off fail here rather than hang.
    EXPECT_GE(ads.seen.size(), 1u + 3 * 20);
    EXPECT_EQ(ads.offMainThread, 0);
}

// The harness subscribed first, so four handlers share one event: its own, one that throws, one
// whose target disappears and one that is unsubscribed. Neither the throw nor the two skipped
// handlers may cost the harness its callback.
TEST(SimulatedAdNetwork, EachSubscriberIsGuardedOnItsOwn) {
    AdHarness ads(Manual());
    ads.network.SetSdkKey(std::string(86, 'k'));
    ads.network.InitializeSdk();
    auto target = std::make_shared<int>(0);
    std::weak_ptr<int> watch = target;
    int goneCalls = 0;
    int unsubscribedCalls = 0;
    ads.network.initialized.Subscribe(
        [](const SdkConfiguration&) { throw std::runtime_error("broken handler"); });
    ads.network.initialized.Subscribe([&](const SdkConfiguration&) { ++goneCalls; },
                                      [watch] { return !watch.expired(); });
    SubscriptionId late =
        ads.network.initialized.Subscribe([&](const SdkConfiguration&) { ++unsubscribedCalls; });
    LogCapture log;
    // The callbacks are queued here, and the target and the late subscription go away afterwards.
    // Both must still be left out, so the checks have to be made on delivery, not on queueing.
    ads.network.CompleteInitialization();
    target.reset();
    ads.network.initialized.Unsubscribe(late);
    ads.dispatcher.Drain();
    EXPECT_EQ(ads.Take(), (Seen{"initialized"}));
    EXPECT_EQ(goneCalls, 0);
    EXPECT_EQ(unsubscribedCalls, 0);
    EXPECT_TRUE(log.Contains("sdk.initialized failed: broken handler"));
}

// Such mistakes throw at the call, whereas failures to load arrive as callbacks. The first load is
// accepted before initialisation and fixes its unit as an interstitial; kBanner was never created,
// and a fill rate is a share, so 1.5 is out of range.
TEST(SimulatedAdNetwork, MisusedUnitsAreClearErrors) {
    AdHarness ads(Manual());
    ads.network.LoadInterstitial(kInterstitial);
    EXPECT_THROW(ads.network.LoadRewardedAd(kInterstitial), std::invalid_argument);
    EXPECT_THROW(ads.network.ShowBanner(kBanner), std::invalid_argument);
    EXPECT_THROW(ads.network.InitializeSdk(), std::logic_error) << "no key set";
    EXPECT_THROW(ads.network.SetFillRate(1.5f), std::invalid_argument);
}

}  // namespace
}  // namespace platform
