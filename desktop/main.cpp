// The `tram` program: parses the command line and runs the game headless or in a window, or one of
// the tools built on the autopilot (the proof of the levels, the soak, replays, the attract demo).

#include <cstdlib>
#include <filesystem>
#include <iostream>
#include <string>
#include <vector>

#include "content/check_content.h"
#include "desktop/options.h"
#include "desktop/window_modes.h"
#include "platform/backend/sdl/sdl_window.h"
#include "play/app.h"
#include "play/modes.h"

namespace {

// Picks one kind of run and returns its exit code; the order of the tests is their precedence. The
// content check comes first and so takes no notice of --level.
int Run(const desktop::Options& options) {
    const std::filesystem::path assets =
        options.assetsDir.empty() ? play::App::DefaultAssetsDir() : std::filesystem::path(options.assetsDir);
    if (options.checkContent) return content::CheckContent(assets.string(), std::cout) ? 0 : 1;
    const int shipped = play::ShippedLevels(assets);
    // ParseOptions lets through numbers up to 100000, since it does not look at the content; the
    // real upper bound is tested here. Level 0, none asked for, passes.
    if (options.level > shipped) {
        std::cerr << "tram: --level " << options.level << ": the shipped levels are 1 to " << shipped
                  << "\nsee tram --help\n";
        return 2;
    }
    if (options.proveOne > 0) return play::ProveOneLevel(options);
    if (options.proveLevels) return play::ProveLevels(options);
    if (options.soak > 0) return play::Soak(options);
    if (!options.replayFile.empty()) return desktop::PlayReplay(options);
    if (options.headless) return play::RunHeadlessGame(options);
    const bool unattended = !options.screenshotFile.empty() || options.benchSeconds > 0 ||
                            options.frames >= 0 || options.offscreen;
    // Without a display the demo takes over only from a run with no sign of being unattended: with
    // --frames 100 on such a machine RunWindowGame is still called.
    if (options.attract || (platform::SdlWindow::NoDisplay() && !unattended))
        return desktop::RunAttract(options);
    return desktop::RunWindowGame(options);
}

}  // namespace

int main(int argc, char** argv) {
    const auto parsed = desktop::ParseOptions(std::vector<std::string>(argv + 1, argv + argc));
    // Tested before help, so --help together with an unknown flag prints the error and returns 2.
    if (!parsed.error.empty()) {
        std::cerr << "tram: " << parsed.error << "\nsee tram --help\n";
        return 2;
    }
    if (parsed.options.help) {
        std::cout << desktop::Usage();
        return 0;
    }
    // An exception that leaves any of the modes ends here as a message and exit code 1.
    try {
        return Run(parsed.options);
    } catch (const std::exception& error) {
        std::cerr << "tram: " << error.what() << "\n";
        return 1;
    }
}
