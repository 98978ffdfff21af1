#include "play/app.h"

#include <cerrno>
#include <cmath>
#include <cstring>
#include <fstream>
#include <iostream>
#include <nlohmann/json.hpp>

#include "content/boot_scene.h"
#include "content/game_scene/game_scene.h"
#include "content/viewer_scene.h"
#include "game/saved/keys.h"
#include "game/saved/saved_progress.h"
#include "game/settings/rate_us.h"
#include "platform/audio/audio_recorder.h"
#include "platform/backend/sdl/ad_overlay_view.h"
#include "platform/core/log.h"
#include "platform/input/input.h"
#include "platform/prefs/data_folder.h"
#include "platform/prefs/overlay_prefs_store.h"
#include "platform/prefs/prefs_access.h"
#include "platform/scene/service.h"
#include "platform/ui/press_target.h"

namespace play {
namespace {

// Hands the world another saved-values store between two scenes, once the old scene's objects are
// gone and before the new one's wake: neither scene ever writes into the other's store.
class StoreSwitch final : public platform::WorldSystem {
public:
    explicit StoreSwitch(platform::World& world) : world_(world) {}

    void AtNextScene(platform::PrefsStore& store, std::function<void()> then) {
        next_ = &store;
        then_ = std::move(then);
    }
    void SceneUnloaded() override {
        if (!next_) return;
        world_.System<platform::Prefs>().Attach(*next_);
        next_ = nullptr;
        if (auto then = std::move(then_)) then();
    }

private:
    platform::World& world_;
    platform::PrefsStore* next_ = nullptr;
    std::function<void()> then_;
};

void Write(platform::PrefsStore& store, const std::string& key, const platform::PrefsValue& value) {
    if (const int* i = std::get_if<int>(&value))
        store.SetInt(key, *i);
    else
        store.SetFloat(key, std::get<float>(value));
}

// Whether the file can be written, found out now rather than after a whole run: creates its folder
// and the file, and takes away a file it had to create. Returns why not, or nothing.
std::string CannotWrite(const std::string& path) {
    std::error_code error;
    const auto folder = std::filesystem::path(path).parent_path();
    if (!folder.empty() && !std::filesystem::create_directories(folder, error) && error)
        return error.message();
    const bool existed = std::filesystem::exists(path, error);
    errno = 0;
    std::ofstream out(path, std::ios::binary | std::ios::app);
    if (!out) return errno ? std::strerror(errno) : "cannot open it";
    out.close();
    if (!existed) std::filesystem::remove(path, error);
    return {};
}

}  // namespace

std::map<std::string, platform::PrefsValue> SavedValues(const platform::PrefsStore& store) {
    std::map<std::string, platform::PrefsValue> values;
    for (const std::string& k : game::key::All()) {
        if (!store.HasKey(k)) continue;
        // A key keeps the type it was written with; read as the other it gives the default.
        const float f = store.GetFloat(k, NAN);
        if (std::isnan(f))
            values[k] = store.GetInt(k);
        else
            values[k] = f;
    }
    return values;
}

std::filesystem::path App::DefaultAssetsDir() {
    // Beside the program when installed; else the source tree this build was made from.
    std::error_code ignored;
    const auto beside = std::filesystem::canonical("/proc/self/exe", ignored).parent_path() / "assets";
    if (std::filesystem::is_directory(beside / "levels", ignored)) return beside;
    return std::filesystem::path(TRAM_SOURCE_DIR) / "assets";
}

App::App(Options options, AppSetup setup)
    : options_(std::move(options)), setup_(std::move(setup)), world_(std::make_unique<platform::World>()) {
    if (setup_.replay) {
        // The run is the recorded one, whatever the command line says of it.
        const ReplaySettings& s = setup_.replay->settings;
        options_.seed = s.seed;
        options_.level = s.level;
        options_.fixedDt = s.fixedDt > 0 ? s.fixedDt : options_.fixedDt;
        options_.deviceMemoryMb = s.deviceMemoryMb;
        options_.network = s.network;
        options_.debugBuild = s.debugBuild;
        options_.adFillRate = s.adFillRate;
        options_.adSeed = static_cast<long long>(s.adSeed);
        options_.inputFile.clear();
        setup_.memoryStore = true;
        setup_.autopilot = false;
        setup_.prefs = s.prefs;
    }
    assetsDir_ = options_.assetsDir.empty() ? DefaultAssetsDir() : std::filesystem::path(options_.assetsDir);
}

App::~App() {
    // The world's components go first: they hold Refs into each other and call the services.
    world_.reset();
}

int App::Start() {
    // The game's sounds take a while to make; they are made beside the start, not in front of it.
    clipsAhead_.emplace();
    platform::World& world = *world_;
    world.random().Seed(options_.seed);
    platform::Log::SetDebugEnabled(options_.debugBuild);
    if (setup_.traceSink) world.trace().AddSink(setup_.traceSink);
    if (!options_.traceFile.empty()) {
        errno = 0;
        if (!world.trace().Open(options_.traceFile)) {
            std::cerr << "tram: cannot write the trace file " << options_.traceFile << ": "
                      << (errno ? std::strerror(errno) : "cannot open it") << "\n";
            return 1;
        }
    }
    if (!options_.recordAudioFile.empty()) {
        if (const std::string error = world.System<platform::AudioRecorder>().Open(options_.recordAudioFile);
            !error.empty()) {
            std::cerr << "tram: cannot write the sound " << options_.recordAudioFile << ": " << error << "\n";
            return 1;
        }
    }
    if (!options_.recordFile.empty()) {
        if (const std::string error = CannotWrite(options_.recordFile); !error.empty()) {
            std::cerr << "tram: cannot write the replay " << options_.recordFile << ": " << error << "\n";
            return 1;
        }
    }
    const bool pinned = setup_.record || setup_.replay;

    // The device as the command line poses it. A recorded run keeps what the machine said at its
    // start, so its replay meets the same device.
    platform::Device& device = services_.device();
    platform::DeviceOverrides overrides;
    if (options_.deviceMemoryMb >= 0) overrides.memoryMb = options_.deviceMemoryMb;
    if (!options_.network.empty()) overrides.network = platform::ParseNetworkReachability(options_.network);
    if (options_.debugBuild) overrides.debugBuild = true;
    device.Apply(overrides);
    if (pinned) {
        device.SetSystemMemoryMb(device.SystemMemoryMb());
        device.SetNetworkReachability(device.InternetReachability());
    }
    services_.LoadSettings(world, assetsDir_);

    if (const int failed = OpenStore()) return failed;
    services_.AttachTo(world, *store_, AdOptions(), AnalyticsOptions());

    if (!options_.inputFile.empty()) {
        inputScript_ =
            std::make_unique<platform::InputScriptPlayer>(platform::InputScript::Load(options_.inputFile));
        inputScript_->onPress = [this](const std::string& handler) { Press(handler); };
        inputScript_->onAd = [this](const std::string& action) { AdAction(action, false); };
    }
    if (setup_.autopilot)
        autopilot_ = std::make_unique<Autopilot>(world, &services_.ads(), setup_.plan, [this] {
            AdAction("close", false);
            return true;
        });
    if (setup_.record) recorder_ = std::make_unique<Recorder>(Settings());
    if (setup_.replay) replay_ = std::make_unique<ReplayCursor>(*setup_.replay);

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

// The saved progress: the data folder's, or one in memory; under --level an overlay that keeps the
// run's writes in memory. Returns the exit code of a failure (its message printed), or 0.
int App::OpenStore() {
    platform::World& world = *world_;
    dataDir_ =
        options_.dataDir.empty() ? platform::DefaultDataFolder() : std::filesystem::path(options_.dataDir);
    if (setup_.memoryStore) {
        memoryPrefs_ = std::make_unique<platform::MemoryPrefsStore>();
        store_ = memoryPrefs_.get();
    } else {
        if (dataDir_.empty()) {
            std::cerr << "tram: no data folder: set $XDG_DATA_HOME or $HOME, or pass --data-dir DIR\n";
            return 1;
        }
        auto opened = platform::SqlitePrefsStore::OpenInFolder(dataDir_);
        if (!opened.Ok()) {
            std::cerr << "tram: " << opened.error << "\n";
            return 1;
        }
        prefs_ = std::move(opened.store);
        store_ = prefs_.get();
    }
    // --level plays that level on the saved progress and saves nothing: the run's writes stay in memory.
    const bool chosenLevel = !options_.viewer && options_.level > 0;
    if (chosenLevel && prefs_) {
        overlay_ = std::make_unique<platform::OverlayPrefsStore>(*prefs_);
        store_ = overlay_.get();
    }
    for (const auto& [key, value] : setup_.prefs)
        Write(*store_, key, value);
    startPrefs_ = SavedValues(*store_);
    if (chosenLevel) {
        game::PlayLevel(*store_, options_.level);
        world.TraceEvent("level_chosen", {{"level", options_.level}, {"saved", false}});
    }
    return 0;
}

platform::SimulatedAdNetwork::Options App::AdOptions() const {
    platform::SimulatedAdNetwork::Options ads = services_.AdOptions();
    if (options_.adFillRate >= 0) ads.network.fillRate = options_.adFillRate;
    if (options_.adLatency >= 0)
        ads.network.latencyMinSeconds = ads.network.latencyMaxSeconds = options_.adLatency;
    if (options_.adSeed >= 0) ads.network.seed = static_cast<std::uint64_t>(options_.adSeed);
    // Unattended runs have nobody to press an advert's close control; the autopilot presses it.
    if (options_.headless && !setup_.autopilot) ads.autoCloseSeconds = 0.5f;
    if (setup_.replay) {
        const ReplaySettings& s = setup_.replay->settings;
        ads.network.latencyMinSeconds = s.adLatencyMin;
        ads.network.latencyMaxSeconds = s.adLatencyMax;
        ads.network.seed = s.adSeed;
        ads.autoCloseSeconds = s.adAutoClose;
    }
    return ads;
}

platform::LocalAnalyticsBackend::Options App::AnalyticsOptions() {
    platform::World& world = *world_;
    platform::LocalAnalyticsBackend::Options analytics;
    // A run that saves nothing keeps no analytics file either.
    analytics.eventsPath =
        setup_.memoryStore ? std::string("/dev/null") : (dataDir_ / "analytics_events.jsonl").string();
    if (options_.headless || setup_.record || setup_.replay || setup_.memoryStore)
        analytics.clock = [&world] { return world.time().unscaledTimeAsDouble; };
    return analytics;
}

ReplaySettings App::Settings() const {
    ReplaySettings s;
    s.seed = options_.seed;
    s.level = options_.level;
    s.fixedDt = options_.headless ? options_.fixedDt : 0.0f;
    s.deviceMemoryMb = services_.device().SystemMemoryMb();
    s.network = platform::NetworkReachabilityName(services_.device().InternetReachability());
    s.debugBuild = options_.debugBuild;
    s.adFillRate = services_.adOptions().network.fillRate;
    s.adLatencyMin = services_.adOptions().network.latencyMinSeconds;
    s.adLatencyMax = services_.adOptions().network.latencyMaxSeconds;
    s.adSeed = services_.adOptions().network.seed;
    s.adAutoClose = services_.adOptions().autoCloseSeconds;
    s.content = ContentDigest(assetsDir_);
    s.prefs = startPrefs_;
    return s;
}

void App::Note(const std::string& name, nlohmann::json fields) {
    if (recorder_) {
        ReplayEvent e;
        e.kind = ReplayEvent::Kind::Note;
        fields["event"] = name;
        e.text = fields.dump();
        fields.erase("event");
        recorder_->Post(std::move(e));
    }
    world_->TraceEvent(name, std::move(fields));
}

void App::Press(const std::string& handler) {
    const platform::PressTarget target = platform::FindPressTarget(*world_, handler);
    if (!target.found) {
        // As a finger on empty screen would: nothing happens, and the run goes on.
        Note("press_ignored", {{"handler", handler}, {"reason", target.reason}});
        return;
    }
    if (GameCovered()) {
        // The advert over the game takes the press where the finger lands, as in a window.
        const platform::Vec2 screen = world_->System<platform::Input>().screenSize();
        const platform::AdHit hit =
            platform::HitAdverts(target.position, static_cast<int>(screen.x), static_cast<int>(screen.y),
                                 services_.ads().Overlay(), services_.ads().Banners());
        Note("press_on_advert", {{"handler", handler}});
        AdAction(hit == platform::AdHit::Close ? "close" : "click", false);
        return;
    }
    world_->System<platform::Input>().PointerDown(target.position);
    pressRelease_ = target.position;
}

void App::AdAction(const std::string& action, bool pre) {
    if (recorder_) {
        ReplayEvent e;
        e.kind = ReplayEvent::Kind::Advert;
        e.text = action;
        if (pre)
            recorder_->Pre(std::move(e));
        else
            recorder_->Post(std::move(e));
    }
    bool done = false;
    if (action == "close") {
        done = services_.ads().PressClose();
        // Sent before the close box shows (or the advert itself): it waits a while for it.
        if (!done && !pre) {
            closeWaitUntil_ = runSeconds_ + kCloseWaitSeconds;
            return;
        }
    } else if (action == "click") {
        done = services_.ads().ClickAdvert();
    } else if (action.rfind("banner ", 0) == 0) {
        // Only a banner there is: a replay may name one the game has not made.
        const std::string unit = action.substr(7);
        for (const platform::BannerView& banner : services_.ads().Banners())
            if (banner.adUnitId == unit) done = services_.ads().ClickBanner(unit);
    } else if (services_.ads().Overlay().showing) {
        services_.ads().FinishAdvert();  // watched to its end; it closes as any advert does
        done = true;
    }
    // A replay writes the recorded note itself.
    if (!done && !pre && !setup_.autopilot && !replay_)
        Note("press_ignored", {{"handler", "ad " + action}, {"reason", "no advert on screen"}});
}

void App::AdvertPressed(const std::string& what) {
    AdAction(what, true);
}

void App::ApplicationPaused(bool paused) {
    if (!recorder_) return;
    ReplayEvent e;
    e.kind = ReplayEvent::Kind::Pause;
    e.value = paused ? 1 : 0;
    recorder_->Pre(std::move(e));
}

void App::StartDemo() {
    if (demoStore_) return;
    if (recorder_) {
        ReplayEvent e;
        e.kind = ReplayEvent::Kind::Demo;
        e.value = 1;
        recorder_->Post(std::move(e));
    }
    RestartDemo();
}

void App::RestartDemo() {
    if (demoStore_ && recorder_) {
        ReplayEvent e;
        e.kind = ReplayEvent::Kind::Demo;
        e.value = 2;
        recorder_->Post(std::move(e));
    }
    // The last demo's finger lifts (a replay has the lift in its input).
    if (autopilot_ && !replay_) world_->System<platform::Input>().ReleaseAll();
    retiredDemoStore_ = std::move(demoStore_);
    demoStore_ = std::make_unique<platform::MemoryPrefsStore>();
    content::GameServices::TraceWrites(*world_, *demoStore_, true);
    // Nor are its analytics events: they go nowhere.
    platform::LocalAnalyticsBackend::Options analyticsOptions;
    analyticsOptions.eventsPath = "/dev/null";
    analyticsOptions.clock = [world = world_.get()] { return world->time().unscaledTimeAsDouble; };
    if (!demoAnalytics_) demoAnalytics_ = std::make_unique<platform::LocalAnalyticsBackend>(analyticsOptions);
    world_->System<StoreSwitch>().AtNextScene(*demoStore_, [this] {
        platform::ServiceOf<platform::AnalyticsSdk>(*world_).Attach(*demoAnalytics_);
        retiredDemoStore_.reset();
    });
    AutopilotPlan plan;
    plan.levels = 3;
    plan.outcomeDelay = 1.5;
    autopilot_ = std::make_unique<Autopilot>(*world_, &services_.ads(), plan, [this] {
        AdAction("close", false);
        return true;
    });
    world_->scenes().LoadScene(content::kGameScene);
}

void App::EndDemo() {
    if (!demoStore_) return;
    if (recorder_) {
        ReplayEvent e;
        e.kind = ReplayEvent::Kind::Demo;
        e.value = 0;
        recorder_->Post(std::move(e));
    }
    autopilot_.reset();
    if (!replay_) world_->System<platform::Input>().ReleaseAll();
    // The demo's store goes once the real one is back, after the demo's last scene is gone.
    world_->System<StoreSwitch>().AtNextScene(*store_, [this] {
        platform::ServiceOf<platform::AnalyticsSdk>(*world_).Attach(services_.analytics());
        demoStore_.reset();
    });
    world_->scenes().LoadScene(content::kGameScene);
}

void App::ApplyReplayed(const ReplayEvent& e) {
    using Kind = ReplayEvent::Kind;
    switch (e.kind) {
        case Kind::Pause:
            world_->SetApplicationPaused(e.value != 0);
            break;
        case Kind::Advert:
            AdAction(e.text, e.pre);
            break;
        case Kind::Note: {
            std::string name;
            nlohmann::json fields;
            ReadNote(e.text, name, fields);
            world_->TraceEvent(name, std::move(fields));
            break;
        }
        case Kind::Demo:
            if (e.value == 1)
                StartDemo();
            else if (e.value == 2)
                RestartDemo();
            else
                EndDemo();
            // The demo's own hands were recorded with the rest of the input.
            autopilot_.reset();
            break;
        case Kind::Dt:
            break;
        default:
            ApplyInput(e, world_->System<platform::Input>());
            break;
    }
}

void App::WaitingClose() {
    if (!closeWaitUntil_) return;
    if (services_.ads().PressClose()) {
        closeWaitUntil_.reset();
    } else if (runSeconds_ >= *closeWaitUntil_) {
        closeWaitUntil_.reset();
        // A replay writes the recorded note itself.
        if (!replay_)
            Note("press_ignored", {{"handler", "ad close"}, {"reason", "no close box within a few seconds"}});
    }
}

bool App::GameCovered() const {
    return services_.started() && services_.ads().Overlay().showing;
}

// Returns the time the world's frame is to advance by: none while an advert covers the game.
float App::BeforeStep(float unscaledDt) {
    ++frame_;
    auto& input = world_->System<platform::Input>();
    if (replay_) {
        unscaledDt = replay_->DtFor(frame_);
        replay_->ForEach(frame_, true, [&](const ReplayEvent& e) { ApplyReplayed(e); });
    } else if (recorder_) {
        recorder_->BeginFrame(unscaledDt, input);
    }
    if (pressRelease_) {
        input.PointerUp(*pressRelease_);
        pressRelease_.reset();
    }
    // Adverts play in real time, also while the game's time scale is 0.
    services_.ads().Tick(unscaledDt);
    services_.dispatcher().Drain();
    WaitingClose();
    // While an advert covers the game, presses and keys are the advert's.
    input.SetCovered(GameCovered());
    if (replay_) {
        replay_->ForEach(frame_, false, [&](const ReplayEvent& e) { ApplyReplayed(e); });
        runSeconds_ += unscaledDt;  // the waiting close counts in it as the recorded run did
        return GameCovered() ? 0.0f : unscaledDt;
    }
    if (inputScript_) inputScript_->Advance(runSeconds_, input);
    runSeconds_ += unscaledDt;
    if (autopilot_) autopilot_->BeforeFrame();
    return GameCovered() ? 0.0f : unscaledDt;
}

void App::Finish() {
    if (recorder_) recorder_->Finish(world_->System<platform::Input>());
    if (auto* sound = world_->FindSystem<platform::AudioRecorder>(); sound && !sound->Close())
        std::cerr << "tram: could not write all of the sound to " << options_.recordAudioFile << "\n";
}

int App::RunFrames(int frames, const std::function<bool()>& until) {
    int run = 0;
    while (frames < 0 || run < frames) {
        if (replay_ && replay_->Finished(frame_ + 1)) break;
        const float dt = BeforeStep(options_.fixedDt);
        world_->Step(dt);
        ++run;
        if (until && until()) break;
    }
    return run;
}

Replay App::RecordedReplay(double lastSeconds) const {
    return recorder_ ? recorder_->Snapshot(world_->System<platform::Input>(), lastSeconds) : Replay{};
}

std::string App::WriteRecording(const std::string& path, double lastSeconds) const {
    std::error_code ignored;
    const auto folder = std::filesystem::path(path).parent_path();
    if (!folder.empty()) std::filesystem::create_directories(folder, ignored);
    errno = 0;
    std::ofstream out(path, std::ios::binary);
    out << WriteReplay(RecordedReplay(lastSeconds));
    out.close();
    if (!out) return errno ? std::strerror(errno) : "cannot write it";
    return {};
}

}  // namespace play
