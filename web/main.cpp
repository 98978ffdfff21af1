// The game's page: reads what the address asks for, starts the game and hands the frames to the
// browser. main() returns while the game runs on; the page's script learns how the start went.

#include <emscripten/emscripten.h>

#include <cstdlib>
#include <exception>
#include <memory>
#include <string>

#include "platform/backend/web/web_loop.h"
#include "platform/prefs/prefs_access.h"
#include "web/web_app.h"

namespace {

std::unique_ptr<web::WebApp> theApp;

// clang-format off
EM_JS(int, tram_page_level, (), {
    var level = parseInt(new URLSearchParams(location.search).get("level") || "0", 10);
    return isFinite(level) && level > 0 ? level : 0;
});

EM_JS(int, tram_page_debug, (), { return new URLSearchParams(location.search).get("debug") === "1" ? 1 : 0; });

EM_JS(void, tram_page_started, (const char* error), {
    if (Module.onGameStarted) Module.onGameStarted(UTF8ToString(error));
});
// clang-format on

}  // namespace

// For the page and its tests: where the game stands.
extern "C" {
EMSCRIPTEN_KEEPALIVE double tram_tram_distance() {
    return theApp ? theApp->TramDistance() : -1.0;
}
EMSCRIPTEN_KEEPALIVE double tram_frames_per_second() {
    return platform::WebLoopStatistics().fps;
}
EMSCRIPTEN_KEEPALIVE double tram_frame_count() {
    return static_cast<double>(platform::WebLoopStatistics().frames);
}
// Writes "StorageProbe" as the game writes its saved values (traced), for the tests of the browser's
// storage.
EMSCRIPTEN_KEEPALIVE void tram_save_probe(int value) {
    if (theApp) theApp->world().System<platform::Prefs>().store().SetInt("StorageProbe", value);
}
}

int main() {
    web::PageOptions options;
    options.level = tram_page_level();
    options.debugBuild = tram_page_debug() != 0;
    std::string error;
    try {
        theApp = std::make_unique<web::WebApp>(options);
        error = theApp->Start();
    } catch (const std::exception& failure) {
        error = failure.what();
    }
    if (!error.empty()) theApp.reset();
    tram_page_started(error.c_str());
    return error.empty() ? 0 : 1;
}
