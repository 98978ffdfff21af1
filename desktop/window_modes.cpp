// The modes that draw: play in a window (with the idle demo and F9 replays), the attract demo of a
// machine without a display, and replays, which play headless or in a window.

#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <iomanip>
#include <iostream>
#include <sstream>
#include <thread>

#include "content/boot_scene.h"
#include "desktop/window_modes.h"
#include "game/economy/store_manager.h"
#include "game/economy/text_counter.h"
#include "game/flow/game_play.h"
#include "game/saved/keys.h"
#include "platform/audio/audio_mixer.h"
#include "platform/backend/sdl/ad_overlay_view.h"
#include "platform/backend/sdl/audio_device.h"
#include "platform/backend/sdl/device_hooks.h"
#include "platform/backend/sdl/png_writer.h"
#include "platform/backend/sdl/window_host.h"
#include "platform/backend/sdl/window_key.h"
#include "platform/input/input.h"
#include "play/app.h"
#include "play/modes.h"

namespace desktop {

using play::App;
using play::AppSetup;
using play::Autopilot;
using play::ContentDigest;
using play::LevelReport;
using play::ReadAutopilotPlan;
using play::ReadReplay;
using play::Replay;
using play::ReplayRead;
using play::SavedValues;

namespace {

// The main menu left alone this long plays the demo.
constexpr double kIdleDemoSeconds = 30.0;
// What F9 keeps.
constexpr double kBugReportSeconds = 120.0;
constexpr int kAttractLevels = 3;

// Draws the advert over the game and gives it the presses that land on it, as the window host would,
// telling the program of each press so that a recording keeps it.
void DrawAdverts(App& app) {
    platform::SimulatedAdNetwork* ads = &app.adNetwork();
    auto& renderer = app.world().System<platform::GlRenderer>();
    renderer.SetFullQuality(app.options().fullQuality);
    renderer.SetOverlayHook(
        [ads](platform::OverlayPainter& painter) { DrawAdverts(painter, ads->Overlay(), ads->Banners()); });
}

void WireAdverts(platform::SdlWindow& window, App& app, std::function<bool(platform::Vec2)> first = {}) {
    DrawAdverts(app);
    platform::SimulatedAdNetwork* ads = &app.adNetwork();
    window.SetPressFilter([ads, &window, &app, first](platform::Vec2 position) {
        if (first && first(position)) return true;
        std::string unit;
        switch (
            HitAdverts(position, window.width(), window.height(), ads->Overlay(), ads->Banners(), &unit)) {
            case platform::AdHit::Close:
                app.AdvertPressed("close");
                return true;
            case platform::AdHit::Advert:
                app.AdvertPressed("click");
                return true;
            case platform::AdHit::Banner:
                app.AdvertPressed("banner " + unit);
                return true;
            case platform::AdHit::None:
                return false;
        }
        return false;
    });
}

// Hears the app being paused and resumed, for the recording.
class PauseListener final : public platform::Component {
public:
    App* app = nullptr;

protected:
    void OnApplicationPause(bool paused) override {
        if (app) app->ApplicationPaused(paused);
    }
};

void ListenForPauses(App& app) {
    platform::GameObject& object = app.world().CreateObject("ReplayPauseListener");
    app.world().DontDestroyOnLoad(object);
    object.AddComponent<PauseListener>().app = &app;
}

std::string Stamp() {
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    std::ostringstream text;
    text << std::put_time(&local, "%Y%m%d-%H%M%S");
    return text.str();
}

bool OnMainMenu() {
    const auto game = game::GamePlay::instance;
    if (!game) return false;
    auto shown = [](const platform::Ref<platform::GameObject>& panel) {
        return panel && panel->activeInHierarchy();
    };
    return shown(game->mainMenu) && !shown(game->GamePanel) && !shown(game->tramSelectionPanel) &&
           !shown(game->_rewardedVideoPanel) && !(game->rateUs && shown(game->rateUs));
}

// The player is driving: the game scene's game panel is up.
bool Driving() {
    const auto game = game::GamePlay::instance;
    return game && game->GamePanel && game->GamePanel->activeInHierarchy();
}

void PrintBench(const Options& options, const platform::SdlWindow& window, const platform::RunResult& result,
                bool autopilot) {
    const std::string level =
        options.level > 0 ? "level " + std::to_string(options.level) : "the saved level";
    const std::string driver = autopilot ? "the autopilot" : "the input script";
    if (result.measuredFrames == 0) {
        std::cout << "bench: nothing measured: " << driver << " never drove " << level << " within "
                  << PlainNumber(result.wallSeconds) << " s\n";
        return;
    }
    std::cout << "bench: " << level << " driven by " << driver << " at " << window.width() << "x"
              << window.height() << (window.offscreen() ? " offscreen" : "") << ": " << result.measuredFrames
              << " frames drawn in " << result.measuredSeconds << " s: " << result.averageFps << " fps, "
              << static_cast<long long>(result.averageTriangles) << " triangles and "
              << result.averageDrawCalls << " draw calls per frame (at most " << result.maxDrawCalls << ")\n"
              << "bench: only frames of the game while driving count; "
              << result.frames - result.measuredFrames
              << " frames of the boot screen, menus and adverts were drawn but not counted\n";
}

int Coins(App& app) {
    return app.store().GetInt(game::key::coinsIndex);
}

}  // namespace

// ---------------------------------------------------------------------------------------------------
// Play in a window

// Long by its order, which matters: the window before the world (its GL context outlives the world's
// renderer), the session, the sound, then a loop that switches between play, the idle demo and F9
// replays; its parts share the window, the session and the demo's state.
int RunWindowGame(const Options& options) {
    // The window first: the world's renderer needs its GL context until the world is gone.
    auto window = platform::SdlWindow::Open(
        {.title = "Tram",
         .width = options.width,
         .height = options.height,
         .offscreen = options.offscreen || !options.screenshotFile.empty() || options.benchSeconds > 0});
    if (!window) {
        std::cerr << "tram: cannot open a window or an offscreen surface\n";
        return 1;
    }
    const bool unattended = !options.screenshotFile.empty() || options.benchSeconds > 0 ||
                            options.frames >= 0 || options.offscreen;
    if (window->offscreen() && !unattended) {
        // A display was named but no window opened on it: nobody could see the game.
        window.reset();
        return RunAttract(options);
    }

    AppSetup setup;
    // A benchmark without an input script has the autopilot drive: a run nobody drives stands still
    // on the app-open advert.
    const bool benchDriven = options.benchSeconds > 0 && !options.autopilot && options.inputFile.empty();
    setup.autopilot = options.autopilot || benchDriven;
    if (!ReadAutopilotPlan(options, setup)) return 2;
    // A window keeps its run for F9; --record asks for it elsewhere too.
    const bool interactive = !window->offscreen();
    setup.record = interactive || !options.recordFile.empty();
    App app(options, setup);
    if (int failed = app.Start()) return failed;
    if (setup.record) ListenForPauses(app);
    const std::string screenshot = options.screenshotFile;
    if (!screenshot.empty()) {
        // Say why a picture could not be written before drawing anything for it.
        errno = 0;
        if (!std::ofstream(screenshot, std::ios::binary | std::ios::app)) {
            std::cerr << "tram: cannot write the screenshot " << screenshot << ": "
                      << (errno ? std::strerror(errno) : "cannot open it") << "\n";
            return 1;
        }
    }
    platform::InstallSdlDeviceHooks(app.device(), app.activity());
    // Only a player at a window gets a browser; unattended runs trace the address instead.
    if (interactive && options.frames < 0 && screenshot.empty() && options.benchSeconds <= 0 &&
        options.inputFile.empty())
        app.device().SetUrlLauncher(platform::LaunchWithSystemHandler);
    // A recorded run's sound goes to its file: the mixer has one puller.
    auto audio = interactive && options.recordAudioFile.empty()
                     ? std::make_unique<platform::AudioDevice>(app.world().System<platform::AudioMixer>())
                     : nullptr;

    // The idle demo: the main menu left alone for a while; any press ends it.
    const bool demos = interactive || options.demoAfter > 0;
    const double demoAfter = options.demoAfter > 0 ? options.demoAfter : kIdleDemoSeconds;
    double menuIdleSince = -1, demoDoneAt = -1;
    bool endDemo = false;
    WireAdverts(*window, app, [&](platform::Vec2) {
        if (!app.inDemo()) return false;
        endDemo = true;
        return true;
    });
    platform::WindowKey f9(9);

    platform::RunOptions run;
    run.frames = options.frames;
    run.screenshotPath = screenshot;
    run.screenshotAt = options.screenshotAt;
    if (options.benchSeconds > 0) {
        run.wallSeconds = options.benchSeconds;
        // A picture of what the benchmark measured: late in it, unless --at says when.
        run.quitAfterScreenshot = false;
        if (!options.screenshotAtGiven) run.screenshotAtMeasured = options.benchSeconds * 0.9;
        run.measured = [&app](const platform::World&) { return Driving() && !app.GameCovered(); };
    }
    // The game stands still while an advert covers it, as on a phone.
    run.frozen = [&app](const platform::World&) { return app.GameCovered(); };
    run.beforeStep = [&](platform::World& world, float dt) {
        auto& input = world.System<platform::Input>();
        if (interactive && f9.Pressed()) {
            const auto path = app.dataDir() / "replays" / ("replay-" + Stamp() + ".tramreplay");
            const std::string error = app.WriteRecording(path.string(), kBugReportSeconds);
            if (error.empty())
                std::cout << "tram: saved the last two minutes of play as " << path.string()
                          << "; play it with tram --replay " << path.string() << std::endl;
            else
                std::cerr << "tram: cannot write the replay " << path.string() << ": " << error << "\n";
        }
        // The input of the frame before shows what the player did; the demo's steps come after this
        // frame's own, as a replay plays them.
        bool keyPressed = false;
        for (int k = 0; k < static_cast<int>(platform::Key::Count); ++k)
            keyPressed = keyPressed || input.GetKeyDown(static_cast<platform::Key>(k));
        const bool pressed = input.GetMouseButton(0) || keyPressed;
        app.BeforeStep(dt);
        if (demos) {
            const double now = world.time().unscaledTimeAsDouble;
            if (app.inDemo()) {
                if (endDemo || keyPressed) {
                    app.EndDemo();
                    menuIdleSince = -1;
                } else if (app.autopilot() && app.autopilot()->levelsEnded() >= kAttractLevels) {
                    // Its last outcome stays on screen a moment, then it starts over.
                    if (demoDoneAt < 0) demoDoneAt = now;
                    if (now - demoDoneAt >= 3.0) {
                        app.RestartDemo();
                        demoDoneAt = -1;
                    }
                }
            } else if (OnMainMenu() && !setup.autopilot && !pressed) {
                if (menuIdleSince < 0) menuIdleSince = now;
                if (now - menuIdleSince >= demoAfter) {
                    app.StartDemo();
                    menuIdleSince = -1;
                }
            } else {
                menuIdleSince = -1;
            }
            endDemo = false;
        }
    };
    const platform::RunResult result = platform::RunWindow(*window, app.world(), run);
    app.Finish();
    window->SetPressFilter({});
    if (options.benchSeconds > 0) PrintBench(options, *window, result, setup.autopilot);
    if (!screenshot.empty() && !result.screenshotWritten) {
        std::cerr << "tram: no frame was drawn at " << PlainNumber(options.screenshotAt) << " s for "
                  << screenshot << "\n";
        return 1;
    }
    if (!options.recordFile.empty()) {
        if (const std::string error = app.WriteRecording(options.recordFile); !error.empty()) {
            std::cerr << "tram: cannot write the replay " << options.recordFile << ": " << error << "\n";
            return 1;
        }
    }
    audio.reset();
    return 0;
}

// ---------------------------------------------------------------------------------------------------
// The attract demo

namespace {

// A win's reward has counted up: its label shows the whole sum and no count runs on it any more.
// A loss has nothing to count.
bool RewardCounted(const LevelReport& report) {
    if (!report.won) return true;
    const auto& wallet = game::StoreManager::instance;
    if (!wallet || !wallet->levelCompleteCoinsText) return true;
    const platform::Text& label = *wallet->levelCompleteCoinsText;
    return label.gameObject().activeInHierarchy() && label.text == std::to_string(wallet->doubleCoins) &&
           !label.gameObject().GetComponent<game::TextPlayer>();
}

}  // namespace

int RunAttract(const Options& options) {
    std::cout << "tram: there is no display to open a window on. To play, run tram where there is one (a "
                 "desktop session, or DISPLAY set to an X server). Meanwhile the autopilot plays the first "
              << kAttractLevels << " levels offscreen and saves a picture of each." << std::endl;
    auto window = platform::SdlWindow::Open(
        {.title = "Tram", .width = options.width, .height = options.height, .offscreen = true});
    if (!window) {
        std::cerr << "tram: cannot open an offscreen surface to draw on\n";
        return 1;
    }
    // Nobody watches these frames: each level plays at headless speed and is drawn only from its
    // last stretch on, so that the picture of its outcome (and the capture behind the panel) is
    // drawn as a player would see it. The levels run one World each, the progress handed from one to
    // the next in memory: a demo saves nothing.
    std::map<std::string, platform::PrefsValue> progress;
    std::filesystem::path folder;
    int shots = 0;
    for (int level = 1; level <= kAttractLevels; ++level) {
        AppSetup setup;
        setup.memoryStore = true;
        setup.autopilot = true;
        setup.plan.levels = 1;
        setup.plan.outcomeDelay = 3.0;
        setup.prefs = progress;
        Options demo = options;
        demo.level = 0;
        demo.fixedDt = platform::kDefaultFixedDt;
        App app(demo, setup);
        if (int failed = app.Start()) return failed;
        Autopilot& pilot = *app.autopilot();
        const int coinsBefore = Coins(app);
        auto& world = app.world();
        constexpr double kGiveUp = 300.0;
        app.RunFrames(-1, [&] {
            const LevelReport& r = pilot.report();
            return r.levelEnd || r.crashes > 0 || r.ended() || world.time().unscaledTimeAsDouble > kGiveUp;
        });
        world.System<platform::GlRenderer>();
        DrawAdverts(app);
        folder = app.dataDir() / "screenshots";
        std::error_code ignored;
        std::filesystem::create_directories(folder, ignored);
        const std::string path = (folder / ("level-" + std::to_string(level) + ".png")).string();
        double shootAt = -1;
        bool requested = false, written = false;
        while (!written && world.time().unscaledTimeAsDouble < kGiveUp) {
            const double now = world.time().unscaledTimeAsDouble;
            // The outcome's card, once it has come in, the advert over it has been closed and a
            // win's reward has counted up to its sum.
            if (app.adNetwork().Overlay().showing || !RewardCounted(pilot.report()))
                shootAt = -1;
            else if (pilot.report().ended() && shootAt < 0)
                shootAt = now + (pilot.report().won ? 0.3 : 0.8);
            if (shootAt >= 0 && now >= shootAt && !requested) {
                requested = true;
                world.System<platform::GlRenderer>().RequestCapture([&](const platform::FramePixels& frame) {
                    written = platform::WritePng(path, frame);
                    if (!written) shootAt = kGiveUp;  // the reason is in the log
                });
            }
            const float dt = app.BeforeStep(demo.fixedDt);
            world.Step(dt);
            window->Swap();
            if (requested && !written) break;
        }
        const LevelReport& r = pilot.report();
        std::ostringstream line;
        line << "tram: level " << r.level << ": " << (r.won ? "won" : "lost");
        if (r.won) line << " in " << std::fixed << std::setprecision(1) << r.seconds() << " s";
        line << ", " << (Coins(app) - coinsBefore) << " coins earned, " << Coins(app) << " in all";
        if (written) {
            ++shots;
            line << "; picture " << path;
        }
        std::cout << line.str() << std::endl;
        progress = SavedValues(app.store());
    }
    if (shots < kAttractLevels) {
        std::cerr << "tram: the demo ended with " << shots << " of " << kAttractLevels
                  << " pictures written\n";
        return 1;
    }
    std::cout << "tram: the pictures are in " << folder.string() << std::endl;
    return 0;
}

// ---------------------------------------------------------------------------------------------------
// Replays

int PlayReplay(const Options& options) {
    const ReplayRead read = ReadReplay(options.replayFile);
    if (!read.error.empty()) {
        std::cerr << "tram: --replay " << read.error << "\n";
        return 2;
    }
    const Replay& replay = read.replay;
    // The content is this program's own, or the folder its player names: never one the file names.
    const std::filesystem::path assets =
        options.assetsDir.empty() ? App::DefaultAssetsDir() : std::filesystem::path(options.assetsDir);
    if (const std::string digest = ContentDigest(assets); digest != replay.settings.content) {
        std::cerr << "tram: --replay " << options.replayFile
                  << ": the replay was recorded on other content (digest " << replay.settings.content
                  << ") than " << assets.string() << " (digest " << digest
                  << "); to play it on content of your own, name its folder with --assets DIR\n";
        return 2;
    }
    if (replay.settings.level > 0 &&
        !std::filesystem::is_regular_file(assets / "levels" /
                                          (std::to_string(replay.settings.level) + ".json"))) {
        std::cerr << "tram: --replay " << options.replayFile << ": the replay starts on level "
                  << replay.settings.level << ", which " << assets.string() << " does not have\n";
        return 2;
    }
    AppSetup setup;
    setup.replay = &replay;
    const bool headless = options.headless || (platform::SdlWindow::NoDisplay() && !options.offscreen);
    if (headless && !options.headless)
        std::cout << "tram: there is no display to show the replay on; it plays headless" << std::endl;
    if (headless) {
        App app(options, setup);
        if (int failed = app.Start()) return failed;
        const auto start = std::chrono::steady_clock::now();
        const int frames = app.RunFrames(options.frames);
        if (const std::string error = replay.stream ? replay.stream->error() : ""; !error.empty()) {
            std::cerr << "tram: --replay " << error << "\n";
            return 2;
        }
        const double wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        const double game = app.world().time().unscaledTimeAsDouble;
        std::cout << "tram: replayed " << frames << " frames, " << std::fixed << std::setprecision(1) << game
                  << " s of play in " << std::setprecision(2) << wall << " s (" << std::setprecision(0)
                  << (wall > 0 ? game / wall : 0) << "x)" << std::endl;
        return 0;
    }
    // In a window: the window's size is the recorded screen's.
    Options shown = options;
    if (replay.firstSize.x >= 1 && replay.firstSize.y >= 1) {
        shown.width = static_cast<int>(std::min(replay.firstSize.x, 16384.0f));
        shown.height = static_cast<int>(std::min(replay.firstSize.y, 16384.0f));
    }
    auto window = platform::SdlWindow::Open({.title = "Tram replay",
                                             .width = shown.width,
                                             .height = shown.height,
                                             .offscreen = options.offscreen});
    if (!window) {
        std::cerr << "tram: cannot open a window or an offscreen surface\n";
        return 1;
    }
    App app(shown, setup);
    if (int failed = app.Start()) return failed;
    // The frames before the part to show play unseen, at headless speed.
    app.RunFrames(replay.showFrom);
    DrawAdverts(app);
    // The player's own presses and keys stay out of the replayed run.
    platform::World elsewhere;
    // At the pace it was played: the recorded frame times, waited out where drawing is quicker.
    const auto start = std::chrono::steady_clock::now();
    const double startTime = app.world().time().unscaledTimeAsDouble;
    auto failed = [&] { return replay.stream && !replay.stream->error().empty(); };
    while (!window->quitRequested() && app.framesBegun() < replay.frames && !failed()) {
        window->PumpEvents(elsewhere);
        const float dt = app.BeforeStep(options.fixedDt);
        app.world().Step(dt);
        window->Swap();
        if (options.frames >= 0 && app.framesBegun() >= options.frames) break;
        const auto due =
            start + std::chrono::duration<double>(app.world().time().unscaledTimeAsDouble - startTime);
        if (!window->offscreen()) std::this_thread::sleep_until(due);
    }
    if (failed()) {
        std::cerr << "tram: --replay " << replay.stream->error() << "\n";
        return 2;
    }
    return 0;
}

}  // namespace desktop
