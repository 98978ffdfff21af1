/*
 * Makes the services a World runs with and hooks them up to it. LoadSettings fills the settings
 * and the device, AdOptions turns those settings into ad options, and AttachTo builds the ad
 * network, analytics and the activity from them before attaching everything to the world.
 * BeforeStep works on the ad network, so it may run only after AttachTo.
 */
#include "content/game_services.h"

#include <nlohmann/json.hpp>

#include "game/settings/rate_us.h"
#include "platform/input/input.h"
#include "platform/prefs/prefs_access.h"
#include "platform/scene/service.h"

namespace content {

void GameServices::LoadSettings(platform::World& world, const std::filesystem::path& assetsDir) {
    device_.SetTrace(&world.trace());
    settings_ = platform::LoadBuildSettings((assetsDir / "settings.json").string());
    device_.SetPackageIdentifier(settings_.packageIdentifier);
}

platform::SimulatedAdNetwork::Options GameServices::AdOptions() const {
    platform::SimulatedAdNetwork::Options options;
    options.network = settings_.adNetwork;
    return options;
}

void GameServices::TraceWrites(platform::World& world, platform::PrefsStore& store, bool demo) {
    store.SetWriteObserver([&world, demo](std::string_view key, platform::PrefsValue value) {
        // The value is a variant, so visiting it writes a number to the trace as a number and a
        // string as a string.
        nlohmann::json fields = {{"key", std::string(key)},
                                 {"value", std::visit([](auto v) { return nlohmann::json(v); }, value)}};
        if (demo) fields["demo"] = true;
        world.TraceEvent("saved_value_written", std::move(fields));
    });
}

void GameServices::AttachTo(platform::World& world, platform::PrefsStore& store,
                            platform::SimulatedAdNetwork::Options ads,
                            platform::LocalAnalyticsBackend::Options analytics) {
    TraceWrites(world, store);
    world.System<platform::Prefs>().Attach(store);

    ads.reachability = [this] { return device_.InternetReachability(); };
    ads.trace = &world.trace();
    // The copy is taken before the move below and after the callback and trace are filled in, so
    // adOptions() returns just what the network was given.
    adOptions_ = ads;
    ads_ = std::make_unique<platform::SimulatedAdNetwork>(dispatcher_, std::move(ads));

    analytics.trace = &world.trace();
    analytics_ = std::make_unique<platform::LocalAnalyticsBackend>(std::move(analytics));

    activity_ = std::make_unique<platform::android::DesktopActivity>(&world.trace());
    activity_->Install(bridge_);
    // Sharing here is a copy to the clipboard: the button that shared says so.
    activity_->SetCopiedHook([&world] {
        if (auto link = world.FindObjectOfType<game::ShareAppLink>()) link->ShowCopied();
    });

    platform::ServiceOf<platform::Device>(world).Attach(device_);
    platform::ServiceOf<platform::BuildSettings>(world).Attach(settings_);
    platform::ServiceOf<platform::MainThreadDispatcher>(world).Attach(dispatcher_);
    platform::ServiceOf<platform::AdMediationSdk>(world).Attach(*ads_);
    platform::ServiceOf<platform::AnalyticsSdk>(world).Attach(*analytics_);
    platform::ServiceOf<platform::android::ClassBridge>(world).Attach(bridge_);
}

// The order matters: the clock runs first, so callbacks it queues are drained in the same frame,
// and the cover is read last, so the input and the caller see the state after both.
bool GameServices::BeforeStep(platform::World& world, float unscaledDt) {
    // Adverts play in real time, also while the game's time scale is 0.
    ads_->Tick(unscaledDt);
    dispatcher_.Drain();
    // While an advert covers the game, presses and keys are the advert's.
    const bool covered = ads_->OverlayShowing();
    world.System<platform::Input>().SetCovered(covered);
    return covered;
}

}  // namespace content
