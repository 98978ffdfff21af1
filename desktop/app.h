#pragma once
// The running program: the World and every outside service it is attached to, in the order they must
// be built and torn down. The window and the headless loop both drive it one frame at a time.

#include <filesystem>
#include <memory>
#include <optional>
#include <string>

#include "desktop/options.h"
#include "platform/ads/main_thread_dispatcher.h"
#include "platform/ads/simulated_ad_network.h"
#include "platform/analytics/local_analytics_backend.h"
#include "platform/android/class_bridge.h"
#include "platform/android/desktop_activity.h"
#include "platform/device/build_settings.h"
#include "platform/device/device.h"
#include "platform/input/input_script.h"
#include "platform/prefs/sqlite_prefs_store.h"
#include "platform/scene/world.h"

namespace desktop {

class App final {
public:
    explicit App(Options options);
    ~App();

    // Opens the saved state and the services and loads the first scene. On failure prints a message
    // naming what is wrong and returns the exit code (1); 0 when ready.
    int Start();

    // What comes before the world's frame: the ad network's clock, the callbacks it queued, the input
    // script's events that fall due.
    void BeforeStep(float unscaledDt);

    // A full-screen advert covers the game: the game stands still behind it.
    bool GameCovered() const;

    platform::World& world() { return *world_; }
    platform::SimulatedAdNetwork& adNetwork() { return *adNetwork_; }
    platform::Device& device() { return device_; }
    platform::android::DesktopActivity& activity() { return *activity_; }
    const Options& options() const { return options_; }
    const std::filesystem::path& assetsDir() const { return assetsDir_; }
    // Where the saved progress lives (known once Start has run).
    const std::filesystem::path& dataDir() const { return dataDir_; }

    static std::filesystem::path DefaultAssetsDir();

private:
    // A script's `press HANDLER`: a tap on the shown button wired to it, released in the next frame.
    void Press(const std::string& handler);
    void AdAction(const std::string& action);

    Options options_;
    std::filesystem::path assetsDir_;
    std::filesystem::path dataDir_;
    platform::Device device_;
    platform::BuildSettings settings_;
    std::unique_ptr<platform::SqlitePrefsStore> prefs_;
    platform::MainThreadDispatcher dispatcher_;
    std::unique_ptr<platform::SimulatedAdNetwork> adNetwork_;
    std::unique_ptr<platform::LocalAnalyticsBackend> analytics_;
    platform::android::ClassBridge bridge_;
    std::unique_ptr<platform::android::DesktopActivity> activity_;
    std::unique_ptr<platform::InputScriptPlayer> inputScript_;
    std::optional<platform::Vec2> pressRelease_;  // where the last press lifts in the next frame
    // The run's own clock: input scripts count in it, since the world's clocks stand still while an
    // advert covers the game (and a script must be able to close the advert).
    double runSeconds_ = 0.0;
    // Last: its components may still call the services above while it is torn down.
    std::unique_ptr<platform::World> world_;
};

}  // namespace desktop
