#include "web/web_app.h"

#include <emscripten/emscripten.h>
#include <emscripten/threading.h>

#include <cstdlib>
#include <stdexcept>

#include "content/boot_scene.h"
#include "content/game_scene/game_scene.h"
#include "game/drive/spline_follower.h"
#include "game/saved/keys.h"
#include "game/saved/saved_progress.h"
#include "platform/audio/audio_mixer.h"
#include "platform/backend/web/web_device_hooks.h"
#include "platform/backend/web/web_loop.h"
#include "platform/core/log.h"
#include "platform/prefs/overlay_prefs_store.h"

namespace web {
namespace {

// Carries the data folder (analytics events) to IndexedDB, and tries once more any saved value whose
// write failed; the page's script runs one sync at a time and one more after it when asked meanwhile.
// clang-format off
EM_JS(void, tram_persist_data, (), {
    if (Module.tramPersist) Module.tramPersist();
    if (Module.tramPrefs) Module.tramPrefs.retry();
});
// clang-format on

// The saved values' records in the page's IndexedDB (web/prefs_records.js). The page's script and its
// database live on the browser's main thread, where main() and the frames run.
// clang-format off
EM_JS(char*, tram_prefs_load, (), {
    var prefs = Module.tramPrefs;
    var body = prefs.body();
    return allocateUTF8(body ? "1" + body : "0" + prefs.readError());
});

EM_JS(void, tram_prefs_put, (const char* text), {
    Module.tramPrefs.put(UTF8ToString(text));
});
// clang-format on

class IndexedDbRecords final : public platform::PrefsRecords {
public:
    bool Load(std::string& body, std::string& error) override {
        char* text = tram_prefs_load();
        const std::string read = text;
        std::free(text);
        (read[0] == '1' ? body : error) = read.substr(1);
        return read[0] == '1';
    }

    void Put(const platform::PrefsValues& values) override {
        if (!emscripten_is_main_browser_thread())
            throw std::logic_error("prefs: the saved values are written on the browser's main thread only");
        tram_prefs_put(platform::SerializePrefsBody(values).c_str());
    }
};

// The boot bar's time on the page: the page's download filled its first part, so the rest fills sooner
// than the desktop's 3 s, putting the menu within 3 s of the page's start on a fast connection. It
// still fills while the first app-open advert loads (the facade's 0.2 s, the ad network's start and
// the advert's load, about 2.1 s with the shipped settings), so that advert comes up over the boot
// screen, not over the menu.
constexpr float kBootSeconds = 2.2f;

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

    if (options_.debugBuild) services_.device().SetDebugBuild(true);
    services_.LoadSettings(world, kAssetsDir);

    // Saved progress.
    auto opened = platform::WebPrefsStore::Open(std::make_unique<IndexedDbRecords>(),
                                                std::string(kDataDir) + "/" + platform::kWebPrefsFileName);
    prefs_ = std::move(opened.store);
    // ?level=N plays that level on the saved progress and saves nothing: a shared link resets no one.
    platform::PrefsStore* store = prefs_.get();
    if (options_.level > 0) {
        overlay_ = std::make_unique<platform::OverlayPrefsStore>(*prefs_);
        game::PlayLevel(*overlay_, options_.level);
        world.TraceEvent("level_chosen", {{"level", options_.level}, {"saved", false}});
        store = overlay_.get();
    }

    platform::LocalAnalyticsBackend::Options analyticsOptions;
    analyticsOptions.eventsPath = std::string(kDataDir) + "/analytics_events.jsonl";
    services_.AttachTo(world, *store, services_.AdOptions(), std::move(analyticsOptions));
    platform::InstallWebDeviceHooks(services_.device(), services_.activity());

    content::RegisterGameScenes(world, {kAssetsDir, options_.debugBuild});
    // The page's cover filled the bar's first part while it downloaded (kDownloadShare in page.js): the
    // boot screen draws the same bar in the same place and fills the rest (kBootSeconds).
    content::RegisterBootScene(world,
                               {.assetsDir = kAssetsDir, .loadingTime = kBootSeconds, .startFill = 0.7f});
    world.scenes().LoadScene(content::kBootScene);

    audio_ = std::make_unique<platform::WebAudio>(world.System<platform::AudioMixer>());
    platform::WebRunOptions run;
    run.ads = &services_.ads();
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
        platform::RefreshWebReachability(services_.device());
    }
    services_.BeforeStep(*world_, unscaledDt);
}

double WebApp::TramDistance() const {
    if (!world_) return -1.0;
    const auto tram = world_->FindObjectOfType<game::SplineFollower>();
    return tram ? tram->distance() : -1.0;
}

}  // namespace web
