/*
 * Counts the levels and trams in the content folder and plays one headless game from setup to exit
 * code. RunHeadlessGame reads the autopilot's plan before the App is built, since the App takes
 * the finished setup, and writes the recording only after the frames have run and Finish has been
 * called.
 */
#include "play/modes.h"

#include <filesystem>
#include <iostream>
#include <string>

#include "content/tram_file.h"
#include "play/app.h"

namespace play {

int ShippedLevels(const std::filesystem::path& assets) {
    // Counting stops at the first gap: with files 1, 2 and 4 the result is 2.
    int count = 0;
    std::error_code ignored;
    while (std::filesystem::exists(assets / "levels" / (std::to_string(count + 1) + ".json"), ignored))
        ++count;
    return count;
}

int TramCount(const std::filesystem::path& assets) {
    return static_cast<int>(content::LoadTrams((assets / "trams.json").string()).size());
}

bool ReadAutopilotPlan(const Options& options, AppSetup& setup) {
    // Without a plan file the setup keeps its default plan, which counts as success.
    if (options.autopilotPlan.empty()) return true;
    const PlanParse plan = LoadPlan(options.autopilotPlan);
    if (!plan.error.empty()) {
        std::cerr << "tram: --autopilot-plan: " << plan.error << "\n";
        return false;
    }
    setup.plan = plan.plan;
    return true;
}

int RunHeadlessGame(const Options& options) {
    AppSetup setup;
    setup.autopilot = options.autopilot;
    if (!ReadAutopilotPlan(options, setup)) return 2;
    setup.record = !options.recordFile.empty();
    App app(options, setup);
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

}  // namespace play
