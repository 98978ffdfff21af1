#pragma once
// The narrow interface through which the game reaches an ad mediation SDK: start-up, loading and
// showing interstitial, rewarded and app-open adverts, and a banner. Adverts are addressed by ad unit
// id. Every callback is delivered through the main-thread dispatcher, so a handler runs on the main
// thread during the frame's Drain whichever thread the SDK raised it on.

#include "platform/ads/main_thread_dispatcher.h"
#include "platform/core/math.h"

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <tuple>
#include <type_traits>
#include <vector>

namespace platform {

enum class AdFormat { Interstitial, Rewarded, AppOpen, Banner };
const char* AdFormatName(AdFormat format);

enum class AdErrorCode {
    Unspecified,
    NoFill,        // the network had no advert for this request
    NetworkError,  // the request could not reach the network (offline)
    NetworkTimeout,
    SdkNotInitialized,           // a load or show before the initialized callback
    FullscreenAdAlreadyShowing,  // a show while another advert covers the game
    FullscreenAdNotReady,        // a show with no loaded advert for the unit
    DisplayFailed,               // the advert loaded but could not be shown
};
// The code's name as the game logs it, e.g. "NoFill".
const char* AdErrorCodeName(AdErrorCode code);

struct AdInfo {
    std::string adUnitId;
    AdFormat format = AdFormat::Interstitial;
    std::string networkName;
    std::string placement;
    std::string creativeId;
    double revenue = 0.0;  // of this impression, in dollars; 0 before it is shown
};

struct AdError {
    AdErrorCode code = AdErrorCode::Unspecified;
    std::string message;
    const char* CodeName() const { return AdErrorCodeName(code); }
};

struct AdReward {
    std::string label;
    int amount = 0;
};

struct SdkConfiguration {
    bool isSuccessfullyInitialized = false;
    std::string countryCode;
};

enum class BannerPosition { TopCenter, BottomCenter };

using SubscriptionId = std::uint64_t;

// One callback of the SDK. Subscribing and unsubscribing are safe from any thread; each raise queues
// one dispatcher job per subscriber, so a throwing handler does not keep the others from running and a
// handler whose target is gone, or that was unsubscribed before the drain, is skipped.
template <typename... Args>
class AdEvent final {
public:
    using Handler = std::function<void(const Args&...)>;

    explicit AdEvent(std::string name) : name_(std::move(name)) {}
    AdEvent(const AdEvent&) = delete;
    AdEvent& operator=(const AdEvent&) = delete;

    SubscriptionId Subscribe(Handler handler, std::function<bool()> targetAlive = {}) {
        auto subscriber = std::make_shared<Subscriber>();
        subscriber->handler = std::move(handler);
        subscriber->targetAlive = std::move(targetAlive);
        std::lock_guard lock(mutex_);
        subscriber->id = nextId_++;
        subscribers_.push_back(subscriber);
        return subscriber->id;
    }

    void Unsubscribe(SubscriptionId id) {
        std::lock_guard lock(mutex_);
        for (auto it = subscribers_.begin(); it != subscribers_.end(); ++it) {
            if ((*it)->id != id) continue;
            (*it)->active = false;
            subscribers_.erase(it);
            return;
        }
    }

    std::size_t SubscriberCount() const {
        std::lock_guard lock(mutex_);
        return subscribers_.size();
    }

    const std::string& Name() const { return name_; }

private:
    friend class AdMediationSdk;

    struct Subscriber {
        SubscriptionId id = 0;
        Handler handler;
        std::function<bool()> targetAlive;
        std::atomic<bool> active{true};
    };

    void Post(MainThreadDispatcher& dispatcher, const Args&... args) const {
        std::vector<std::shared_ptr<Subscriber>> snapshot;
        {
            std::lock_guard lock(mutex_);
            snapshot = subscribers_;
        }
        for (auto& subscriber : snapshot) {
            dispatcher.Post(
                [subscriber, values = std::make_tuple(args...)] { std::apply(subscriber->handler, values); },
                [subscriber] {
                    return subscriber->active.load() &&
                           (!subscriber->targetAlive || subscriber->targetAlive());
                },
                name_);
        }
    }

    std::string name_;
    mutable std::mutex mutex_;
    std::vector<std::shared_ptr<Subscriber>> subscribers_;
    SubscriptionId nextId_ = 1;
};

// Callbacks of interstitial and app-open adverts; the first argument is always the ad unit id.
struct FullscreenAdEvents {
    explicit FullscreenAdEvents(const std::string& format)
        : loaded(format + ".loaded"),
          loadFailed(format + ".loadFailed"),
          displayed(format + ".displayed"),
          displayFailed(format + ".displayFailed"),
          clicked(format + ".clicked"),
          hidden(format + ".hidden"),
          revenuePaid(format + ".revenuePaid") {}

    AdEvent<std::string, AdInfo> loaded;
    AdEvent<std::string, AdError> loadFailed;
    AdEvent<std::string, AdInfo> displayed;
    AdEvent<std::string, AdError, AdInfo> displayFailed;
    AdEvent<std::string, AdInfo> clicked;
    AdEvent<std::string, AdInfo> hidden;  // the player closed the advert
    AdEvent<std::string, AdInfo> revenuePaid;
};

struct RewardedAdEvents : FullscreenAdEvents {
    explicit RewardedAdEvents(const std::string& format)
        : FullscreenAdEvents(format), rewardReceived(format + ".rewardReceived") {}

    // Raised only for a video watched to the end, before hidden.
    AdEvent<std::string, AdReward, AdInfo> rewardReceived;
};

struct BannerAdEvents {
    explicit BannerAdEvents(const std::string& format)
        : loaded(format + ".loaded"),
          loadFailed(format + ".loadFailed"),
          clicked(format + ".clicked"),
          revenuePaid(format + ".revenuePaid") {}

    AdEvent<std::string, AdInfo> loaded;
    AdEvent<std::string, AdError> loadFailed;
    AdEvent<std::string, AdInfo> clicked;
    AdEvent<std::string, AdInfo> revenuePaid;
};

class AdMediationSdk {
public:
    explicit AdMediationSdk(MainThreadDispatcher& dispatcher) : dispatcher_(dispatcher) {}
    virtual ~AdMediationSdk() = default;
    AdMediationSdk(const AdMediationSdk&) = delete;
    AdMediationSdk& operator=(const AdMediationSdk&) = delete;

    // --- Callbacks ----------------------------------------------------------------------------
    AdEvent<SdkConfiguration> initialized{"sdk.initialized"};  // once, after InitializeSdk
    FullscreenAdEvents interstitial{"interstitial"};
    RewardedAdEvents rewarded{"rewarded"};
    FullscreenAdEvents appOpen{"appOpen"};
    BannerAdEvents banner{"banner"};

    // --- Start-up -----------------------------------------------------------------------------
    virtual void SetSdkKey(const std::string& key) = 0;
    // Asynchronous: the initialized callback follows.
    virtual void InitializeSdk() = 0;
    virtual bool IsInitialized() const = 0;

    // --- Full-screen formats: loads are asynchronous, the outcome arrives as loaded or loadFailed;
    // a show covers the game and its outcome arrives as displayed, displayFailed, hidden (and, for a
    // rewarded video watched to the end, rewardReceived).
    virtual void LoadInterstitial(const std::string& adUnitId) = 0;
    virtual bool IsInterstitialReady(const std::string& adUnitId) const = 0;
    virtual void ShowInterstitial(const std::string& adUnitId, const std::string& placement) = 0;

    virtual void LoadRewardedAd(const std::string& adUnitId) = 0;
    virtual bool IsRewardedAdReady(const std::string& adUnitId) const = 0;
    virtual void ShowRewardedAd(const std::string& adUnitId, const std::string& placement) = 0;

    virtual void LoadAppOpenAd(const std::string& adUnitId) = 0;
    virtual bool IsAppOpenAdReady(const std::string& adUnitId) const = 0;
    virtual void ShowAppOpenAd(const std::string& adUnitId) = 0;

    // --- Banner: it loads by itself once created ----------------------------------------------
    virtual void CreateBanner(const std::string& adUnitId, BannerPosition position) = 0;
    virtual void SetBannerExtraParameter(const std::string& adUnitId, const std::string& key,
                                         const std::string& value) = 0;
    virtual void SetBannerPlacement(const std::string& adUnitId, const std::string& placement) = 0;
    virtual void SetBannerBackgroundColor(const std::string& adUnitId, Color color) = 0;
    virtual void ShowBanner(const std::string& adUnitId) = 0;
    virtual void HideBanner(const std::string& adUnitId) = 0;

protected:
    // Any thread: queues one call per subscriber for the main thread's next drain.
    template <typename... Args>
    void Raise(const AdEvent<Args...>& event, const std::type_identity_t<Args>&... args) {
        event.Post(dispatcher_, args...);
    }

    MainThreadDispatcher& Dispatcher() { return dispatcher_; }

private:
    MainThreadDispatcher& dispatcher_;
};

}  // namespace platform
