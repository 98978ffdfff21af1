#pragma once
// An ad network that behaves like a real one, on the desktop: start-up and loads finish after a
// latency, loads fail by a no-fill rate (and with a network error while offline), readiness is per
// unit, a shown advert covers the game until its close control is pressed, and a rewarded video pays
// only when watched to the end. Its callbacks are raised on its own worker thread and reach the game
// through the main-thread dispatcher.
//
// Time is the network's own clock, advanced by Tick from the frame loop. In deterministic mode (the
// default) every operation and every Tick returns only once the worker has queued the callbacks it
// caused, so the dispatcher's next Drain sees the same set on every run with the same seed. In manual
// mode initialisation and loads stay pending until a test completes them by hand.

#include "platform/ads/ad_mediation_sdk.h"
#include "platform/core/random.h"
#include "platform/device/build_settings.h"
#include "platform/device/device.h"

#include <condition_variable>
#include <deque>
#include <functional>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

namespace platform {

class Trace;

// A rectangle in reference units of a 1920x1080 screen, origin at the top left, y down.
struct ScreenRect {
    float x = 0, y = 0, width = 0, height = 0;
    bool Contains(Vec2 point) const {
        return point.x >= x && point.x < x + width && point.y >= y && point.y < y + height;
    }
};

// The close control of a full-screen advert: the top right corner, as large as the game's round
// buttons.
inline constexpr ScreenRect kAdCloseRect{1920.0f - 40.0f - 150.0f, 40.0f, 150.0f, 150.0f};

// The full-screen advert that covers the game, as the window draws it.
struct AdOverlay {
    bool showing = false;
    AdFormat format = AdFormat::Interstitial;
    std::string adUnitId;
    std::string placement;
    float secondsLeft = 0;  // until the video ends; a rewarded video pays then
    bool closeVisible = false;
    ScreenRect closeRect;
};

struct BannerView {
    std::string adUnitId;
    BannerPosition position = BannerPosition::BottomCenter;
    bool visible = false;  // shown by the game
    bool loaded = false;   // has a creative to draw
    std::string placement;
    Color background{0, 0, 0, 0};
    ScreenRect rect;
    std::map<std::string, std::string> extraParameters;
};

enum class PendingKind { Initialize, Load };

struct PendingOperation {
    PendingKind kind = PendingKind::Load;
    AdFormat format = AdFormat::Interstitial;  // of a load
    std::string adUnitId;                      // of a load
    double dueAt = 0;                          // on the network's clock; ignored in manual mode
};

class SimulatedAdNetwork final : public AdMediationSdk {
public:
    struct Timing {
        float videoSeconds;       // how long the advert plays
        float closeAfterSeconds;  // when its close control appears
    };

    struct Options {
        AdNetworkSettings network;  // fill rate, latency and seed
        bool manual = false;
        bool deterministic = true;
        float displayFailureRate = 0.0f;
        Timing interstitialTiming{5.0f, 2.0f};
        Timing rewardedTiming{15.0f, 3.0f};
        Timing appOpenTiming{3.0f, 0.0f};
        // Closes an advert this long after its video ended, for unattended runs; negative waits for
        // the close control to be pressed.
        float autoCloseSeconds = -1.0f;
        float bannerRetrySeconds = 10.0f;    // after a failed banner load
        float bannerRefreshSeconds = 30.0f;  // a new banner creative; 0 keeps the first
        AdReward reward{"coins", 1};
        // Asked at each load; empty means always reachable.
        std::function<NetworkReachability()> reachability;
        Trace* trace = nullptr;  // ad requests and callbacks, as the player's device would see them
    };

    // The dispatcher must outlive the network.
    SimulatedAdNetwork(MainThreadDispatcher& dispatcher, Options options);
    ~SimulatedAdNetwork() override;

    // --- AdMediationSdk ---------------------------------------------------------------------------
    void SetSdkKey(const std::string& key) override;
    void InitializeSdk() override;
    bool IsInitialized() const override;

    void LoadInterstitial(const std::string& adUnitId) override { Load(AdFormat::Interstitial, adUnitId); }
    bool IsInterstitialReady(const std::string& adUnitId) const override {
        return IsReady(AdFormat::Interstitial, adUnitId);
    }
    void ShowInterstitial(const std::string& adUnitId, const std::string& placement) override {
        Show(AdFormat::Interstitial, adUnitId, placement);
    }
    void LoadRewardedAd(const std::string& adUnitId) override { Load(AdFormat::Rewarded, adUnitId); }
    bool IsRewardedAdReady(const std::string& adUnitId) const override {
        return IsReady(AdFormat::Rewarded, adUnitId);
    }
    void ShowRewardedAd(const std::string& adUnitId, const std::string& placement) override {
        Show(AdFormat::Rewarded, adUnitId, placement);
    }
    void LoadAppOpenAd(const std::string& adUnitId) override { Load(AdFormat::AppOpen, adUnitId); }
    bool IsAppOpenAdReady(const std::string& adUnitId) const override {
        return IsReady(AdFormat::AppOpen, adUnitId);
    }
    void ShowAppOpenAd(const std::string& adUnitId) override { Show(AdFormat::AppOpen, adUnitId, ""); }

    void CreateBanner(const std::string& adUnitId, BannerPosition position) override;
    void SetBannerExtraParameter(const std::string& adUnitId, const std::string& key,
                                 const std::string& value) override;
    void SetBannerPlacement(const std::string& adUnitId, const std::string& placement) override;
    void SetBannerBackgroundColor(const std::string& adUnitId, Color color) override;
    void ShowBanner(const std::string& adUnitId) override;
    void HideBanner(const std::string& adUnitId) override;

    // --- The frame loop -------------------------------------------------------------------------
    // Advances the network's clock: due operations complete and the shown advert plays on. Call it
    // before the dispatcher's Drain in the same frame.
    void Tick(double dt);
    double Now() const;

    // --- What covers the game, and the player's hands on it ------------------------------------
    AdOverlay Overlay() const;
    // Overlay().showing, without copying the advert's names (asked every frame).
    bool OverlayShowing() const;
    std::vector<BannerView> Banners() const;
    // Closes the shown advert if its close control is visible; a rewarded video closed before its end
    // pays nothing. Returns whether an advert was closed.
    bool PressClose();
    bool ClickAdvert();
    bool ClickBanner(const std::string& adUnitId);

    // --- By hand (tests) ------------------------------------------------------------------------
    std::vector<PendingOperation> PendingOperations() const;
    void CompleteInitialization();
    void CompleteLoad(const std::string& adUnitId);
    void FailLoad(const std::string& adUnitId, AdErrorCode code);
    // The shown video plays to its end at once (a rewarded one pays).
    void FinishAdvert();
    // The next show of a loaded advert fails to display with this code.
    void FailNextDisplay(AdErrorCode code);

    // --- Overrides from the command line ----------------------------------------------------------
    void SetFillRate(float fillRate);
    void SetLatency(float minSeconds, float maxSeconds);
    void SetSeed(std::uint64_t seed);
    void SetReachability(std::function<NetworkReachability()> reachability);

private:
    enum class UnitState { Idle, Loading, Ready };

    struct Unit {
        AdFormat format = AdFormat::Interstitial;
        UnitState state = UnitState::Idle;
        AdInfo ad;  // the loaded advert
    };

    struct Pending {
        std::uint64_t id = 0;
        PendingKind kind = PendingKind::Load;
        AdFormat format = AdFormat::Interstitial;
        std::string adUnitId;
        double dueAt = 0;
    };

    struct Showing {
        AdFormat format = AdFormat::Interstitial;
        std::string adUnitId;
        AdInfo ad;
        Timing timing{0, 0};
        double elapsed = 0;
        bool ended = false;
    };

    struct BannerSlot {
        BannerView view;
        AdInfo ad;
        bool impressionPaid = false;
    };

    // Everything below runs with mutex_ held.
    void Load(AdFormat format, const std::string& adUnitId);
    bool IsReady(AdFormat format, const std::string& adUnitId) const;
    void Show(AdFormat format, const std::string& adUnitId, const std::string& placement);

    Unit& UnitFor(AdFormat format, const std::string& adUnitId);
    BannerSlot& BannerFor(const std::string& adUnitId, const char* operation);
    void StartLoad(AdFormat format, const std::string& adUnitId, double delay);
    // Empty failure: the operation succeeds.
    void Resolve(const Pending& operation, std::optional<AdErrorCode> failure);
    std::optional<AdErrorCode> AutomaticOutcome(const Pending& operation);
    std::optional<Pending> TakePending(PendingKind kind, const std::string& adUnitId);
    void AdvanceOverlay(double dt);
    void EndVideo();
    void CloseAdvert();
    void PayImpression(BannerSlot& slot);
    AdInfo NewAdvert(AdFormat format, const std::string& adUnitId);
    const FullscreenAdEvents& EventsFor(AdFormat format) const;
    Timing TimingFor(AdFormat format) const;
    bool Reachable() const;
    double Latency();
    void Request(const char* operation, AdFormat format, const std::string& adUnitId,
                 const std::string& placement = {});
    void Callback(const char* callback, AdFormat format, const std::string& adUnitId,
                  std::function<void()> raise, const char* error = nullptr);

    // Worker hand-off.
    void Queue(std::function<void()> raise);
    void WaitForDelivery(std::unique_lock<std::mutex>& lock);
    void WorkerLoop();

    Options options_;
    mutable std::mutex mutex_;
    std::condition_variable workAvailable_;
    std::condition_variable delivered_;
    std::deque<std::function<void()>> outbox_;
    std::uint64_t queuedCount_ = 0;
    std::uint64_t deliveredCount_ = 0;
    bool stopping_ = false;

    Random random_;
    double now_ = 0;
    std::string sdkKey_;
    bool initializeRequested_ = false;
    bool initialized_ = false;
    std::uint64_t nextOperationId_ = 1;
    std::uint64_t nextCreative_ = 1;
    std::map<std::string, Unit> units_;
    std::vector<Pending> pending_;  // in the order the requests started
    std::optional<Showing> showing_;
    std::vector<BannerSlot> banners_;  // in creation order
    std::optional<AdErrorCode> nextDisplayFailure_;

    std::thread worker_;  // last: starts once everything it reads exists
};

}  // namespace platform
