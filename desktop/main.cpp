// The `tram` program: parses the command line, opens the saved state and runs the game.

#include <cstdio>
#include <iostream>
#include <string>
#include <vector>

#include "content/boot_scene.h"
#include "desktop/options.h"
#include "platform/core/log.h"
#include "platform/prefs/data_folder.h"
#include "platform/prefs/prefs_access.h"
#include "platform/prefs/sqlite_prefs_store.h"
#include "platform/scene/world.h"

namespace {

nlohmann::json ValueJson(const platform::PrefsValue& value) {
    return std::visit([](auto v) { return nlohmann::json(v); }, value);
}

int Run(const desktop::Options& options) {
    platform::World world;
    world.random().Seed(options.seed);
    if (!options.traceFile.empty() && !world.trace().Open(options.traceFile)) {
        std::cerr << "tram: cannot write the trace file " << options.traceFile << "\n";
        return 1;
    }

    const std::filesystem::path dataDir =
        options.dataDir.empty() ? platform::DefaultDataFolder() : std::filesystem::path(options.dataDir);
    if (dataDir.empty()) {
        std::cerr << "tram: no data folder: set $XDG_DATA_HOME or $HOME, or pass --data-dir DIR\n";
        return 1;
    }
    auto opened = platform::SqlitePrefsStore::OpenInFolder(dataDir);
    if (!opened.Ok()) {
        std::cerr << "tram: " << opened.error << "\n";
        return 1;
    }
    platform::PrefsStore& prefs = *opened.store;
    prefs.SetWriteObserver([&world](std::string_view key, platform::PrefsValue value) {
        world.TraceEvent("saved_value_written", {{"key", std::string(key)}, {"value", ValueJson(value)}});
    });
    world.System<platform::Prefs>().Attach(prefs);

    content::RegisterScenes(world);
    world.scenes().LoadScene(content::kBootScene);
    for (int frame = 0; frame < options.frames; ++frame)
        world.Step(options.fixedDt);
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    const auto parsed = desktop::ParseOptions(std::vector<std::string>(argv + 1, argv + argc));
    if (!parsed.error.empty()) {
        std::cerr << "tram: " << parsed.error << "\n\n" << desktop::Usage();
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
