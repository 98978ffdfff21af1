// The `tram` program: parses the command line and runs the game headless or in a window, or one of
// the tools built on the autopilot (the proof of the levels, the soak, replays, the attract demo).

#include <cstdlib>
#include <filesystem>
#include <iostream>
#include <string>
#include <vector>

#include "content/check_content.h"
#include "content/tram_file.h"
#include "desktop/app.h"
#include "desktop/options.h"
#include "desktop/runs.h"
#include "platform/backend/sdl/sdl_window.h"

namespace desktop {

// Counts up from 1.json until a number is absent, so a gap ends the count: with 1, 2 and 4 present
// the result is 2.
int ShippedLevels(const std::filesystem::path& assets) {
    int count = 0;
    std::error_code ignored;
    // This overload reports a failure through the error code instead of throwing, so a folder that
    // cannot be read counts as having no further level.
    while (std::filesystem::exists(assets / "levels" / (std::to_string(count + 1) + ".json"), ignored))
        ++count;
    return count;
}

int TramCount(const std::filesystem::path& assets) {
    return static_cast<int>(content::LoadTrams((assets / "trams.json").string()).size());
}

int RunHeadlessGame(const Options& options) {
    AppSetup setup;
    setup.autopilot = options.autopilot;
    if (!options.autopilotPlan.empty()) {
        // The plan is read before the App is made, so a bad plan file ends the run before anything
        // has started.
        const PlanParse plan = LoadPlan(options.autopilotPlan);
        if (!plan.error.empty()) {
            std::cerr << "tram: --autopilot-plan: " << plan.error << "\n";
            return 2;
        }
        setup.plan = plan.plan;
    }
    setup.record = !options.recordFile.empty();
    App app(options, setup);
    // A nonzero result from Start is already an exit code and is passed on as it is.
    if (int failed = app.Start()) return failed;
    app.RunFrames(options.frames);
    app.Finish();
    if (setup.record) {
        if (const std::string error = app.WriteRecording(options.recordFile); !error.empty()) {
            std::cerr << "tram: cannot write the replay " << options.recordFile << ": " << error << "\n";
            return 1;
        }
    }
    return 0;
}

}  // namespace desktop

namespace {

// The order of the tests decides which run wins. The content check comes before the level check,
// so it works on a folder whose levels are incomplete, and the headless test comes before the
// window and the demo.
int Run(const desktop::Options& options) {
    const std::filesystem::path assets = options.assetsDir.empty() ? desktop::App::DefaultAssetsDir()
                                                                   : std::filesystem::path(options.assetsDir);
    if (options.checkContent) return content::CheckContent(assets.string(), std::cout) ? 0 : 1;
    const int shipped = desktop::ShippedLevels(assets);
    // Level 0 stands for "not given" and passes.
    if (options.level > shipped) {
        std::cerr << "tram: --level " << options.level << ": the shipped levels are 1 to " << shipped
                  << "\nsee tram --help\n";
        return 2;
    }
    if (options.proveOne > 0) return desktop::ProveOneLevel(options);
    if (options.proveLevels) return desktop::ProveLevels(options);
    if (options.soak > 0) return desktop::Soak(options);
    if (!options.replayFile.empty()) return desktop::PlayReplay(options);
    if (options.headless) return desktop::RunHeadlessGame(options);
    // These options ask for a particular output or length of run, so a missing display must not
    // turn such a run into the demo.
    const bool unattended = !options.screenshotFile.empty() || options.benchSeconds > 0 ||
                            options.frames >= 0 || options.offscreen;
    if (options.attract || (platform::SdlWindow::NoDisplay() && !unattended))
        return desktop::RunAttract(options);
    return desktop::RunWindowGame(options);
}

}  // namespace

// Exit code 2 means the command line was refused, 1 that the run itself threw; other codes come
// from Run.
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
