#pragma once
// The game in a browser: the World and the services it is attached to, set up as the desktop program
// sets them up, with the browser's pieces in place of the desktop's (the web prefs store in the
// browser's IndexedDB, the canvas, Web Audio, the browser's share sheet and tabs).

#include <filesystem>
#include <memory>
#include <string>

#include "content/game_services.h"
#include "platform/backend/web/web_audio.h"
#include "platform/backend/web/web_canvas.h"
#include "platform/prefs/web_prefs_store.h"
#include "platform/scene/world.h"

namespace web {

// What the page's address asks for: "?level=N" plays level N without saving, "?debug=1" is a debug build.
struct PageOptions {
    int level = 0;
    bool debugBuild = false;
};

class WebApp final {
public:
    // Where the page's files put things: the packaged assets, the saved data, the trace's device.
    static constexpr const char* kAssetsDir = "/assets";
    static constexpr const char* kDataDir = "/data";
    static constexpr const char* kTraceDevice = "/dev/tram-trace";

    explicit WebApp(PageOptions options);
    ~WebApp();

    // Opens the canvas, the saved state and the services, loads the first scene and starts the frame
    // loop. On failure returns a message for the page naming what is wrong; empty when running.
    std::string Start();

    platform::World& world() { return *world_; }
    // The distance the tram has travelled along its track; negative while there is no tram.
    double TramDistance() const;

private:
    void BeforeStep(float unscaledDt);

    PageOptions options_;
    std::unique_ptr<platform::WebCanvas> canvas_;  // first: the renderer needs its context
    std::unique_ptr<platform::WebPrefsStore> prefs_;
    std::unique_ptr<platform::PrefsStore> overlay_;  // ?level=N: the saved values, written in memory only
    content::GameServices services_;
    std::unique_ptr<platform::World> world_;
    std::unique_ptr<platform::WebAudio> audio_;
    double sinceReachability_ = 0.0;
};

}  // namespace web
