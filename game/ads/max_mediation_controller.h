#pragma once
// MaxMediationController: drives the ad mediation SDK for the facade. Once the SDK reports ready it
// brings up app-open, interstitial, rewarded and banner adverts 0.2 s apart, each behind its own
// device gate, then starts analytics. It reloads adverts after use and after failures (2, 4, ... 12 s),
// and dispatches a rewarded video's reward to the first pending reward in a fixed order.
//
// Every SDK callback reaches it on the main thread through the dispatcher; a callback that arrives
// after the controller is gone is dropped there.

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/ads/ad_mediation_sdk.h"
#include "platform/analytics/analytics_sdk.h"
#include "platform/scene/component.h"
#include "platform/sequence/timed_sequence.h"

namespace game {

class MaxMediationController final : public platform::Component {
public:
    // Written once by the analytics dependency check's continuation, on its worker thread.
    std::shared_ptr<std::atomic<platform::DependencyStatus>> dependencyStatus =
        std::make_shared<std::atomic<platform::DependencyStatus>>(
            platform::DependencyStatus::UnavailableOther);
    std::string bannerAdUnitId;
    std::string interstitialAdUnitId;
    std::string rewardedAdUnitId;
    std::string AppOpenAdUnitId;
    std::int32_t interstitialRetryAttempt = 0;
    std::int32_t rewardedRetryAttempt = 0;
    bool isFirstLoad = true;
    bool isFirstShow = true;

    void Init();
    bool IsInterstitialLoaded() const;
    void ShowInterstitial(const std::string& placement);
    bool IsRewardedAdLoaded() const;
    void ShowRewardedAd(const std::string& placement);
    bool IsBannerAdLoaded() const { return true; }
    void ShowBanner();
    void HideBanner();
    void ShowAdIfReady();
    void LogEvent(const std::string& name);

    void LoadInterstitial();
    void LoadRewardedAd();
    void FireBaseInitilization();

    // ---- the SDK's callbacks
    void OnAppOpenLoadedEvent(const std::string& adUnitId);
    void OnAppOpenLoadFailedEvent(const std::string& adUnitId, const platform::AdError& error);
    void OnAppOpenFailedToDisplayEvent(const std::string& adUnitId, const platform::AdError& error);
    void OnAppOpenDismissedEvent(const std::string& adUnitId);
    void OnInterstitialLoadedEvent(const std::string& adUnitId);
    void OnInterstitialFailedEvent(const std::string& adUnitId, const platform::AdError& error);
    void OnInterstitialFailedToDisplayEvent(const std::string& adUnitId, const platform::AdError& error);
    void OnInterstitialDismissedEvent(const std::string& adUnitId);
    void OnInterstitialClickedEvent(const std::string&) {}
    void OnInterstitialDisplayedEvent(const std::string& adUnitId, const platform::AdInfo& info);
    void OnRewardedAdLoadedEvent(const std::string& adUnitId);
    void OnRewardedAdLoadFailedEvent(const std::string& adUnitId, const platform::AdError& error);
    void OnRewardedAdFailedToDisplayEvent(const std::string& adUnitId, const platform::AdError& error);
    void OnRewardedAdDisplayedEvent(const std::string& adUnitId, const platform::AdInfo& info);
    void OnRewardedAdClickedEvent(const std::string&) {}
    void OnRewardedAdDismissedEvent(const std::string& adUnitId);
    void OnRewardedAdReceivedRewardEvent(const std::string& adUnitId);
    void OnBannerAdLoadedEvent(const std::string& adUnitId);
    void OnBannerAdFailedEvent(const std::string& adUnitId, const platform::AdError& error);
    void OnBannerAdClickedEvent(const std::string& adUnitId);
    void OnBannerAdRevenuePaidEvent(const std::string& adUnitId);

protected:
    void Awake() override;
    void OnDestroy() override;

private:
    platform::TimedSequence CallADsSequencially();
    void InitAOA();
    void InitInterstitialAds();
    void InitRewardedAds();
    void InitBannerAds();
    void InterstitialReady();
    void RewardedReady();
    void TraceBannerShown();
    void DebugLog(const std::string& line) const;
    platform::AdMediationSdk* Sdk() const;
    bool Reachable() const;
    int MemoryMb() const;
    // Subscribes a handler that is skipped once this controller is gone, and remembers it so the
    // controller can unsubscribe when it is destroyed.
    template <typename Event, typename Handler>
    void Subscribe(Event& event, Handler handler);
    // The interstitial and the rewarded video answer the same six events, each with its own handlers.
    struct FullscreenHandlers {
        void (MaxMediationController::*loaded)(const std::string&);
        void (MaxMediationController::*loadFailed)(const std::string&, const platform::AdError&);
        void (MaxMediationController::*displayFailed)(const std::string&, const platform::AdError&);
        void (MaxMediationController::*hidden)(const std::string&);
        void (MaxMediationController::*clicked)(const std::string&);
        void (MaxMediationController::*displayed)(const std::string&, const platform::AdInfo&);
    };
    void SubscribeFullscreen(platform::FullscreenAdEvents& events, const FullscreenHandlers& handlers);
    // A full-screen format's load answered: the retries start again from the first delay.
    void FullscreenLoaded(const char* kind, std::int32_t& retryAttempt);
    // A full-screen format's load failed: `operation` runs again after the next delay of the series.
    void RetryFullscreenLoad(const char* kind, const char* operation, std::int32_t& retryAttempt,
                             const platform::AdError& error);

    std::vector<std::function<void()>> unsubscribes_;
    bool initCalled_ = false;
    // A format's handlers are subscribed once, by its start-up step or by its first load, whichever
    // comes first: the first loads follow the first app-open result, which may answer while the
    // start-up steps stand still under the app-open advert.
    bool interstitialSubscribed_ = false;
    bool rewardedSubscribed_ = false;
    bool rewardedLoading_ = false;         // a load was asked for and has not answered
    bool rewardedRetryScheduled_ = false;  // a failed load waits for its retry
    bool rewardEarned_ = false;
    bool bannerCreated_ = false;
    // The banner is on screen while the game shows it and it has a creative to draw.
    bool bannerShown_ = false;
    bool bannerLoaded_ = false;
};

}  // namespace game
