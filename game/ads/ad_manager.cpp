/*
 * Decides when adverts may be asked for and passes the requests to the mediation controller, using
 * the device's memory and network state as gates. The first manager to wake becomes the shared
 * Instance and survives scene loads; its Start sets graphics quality and runs a coroutine that may
 * bring the controller up. Requests for interstitial, rewarded and banner adverts then go through
 * Instance, and each leaves a trace event whether or not the controller was called. Analytics
 * events take a similar route through their own service. The test screen at the end drives the
 * same manager from buttons and shows its answers as text.
 */
#include "game/ads/ad_manager.h"

#include <nlohmann/json.hpp>

#include "game/ads/max_mediation_controller.h"
#include "platform/analytics/analytics_sdk.h"
#include "platform/core/log.h"
#include "platform/device/device.h"
#include "platform/scene/service.h"

namespace game {
namespace {

platform::Device* DeviceOf(platform::World& world) {
    return platform::ServiceOf<platform::Device>(world).get();
}

// Without a device this gives 0, which fails every memory test below, so the controller is neither
// started nor asked to show anything.
int MemoryMb(platform::World& world) {
    const auto* device = DeviceOf(world);
    return device ? device->SystemMemoryMb() : 0;
}

bool Reachable(platform::World& world) {
    const auto* device = DeviceOf(world);
    return device && platform::IsReachable(device->InternetReachability());
}

}  // namespace

void AdManager::Awake() {
    if (auto* device = DeviceOf(world())) device->SetSleepTimeout(platform::SleepTimeout::NeverSleep);
    if (_InGameDebugConsole) _InGameDebugConsole->SetActive(false);
    const auto* device = DeviceOf(world());
    isShowLogs = device && device->IsDebugBuild();
    // Debug lines only in a debug build. Warnings and errors still reach the log: on the desktop they
    // are how a player learns which edited file was refused.
    platform::Log::SetDebugEnabled(isShowLogs);

    // Sleep timeout and log switch are set before this test, so a second manager applies them too.
    // It then marks itself as a copy, which Start checks, and leaves Instance pointing at the
    // first one.
    if (Instance && Instance.get() != this) {
        isCopy_ = true;
        world().Destroy(gameObject());
        return;
    }
    Instance = Self();
    world().DontDestroyOnLoad(gameObject());
}

void AdManager::Start() {
    if (isCopy_) return;
    if (auto* device = DeviceOf(world())) {
        const int memory = device->SystemMemoryMb();
        // The smaller the memory, the higher the limit: 1199 MB gives 3, 1200 to 2499 MB gives 2,
        // and 2500 MB or more gives 1.
        device->Quality().masterTextureLimit = memory <= 1199 ? 3 : memory <= 2499 ? 2 : 1;
        device->Quality().pixelLightCount = 0;
    }
    StartCoroutine(ADsCalling());
}

platform::TimedSequence AdManager::ADsCalling() {
    co_await platform::WaitSeconds(0.2f);
    // Decided once per run: a device that starts offline or small never brings the adverts up.
    if (Reachable(world()) && MemoryMb(world()) > 1000 && maxMediation) maxMediation->Init();
    co_await platform::NextFrame();
}

// Full-screen adverts need more than 2000 MB, while Init and banners need more than 1000. A 1500
// MB device therefore starts the controller but skips it here, and the call still returns true.
// False means only that the controller was wanted and had nothing loaded.
bool AdManager::ShowInterstitialAd(const std::string& placement) {
    bool returned = true;
    if (MemoryMb(world()) > 2000) {
        if (!maxMediation || !maxMediation->IsInterstitialLoaded())
            returned = false;
        else
            maxMediation->ShowInterstitial(placement);
    }
    world().TraceEvent("ad_request",
                       {{"kind", "interstitial"}, {"placement", placement}, {"returned", returned}});
    return returned;
}

bool AdManager::ShowRewardedAds(const std::string& placement) {
    bool returned = true;
    if (MemoryMb(world()) > 2000) {
        // Readiness is read before the show call, so the result describes the state the request
        // met.
        returned = maxMediation && maxMediation->IsRewardedAdLoaded();
        // With no video ready the controller still hears of it: it tells the player and asks for one.
        if (maxMediation) maxMediation->ShowRewardedAd(placement);
    }
    world().TraceEvent("ad_request",
                       {{"kind", "rewarded"}, {"placement", placement}, {"returned", returned}});
    return returned;
}

bool AdManager::ShowBanner() {
    // Without a controller there is nothing to show; the request still counts as handled.
    if (MemoryMb(world()) > 1000 && maxMediation && maxMediation->IsBannerAdLoaded())
        maxMediation->ShowBanner();
    world().TraceEvent("ad_request", {{"kind", "banner"}, {"placement", "Banner"}, {"returned", true}});
    return true;
}

void AdManager::HideBanner() {
    if (maxMediation) maxMediation->HideBanner();
}

void AdManager::ShowBannerNew() {
    ShowBanner();
}

void AdManager::ShowInterstitialNew() {
    ShowInterstitialAd("check");
}

void AdManager::ShowRewardedNew() {
    ShowRewardedAds("check");
}

void AdManager::OnApplicationPause(bool paused) {
    platform::LogInfo("AdManager: application ", paused ? "paused" : "resumed");
    // Only a return to the app asks for an advert, and the gate is the lower 1000 MB one.
    if (!paused && MemoryMb(world()) > 1000 && maxMediation) maxMediation->ShowAdIfReady();
}

void AdManager::LogEvent(const std::string& name) {
    // Offline events are dropped, not kept for later.
    auto* sdk = platform::ServiceOf<platform::AnalyticsSdk>(world()).get();
    // Either a missing service or no network ends here, traced with sent as false.
    if (!Reachable(world()) || !sdk) {
        world().TraceEvent("analytics_event", {{"name", name}, {"sent", false}});
        return;
    }
    try {
        sdk->LogEvent(name);
    } catch (const std::exception& error) {
        DebugLog(std::string("Exception Generated") + error.what());
    }
    DebugLog("Logging an Event: " + name);
    world().TraceEvent("analytics_event", {{"name", name}, {"sent", true}});
}

void AdManager::DebugLog(const std::string& line) const {
    if (isShowLogs) platform::LogDebug(line);
}

// ---- the ad test screen

void HomeScreen::Start() {
    // Each button is optional. The handlers hold a bare pointer to this screen, so they must not
    // run after it is gone.
    if (btnShowInterstitial)
        btnShowInterstitial->AddHandler("HomeScreen.ShowInterstitial", [this] { ShowInterstitial(); });
    if (btnShowRewarded) btnShowRewarded->AddHandler("HomeScreen.ShowRewarded", [this] { ShowRewarded(); });
    if (btnShowBanner) btnShowBanner->AddHandler("HomeScreen.ShowBanner", [this] { ShowBanner(); });
}

void HomeScreen::ShowInterstitial() {
    if (!AdManager::Instance) return;
    const bool shown = AdManager::Instance->ShowInterstitialAd("HomeScene");
    if (txtInterstitialStatus) txtInterstitialStatus->text = shown ? "Showing" : "Ad not Ready";
}

void HomeScreen::ShowRewarded() {
    if (!AdManager::Instance) return;
    const bool shown = AdManager::Instance->ShowRewardedAds("HomeScene");
    if (txtRewardedStatus) txtRewardedStatus->text = shown ? "Showing" : "Ad not Ready";
}

void HomeScreen::ShowBanner() {
    if (!AdManager::Instance) return;
    auto label = btnShowBanner ? btnShowBanner->gameObject().GetComponentInChildren<platform::Text>(true)
                               : platform::Ref<platform::Text>();
    // The flag follows presses, not what the controller reports, and the label names what the next
    // press will do.
    if (!isBannerShowing) {
        AdManager::Instance->ShowBanner();
        if (label) label->text = "Hide Banner";
    } else {
        if (AdManager::Instance->maxMediation) AdManager::Instance->maxMediation->HideBanner();
        if (label) label->text = "Show Banner";
    }
    isBannerShowing = !isBannerShowing;
}

}  // namespace game
