#include "web/web_app.h"

#include <emscripten/emscripten.h>

#include "content/boot_scene.h"
#include "content/game_scene/game_scene.h"
#include "game/drive/spline_follower.h"
#include "game/flow/saved_progress.h"
#include "platform/audio/audio_mixer.h"
#include "platform/backend/web/web_device_hooks.h"
#include "platform/backend/web/web_loop.h"
#include "platform/core/log.h"
#include "platform/prefs/overlay_prefs_store.h"
#include "platform/prefs/prefs_access.h"
#include "platform/scene/service.h"

namespace web {
namespace {

nlohmann::json ValueJson(const platform::PrefsValue& value) {
    return std::visit([](auto v) { return nlohmann::json(v); }, value);
}

// Carries the data folder to IndexedDB; the page's script runs one sync at a time and one more after
// it when writes came in meanwhile.
// clang-format off
EM_JS(void, tram_persist_data, (), {
    if (Module.tramPersist) Module.tramPersist();
});
// clang-format on

}  // namespace

WebApp::WebApp(PageOptions options) : options_(options) {}

WebApp::~WebApp() {
    // The world's components go first: they hold Refs into each other and call the services.
    audio_.reset();
    world_.reset();
}

std::string WebApp::Start() {
    std::string error;
    canvas_ = platform::WebCanvas::Open("#canvas", error);
    if (!canvas_) return error;
    world_ = std::make_unique<platform::World>();
    platform::World& world = *world_;
    platform::Log::SetDebugEnabled(options_.debugBuild);
    // The page mirrors every trace line to its console.
    if (!world.trace().Open(kTraceDevice)) platform::LogWarning("trace: cannot open ", kTraceDevice);

    if (options_.debugBuild) device_.SetDebugBuild(true);
    device_.SetTrace(&world.trace());
    settings_ = platform::LoadBuildSettings(std::string(kAssetsDir) + "/settings.json");
    device_.SetPackageIdentifier(settings_.packageIdentifier);

    // Saved progress.
    auto opened = platform::WebPrefsStore::OpenInFolder(kDataDir);
    if (!opened.Ok()) return opened.error;
    prefs_ = std::move(opened.store);
    prefs_->SetSyncHook([] { tram_persist_data(); });
    // ?level=N plays that level on the saved progress and saves nothing: a shared link resets no one.
    platform::PrefsStore* store = prefs_.get();
    if (options_.level > 0) {
        overlay_ = std::make_unique<platform::OverlayPrefsStore>(*prefs_);
        game::PlayLevel(*overlay_, options_.level);
        world.TraceEvent("level_chosen", {{"level", options_.level}, {"saved", false}});
        store = overlay_.get();
    }
    store->SetWriteObserver([&world](std::string_view key, platform::PrefsValue value) {
        world.TraceEvent("saved_value_written", {{"key", std::string(key)}, {"value", ValueJson(value)}});
    });
    world.System<platform::Prefs>().Attach(*store);

    // The ad network and analytics.
    platform::SimulatedAdNetwork::Options adOptions;
    adOptions.network = settings_.adNetwork;
    adOptions.reachability = [this] { return device_.InternetReachability(); };
    adOptions.trace = &world.trace();
    adNetwork_ = std::make_unique<platform::SimulatedAdNetwork>(dispatcher_, adOptions);

    platform::LocalAnalyticsBackend::Options analyticsOptions;
    analyticsOptions.eventsPath = std::string(kDataDir) + "/analytics_events.jsonl";
    analyticsOptions.trace = &world.trace();
    analytics_ = std::make_unique<platform::LocalAnalyticsBackend>(analyticsOptions);

    activity_ = std::make_unique<platform::android::DesktopActivity>(&world.trace());
    activity_->Install(bridge_);
    platform::InstallWebDeviceHooks(device_, *activity_);

    platform::ServiceOf<platform::Device>(world).Attach(device_);
    platform::ServiceOf<platform::BuildSettings>(world).Attach(settings_);
    platform::ServiceOf<platform::MainThreadDispatcher>(world).Attach(dispatcher_);
    platform::ServiceOf<platform::AdMediationSdk>(world).Attach(*adNetwork_);
    platform::ServiceOf<platform::AnalyticsSdk>(world).Attach(*analytics_);
    platform::ServiceOf<platform::android::ClassBridge>(world).Attach(bridge_);

    content::RegisterGameScenes(world, {kAssetsDir, options_.debugBuild});
    world.scenes().LoadScene(content::kBootScene);

    audio_ = std::make_unique<platform::WebAudio>(world.System<platform::AudioMixer>());
    platform::WebRunOptions run;
    run.ads = adNetwork_.get();
    run.beforeStep = [this](platform::World&, float dt) { BeforeStep(dt); };
    run.onVisibility = [this](bool hidden) {
        audio_->SetPaused(hidden);
        // The tab may be closed from here on without another chance to save.
        if (hidden) tram_persist_data();
    };
    platform::RunWebLoop(*canvas_, world, std::move(run));
    return {};
}

void WebApp::BeforeStep(float unscaledDt) {
    sinceReachability_ += unscaledDt;
    if (sinceReachability_ >= 1.0) {
        sinceReachability_ = 0.0;
        platform::RefreshWebReachability(device_);
    }
    // Adverts play in real time, also while the game's time scale is 0.
    adNetwork_->Tick(unscaledDt);
    dispatcher_.Drain();
}

double WebApp::TramDistance() const {
    if (!world_) return -1.0;
    const auto tram = world_->FindObjectOfType<game::SplineFollower>();
    return tram ? tram->distance() : -1.0;
}

}  // namespace web
