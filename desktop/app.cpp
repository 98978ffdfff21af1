/*
 * Builds one run of the game around a platform::World and tears it down again. Start poses the
 * device, opens the saved values, builds the simulated advert, analytics and Android parts,
 * attaches them to the world and loads the boot scene. Once it has returned 0, BeforeStep goes
 * ahead of each world frame and moves adverts, queued callbacks and the input script on by one
 * step. Script lines that name a button or an advert come back through Press and AdAction. The
 * attached services are members of App, so the world, which uses them, is destroyed first.
 */
#include "desktop/app.h"

#include <cerrno>
#include <cstring>
#include <iostream>
#include <nlohmann/json.hpp>

#include "content/boot_scene.h"
#include "content/game_scene/game_scene.h"
#include "content/viewer_scene.h"
#include "game/flow/prefs_keys.h"
#include "platform/core/log.h"
#include "platform/input/input.h"
#include "platform/prefs/data_folder.h"
#include "platform/prefs/prefs_access.h"
#include "platform/scene/service.h"
#include "platform/ui/press_target.h"

namespace desktop {
namespace {

nlohmann::json ValueJson(const platform::PrefsValue& value) {
    return std::visit([](auto v) { return nlohmann::json(v); }, value);
}

}  // namespace

std::filesystem::path App::DefaultAssetsDir() {
    // Beside the program when installed; else the source tree this build was made from.
    std::error_code ignored;
    const auto beside = std::filesystem::canonical("/proc/self/exe", ignored).parent_path() / "assets";
    // Looks for levels inside the folder, so some other folder named assets beside the program is
    // not taken for the content.
    if (std::filesystem::is_directory(beside / "levels", ignored)) return beside;
    return std::filesystem::path(TRAM_SOURCE_DIR) / "assets";
}

App::App(Options options) : options_(std::move(options)), world_(std::make_unique<platform::World>()) {
    assetsDir_ = options_.assetsDir.empty() ? DefaultAssetsDir() : std::filesystem::path(options_.assetsDir);
}

App::~App() {
    // The world's components go first: they hold Refs into each other and call the services.
    world_.reset();
}

// The three early returns all come before adNetwork_ is built, and BeforeStep dereferences that
// pointer, so no frame may run after a result of 1.
int App::Start() {
    platform::World& world = *world_;
    world.random().Seed(options_.seed);
    platform::Log::SetDebugEnabled(options_.debugBuild);
    if (!options_.traceFile.empty()) {
        // Cleared so that a code left by an earlier call is not printed as the cause; if it is
        // still 0 after a failure, the general text is used.
        errno = 0;
        if (!world.trace().Open(options_.traceFile)) {
            std::cerr << "tram: cannot write the trace file " << options_.traceFile << ": "
                      << (errno ? std::strerror(errno) : "cannot open it") << "\n";
            return 1;
        }
    }

    // The device as the command line poses it.
    platform::DeviceOverrides overrides;
    if (options_.deviceMemoryMb >= 0) overrides.memoryMb = options_.deviceMemoryMb;
    if (!options_.network.empty()) overrides.network = platform::ParseNetworkReachability(options_.network);
    if (options_.debugBuild) overrides.debugBuild = true;
    device_.Apply(overrides);
    device_.SetTrace(&world.trace());
    if (options_.headless)
        device_.SetUrlLauncher([&world](const std::string& url) {
            world.TraceEvent("open_url", {{"url", url}});
            return true;
        });

    settings_ = platform::LoadBuildSettings((assetsDir_ / "settings.json").string());
    device_.SetPackageIdentifier(settings_.packageIdentifier);

    // Saved progress.
    dataDir_ =
        options_.dataDir.empty() ? platform::DefaultDataFolder() : std::filesystem::path(options_.dataDir);
    const std::filesystem::path& dataDir = dataDir_;
    if (dataDir.empty()) {
        std::cerr << "tram: no data folder: set $XDG_DATA_HOME or $HOME, or pass --data-dir DIR\n";
        return 1;
    }
    auto opened = platform::SqlitePrefsStore::OpenInFolder(dataDir);
    if (!opened.Ok()) {
        std::cerr << "tram: " << opened.error << "\n";
        return 1;
    }
    prefs_ = std::move(opened.store);
    prefs_->SetWriteObserver([&world](std::string_view key, platform::PrefsValue value) {
        world.TraceEvent("saved_value_written", {{"key", std::string(key)}, {"value", ValueJson(value)}});
    });
    world.System<platform::Prefs>().Attach(*prefs_);
    // The game starts where --level asks: the level content played next is "LevelIndex" + 1.
    if (!options_.viewer && options_.level > 0) prefs_->SetInt(game::key::LevelIndex, options_.level - 1);

    // The ad network and analytics.
    platform::SimulatedAdNetwork::Options adOptions;
    adOptions.network = settings_.adNetwork;
    // A negative value means the flag was not given and the figure from settings.json stands, so 0
    // still counts as a request. The latency flag fills both bounds: --ad-latency 2 makes the
    // range 2 to 2.
    if (options_.adFillRate >= 0) adOptions.network.fillRate = options_.adFillRate;
    if (options_.adLatency >= 0)
        adOptions.network.latencyMinSeconds = adOptions.network.latencyMaxSeconds = options_.adLatency;
    if (options_.adSeed >= 0) adOptions.network.seed = static_cast<std::uint64_t>(options_.adSeed);
    // Unattended runs have nobody to press an advert's close control.
    const bool unattended = options_.headless || options_.offscreen || !options_.screenshotFile.empty() ||
                            options_.benchSeconds > 0 || options_.frames >= 0;
    if (unattended) adOptions.autoCloseSeconds = 0.5f;
    adOptions.reachability = [this] { return device_.InternetReachability(); };
    adOptions.trace = &world.trace();
    adNetwork_ = std::make_unique<platform::SimulatedAdNetwork>(dispatcher_, adOptions);

    platform::LocalAnalyticsBackend::Options analyticsOptions;
    analyticsOptions.eventsPath = (dataDir / "analytics_events.jsonl").string();
    // Headless events are stamped from the world's unscaled clock, which moves with the frames, so
    // the stamps do not depend on how fast the machine runs them.
    if (options_.headless) analyticsOptions.clock = [&world] { return world.time().unscaledTimeAsDouble; };
    analyticsOptions.trace = &world.trace();
    analytics_ = std::make_unique<platform::LocalAnalyticsBackend>(analyticsOptions);

    activity_ = std::make_unique<platform::android::DesktopActivity>(&world.trace());
    activity_->Install(bridge_);

    platform::ServiceOf<platform::Device>(world).Attach(device_);
    platform::ServiceOf<platform::BuildSettings>(world).Attach(settings_);
    platform::ServiceOf<platform::MainThreadDispatcher>(world).Attach(dispatcher_);
    platform::ServiceOf<platform::AdMediationSdk>(world).Attach(*adNetwork_);
    platform::ServiceOf<platform::AnalyticsSdk>(world).Attach(*analytics_);
    platform::ServiceOf<platform::android::ClassBridge>(world).Attach(bridge_);

    if (!options_.inputFile.empty()) {
        inputScript_ =
            std::make_unique<platform::InputScriptPlayer>(platform::InputScript::Load(options_.inputFile));
        inputScript_->onPress = [this](const std::string& handler) { Press(handler); };
        inputScript_->onAd = [this](const std::string& action) { AdAction(action); };
    }

    if (options_.viewer) {
        // The level viewer, without the game flow: the boot hands over as soon as it has loaded.
        content::RegisterBootScene(world, {assetsDir_.string(), 0.0f});
        content::RegisterViewerScene(world, {options_.level, options_.followSpeed, assetsDir_.string()});
    } else {
        content::RegisterGameScenes(world, {assetsDir_.string(), options_.debugBuild});
    }
    world.scenes().LoadScene(content::kBootScene);
    return 0;
}

// Finds where the handler's button is at this moment, puts the pointer down there and leaves the
// position in pressRelease_, from which BeforeStep lifts it one frame later.
void App::Press(const std::string& handler) {
    const platform::PressTarget target = platform::FindPressTarget(*world_, handler);
    if (!target.found) {
        // As a finger on empty screen would: nothing happens, and the run goes on.
        world_->TraceEvent("press_ignored", {{"handler", handler}, {"reason", target.reason}});
        return;
    }
    world_->System<platform::Input>().PointerDown(target.position);
    pressRelease_ = target.position;
}

void App::AdAction(const std::string& action) {
    bool done = false;
    // PressClose may refuse, so its result decides whether the action counted. Any other word is
    // taken as watching to the end, which needs an advert on screen.
    if (action == "close") {
        done = adNetwork_->PressClose();
    } else if (adNetwork_->Overlay().showing) {
        adNetwork_->FinishAdvert();  // watched to its end; it closes as any advert does
        done = true;
    }
    if (!done)
        world_->TraceEvent("press_ignored", {{"handler", "ad " + action}, {"reason", "no advert on screen"}});
}

bool App::GameCovered() const {
    // The pointer is null until Start has built the network; until then nothing covers the game.
    return adNetwork_ && adNetwork_->Overlay().showing;
}

void App::BeforeStep(float unscaledDt) {
    // Comes before the script, which may set pressRelease_ anew further down in this same call;
    // the other way round a press would go down and up within one frame.
    if (pressRelease_) {
        world_->System<platform::Input>().PointerUp(*pressRelease_);
        pressRelease_.reset();
    }
    // Adverts play in real time, also while the game's time scale is 0.
    adNetwork_->Tick(unscaledDt);
    // Drained after the tick, so callbacks queued by it run in this frame, and before the script,
    // so the script acts on what they changed.
    dispatcher_.Drain();
    if (inputScript_) inputScript_->Advance(runSeconds_, world_->System<platform::Input>());
    // Moved on only after the script has run, so events fall due by the time at which the frame
    // starts: with steps of 0.02 the script is asked at 0, 0.02, 0.04.
    runSeconds_ += unscaledDt;
}

}  // namespace desktop
