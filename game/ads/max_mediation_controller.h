#pragma once
// MaxMediationController: drives the ad mediation SDK for the facade. This is the face the facade
// sees; until the controller is placed in a scene, the facade's reference to it stays empty and every
// request finds no advert ready.

#include <string>

#include "platform/scene/component.h"

namespace game {

class MaxMediationController : public platform::Component {
public:
    virtual void Init() = 0;
    virtual bool IsInterstitialLoaded() const = 0;
    virtual void ShowInterstitial(const std::string& placement) = 0;
    virtual bool IsRewardedAdLoaded() const = 0;
    virtual void ShowRewardedAd(const std::string& placement) = 0;
    virtual bool IsBannerAdLoaded() const = 0;
    virtual void ShowBanner() = 0;
    virtual void HideBanner() = 0;
    virtual void ShowAdIfReady() = 0;
};

}  // namespace game
