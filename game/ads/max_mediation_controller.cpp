/*
 * Turns SDK events into the next advert step. Init asks the SDK to start, its ready event runs a
 * timed sequence that attaches each format's handlers, and from then on each answer decides
 * whether to load, retry, show or trace. The first interstitial and rewarded loads hang on the
 * first app-open answer, good or bad, not on the sequence. Flags for subscribed, loading, waiting
 * and shown keep these overlapping paths from doubling work. A rewarded video ends in RewardTable,
 * which picks what is paid.
 */
#include "game/ads/max_mediation_controller.h"

#include <nlohmann/json.hpp>

#include <algorithm>

#include "game/ads/ad_manager.h"
#include "game/ads/reward_table.h"
#include "platform/core/log.h"
#include "platform/device/build_settings.h"
#include "platform/device/device.h"
#include "platform/scene/service.h"
#include "platform/scene/world.h"

namespace game {
namespace {

// 2, 4, 6, 8, 10, then 12 s for every further failure in a row.
float RetryDelay(std::int32_t attempt) {
    // The attempt is capped before it is multiplied: attempt 3 waits 6 s, attempt 9 counts as 6
    // and waits 12 s. Callers count from 1, since 0 would give no wait at all.
    return 2.0f * static_cast<float>(std::min<std::int32_t>(6, attempt));
}

// Shared by the SDK placement and the trace, so both report the same name.
constexpr const char* kBannerPlacement = "Banner";

}  // namespace

template <typename Event, typename Handler>
void MaxMediationController::Subscribe(Event& event, Handler handler) {
    // The guard holds a reference it can test after the controller is gone. The handlers capture a
    // plain this and depend on that test running first.
    platform::Ref<MaxMediationController> self = Self();
    const auto id = event.Subscribe(std::move(handler), [self] { return static_cast<bool>(self); });
    // The event is kept by reference, so it must still exist when OnDestroy runs this closure.
    unsubscribes_.push_back([&event, id] { event.Unsubscribe(id); });
}

void MaxMediationController::Awake() {
    // The unit ids are no secret; the SDK key is read only where it is handed to the SDK.
    if (auto* settings = platform::ServiceOf<platform::BuildSettings>(world()).get()) {
        // Without build settings the ids stay as they were declared.
        bannerAdUnitId = settings->adUnits.banner;
        interstitialAdUnitId = settings->adUnits.interstitial;
        rewardedAdUnitId = settings->adUnits.rewarded;
        AppOpenAdUnitId = settings->adUnits.appOpen;
    }
    // Retries are started by name through Invoke, so these strings must match the ones passed to
    // RetryFullscreenLoad.
    RegisterOperation("LoadInterstitial", [this] { LoadInterstitial(); });
    RegisterOperation("LoadRewardedAd", [this] { LoadRewardedAd(); });
}

void MaxMediationController::OnDestroy() {
    // Detaching has to come before the clear, because the closures hold the only record of the
    // subscription ids.
    for (auto& unsubscribe : unsubscribes_)
        unsubscribe();
    unsubscribes_.clear();
}

platform::AdMediationSdk* MaxMediationController::Sdk() const {
    // Looked up afresh on each call and null when the world has no such service, so a caller that
    // may run without one must check.
    return platform::ServiceOf<platform::AdMediationSdk>(world()).get();
}

bool MaxMediationController::Reachable() const {
    const auto* device = platform::ServiceOf<platform::Device>(world()).get();
    // A missing device counts as offline, which closes the gates that ask for a connection.
    return device && platform::IsReachable(device->InternetReachability());
}

int MaxMediationController::MemoryMb() const {
    const auto* device = platform::ServiceOf<platform::Device>(world()).get();
    // With no device the answer is 0 MB, which fails both the 1000 and the 2000 gate.
    return device ? device->SystemMemoryMb() : 0;
}

void MaxMediationController::DebugLog(const std::string& line) const {
    if (AdManager::Instance && AdManager::Instance->isShowLogs) platform::LogDebug(line);
}

// ---- start-up

void MaxMediationController::Init() {
    auto* sdk = Sdk();
    // Only the first call with an SDK present goes on. If there is none, initCalled_ stays down
    // and a later call can still start it.
    if (!sdk || initCalled_) return;
    initCalled_ = true;
    // Subscribed before InitializeSdk, so the ready event finds its handler however soon it comes.
    Subscribe(sdk->initialized, [this](const platform::SdkConfiguration&) {
        DebugLog("MAX SDK Initialized");
        StartCoroutine(CallADsSequencially());
    });
    const auto* settings = platform::ServiceOf<platform::BuildSettings>(world()).get();
    sdk->SetSdkKey(settings ? settings->sdkKey : std::string());
    sdk->InitializeSdk();
}

// Each gate is read when its step comes, not once at the start: a connection lost after 0.3 s
// skips the formats due at 0.4, 0.6 and 0.8 s, and the sequence does not return to them. The
// limits are strict, so 1500 MB gets app-open and banner only, and exactly 2000 MB still gets no
// interstitial or rewarded step. Analytics has no gate and starts at about 1 s.
platform::TimedSequence MaxMediationController::CallADsSequencially() {
    co_await platform::WaitSeconds(0.2f);
    if (Reachable() && MemoryMb() > 1000) InitAOA();
    co_await platform::WaitSeconds(0.2f);
    if (Reachable() && MemoryMb() > 2000) InitInterstitialAds();
    co_await platform::WaitSeconds(0.2f);
    if (Reachable() && MemoryMb() > 2000) InitRewardedAds();
    co_await platform::WaitSeconds(0.2f);
    if (Reachable() && MemoryMb() > 1000) InitBannerAds();
    co_await platform::WaitSeconds(0.2f);
    FireBaseInitilization();
    co_await platform::NextFrame();
}

// ---- app-open

void MaxMediationController::InitAOA() {
    // Needs an SDK and must run once: there is no subscribed flag here, so a second run would
    // handle each answer twice.
    auto& events = Sdk()->appOpen;
    Subscribe(events.hidden,
              [this](const std::string& id, const platform::AdInfo&) { OnAppOpenDismissedEvent(id); });
    Subscribe(events.loaded,
              [this](const std::string& id, const platform::AdInfo&) { OnAppOpenLoadedEvent(id); });
    Subscribe(events.loadFailed, [this](const std::string& id, const platform::AdError& error) {
        OnAppOpenLoadFailedEvent(id, error);
    });
    Subscribe(events.displayFailed,
              [this](const std::string& id, const platform::AdError& error, const platform::AdInfo&) {
                  OnAppOpenFailedToDisplayEvent(id, error);
              });
    // Guards the first load request rather than a showing. Later requests come from a close, a
    // failed display or ShowAdIfReady. The handlers are attached above so that this load's answer
    // reaches them.
    if (isFirstShow) {
        Sdk()->LoadAppOpenAd(AppOpenAdUnitId);
        isFirstShow = false;
    }
}

void MaxMediationController::OnAppOpenLoadedEvent(const std::string&) {
    world().TraceEvent("ad_loaded", {{"kind", "app_open"}});
    DebugLog("Aoa loaded successfully, ID: " + AppOpenAdUnitId);
    // The failure handler shares this flag, so whichever answer comes first starts the other
    // formats, and only once. It also keeps the reloads made after each close from popping up by
    // themselves. It is lowered before the connection test, so an offline first answer uses it up.
    if (!isFirstLoad) return;
    isFirstLoad = false;
    // The first app-open result starts the other formats' first loads.
    if (!Reachable()) return;
    // With 1500 MB the app-open advert is shown but neither of the other formats is loaded.
    if (MemoryMb() > 1000) ShowAdIfReady();
    if (MemoryMb() > 2000) LoadInterstitial();
    if (MemoryMb() > 2000) LoadRewardedAd();
}

void MaxMediationController::OnAppOpenLoadFailedEvent(const std::string&, const platform::AdError& error) {
    // The retry time is null because a failed app-open load schedules no retry.
    world().TraceEvent("ad_load_failed",
                       {{"kind", "app_open"}, {"error", error.CodeName()}, {"retry_seconds", nullptr}});
    // A failed app-open load must not hold back the other formats, so they start here just as
    // after a success, with no advert to show first.
    if (isFirstLoad) {
        isFirstLoad = false;
        if (Reachable()) {
            if (MemoryMb() > 2000) LoadInterstitial();
            if (MemoryMb() > 2000) LoadRewardedAd();
        }
    }
    DebugLog("Load AOA Failed.");
}

void MaxMediationController::OnAppOpenFailedToDisplayEvent(const std::string&,
                                                           const platform::AdError& error) {
    DebugLog(std::string("AOA ad failed to display with error code: ") + error.CodeName());
    Sdk()->LoadAppOpenAd(AppOpenAdUnitId);
}

void MaxMediationController::OnAppOpenDismissedEvent(const std::string&) {
    // Closing an app-open or interstitial advert is traced as watched; only the rewarded close
    // reports a tracked flag.
    world().TraceEvent("ad_closed", {{"kind", "app_open"}, {"watched", true}});
    Sdk()->LoadAppOpenAd(AppOpenAdUnitId);
}

void MaxMediationController::ShowAdIfReady() {
    auto* sdk = Sdk();
    if (!sdk) return;
    // The showing is traced on request here, while the full-screen formats trace theirs from the
    // displayed event. When nothing is ready this only asks for a load, and once the first answer
    // has come, that load's arrival does not show the advert.
    if (sdk->IsAppOpenAdReady(AppOpenAdUnitId)) {
        sdk->ShowAppOpenAd(AppOpenAdUnitId);
        world().TraceEvent("ad_shown", {{"kind", "app_open"}, {"placement", ""}});
        DebugLog("Show App Open Ad");
    } else {
        DebugLog("Load App Open Ad");
        sdk->LoadAppOpenAd(AppOpenAdUnitId);
    }
}

// ---- the full-screen formats

void MaxMediationController::SubscribeFullscreen(platform::FullscreenAdEvents& events,
                                                 const FullscreenHandlers& h) {
    // The handler set is captured by value because callers pass a temporary that ends with this
    // call, while the lambdas run much later. Only the displayed handler gets the advert info,
    // since it traces the placement.
    Subscribe(events.loaded,
              [this, h](const std::string& id, const platform::AdInfo&) { (this->*h.loaded)(id); });
    Subscribe(events.loadFailed, [this, h](const std::string& id, const platform::AdError& error) {
        (this->*h.loadFailed)(id, error);
    });
    Subscribe(events.displayFailed,
              [this, h](const std::string& id, const platform::AdError& error, const platform::AdInfo&) {
                  (this->*h.displayFailed)(id, error);
              });
    Subscribe(events.hidden,
              [this, h](const std::string& id, const platform::AdInfo&) { (this->*h.hidden)(id); });
    Subscribe(events.clicked,
              [this, h](const std::string& id, const platform::AdInfo&) { (this->*h.clicked)(id); });
    Subscribe(events.displayed, [this, h](const std::string& id, const platform::AdInfo& info) {
        (this->*h.displayed)(id, info);
    });
}

void MaxMediationController::FullscreenLoaded(const char* kind, std::int32_t& retryAttempt) {
    // The counter belongs to the calling format, so a success in one leaves the other's series
    // alone.
    retryAttempt = 0;
    world().TraceEvent("ad_loaded", {{"kind", kind}});
}

void MaxMediationController::RetryFullscreenLoad(const char* kind, const char* operation,
                                                 std::int32_t& retryAttempt, const platform::AdError& error) {
    // Counted before the delay is worked out: the first failure gives attempt 1 and 2 s, the sixth
    // gives 12 s. The trace carries the same delay that was scheduled.
    ++retryAttempt;
    const float delay = RetryDelay(retryAttempt);
    Invoke(operation, delay);
    world().TraceEvent("ad_load_failed",
                       {{"kind", kind}, {"error", error.CodeName()}, {"retry_seconds", delay}});
}

// ---- interstitial

void MaxMediationController::InitInterstitialAds() {
    auto* sdk = Sdk();
    // May be called again freely: the start-up step and each load come through here, and only the
    // first call with an SDK attaches handlers.
    if (!sdk || interstitialSubscribed_) return;
    interstitialSubscribed_ = true;
    SubscribeFullscreen(sdk->interstitial, {&MaxMediationController::OnInterstitialLoadedEvent,
                                            &MaxMediationController::OnInterstitialFailedEvent,
                                            &MaxMediationController::OnInterstitialFailedToDisplayEvent,
                                            &MaxMediationController::OnInterstitialDismissedEvent,
                                            &MaxMediationController::OnInterstitialClickedEvent,
                                            &MaxMediationController::OnInterstitialDisplayedEvent});
}

void MaxMediationController::LoadInterstitial() {
    auto* sdk = Sdk();
    if (!sdk) return;
    InitInterstitialAds();  // the answer must find its handlers
    sdk->LoadInterstitial(interstitialAdUnitId);
}

void MaxMediationController::OnInterstitialLoadedEvent(const std::string&) {
    FullscreenLoaded("interstitial", interstitialRetryAttempt);
    InterstitialReady();
    DebugLog("MAX > Interstitial Ad ready.");
}

void MaxMediationController::InterstitialReady() {
    DebugLog("MAX > Interstitial Load Done.");
}

void MaxMediationController::OnInterstitialFailedEvent(const std::string&, const platform::AdError& error) {
    // The operation name must be one registered in Awake, or the retry has nothing to run.
    RetryFullscreenLoad("interstitial", "LoadInterstitial", interstitialRetryAttempt, error);
    DebugLog(std::string("MAX > Interstitial ad failed to load with error code: ") + error.CodeName());
}

void MaxMediationController::OnInterstitialFailedToDisplayEvent(const std::string&,
                                                                const platform::AdError&) {
    // Reloads at once and leaves the retry count alone, since the load itself had succeeded.
    LoadInterstitial();
}

void MaxMediationController::OnInterstitialDismissedEvent(const std::string&) {
    world().TraceEvent("ad_closed", {{"kind", "interstitial"}, {"watched", true}});
    // A shown advert is used up, so the next one is fetched as soon as this one closes.
    LoadInterstitial();
    DebugLog("MAX > Interstitial dismissed");
}

void MaxMediationController::OnInterstitialDisplayedEvent(const std::string&, const platform::AdInfo& info) {
    world().TraceEvent("ad_shown", {{"kind", "interstitial"}, {"placement", info.placement}});
}

bool MaxMediationController::IsInterstitialLoaded() const {
    const auto* sdk = Sdk();
    return sdk && sdk->IsInterstitialReady(interstitialAdUnitId);
}

void MaxMediationController::ShowInterstitial(const std::string& placement) {
    // The readiness test also proves that the SDK is there. When nothing is ready the call does
    // nothing, and the caller is not told.
    if (IsInterstitialLoaded()) Sdk()->ShowInterstitial(interstitialAdUnitId, placement);
}

// ---- rewarded

void MaxMediationController::InitRewardedAds() {
    auto* sdk = Sdk();
    if (!sdk || rewardedSubscribed_) return;
    rewardedSubscribed_ = true;
    SubscribeFullscreen(sdk->rewarded, {&MaxMediationController::OnRewardedAdLoadedEvent,
                                        &MaxMediationController::OnRewardedAdLoadFailedEvent,
                                        &MaxMediationController::OnRewardedAdFailedToDisplayEvent,
                                        &MaxMediationController::OnRewardedAdDismissedEvent,
                                        &MaxMediationController::OnRewardedAdClickedEvent,
                                        &MaxMediationController::OnRewardedAdDisplayedEvent});
    // The reward event is not one of the six shared ones, so it is attached separately, under the
    // same once-only flag.
    Subscribe(sdk->rewarded.rewardReceived,
              [this](const std::string& id, const platform::AdReward&, const platform::AdInfo&) {
                  OnRewardedAdReceivedRewardEvent(id);
              });
}

void MaxMediationController::LoadRewardedAd() {
    auto* sdk = Sdk();
    if (!sdk) return;
    InitRewardedAds();  // the answer must find its handlers
    // Any load ends the wait for a retry, whether it is the retry itself or one asked for
    // elsewhere. Both flags are set before the SDK call, so even an immediate answer is recorded
    // after them and not overwritten.
    rewardedRetryScheduled_ = false;
    rewardedLoading_ = true;
    sdk->LoadRewardedAd(rewardedAdUnitId);
}

void MaxMediationController::OnRewardedAdLoadedEvent(const std::string&) {
    // Lowered on success and on failure alike; if it stayed up, ShowRewardedAd would never ask for
    // a missing video again.
    rewardedLoading_ = false;
    FullscreenLoaded("rewarded", rewardedRetryAttempt);
    RewardedReady();
    DebugLog("MAX > Rewarded Ad ready.");
}

void MaxMediationController::RewardedReady() {
    DebugLog("MAX > Rewarded Load Done.");
}

void MaxMediationController::OnRewardedAdLoadFailedEvent(const std::string&, const platform::AdError& error) {
    rewardedLoading_ = false;
    // Stays raised for the 2 to 12 s until LoadRewardedAd runs, so presses in between do not add
    // loads of their own.
    rewardedRetryScheduled_ = true;
    RetryFullscreenLoad("rewarded", "LoadRewardedAd", rewardedRetryAttempt, error);
    DebugLog(std::string("MAX > Rewarded ad failed to load with error code: ") + error.CodeName());
}

void MaxMediationController::OnRewardedAdFailedToDisplayEvent(const std::string&,
                                                              const platform::AdError& error) {
    LoadRewardedAd();
    DebugLog(std::string("MAX > Rewarded ad failed to display with error code: ") + error.CodeName());
}

void MaxMediationController::OnRewardedAdDisplayedEvent(const std::string&, const platform::AdInfo& info) {
    // Each showing starts unpaid, so a reward from an earlier video cannot mark this one as
    // watched.
    rewardEarned_ = false;
    world().TraceEvent("ad_shown", {{"kind", "rewarded"}, {"placement", info.placement}});
}

void MaxMediationController::OnRewardedAdDismissedEvent(const std::string&) {
    // A video closed before its end has paid nothing and leaves its pending reward raised.
    world().TraceEvent("ad_closed", {{"kind", "rewarded"}, {"watched", rewardEarned_}});
    rewardEarned_ = false;
    LoadRewardedAd();
}

bool MaxMediationController::IsRewardedAdLoaded() const {
    const auto* sdk = Sdk();
    return sdk && sdk->IsRewardedAdReady(rewardedAdUnitId);
}

void MaxMediationController::ShowRewardedAd(const std::string& placement) {
    // A ready video is still not played offline; the player then gets the no-video notice instead.
    if (IsRewardedAdLoaded() && Reachable()) {
        Sdk()->ShowRewardedAd(rewardedAdUnitId, placement);
        return;
    }
    // No video to show. When nothing is on its way either (a run whose first loads never started, or
    // whose video was used up without a reload), ask for one, so a later press finds it.
    const auto* sdk = Sdk();
    // A load already running or waiting for its retry is left to finish. The memory limit repeats
    // the start-up one, so a small device does not get its first rewarded load by this way. The
    // notice below appears whether or not a load was started, as the new video is not awaited.
    if (sdk && sdk->IsInitialized() && !IsRewardedAdLoaded() && !rewardedLoading_ &&
        !rewardedRetryScheduled_ && Reachable() && MemoryMb() > 2000)
        LoadRewardedAd();
    RewardTable::ShowNoVideo();
}

void MaxMediationController::OnRewardedAdReceivedRewardEvent(const std::string&) {
    // Raised even if no owner turns out to have a pending reward, because it records that the
    // video was watched, not what was paid.
    rewardEarned_ = true;
    // One grant per reward, to the first pending reward in the table's order. Either way the time
    // scale and the notice panel come back.
    const std::string grant = RewardTable::GrantFirstPending();
    // Set after the grant, so a time scale the grant itself chose is overwritten with normal
    // speed. A standard exception from a grant is caught in the table and does not stop these
    // steps.
    world().time().timeScale = 1.0f;
    RewardTable::HideNotice();
    world().TraceEvent("reward_granted", {{"grant", grant}});
    DebugLog("Rewarded ad received reward");
}

// ---- banner

void MaxMediationController::InitBannerAds() {
    auto* sdk = Sdk();
    auto& events = sdk->banner;
    // Handlers go on before the banner is created, so its first load answer is not missed. Like
    // the app-open step this has no subscribed flag and must run once.
    Subscribe(events.loaded,
              [this](const std::string& id, const platform::AdInfo&) { OnBannerAdLoadedEvent(id); });
    Subscribe(events.loadFailed, [this](const std::string& id, const platform::AdError& error) {
        OnBannerAdFailedEvent(id, error);
    });
    Subscribe(events.clicked,
              [this](const std::string& id, const platform::AdInfo&) { OnBannerAdClickedEvent(id); });
    Subscribe(events.revenuePaid,
              [this](const std::string& id, const platform::AdInfo&) { OnBannerAdRevenuePaidEvent(id); });
    sdk->CreateBanner(bannerAdUnitId, platform::BannerPosition::BottomCenter);
    // Has to be raised before the ShowBanner call below, which returns early without it.
    bannerCreated_ = true;
    sdk->SetBannerExtraParameter(bannerAdUnitId, "adaptive_banner", "true");
    sdk->SetBannerPlacement(bannerAdUnitId, kBannerPlacement);
    // All components are zero, alpha included, so the strip behind the creative is transparent.
    sdk->SetBannerBackgroundColor(bannerAdUnitId, platform::Color{0.0f, 0.0f, 0.0f, 0.0f});
    ShowBanner();
}

// A banner that was never created (the start-up skipped it: offline, or a small device) has nothing
// to show or hide.
void MaxMediationController::ShowBanner() {
    auto* sdk = Sdk();
    if (!sdk || !bannerCreated_) return;
    sdk->ShowBanner(bannerAdUnitId);
    // The SDK is told on each call, but only a change from hidden to shown can be traced. With a
    // creative present the trace is written now; without one, OnBannerAdLoadedEvent writes it when
    // the first creative arrives.
    if (bannerShown_) return;
    bannerShown_ = true;
    if (bannerLoaded_) TraceBannerShown();
}

void MaxMediationController::HideBanner() {
    auto* sdk = Sdk();
    if (!sdk || !bannerCreated_) return;
    sdk->HideBanner(bannerAdUnitId);
    // The loaded flag is kept, so showing the banner again traces a new showing at once.
    bannerShown_ = false;
}

void MaxMediationController::OnBannerAdLoadedEvent(const std::string&) {
    world().TraceEvent("ad_loaded", {{"kind", "banner"}});
    DebugLog("Banner ad loaded");
    // A new creative in a banner already on screen is not a new showing.
    if (bannerLoaded_) return;
    // If the first creative arrives while the banner is hidden, nothing is traced here and the
    // next ShowBanner does it.
    bannerLoaded_ = true;
    if (bannerShown_) TraceBannerShown();
}

void MaxMediationController::TraceBannerShown() {
    world().TraceEvent("ad_shown", {{"kind", "banner"}, {"placement", kBannerPlacement}});
}

void MaxMediationController::OnBannerAdFailedEvent(const std::string&, const platform::AdError& error) {
    // No retry is scheduled from here, hence the null time. An earlier creative still counts as
    // loaded.
    world().TraceEvent("ad_load_failed",
                       {{"kind", "banner"}, {"error", error.CodeName()}, {"retry_seconds", nullptr}});
    DebugLog(std::string("Banner ad failed to load with error code: ") + error.CodeName());
}

void MaxMediationController::OnBannerAdClickedEvent(const std::string&) {
    DebugLog("Banner ad clicked");
}

void MaxMediationController::OnBannerAdRevenuePaidEvent(const std::string&) {
    DebugLog("Banner ad revenue paid");
}

// ---- analytics

void MaxMediationController::FireBaseInitilization() {
    auto* sdk = platform::ServiceOf<platform::AnalyticsSdk>(world()).get();
    if (!sdk) return;
    // The continuation runs on the SDK's worker thread: it touches only the status, the SDK and the
    // log, never this component (which may be gone by then).
    const bool logs = AdManager::Instance && AdManager::Instance->isShowLogs;
    // Copying the shared pointer keeps the status alive for the worker even if the component is
    // destroyed first. The log switch was read above for the same reason, on the calling thread.
    auto status = dependencyStatus;
    sdk->CheckAndFixDependenciesAsync()->ContinueWith([status, sdk, logs](platform::DependencyStatus result) {
        // Stored before the branch, so a failed check is visible to readers too.
        status->store(result);
        // Data collection is switched on only once the dependencies are available, and after the
        // default app has been asked for.
        if (result == platform::DependencyStatus::Available) {
            sdk->DefaultApp();
            if (logs) platform::LogDebug("Enabling data collection.");
            sdk->SetAnalyticsCollectionEnabled(true);
        } else if (logs) {
            platform::LogError("Could not resolve all Firebase dependencies: ",
                               platform::DependencyStatusName(result));
        }
    });
}

void MaxMediationController::LogEvent(const std::string& name) {
    // Without an AdManager the event is dropped, not queued.
    if (AdManager::Instance) AdManager::Instance->LogEvent(name);
}

}  // namespace game
