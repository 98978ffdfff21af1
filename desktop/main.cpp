// The `tram` program: parses the command line and runs the game headless or in a window.

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <string>
#include <vector>

#include "content/check_content.h"
#include "desktop/app.h"
#include "desktop/options.h"
#include "platform/audio/audio_mixer.h"
#include "platform/backend/headless/headless_loop.h"
#include "platform/backend/sdl/audio_device.h"
#include "platform/backend/sdl/device_hooks.h"
#include "platform/backend/sdl/window_host.h"

namespace {

// Seconds after start at which the main menu has taken over from the boot screen.
constexpr double kMainMenuShownAt = 4.5;

int RunHeadless(desktop::App& app) {
    const desktop::Options& options = app.options();
    platform::HeadlessOptions run;
    run.dt = options.fixedDt;
    run.frames = options.frames;
    run.beforeStep = [&app](platform::World&, float dt) { app.BeforeStep(dt); };
    run.frozen = [&app](const platform::World&) { return app.GameCovered(); };
    platform::RunHeadless(app.world(), run);
    return 0;
}

int RunWindowed(const desktop::Options& options) {
    // The renderer reads the switch from the environment, where a developer may also set it.
    if (options.fullQuality) setenv("TRAM_FULL_QUALITY", "1", 1);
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
    const bool unattended =
        !options.screenshotFile.empty() || options.benchSeconds > 0 || options.frames >= 0;
    // Nobody could see a window here: show what the game looks like in a picture instead of drawing
    // offscreen for ever.
    const bool noDisplay = window->offscreen() && !unattended && !options.offscreen;
    desktop::App app(options);
    if (int failed = app.Start()) return failed;
    std::string screenshot = options.screenshotFile;
    double screenshotAt = options.screenshotAt;
    if (noDisplay) {
        std::error_code ignored;
        std::filesystem::create_directories(app.dataDir() / "screenshots", ignored);
        screenshot = (app.dataDir() / "screenshots" / "main-menu.png").string();
        screenshotAt = kMainMenuShownAt;
        std::cout << "tram: there is no display to open a window on, so this run draws the boot screen "
                     "and the main menu offscreen and saves a picture of them."
                  << std::endl;
    }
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
    // Offscreen runs (screenshots, benchmarks) have nobody listening.
    const bool listening =
        !window->offscreen() && options.screenshotFile.empty() && options.benchSeconds <= 0;
    auto audio = listening
                     ? std::make_unique<platform::AudioDevice>(app.world().System<platform::AudioMixer>())
                     : nullptr;

    platform::RunOptions run;
    run.frames = options.frames;
    run.screenshotPath = screenshot;
    run.screenshotAt = screenshotAt;
    run.ads = &app.adNetwork();
    if (options.benchSeconds > 0) run.wallSeconds = options.benchSeconds;
    run.beforeStep = [&app](platform::World&, float dt) { app.BeforeStep(dt); };
    run.frozen = [&app](const platform::World&) { return app.GameCovered(); };
    const platform::RunResult result = platform::RunWindow(*window, app.world(), run);
    if (options.benchSeconds > 0)
        std::cout << "frames " << result.frames << " in " << result.wallSeconds << " s: " << result.averageFps
                  << " fps, " << result.averageDrawCalls << " draw calls per frame (at most "
                  << result.maxDrawCalls << ")\n";
    if (!screenshot.empty() && !result.screenshotWritten) {
        std::cerr << "tram: no frame was drawn at " << desktop::PlainNumber(screenshotAt) << " s for "
                  << screenshot << "\n";
        return 1;
    }
    if (noDisplay)
        std::cout << "tram: wrote " << screenshot << "\n"
                  << "To play, run it where there is a display (a desktop session, or DISPLAY set to an X "
                     "server); progress is saved in "
                  << app.dataDir().string() << "\n";
    audio.reset();
    return 0;
}

// The levels shipped in the content folder: 1 to the first number without a file.
int ShippedLevels(const std::filesystem::path& assets) {
    int count = 0;
    std::error_code ignored;
    while (std::filesystem::exists(assets / "levels" / (std::to_string(count + 1) + ".json"), ignored))
        ++count;
    return count;
}

int Run(const desktop::Options& options) {
    const std::filesystem::path assets = options.assetsDir.empty() ? desktop::App::DefaultAssetsDir()
                                                                   : std::filesystem::path(options.assetsDir);
    if (options.checkContent) return content::CheckContent(assets.string(), std::cout) ? 0 : 1;
    if (const int shipped = ShippedLevels(assets); options.level > shipped) {
        std::cerr << "tram: --level " << options.level << ": the shipped levels are 1 to " << shipped
                  << "\nsee tram --help\n";
        return 2;
    }
    if (!options.headless) return RunWindowed(options);
    desktop::App app(options);
    if (int failed = app.Start()) return failed;
    return RunHeadless(app);
}

}  // namespace

int main(int argc, char** argv) {
    const auto parsed = desktop::ParseOptions(std::vector<std::string>(argv + 1, argv + argc));
    if (!parsed.error.empty()) {
        std::cerr << "tram: " << parsed.error << "\nsee tram --help\n";
        return 2;
    }
    if (parsed.options.help) {
        std::cout << desktop::Usage();
        return 0;
    }
    try {
        return Run(parsed.options);
    } catch (const std::exception& error) {
        std::cerr << "tram: " << error.what() << "\n";
        return 1;
    }
}
