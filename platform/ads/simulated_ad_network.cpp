/*
 * Plays the part of an ad mediation SDK inside the process: requests wait on a clock that Tick
 * moves, come due with a seeded random outcome, and a shown advert runs through its video until it
 * is closed. In manual mode the requests wait for the Complete and Fail calls instead. One mutex
 * guards the state; the entry points take it and the private helpers expect it held. Callbacks go
 * into an outbox that a worker thread empties into the main-thread dispatcher, so game handlers
 * run in its Drain and not inside these calls. In deterministic mode, calls that can raise a
 * callback wait for that handover.
 */
#include "platform/ads/simulated_ad_network.h"

#include "platform/core/log.h"
#include "platform/core/trace.h"

#include <algorithm>
#include <nlohmann/json.hpp>
#include <stdexcept>

namespace platform {
namespace {

// Banners span two thirds of the width.
constexpr ScreenRect kTopBanner{320.0f, 0.0f, 1280.0f, 120.0f};
// The bottom banner covers y from 960 to 1080; 320 on either side of the 1280 centres it in a
// width of 1920.
constexpr ScreenRect kBottomBanner{320.0f, 1080.0f - 120.0f, 1280.0f, 120.0f};

void CheckNetworkSettings(const AdNetworkSettings& settings) {
    // The range is tested as a negated "is inside", so a NaN, which fails every comparison, is
    // refused too. The latency test works the same way, and lets min equal max.
    if (!(settings.fillRate >= 0.0f && settings.fillRate <= 1.0f)) {
        throw std::invalid_argument("ads: fill rate must be from 0 to 1, got " +
                                    std::to_string(settings.fillRate));
    }
    if (!(settings.latencyMinSeconds >= 0.0f && settings.latencyMaxSeconds >= settings.latencyMinSeconds)) {
        throw std::invalid_argument("ads: latency must be 0 <= min <= max, got " +
                                    std::to_string(settings.latencyMinSeconds) + ".." +
                                    std::to_string(settings.latencyMaxSeconds));
    }
}

}  // namespace

// The seed is read from the stored options because the parameter has been moved from by then. This
// needs options_ declared before random_, since members are initialised in declaration order.
SimulatedAdNetwork::SimulatedAdNetwork(MainThreadDispatcher& dispatcher, Options options)
    : AdMediationSdk(dispatcher), options_(std::move(options)), random_(options_.network.seed) {
    // The check must come before the thread starts: an exception thrown here with a joinable
    // worker_ would end the program when that member is destroyed.
    CheckNetworkSettings(options_.network);
    worker_ = std::thread([this] { WorkerLoop(); });
}

SimulatedAdNetwork::~SimulatedAdNetwork() {
    {
        // Setting the flag under the mutex keeps the worker from missing it between testing its
        // condition and going to sleep. The block releases the mutex before the join, as the
        // worker needs it to finish.
        std::lock_guard lock(mutex_);
        stopping_ = true;
    }
    workAvailable_.notify_all();
    // The worker first raises what is still in the outbox. Those jobs use this object's events, so
    // it has to end before the members go.
    worker_.join();
}

// --- Start-up ----------------------------------------------------------------------------------------

void SimulatedAdNetwork::SetSdkKey(const std::string& key) {
    std::lock_guard lock(mutex_);
    sdkKey_ = key;
}

void SimulatedAdNetwork::InitializeSdk() {
    std::unique_lock lock(mutex_);
    if (sdkKey_.empty()) throw std::logic_error("ads: SetSdkKey must come before InitializeSdk");
    Request("initialize", AdFormat::Interstitial, "");
    if (initializeRequested_) {
        LogWarning("ads: InitializeSdk called again; the SDK starts once");
        return;
    }
    initializeRequested_ = true;
    // Start-up waits its turn in the same queue as the loads. The latency is drawn only past the
    // repeat check, so a second call leaves the random sequence alone.
    pending_.push_back(
        {nextOperationId_++, PendingKind::Initialize, AdFormat::Interstitial, "", now_ + Latency()});
}

bool SimulatedAdNetwork::IsInitialized() const {
    std::lock_guard lock(mutex_);
    // This turns true when the start-up resolves, which is before the game's initialized handler
    // has run.
    return initialized_;
}

// --- Full-screen formats -------------------------------------------------------------------------------

void SimulatedAdNetwork::Load(AdFormat format, const std::string& adUnitId) {
    std::unique_lock lock(mutex_);
    Unit& unit = UnitFor(format, adUnitId);
    Request("load", format, adUnitId);
    // One request per unit at a time, and a loaded advert is kept until it is shown.
    if (unit.state != UnitState::Idle) return;
    // A load asked for before start-up has finished is accepted. Whether the SDK is ready is
    // judged when the load comes due, so it can still fill.
    StartLoad(format, adUnitId, Latency());
}

bool SimulatedAdNetwork::IsReady(AdFormat format, const std::string& adUnitId) const {
    std::lock_guard lock(mutex_);
    // Asking does not register the unit, unlike UnitFor; an id not used before is simply not
    // ready.
    auto it = units_.find(adUnitId);
    if (it == units_.end()) return false;
    if (it->second.format != format) {
        throw std::invalid_argument("ads: unit \"" + adUnitId + "\" is a " + AdFormatName(it->second.format) +
                                    " unit, asked as " + AdFormatName(format));
    }
    return it->second.state == UnitState::Ready;
}

void SimulatedAdNetwork::Show(AdFormat format, const std::string& adUnitId, const std::string& placement) {
    std::unique_lock lock(mutex_);
    Unit& unit = UnitFor(format, adUnitId);
    Request("show", format, adUnitId, placement);

    // The advert's details are copied while the lock is held. A unit that never loaded has only
    // default details, so the id, format and placement are filled in for the failure callback as
    // well.
    AdInfo ad = unit.ad;
    ad.adUnitId = adUnitId;
    ad.format = format;
    ad.placement = placement;
    // The lambda it queues runs later on the worker, so it holds copies of the error and advert,
    // and a pointer to an event that lives as long as this object.
    auto failed = [&](AdErrorCode code, const std::string& message) {
        const auto* event = &EventsFor(format).displayFailed;
        AdError error{code, message};
        Callback(
            "displayFailed", format, adUnitId,
            [this, event, adUnitId, error, ad] { Raise(*event, adUnitId, error, ad); }, error.CodeName());
    };

    // The first test that fails names the error: a show during another advert reports that one,
    // even if nothing is loaded for its own unit. These three refusals leave the unit as it was,
    // so a ready advert survives them.
    if (!initialized_) {
        failed(AdErrorCode::SdkNotInitialized, "the SDK has not finished initialising");
    } else if (showing_) {
        failed(AdErrorCode::FullscreenAdAlreadyShowing, "another advert is showing");
    } else if (unit.state != UnitState::Ready) {
        failed(AdErrorCode::FullscreenAdNotReady, "no advert is loaded for this unit");
    } else {
        unit.state = UnitState::Idle;  // a shown advert is used up, whatever happens next
        // A failure set by FailNextDisplay is spent here, by the first show that gets past the
        // refusals, and it takes the place of the random one.
        std::optional<AdErrorCode> failure = nextDisplayFailure_;
        nextDisplayFailure_.reset();
        // A number is drawn only when the failure rate is above zero, so a rate of zero leaves the
        // random sequence untouched.
        if (!failure && options_.displayFailureRate > 0.0f && random_.Value() < options_.displayFailureRate) {
            failure = AdErrorCode::DisplayFailed;
        }
        if (failure) {
            failed(*failure, "the advert could not be shown");
        } else {
            showing_ = Showing{format, adUnitId, ad, TimingFor(format)};
            const auto& events = EventsFor(format);
            // Displayed is queued before revenuePaid, and the outbox keeps that order.
            Callback("displayed", format, adUnitId,
                     [this, event = &events.displayed, adUnitId, ad] { Raise(*event, adUnitId, ad); });
            Callback("revenuePaid", format, adUnitId,
                     [this, event = &events.revenuePaid, adUnitId, ad] { Raise(*event, adUnitId, ad); });
        }
    }
    WaitForDelivery(lock);
}

// --- Banner --------------------------------------------------------------------------------------------

void SimulatedAdNetwork::CreateBanner(const std::string& adUnitId, BannerPosition position) {
    std::unique_lock lock(mutex_);
    // Called for its checks alone: it refuses an empty id, or one already used for another format,
    // and reserves the id for banners.
    UnitFor(AdFormat::Banner, adUnitId);
    Request("createBanner", AdFormat::Banner, adUnitId);
    for (const auto& existing : banners_) {
        if (existing.view.adUnitId == adUnitId) {
            LogWarning("ads: banner ", adUnitId, " already exists; CreateBanner ignored");
            return;
        }
    }
    BannerSlot slot;
    slot.view.adUnitId = adUnitId;
    slot.view.position = position;
    slot.view.rect = position == BannerPosition::TopCenter ? kTopBanner : kBottomBanner;
    // The slot has to exist before its load resolves, because Resolve looks the banner up by id
    // and throws if it is not found.
    banners_.push_back(std::move(slot));
    StartLoad(AdFormat::Banner, adUnitId, Latency());
}

void SimulatedAdNetwork::SetBannerExtraParameter(const std::string& adUnitId, const std::string& key,
                                                 const std::string& value) {
    std::lock_guard lock(mutex_);
    BannerFor(adUnitId, "SetBannerExtraParameter").view.extraParameters[key] = value;
}

void SimulatedAdNetwork::SetBannerPlacement(const std::string& adUnitId, const std::string& placement) {
    std::lock_guard lock(mutex_);
    BannerSlot& slot = BannerFor(adUnitId, "SetBannerPlacement");
    // The placement is kept twice: the view's copy is carried over to later adverts, and the
    // advert's copy goes out with the clicks and revenue of the current one.
    slot.view.placement = placement;
    slot.ad.placement = placement;
}

void SimulatedAdNetwork::SetBannerBackgroundColor(const std::string& adUnitId, Color color) {
    std::lock_guard lock(mutex_);
    BannerFor(adUnitId, "SetBannerBackgroundColor").view.background = color;
}

void SimulatedAdNetwork::ShowBanner(const std::string& adUnitId) {
    std::unique_lock lock(mutex_);
    BannerSlot& slot = BannerFor(adUnitId, "ShowBanner");
    Request("showBanner", AdFormat::Banner, adUnitId, slot.view.placement);
    slot.view.visible = true;
    // Shown before its advert has loaded, the banner pays nothing here; Resolve pays once the load
    // arrives.
    PayImpression(slot);
    WaitForDelivery(lock);
}

void SimulatedAdNetwork::HideBanner(const std::string& adUnitId) {
    std::lock_guard lock(mutex_);
    BannerSlot& slot = BannerFor(adUnitId, "HideBanner");
    Request("hideBanner", AdFormat::Banner, adUnitId, slot.view.placement);
    // Hiding stops neither retries nor refreshes. An advert that arrives meanwhile is paid for
    // when the banner is next shown.
    slot.view.visible = false;
}

// --- The frame loop --------------------------------------------------------------------------------

void SimulatedAdNetwork::Tick(double dt) {
    if (!(dt >= 0.0)) throw std::invalid_argument("ads: Tick needs a time step of 0 or more");
    std::unique_lock lock(mutex_);
    now_ += dt;
    // In manual mode the clock and the advert on screen still move; only the pending requests stay
    // put.
    if (!options_.manual) {
        // Due requests are taken out before any is resolved, since resolving a banner adds its
        // next load to pending_ and would upset the iteration. That new load waits for a later
        // Tick, even with a delay of zero.
        std::vector<Pending> due;
        for (auto it = pending_.begin(); it != pending_.end();) {
            if (it->dueAt <= now_) {
                due.push_back(*it);
                it = pending_.erase(it);
            } else {
                ++it;
            }
        }
        // Completion order is by due time, then by start order, on every run.
        std::stable_sort(due.begin(), due.end(),
                         [](const Pending& a, const Pending& b) { return a.dueAt < b.dueAt; });
        // Each outcome is decided only after the earlier requests have resolved. With start-up due
        // at 0.4 s and a load at 0.6 s, one Tick to 1 s starts the SDK first, and the load then
        // finds it ready.
        for (const auto& operation : due)
            Resolve(operation, AutomaticOutcome(operation));
    }
    AdvanceOverlay(dt);
    WaitForDelivery(lock);
}

double SimulatedAdNetwork::Now() const {
    std::lock_guard lock(mutex_);
    return now_;
}

// --- The advert on screen --------------------------------------------------------------------------

AdOverlay SimulatedAdNetwork::Overlay() const {
    std::lock_guard lock(mutex_);
    AdOverlay overlay;
    if (!showing_) return overlay;
    overlay.showing = true;
    overlay.format = showing_->format;
    overlay.adUnitId = showing_->adUnitId;
    overlay.placement = showing_->ad.placement;
    // Held at zero once the video is over: 15 seconds of video with 17 elapsed gives 0, not -2.
    overlay.secondsLeft =
        static_cast<float>(std::max(0.0, showing_->timing.videoSeconds - showing_->elapsed));
    // PressClose applies the same rule, so change both together. The ended flag matters when the
    // close delay is longer than the video: with 8 against 5 seconds, the button appears at 5.
    overlay.closeVisible = showing_->ended || showing_->elapsed >= showing_->timing.closeAfterSeconds;
    overlay.closeRect = kAdCloseRect;
    return overlay;
}

bool SimulatedAdNetwork::OverlayShowing() const {
    std::lock_guard lock(mutex_);
    return showing_.has_value();
}

std::vector<BannerView> SimulatedAdNetwork::Banners() const {
    std::lock_guard lock(mutex_);
    std::vector<BannerView> views;
    // The views are copied so that the caller can draw them without holding the lock.
    for (const auto& slot : banners_)
        views.push_back(slot.view);
    return views;
}

bool SimulatedAdNetwork::PressClose() {
    std::unique_lock lock(mutex_);
    if (!showing_) return false;
    // A rewarded advert whose close delay is shorter than its video can be closed early; hidden is
    // then raised without a reward.
    if (!showing_->ended && showing_->elapsed < showing_->timing.closeAfterSeconds) return false;
    // Traced before closing, because CloseAdvert clears showing_.
    Request("close", showing_->format, showing_->adUnitId, showing_->ad.placement);
    CloseAdvert();
    WaitForDelivery(lock);
    return true;
}

bool SimulatedAdNetwork::ClickAdvert() {
    std::unique_lock lock(mutex_);
    if (!showing_) return false;
    AdFormat format = showing_->format;
    std::string adUnitId = showing_->adUnitId;
    AdInfo ad = showing_->ad;
    Request("click", format, adUnitId, ad.placement);
    // A click leaves the advert on screen and its clock running.
    Callback("clicked", format, adUnitId,
             [this, event = &EventsFor(format).clicked, adUnitId, ad] { Raise(*event, adUnitId, ad); });
    WaitForDelivery(lock);
    return true;
}

bool SimulatedAdNetwork::ClickBanner(const std::string& adUnitId) {
    std::unique_lock lock(mutex_);
    BannerSlot& slot = BannerFor(adUnitId, "ClickBanner");
    // An unknown id throws in BannerFor, while a hidden or still empty banner just ignores the
    // click.
    if (!slot.view.visible || !slot.view.loaded) return false;
    Request("click", AdFormat::Banner, adUnitId, slot.view.placement);
    Callback("clicked", AdFormat::Banner, adUnitId,
             [this, adUnitId, ad = slot.ad] { Raise(this->banner.clicked, adUnitId, ad); });
    WaitForDelivery(lock);
    return true;
}

// --- By hand -----------------------------------------------------------------------------------------

std::vector<PendingOperation> SimulatedAdNetwork::PendingOperations() const {
    std::lock_guard lock(mutex_);
    std::vector<PendingOperation> result;
    // Listed in the order they were started, which need not be the order they fall due.
    for (const auto& operation : pending_) {
        result.push_back({operation.kind, operation.format, operation.adUnitId, operation.dueAt});
    }
    return result;
}

void SimulatedAdNetwork::CompleteInitialization() {
    std::unique_lock lock(mutex_);
    auto operation = TakePending(PendingKind::Initialize, "");
    if (!operation) throw std::logic_error("ads: no initialisation is pending");
    // No failure code means success. The due time is not consulted, so this also works before the
    // latency has passed.
    Resolve(*operation, std::nullopt);
    WaitForDelivery(lock);
}

void SimulatedAdNetwork::CompleteLoad(const std::string& adUnitId) {
    std::unique_lock lock(mutex_);
    auto operation = TakePending(PendingKind::Load, adUnitId);
    if (!operation) throw std::logic_error("ads: no load is pending for unit \"" + adUnitId + "\"");
    // Resolving directly skips AutomaticOutcome: start-up, reachability and fill rate have no say
    // in a load completed by hand.
    Resolve(*operation, std::nullopt);
    WaitForDelivery(lock);
}

void SimulatedAdNetwork::FailLoad(const std::string& adUnitId, AdErrorCode code) {
    std::unique_lock lock(mutex_);
    auto operation = TakePending(PendingKind::Load, adUnitId);
    if (!operation) throw std::logic_error("ads: no load is pending for unit \"" + adUnitId + "\"");
    // A banner failed this way queues its own retry, so a load is pending for it again straight
    // away.
    Resolve(*operation, code);
    WaitForDelivery(lock);
}

void SimulatedAdNetwork::FinishAdvert() {
    std::unique_lock lock(mutex_);
    if (!showing_) throw std::logic_error("ads: FinishAdvert with no advert showing");
    // Jumps to the end of the video but never back, so an advert already past it keeps its
    // progress towards closing by itself.
    showing_->elapsed = std::max<double>(showing_->elapsed, showing_->timing.videoSeconds);
    // The guard keeps a rewarded advert from paying its reward twice. The advert stays up until it
    // is closed.
    if (!showing_->ended) EndVideo();
    WaitForDelivery(lock);
}

void SimulatedAdNetwork::FailNextDisplay(AdErrorCode code) {
    std::lock_guard lock(mutex_);
    nextDisplayFailure_ = code;
}

// --- Overrides ---------------------------------------------------------------------------------------

void SimulatedAdNetwork::SetFillRate(float fillRate) {
    std::lock_guard lock(mutex_);
    // The change is made and checked on a copy, so a refused value leaves the old settings in
    // force.
    AdNetworkSettings settings = options_.network;
    settings.fillRate = fillRate;
    CheckNetworkSettings(settings);
    options_.network = settings;
}

void SimulatedAdNetwork::SetLatency(float minSeconds, float maxSeconds) {
    std::lock_guard lock(mutex_);
    AdNetworkSettings settings = options_.network;
    // Both ends are set before the check. Moving from 0.1..0.2 to 1..2 one end at a time would
    // pass through a minimum above the maximum and be refused.
    settings.latencyMinSeconds = minSeconds;
    settings.latencyMaxSeconds = maxSeconds;
    CheckNetworkSettings(settings);
    options_.network = settings;
}

void SimulatedAdNetwork::SetSeed(std::uint64_t seed) {
    std::lock_guard lock(mutex_);
    options_.network.seed = seed;
    // Requests already pending keep their due times, but what is still to be drawn for them comes
    // from the new sequence.
    random_.Seed(seed);
}

void SimulatedAdNetwork::SetReachability(std::function<NetworkReachability()> reachability) {
    std::lock_guard lock(mutex_);
    // The function is called with the mutex held, so it must not call back into this object: the
    // mutex is not recursive and the thread would lock itself out.
    options_.reachability = std::move(reachability);
}

// --- Inside (mutex_ held) ------------------------------------------------------------------------------

SimulatedAdNetwork::Unit& SimulatedAdNetwork::UnitFor(AdFormat format, const std::string& adUnitId) {
    if (adUnitId.empty())
        throw std::invalid_argument(std::string("ads: empty ") + AdFormatName(format) + " unit id");
    // The first use of an id fixes its format for the life of this object.
    auto [it, inserted] = units_.try_emplace(adUnitId);
    if (inserted) {
        it->second.format = format;
    } else if (it->second.format != format) {
        throw std::invalid_argument("ads: unit \"" + adUnitId + "\" is a " + AdFormatName(it->second.format) +
                                    " unit, used as " + AdFormatName(format));
    }
    return it->second;
}

SimulatedAdNetwork::BannerSlot& SimulatedAdNetwork::BannerFor(const std::string& adUnitId,
                                                              const char* operation) {
    // Use the returned slot only while the mutex is held.
    for (auto& slot : banners_) {
        if (slot.view.adUnitId == adUnitId) return slot;
    }
    throw std::invalid_argument(std::string("ads: ") + operation + " for banner \"" + adUnitId +
                                "\", which was never created");
}

void SimulatedAdNetwork::StartLoad(AdFormat format, const std::string& adUnitId, double delay) {
    units_[adUnitId].state = UnitState::Loading;
    // The delay counts from the present clock, not from the due time of the request before it. A
    // banner load due at 2 s but resolved by a Tick reaching 2.5 s, with a 30 s refresh, is next
    // due at 32.5 s.
    pending_.push_back({nextOperationId_++, PendingKind::Load, format, adUnitId, now_ + delay});
}

std::optional<AdErrorCode> SimulatedAdNetwork::AutomaticOutcome(const Pending& operation) {
    if (operation.kind == PendingKind::Initialize) return std::nullopt;
    // Start-up is judged before the network, so an offline load on an SDK that has not started
    // reports SdkNotInitialized.
    if (!initialized_) return AdErrorCode::SdkNotInitialized;
    if (!Reachable()) return AdErrorCode::NetworkError;
    // Always draw, so the fill rate changes which loads fill but not the rest of the sequence.
    float draw = random_.Value();
    // At a rate of 0.7 a draw of 0.69 fills and one of 0.7 does not. The separate test makes a
    // rate of 1 fill whatever is drawn.
    bool filled = options_.network.fillRate >= 1.0f || draw < options_.network.fillRate;
    return filled ? std::nullopt : std::optional<AdErrorCode>(AdErrorCode::NoFill);
}

void SimulatedAdNetwork::Resolve(const Pending& operation, std::optional<AdErrorCode> failure) {
    // This is a reference into the operation, so callers pass one already taken out of pending_;
    // StartLoad below may move that container's elements.
    const std::string& adUnitId = operation.adUnitId;
    AdFormat format = operation.format;
    if (operation.kind == PendingKind::Initialize) {
        initialized_ = true;
        Callback("initialized", format, "", [this] { Raise(initialized, SdkConfiguration{true, "ZZ"}); });
        return;
    }

    std::string message;
    if (failure) {
        message = *failure == AdErrorCode::NoFill         ? "no advert to show for this request"
                  : *failure == AdErrorCode::NetworkError ? "the network could not be reached"
                                                          : "the load failed";
    }
    if (format == AdFormat::Banner) {
        BannerSlot& slot = BannerFor(adUnitId, "a load");
        // Banners do not use the Ready state; whether one has an advert is kept in its view.
        units_[adUnitId].state = UnitState::Idle;
        // A failed refresh leaves the slot alone, so the advert already in the banner stays there
        // and can still be clicked.
        if (failure) {
            AdError error{*failure, message};
            Callback(
                "loadFailed", format, adUnitId,
                [this, adUnitId, error] { Raise(this->banner.loadFailed, adUnitId, error); },
                error.CodeName());
            // Banners look after themselves: a failed one tries again, a shown one refreshes.
            StartLoad(format, adUnitId, options_.bannerRetrySeconds);
            return;
        }
        // Saved first, because NewAdvert returns an advert with no placement.
        std::string placement = slot.view.placement;
        slot.ad = NewAdvert(format, adUnitId);
        slot.ad.placement = placement;
        slot.view.loaded = true;
        // Each new advert is a new impression. If the banner is already visible, PayImpression
        // below pays for it at once, after loaded has been queued.
        slot.impressionPaid = false;
        Callback("loaded", format, adUnitId,
                 [this, adUnitId, ad = slot.ad] { Raise(this->banner.loaded, adUnitId, ad); });
        PayImpression(slot);
        // With a refresh time of zero the banner keeps this advert and starts no further load.
        if (options_.bannerRefreshSeconds > 0.0f) StartLoad(format, adUnitId, options_.bannerRefreshSeconds);
        return;
    }

    Unit& unit = units_[adUnitId];
    const auto& events = EventsFor(format);
    if (failure) {
        // Back to idle, so the game may load again. Unlike a banner, a full-screen unit does not
        // retry by itself.
        unit.state = UnitState::Idle;
        AdError error{*failure, message};
        Callback(
            "loadFailed", format, adUnitId,
            [this, event = &events.loadFailed, adUnitId, error] { Raise(*event, adUnitId, error); },
            error.CodeName());
        return;
    }
    // The state is set before the callback is queued, so a loaded handler that asks whether the
    // unit is ready is told yes, unless it was shown in between.
    unit.state = UnitState::Ready;
    unit.ad = NewAdvert(format, adUnitId);
    Callback("loaded", format, adUnitId,
             [this, event = &events.loaded, adUnitId, ad = unit.ad] { Raise(*event, adUnitId, ad); });
}

std::optional<SimulatedAdNetwork::Pending> SimulatedAdNetwork::TakePending(PendingKind kind,
                                                                           const std::string& adUnitId) {
    for (auto it = pending_.begin(); it != pending_.end(); ++it) {
        if (it->kind == kind && it->adUnitId == adUnitId) {
            // Copied before the erase, which ends the life of the element.
            Pending operation = *it;
            pending_.erase(it);
            return operation;
        }
    }
    return std::nullopt;
}

void SimulatedAdNetwork::AdvanceOverlay(double dt) {
    if (!showing_) return;
    showing_->elapsed += dt;
    if (!showing_->ended && showing_->elapsed >= showing_->timing.videoSeconds) EndVideo();
    // A negative autoCloseSeconds turns this off and leaves the advert up until PressClose. One
    // long step can do everything: with a 5 s video and 1 s to close, a first step of 6.5 s raises
    // the reward and then hidden.
    if (showing_->ended && options_.autoCloseSeconds >= 0.0f &&
        showing_->elapsed >= showing_->timing.videoSeconds + options_.autoCloseSeconds) {
        CloseAdvert();
    }
}

void SimulatedAdNetwork::EndVideo() {
    showing_->ended = true;
    // Any format's video ends here, but only a rewarded one has something to announce.
    if (showing_->format != AdFormat::Rewarded) return;
    std::string adUnitId = showing_->adUnitId;
    Callback("rewardReceived", AdFormat::Rewarded, adUnitId,
             [this, adUnitId, reward = options_.reward, ad = showing_->ad] {
                 Raise(rewarded.rewardReceived, adUnitId, reward, ad);
             });
}

void SimulatedAdNetwork::CloseAdvert() {
    // The advert is moved out and showing_ cleared before hidden is queued, so a hidden handler
    // can show the next advert without being refused because of this one.
    Showing shown = std::move(*showing_);
    showing_.reset();
    Callback("hidden", shown.format, shown.adUnitId,
             [this, event = &EventsFor(shown.format).hidden, adUnitId = shown.adUnitId, ad = shown.ad] {
                 Raise(*event, adUnitId, ad);
             });
}

void SimulatedAdNetwork::PayImpression(BannerSlot& slot) {
    // Called both when a banner is shown and when its advert arrives; whichever comes second pays,
    // and the flag stops hiding and showing again from paying twice.
    if (!slot.view.visible || !slot.view.loaded || slot.impressionPaid) return;
    slot.impressionPaid = true;
    Callback("revenuePaid", AdFormat::Banner, slot.view.adUnitId,
             [this, adUnitId = slot.view.adUnitId, ad = slot.ad] {
                 Raise(this->banner.revenuePaid, adUnitId, ad);
             });
}

AdInfo SimulatedAdNetwork::NewAdvert(AdFormat format, const std::string& adUnitId) {
    AdInfo ad;
    ad.adUnitId = adUnitId;
    ad.format = format;
    ad.networkName = "Simulated";
    ad.creativeId = "sim-" + std::to_string(nextCreative_++);
    // A draw of 0.5 gives 0.001 + 0.0095 = 0.0105 dollars.
    ad.revenue = 0.001 + 0.019 * random_.Value();
    return ad;
}

const FullscreenAdEvents& SimulatedAdNetwork::EventsFor(AdFormat format) const {
    switch (format) {
        case AdFormat::Rewarded:
            // Returned as its base type, without the reward event; EndVideo reaches that through
            // the member itself. Queued lambdas keep pointers to these events, so this must return
            // members and not temporaries.
            return rewarded;
        case AdFormat::AppOpen:
            return appOpen;
        default:
            return interstitial;
    }
}

SimulatedAdNetwork::Timing SimulatedAdNetwork::TimingFor(AdFormat format) const {
    switch (format) {
        case AdFormat::Rewarded:
            return options_.rewardedTiming;
        case AdFormat::AppOpen:
            return options_.appOpenTiming;
        default:
            return options_.interstitialTiming;
    }
}

bool SimulatedAdNetwork::Reachable() const {
    // With no reachability function set, the network counts as reachable.
    return !options_.reachability || IsReachable(options_.reachability());
}

double SimulatedAdNetwork::Latency() {
    return random_.Range(options_.network.latencyMinSeconds, options_.network.latencyMaxSeconds);
}

void SimulatedAdNetwork::Request(const char* operation, AdFormat format, const std::string& adUnitId,
                                 const std::string& placement) {
    // Requests are only traced here; the trace is optional and no state depends on it.
    if (options_.trace == nullptr) return;
    nlohmann::json fields{{"op", operation}, {"time", now_}};
    // Start-up passes an empty id and a filler format, so both are left out of its record.
    if (!adUnitId.empty()) {
        fields["format"] = AdFormatName(format);
        fields["unit"] = adUnitId;
    }
    if (!placement.empty()) fields["placement"] = placement;
    options_.trace->Event("ad_sdk_request", std::move(fields));
}

void SimulatedAdNetwork::Callback(const char* callback, AdFormat format, const std::string& adUnitId,
                                  std::function<void()> raise, const char* error) {
    // Traced when queued, under the lock, so the record carries the simulated time and follows the
    // order in which the callbacks are raised.
    if (options_.trace != nullptr) {
        nlohmann::json fields{{"callback", callback}, {"time", now_}};
        if (!adUnitId.empty()) {
            fields["format"] = AdFormatName(format);
            fields["unit"] = adUnitId;
        }
        if (error != nullptr) fields["error"] = error;
        options_.trace->Event("ad_sdk_callback", std::move(fields));
    }
    Queue(std::move(raise));
}

// --- The worker: the SDK's own thread raises every callback --------------------------------------------

void SimulatedAdNetwork::Queue(std::function<void()> raise) {
    outbox_.push_back(std::move(raise));
    ++queuedCount_;
    // Notified with the mutex still held; the worker gets going once the caller releases it or
    // waits in WaitForDelivery.
    workAvailable_.notify_one();
}

void SimulatedAdNetwork::WaitForDelivery(std::unique_lock<std::mutex>& lock) {
    if (!options_.deterministic) return;
    // Waiting releases the mutex, which is what lets the worker in. Other threads may change the
    // state meanwhile, so callers do this last and touch no slot or unit afterwards. Delivered
    // means handed to the dispatcher; the game's handlers still wait for Drain.
    delivered_.wait(lock, [this] { return deliveredCount_ == queuedCount_; });
}

void SimulatedAdNetwork::WorkerLoop() {
    std::unique_lock lock(mutex_);
    while (true) {
        workAvailable_.wait(lock, [this] { return stopping_ || !outbox_.empty(); });
        if (outbox_.empty()) return;  // stopping, and everything raised was handed over
        std::deque<std::function<void()>> batch;
        // Taking the whole outbox at once lets callers queue more while this batch is raised
        // without the lock.
        batch.swap(outbox_);
        lock.unlock();
        for (auto& raise : batch)
            raise();
        lock.lock();
        // Counted only after raising, so equal totals mean that everything has reached the
        // dispatcher. With three queued and a batch of two done, 2 against 3 keeps the caller
        // waiting for the next round.
        deliveredCount_ += batch.size();
        delivered_.notify_all();
    }
}

}  // namespace platform
