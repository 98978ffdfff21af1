#pragma once
// AdManager: the one component through which the game asks for adverts and logs analytics events. It
// lives for the whole run of the app (made in the first scene, kept across loads, copies remove
// themselves), gates each format by the device's memory and network, and hands over to the mediation
// controller. HomeScreen: the ad test screen of a debug build.

#include <string>

#include "platform/scene/component.h"
#include "platform/scene/game_object.h"
#include "platform/sequence/timed_sequence.h"
#include "platform/ui/controls.h"
#include "platform/ui/text.h"

namespace game {

class MaxMediationController;

class AdManager final : public platform::Component {
public:
    static inline platform::Ref<AdManager> Instance;

    bool isShowLogs = false;  // debug lines of the adverts and analytics, in a debug build only
    platform::Ref<platform::GameObject> _InGameDebugConsole;
    platform::Ref<MaxMediationController> maxMediation;

    bool ShowInterstitialAd(const std::string& placement);
    bool ShowRewardedAds(const std::string& placement);
    bool ShowBanner();
    void HideBanner();
    void ShowBannerNew();
    void ShowInterstitialNew();
    void ShowRewardedNew();
    void LogEvent(const std::string& name);

    // A debug line, written only when isShowLogs is set.
    void DebugLog(const std::string& line) const;

protected:
    void Awake() override;
    void Start() override;
    void OnApplicationPause(bool paused) override;

private:
    platform::TimedSequence ADsCalling();
    bool isCopy_ = false;
};

class HomeScreen final : public platform::Component {
public:
    platform::Ref<platform::Button> btnShowInterstitial, btnShowRewarded, btnShowBanner;
    platform::Ref<platform::Text> txtInterstitialStatus, txtRewardedStatus;
    bool isBannerShowing = false;

    void ShowInterstitial();
    void ShowRewarded();
    void ShowBanner();

protected:
    void Start() override;
};

}  // namespace game
