#pragma once
// The running program: the World and every outside service it is attached to, in the order they must
// be built and torn down. The window and the headless loop both drive it one frame at a time.

#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>

#include "content/game_services.h"
#include "content/sounds.h"
#include "platform/ads/simulated_ad_network.h"
#include "platform/analytics/local_analytics_backend.h"
#include "platform/input/input_script.h"
#include "platform/prefs/memory_prefs_store.h"
#include "platform/prefs/sqlite_prefs_store.h"
#include "platform/scene/world.h"
#include "play/autopilot.h"
#include "play/options.h"
#include "play/replay.h"

namespace play {

// How a run is set up beyond its command line.
struct AppSetup {
    // The saved values live in memory only: nothing of the run is saved, and no data folder is made.
    bool memoryStore = false;
    // Written into the store before the game starts, without a trace line (a proof's tram).
    std::map<std::string, platform::PrefsValue> prefs;
    bool autopilot = false;
    AutopilotPlan plan;
    // Plays this replay instead of any other input; its settings replace the command line's.
    const Replay* replay = nullptr;
    // Keeps the run's input for a replay (--record, and F9 in a window).
    bool record = false;
    // Also takes the trace, from the run's first event on (a reader in this process: the soak).
    std::shared_ptr<platform::TraceSink> traceSink;
};

class App final {
public:
    explicit App(Options options, AppSetup setup = {});
    ~App();

    // Opens the saved state and the services and loads the first scene. On failure prints a message
    // naming what is wrong and returns the exit code (1); 0 when ready.
    int Start();

    // What comes before the world's frame: the ad network's clock, the callbacks it queued, the input
    // of the frame (the script's, the autopilot's or a replay's). Returns the frame's time step: the
    // one given, or the one recorded when replaying.
    float BeforeStep(float unscaledDt);
    // After the last frame: closes the recording.
    void Finish();
    // Runs headless frames until `until` says stop (asked after each frame), a replay ends or
    // `frames` have run (negative: no limit). Returns the frames run.
    int RunFrames(int frames, const std::function<bool()>& until = {});

    // Things that reach the game besides its input, as the window sees them (recorded for replays).
    void AdvertPressed(const std::string& what);  // close | click | banner UNIT
    void ApplicationPaused(bool paused);

    // The demo: the autopilot plays the first levels on a fresh store of its own; ending it brings
    // the real store and the main menu back. Nothing the demo does is saved.
    void StartDemo();
    void EndDemo();
    // From its first level again, on fresh progress.
    void RestartDemo();
    bool inDemo() const { return demoStore_ != nullptr; }

    platform::World& world() { return *world_; }
    platform::SimulatedAdNetwork& adNetwork() { return services_.ads(); }
    platform::Device& device() { return services_.device(); }
    platform::android::DesktopActivity& activity() { return services_.activity(); }
    platform::PrefsStore& store() { return *store_; }
    const Options& options() const { return options_; }
    const std::filesystem::path& assetsDir() const { return assetsDir_; }
    // Where the saved progress lives (known once Start has run).
    const std::filesystem::path& dataDir() const { return dataDir_; }
    Autopilot* autopilot() { return autopilot_.get(); }
    Recorder* recorder() { return recorder_.get(); }
    int framesBegun() const { return frame_ + 1; }
    // A full-screen advert covers the game: the game stands still behind it, as on a phone.
    bool GameCovered() const;
    // The replay of the run so far (see Recorder::Snapshot).
    Replay RecordedReplay(double lastSeconds = 0) const;
    // Writes it; on failure returns the reason.
    std::string WriteRecording(const std::string& path, double lastSeconds = 0) const;

    static std::filesystem::path DefaultAssetsDir();

private:
    // A script's `press HANDLER`: a tap on the shown button wired to it, released in the next frame.
    void Press(const std::string& handler);
    void AdAction(const std::string& action, bool pre);
    void WaitingClose();  // the `ad close` that waits for its close box
    // A trace line of the program's own (recorded, so a replay writes it too).
    void Note(const std::string& name, nlohmann::json fields);
    void ApplyReplayed(const ReplayEvent& event);
    ReplaySettings Settings() const;
    // The parts of Start: the saved values, the ad network's and analytics' options of this run.
    int OpenStore();
    platform::SimulatedAdNetwork::Options AdOptions() const;
    platform::LocalAnalyticsBackend::Options AnalyticsOptions();

    std::optional<content::SynthClipsAhead> clipsAhead_;
    Options options_;
    AppSetup setup_;
    std::filesystem::path assetsDir_;
    std::filesystem::path dataDir_;
    std::unique_ptr<platform::SqlitePrefsStore> prefs_;
    std::unique_ptr<platform::MemoryPrefsStore> memoryPrefs_;
    std::unique_ptr<platform::PrefsStore> overlay_;  // --level: the saved values, written in memory only
    std::unique_ptr<platform::MemoryPrefsStore> demoStore_;
    std::unique_ptr<platform::MemoryPrefsStore> retiredDemoStore_;  // until the scene that used it is gone
    platform::PrefsStore* store_ = nullptr;
    std::map<std::string, platform::PrefsValue> startPrefs_;
    content::GameServices services_;
    std::unique_ptr<platform::LocalAnalyticsBackend> demoAnalytics_;  // keeps the demo's events nowhere
    std::unique_ptr<platform::InputScriptPlayer> inputScript_;
    std::optional<platform::Vec2> pressRelease_;  // where the last press lifts in the next frame
    // An `ad close` that came before the close box: until this run time it closes the advert as
    // soon as it can.
    static constexpr double kCloseWaitSeconds = 5.0;
    std::optional<double> closeWaitUntil_;
    std::unique_ptr<Autopilot> autopilot_;
    std::unique_ptr<Recorder> recorder_;
    std::unique_ptr<ReplayCursor> replay_;
    int frame_ = -1;
    // The run's own clock: input scripts count in it, since the world's clocks stand still while an
    // advert covers the game (and a script must be able to close the advert).
    double runSeconds_ = 0.0;
    // Last: its components may still call the services above while it is torn down.
    std::unique_ptr<platform::World> world_;
};

// The saved values the game knows, as they stand in a store.
std::map<std::string, platform::PrefsValue> SavedValues(const platform::PrefsStore& store);

}  // namespace play
