/*
 * Builds a World with the game's services attached, steps it in frames of fixed length, and
 * answers questions about its scene and its trace. Running for a time, waiting for a condition and
 * tapping all go through Frame, which gives the services their turn before the world steps.
 * Finding a button ends in a tap at a screen position, so presses travel through the input system
 * and not straight to a handler. Scene lookups read the live objects, while trace lookups work on
 * events fetched from the memory sink, which stays empty when the options turn tracing off.
 */
#include "tests/support/game_harness.h"

#include <unistd.h>
#if defined(__GLIBC__)
#include <malloc.h>
#endif

#include <algorithm>
#include <atomic>
#include <cstddef>
#include <set>
#include <stdexcept>

#include "content/boot_scene.h"
#include "content/game_scene/game_scene.h"
#include "game/ads/ad_manager.h"
#include "game/flow/game_play.h"
#include "platform/input/input.h"
#include "platform/prefs/prefs_access.h"
#include "platform/render/particle_system.h"
#include "platform/render/render_components.h"
#include "platform/ui/controls.h"
#include "platform/ui/event_system.h"
#include "platform/ui/graphic.h"
#include "platform/ui/press_target.h"
#include "platform/ui/rect_transform.h"
#include "platform/ui/text.h"

// Under a sanitizer the heap is the sanitizer's, which malloc's own statistics do not see.
#if defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(thread_sanitizer)
#define TRAM_HARNESS_SANITIZER_HEAP 1
#endif
#endif
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
// GCC announces its sanitizers with these macros, where Clang answers through __has_feature above.
// Defining the name a second time with the same value is allowed, so a compiler that does both
// still builds.
#define TRAM_HARNESS_SANITIZER_HEAP 1
#endif
#ifdef TRAM_HARNESS_SANITIZER_HEAP
// From the sanitizer's runtime; declared here, as its header is not on every machine.
extern "C" std::size_t __sanitizer_get_current_allocated_bytes();
#endif

namespace play::testing {

using namespace platform;

namespace {

// The process id keeps test programs running side by side apart, and the counter keeps harnesses
// within one process apart: the third folder of process 4242 is tram-game-4242-2.
std::filesystem::path NewFolder() {
    static std::atomic<int> made{0};
    const auto folder = std::filesystem::temp_directory_path() /
                        ("tram-game-" + std::to_string(getpid()) + "-" + std::to_string(made++));
    // Process ids are reused, so a folder of this name may be left from a run that ended before
    // its cleanup.
    std::filesystem::remove_all(folder);
    std::filesystem::create_directories(folder);
    return folder;
}

}  // namespace

std::string GameHarness::AssetsDir() {
    return (std::filesystem::path(TRAM_SOURCE_DIR) / "assets").string();
}

GameHarness::GameHarness(GameOptions options)
    : options_(std::move(options)), folder_(NewFolder()), world_(std::make_unique<World>()) {
    World& world = *world_;
    // Seeded before any scene is loaded, so whatever the scenes draw from the world's generator
    // starts from the same point for the same seed.
    world.random().Seed(options_.seed);
    if (options_.trace) world.trace().AddSink(trace_);

    DeviceOverrides overrides;
    overrides.memoryMb = options_.memoryMb;
    overrides.network = options_.network;
    overrides.debugBuild = false;
    services_.device().Apply(overrides);
    services_.LoadSettings(world, AssetsDir());

    // The test's own store must replace the default before the saved values are written, or they
    // would land in a store the game does not read.
    if (options_.store) store_ = options_.store;
    for (const auto& [key, value] : options_.saved)
        store_->SetInt(key, value);

    // The services' own options are the base, and only the fields a test controls are replaced.
    SimulatedAdNetwork::Options adOptions = services_.AdOptions();
    adOptions.network.fillRate = options_.adFillRate;
    // Equal bounds leave no spread in the latency, so a load's timing does not depend on a random
    // draw.
    adOptions.network.latencyMinSeconds = adOptions.network.latencyMaxSeconds = options_.adLatency;
    adOptions.manual = options_.manualAds;
    adOptions.autoCloseSeconds = options_.adAutoCloseSeconds;
    LocalAnalyticsBackend::Options analyticsOptions;
    analyticsOptions.eventsPath = (folder_ / "analytics_events.jsonl").string();
    // The clock holds the world by reference, while the services outlive the world, so it may be
    // read only until world_ is reset. It follows the world's unscaled time, not the machine's
    // clock.
    analyticsOptions.clock = [&world] { return world.time().unscaledTimeAsDouble; };
    services_.AttachTo(world, *store_, std::move(adOptions), std::move(analyticsOptions));

    // Both scenes are registered before the boot scene is loaded, since booting hands over to the
    // game scene.
    content::RegisterGameScenes(world, {AssetsDir(), false});
    content::RegisterBootScene(world, {AssetsDir(), options_.bootLoadingTime});
    world.scenes().LoadScene(content::kBootScene);
}

// The world goes first, while the services, the store and the folder it may use still exist.
// Clearing the observer matters most for a store the test passed in, as that one lives on after
// the harness.
GameHarness::~GameHarness() {
    world_.reset();
    store_->SetWriteObserver(nullptr);  // it traced into the world
    // The facade outlives scenes, not worlds: the next test's boot scene makes its own.
    game::AdManager::Instance = {};
    // The overload with an error code is used because an exception leaving a destructor would end
    // the program.
    std::error_code ignored;
    std::filesystem::remove_all(folder_, ignored);
}

// ---- running

void GameHarness::Frame() {
    if (releasePending_) {
        world_->System<Input>().PointerUp(pressedAt_);
        releasePending_ = false;
    }
    // As the program does: the game stands still while a full-screen advert covers it.
    const bool covered = services_.BeforeStep(*world_, kDt);
    // A covered frame still steps the world, by zero seconds, whereas BeforeStep gets the full kDt
    // so that the advert itself moves on.
    world_->Step(covered ? 0.0f : kDt);
}

void GameHarness::Run(float seconds) {
    // Adding a half rounds to the nearest frame, so a quotient that falls just under a whole
    // number loses none: 0.5 seconds at 0.02 is 25 frames even if the division gives 24.99999.
    for (int frames = static_cast<int>(seconds / kDt + 0.5f); frames > 0; --frames)
        Frame();
}

// The condition is tested before each frame and once more after the last. One that already holds
// runs no frame, and one met by the very last frame still counts.
bool GameHarness::RunUntil(const std::function<bool()>& done, float maxSeconds) {
    for (int frames = static_cast<int>(maxSeconds / kDt + 0.5f); frames > 0; --frames) {
        if (done()) return true;
        Frame();
    }
    return done();
}

bool GameHarness::RunUntilEvent(std::string_view name, float maxSeconds) {
    // Only events added after this point count, so an earlier event of the same name does not end
    // the wait.
    const size_t before = Events(name).size();
    // Reading the whole trace every frame is slow; every few frames is soon enough for a test.
    for (int frames = static_cast<int>(maxSeconds / kDt + 0.5f); frames > 0; frames -= 5) {
        // Frames run in groups of five, so the wait may go up to four frames past the event, or
        // past the limit: 0.12 seconds is 6 frames, which takes two groups and runs 10.
        if (Events(name).size() > before) return true;
        for (int i = 0; i < 5; ++i)
            Frame();
    }
    return Events(name).size() > before;
}

bool GameHarness::InGameScene() const {
    // The scene's index alone is not enough, as callers go on to use the GamePlay instance.
    return world_->scenes().activeSceneIndex() == content::kGameScene && game::GamePlay::instance;
}

bool GameHarness::RunToMainMenu(float maxSeconds) {
    const bool shown = RunUntil(
        [this] {
            return InGameScene() && game::GamePlay::instance->mainMenu &&
                   game::GamePlay::instance->mainMenu->activeInHierarchy();
        },
        maxSeconds);
    // The menu's buttons slide in from the screen's edges before a finger can follow them.
    if (shown) Run(kMenuSlideSeconds);
    return shown;
}

// ---- the player's hands

void GameHarness::Hold() {
    // A second Hold changes nothing, so pressedAt_ keeps the point where the finger went down and
    // Release lifts it there.
    if (holding_) return;
    pressedAt_ = world_->System<Input>().screenSize() * 0.5f;
    world_->System<Input>().PointerDown(pressedAt_);
    holding_ = true;
}

void GameHarness::Release() {
    if (!holding_) return;
    world_->System<Input>().PointerUp(pressedAt_);
    holding_ = false;
}

void GameHarness::TapAt(Vec2 position) {
    // Hold and tap share pressedAt_, so the held finger is lifted at its own point before the tap
    // overwrites it. The frame lets the world take in that release first.
    if (holding_) {
        Release();
        Frame();
    }
    pressedAt_ = position;
    world_->System<Input>().PointerDown(position);
    releasePending_ = true;
    Frame();  // the press
    Frame();  // the release: the click
}

bool GameHarness::Press(const std::string& handler) {
    const PressTarget target = FindPressTarget(*world_, handler);
    if (!target.found) return false;
    TapAt(target.position);
    return true;
}

// The centre of the button on `object`, when a finger can reach it there.
std::optional<Vec2> GameHarness::Reachable(GameObject& object) {
    // A button counts only if it is interactable and the event system finds this very object at
    // its centre. One lying under a panel is refused, as a finger would hit the panel.
    const auto button = object.GetComponent<Button>();
    const auto rect = object.GetComponent<RectTransform>();
    if (!button || !rect || !button->IsInteractable()) return {};
    const Vec2 centre = rect->ScreenRect().center();
    const auto reached = world_->System<EventSystem>().HandlerAt(centre);
    if (!reached || &reached->gameObject() != &object) return {};
    return centre;
}

bool GameHarness::PressNth(const std::string& handler, int index) {
    std::vector<Vec2> points;
    for (const auto& button : world_->FindObjectsOfType<Button>())
        if (button->HasHandler(handler))
            if (const auto centre = Reachable(button->gameObject())) points.push_back(*centre);
    // Unreachable buttons are already left out, so the index counts the remaining ones. With
    // buttons at x 300, 100 and 200 and the one at 100 covered, index 0 taps the one at 200.
    std::sort(points.begin(), points.end(), [](Vec2 a, Vec2 b) { return a.x < b.x; });
    // The sign is checked before the cast below, which would turn a negative index into a huge
    // one.
    if (index < 0 || index >= static_cast<int>(points.size())) return false;
    TapAt(points[static_cast<size_t>(index)]);
    return true;
}

bool GameHarness::PressButtonNamed(std::string_view objectName) {
    const Ref<GameObject> object = world_->Find(objectName);
    const auto centre = object ? Reachable(*object) : std::nullopt;
    if (!centre) return false;
    TapAt(*centre);
    return true;
}

bool GameHarness::WatchAdvert() {
    if (!services_.ads().Overlay().showing) return false;
    services_.ads().FinishAdvert();
    Frame();
    // The advert may have closed by itself during the frame, so the close control is pressed only
    // if it still shows.
    if (services_.ads().Overlay().showing) services_.ads().PressClose();
    Frame();
    return true;
}

bool GameHarness::CloseAdvertEarly() {
    if (!services_.ads().Overlay().showing) return false;
    // The wait's result is not needed: if the control has not appeared after 30 seconds,
    // PressClose decides what is returned.
    RunUntil([this] { return services_.ads().Overlay().closeVisible; }, 30.0f);
    const bool closed = services_.ads().PressClose();
    Frame();
    return closed;
}

bool GameHarness::RunUntilNoAdvert(float maxSeconds) {
    return RunUntil([this] { return !services_.ads().Overlay().showing; }, maxSeconds);
}

// ---- what the scene shows

Ref<GameObject> GameHarness::Object(std::string_view name) const {
    Ref<GameObject> found;
    world_->ForEachObject([&](GameObject& object) {
        // The walk goes on after a match, so the test on found is what keeps the first object of
        // the name.
        if (!found && object.name() == name) found = object.AsRef();
    });
    return found;
}

bool GameHarness::Shown(std::string_view name) const {
    const Ref<GameObject> object = Object(name);
    // A missing object and a hidden one both give false. When objects share a name, the first
    // decides, even if a later one is active.
    return object && object->activeInHierarchy();
}

std::string GameHarness::Label(std::string_view name) const {
    const Ref<GameObject> object = Object(name);
    if (!object) return {};
    const auto text = object->GetComponent<Text>();
    return text ? text->text : std::string();
}

size_t GameHarness::TextureCount() const {
    // Held by address, so a sprite shared by ten images counts once.
    std::set<const void*> held;
    auto addMaterial = [&](const MaterialPtr& material) {
        if (material && material->mainTexture) held.insert(material->mainTexture.get());
    };
    world_->ForEachObject([&](GameObject& object) {
        for (const auto& component : object.components()) {
            if (auto* image = dynamic_cast<const Image*>(component.get()); image && image->sprite)
                held.insert(image->sprite.get());
            if (auto* text = dynamic_cast<const Text*>(component.get()); text && text->font)
                held.insert(text->font.get());
            if (auto* renderer = dynamic_cast<const MeshRenderer*>(component.get()))
                addMaterial(renderer->sharedMaterial);
            if (auto* particles = dynamic_cast<const ParticleSystem*>(component.get()))
                addMaterial(particles->material);
        }
    });
    return held.size();
}

// ---- what the trace shows

std::vector<nlohmann::json> GameHarness::Trace() const {
    return trace_->Events();
}

std::vector<nlohmann::json> GameHarness::Events(std::string_view name) const {
    // An empty set of fields asks nothing of an event beyond its name.
    return Events(name, nlohmann::json::object());
}

std::vector<nlohmann::json> GameHarness::Events(std::string_view name, const nlohmann::json& fields) const {
    std::vector<nlohmann::json> matching;
    // Trace returns a vector of its own, so moving events out of it leaves the sink's record
    // whole.
    for (auto& event : Trace())
        if (EventMatches(event, name, fields)) matching.push_back(std::move(event));
    return matching;
}

bool GameHarness::HasEvent(std::string_view name, const nlohmann::json& fields) const {
    return !Events(name, fields).empty();
}

std::vector<nlohmann::json> GameHarness::TraceSince(size_t from) const {
    return trace_->Events(from);
}

// Fields the event has beyond those asked for are ignored: {"level": 3} matches an event with
// level 3 and score 9, but not one with level 4 or with no level.
bool EventMatches(const nlohmann::json& event, std::string_view name, const nlohmann::json& fields) {
    if (event.value("event", "") != name) return false;
    for (const auto& [key, value] : fields.items())
        if (!event.contains(key) || event[key] != value) return false;
    return true;
}

std::size_t HeapBytesInUse() {
#if defined(TRAM_HARNESS_SANITIZER_HEAP)
    return __sanitizer_get_current_allocated_bytes();
#elif defined(__GLIBC__)
    return mallinfo2().uordblks;
#else
    // With neither source at hand the answer is a constant 0, so a comparison of two readings
    // shows no growth.
    return 0;
#endif
}

}  // namespace play::testing
