// The `tram` program: parses the command line and runs the game headless or in a window.

#include <iostream>
#include <string>
#include <vector>

#include "content/check_content.h"
#include "desktop/app.h"
#include "desktop/options.h"

namespace {

int RunHeadless(desktop::App& app) {
    const desktop::Options& options = app.options();
    for (int frame = 0; frame < options.frames; ++frame)
        app.Frame(options.fixedDt);
    return 0;
}

int Run(const desktop::Options& options) {
    if (options.checkContent) {
        const std::filesystem::path assets =
            options.assetsDir.empty() ? desktop::App::DefaultAssetsDir() : std::filesystem::path(options.assetsDir);
        return content::CheckContent(assets.string(), std::cout) ? 0 : 1;
    }
    desktop::App app(options);
    if (int failed = app.Start()) return failed;
    return RunHeadless(app);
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
