#pragma once
// The whole game in a test's own World: the boot scene and the game scene as the program builds them,
// an in-memory save, a device posed as the test asks, the simulated ad network and analytics. A test
// runs fixed frames, holds and lets go, presses buttons by the operation they are wired to, and reads
// what the trace shows. No GoogleTest here: the benchmarks drive the game through it too.

#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include <nlohmann/json.hpp>

#include "content/game_services.h"
#include "platform/prefs/memory_prefs_store.h"
#include "platform/scene/world.h"

namespace play::testing {

struct GameOptions {
    int memoryMb = 4000;
    platform::NetworkReachability network = platform::NetworkReachability::ReachableViaLocalAreaNetwork;
    // Seconds the boot bar fills, as the program's boot scene does; 0 hands over as soon as the game
    // scene has loaded (before the adverts are set up).
    float bootLoadingTime = 3.0f;
    std::uint64_t seed = 1;
    // The simulated network: loads fill at this rate after this latency. Manual leaves initialisation
    // and loads pending until the test completes them.
    bool manualAds = false;
    float adFillRate = 1.0f;
    float adLatency = 0.1f;
    // An advert closes this long after its video ended, as nobody presses its close control in a
    // headless run; negative waits for PressClose.
    float adAutoCloseSeconds = 0.5f;
    // Saved values as an earlier run left them, written before the first frame.
    std::vector<std::pair<std::string, int>> saved;
    // The saved state the game uses instead of the harness's in-memory one; it must outlive the harness.
    platform::PrefsStore* store = nullptr;
    // Keeps the trace for the test to read (off for benchmarks).
    bool trace = true;
};

class GameHarness {
public:
    static constexpr float kDt = 0.02f;

    explicit GameHarness(GameOptions options = {});
    ~GameHarness();
    GameHarness(const GameHarness&) = delete;
    GameHarness& operator=(const GameHarness&) = delete;

    platform::World& world() { return *world_; }
    platform::PrefsStore& prefs() { return *store_; }
    platform::Device& device() { return services_.device(); }
    platform::SimulatedAdNetwork& ads() { return services_.ads(); }
    platform::LocalAnalyticsBackend& analytics() { return services_.analytics(); }
    const platform::BuildSettings& settings() const { return services_.settings(); }
    static std::string AssetsDir();

    // ---- running

    // One frame as the program runs it: a pressed button's release, the advert's clock, the SDK's
    // callbacks, then the world's step.
    void Frame();
    void Run(float seconds);
    // Runs until `done` holds, at most `maxSeconds`; returns whether it held.
    bool RunUntil(const std::function<bool()>& done, float maxSeconds);
    // Until the trace has gained an event of this name.
    bool RunUntilEvent(std::string_view name, float maxSeconds);
    // Boots into the game scene and runs until the main menu shows and its buttons have slid in.
    bool RunToMainMenu(float maxSeconds = 10.0f);
    static constexpr float kMenuSlideSeconds = 0.5f;
    bool InGameScene() const;

    // ---- the player's hands

    // A finger on the screen's centre, as a player holds to drive; Release lifts it.
    void Hold();
    void Release();
    bool holding() const { return holding_; }
    // Taps the shown button wired to `handler` ("Operation" or "Class.Operation"); the press and its
    // release take a frame each. False, with nothing tapped, when no such button can be reached.
    bool Press(const std::string& handler);
    // The `index`-th (from 0) of the shown buttons wired to `handler`, counted from left to right, as
    // a row of stars is.
    bool PressNth(const std::string& handler, int index);
    // The same for the shown button on the object of that name.
    bool PressButtonNamed(std::string_view objectName);
    // Watches the advert on screen to its end; it closes as any advert does. False when none shows.
    bool WatchAdvert();
    // Closes the advert on screen as soon as its close control shows, before the video ends.
    bool CloseAdvertEarly();
    // Until no advert covers the game (it plays to its end and closes by itself).
    bool RunUntilNoAdvert(float maxSeconds = 20.0f);

    // ---- what the scene shows

    // The first object of that name, shown or hidden, in creation order.
    platform::Ref<platform::GameObject> Object(std::string_view name) const;
    bool Shown(std::string_view name) const;
    // The text of the label on the object of that name; empty when there is none.
    std::string Label(std::string_view name) const;
    // Distinct textures and fonts held by the objects of the world (the pictures it would draw).
    size_t TextureCount() const;

    // ---- what the trace shows

    std::vector<nlohmann::json> Trace() const;
    std::vector<nlohmann::json> Events(std::string_view name) const;
    // The events of that name whose fields include every field of `fields`.
    std::vector<nlohmann::json> Events(std::string_view name, const nlohmann::json& fields) const;
    bool HasEvent(std::string_view name, const nlohmann::json& fields = nlohmann::json::object()) const;
    size_t TraceSize() const { return trace_->size(); }
    // Events written since the trace held `from` events.
    std::vector<nlohmann::json> TraceSince(size_t from) const;

private:
    void TapAt(platform::Vec2 position);
    std::optional<platform::Vec2> Reachable(platform::GameObject& object);

    GameOptions options_;
    std::filesystem::path folder_;
    platform::MemoryPrefsStore prefs_;
    platform::PrefsStore* store_ = &prefs_;
    content::GameServices services_;
    std::shared_ptr<platform::MemoryTraceSink> trace_ = std::make_shared<platform::MemoryTraceSink>();
    bool holding_ = false;
    bool releasePending_ = false;
    platform::Vec2 pressedAt_{0.0f};
    // Last: its components call the services above while it is torn down.
    std::unique_ptr<platform::World> world_;
};

// Whether a trace event has this name and every field of `fields`.
bool EventMatches(const nlohmann::json& event, std::string_view name, const nlohmann::json& fields);

// Bytes the heap holds now (the sanitizer's allocator under ASan, malloc's otherwise).
std::size_t HeapBytesInUse();

}  // namespace play::testing
