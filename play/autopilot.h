#pragma once
// The autopilot: a player made of code. Before each frame it looks at what a player sees — the tram's
// place and speed on its track, the road cars and trains with where they are heading, the panels and
// the advert on screen — and acts only as a player can: a finger held on the screen or lifted, a tap
// on a shown button, a press on the advert's close control. It never touches the game's state.
//
// It drives clear of every car and train (see DrivePlanner), resumes after the tutorial stop, goes on
// to the next level after a win, lets the second chance run out after a crash and tries the level
// again, and closes adverts. A plan adds the rest of what a player does: the garage, second chances,
// skips, doubled rewards, free coins, or a crash on purpose.

#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "game/drive/crossing_traffic.h"
#include "game/drive/spline_follower.h"
#include "game/drive/train_move.h"
#include "game/flow/game_play.h"
#include "platform/ads/simulated_ad_network.h"
#include "platform/scene/world.h"
#include "platform/traffic/traffic_spawner.h"
#include "play/drive_planner.h"

namespace play {

struct AutopilotPlan {
    bool garage = false;        // on the menu: buy the next tram it can afford and select it
    bool secondChance = false;  // after a crash: watch the video for a second chance
    bool skip = false;          // after a loss: watch the video to skip the level
    bool doubleReward = false;  // after a win: watch the video to double the reward
    bool freeCoins = false;     // on the menu: watch the video for free coins
    bool crash = false;         // hold on whatever comes: crash on purpose
    double startDelay = 0.0;    // seconds on the main menu before driving
    double outcomeDelay = 0.6;  // seconds on a win or lose panel before pressing on
    int levels = 0;             // stop (lift the finger and wait) after this many levels; 0: never
};

// A plan file: one setting a line, "# comments" and blank lines allowed:
//   garage | second-chance | skip | double | free-coins | crash     (each on its own: switched on)
//   start-delay SECONDS | outcome-delay SECONDS | levels N
struct PlanParse {
    AutopilotPlan plan;
    std::string error;  // "<file>:<line>: <what is wrong>"
};
PlanParse ParsePlan(const std::string& text, const std::string& source);
// Refuses a file beyond kMaxPlanBytes (a handful of lines is a plan) without reading further.
inline constexpr std::size_t kMaxPlanBytes = 64u << 10;
PlanParse LoadPlan(const std::string& path);

// One level as the autopilot played it.
struct LevelReport {
    int level = 0;  // the level content played: "LevelIndex" + 1 when the scene started
    bool started = false;
    bool won = false;
    bool lost = false;
    int crashes = 0;
    int revived = 0;               // second chances that put the tram back on the track
    bool levelEnd = false;         // the tram passed the level-end trigger and cruises to the finish
    double startedAt = 0;          // game time of the first held frame
    double endedAt = 0;            // game time of the finish line (won) or the first crash
    double closestCar = kNever;    // units between the tram's body and a car's
    double closestTrain = kNever;  // and a train's
    int releases = 0;
    int carsMet = 0, trainsMet = 0;  // that came within kMetDistance of the tram
    bool ended() const { return won || lost; }
    double seconds() const { return endedAt - startedAt; }
};

class Autopilot final {
public:
    static constexpr double kMetDistance = 15.0;

    // `closeAdvert` presses the shown advert's close control (the program records it); `ads` shows
    // what covers the screen and may be empty (no adverts).
    Autopilot(platform::World& world, platform::SimulatedAdNetwork* ads, AutopilotPlan plan,
              std::function<bool()> closeAdvert);

    // Looks and acts, once before each frame; at most one input event goes out per frame, so every
    // press and release shows in a frame of its own.
    void BeforeFrame();

    AutopilotPlan& plan() { return plan_; }
    // The level now being played, or the last one.
    const LevelReport& report() const { return report_; }
    int levelsEnded() const { return levelsEnded_; }
    // Runs once a level is won or lost (the win or lose panel shows).
    std::function<void(const LevelReport&)> onLevelEnd;
    // Runs when a new game scene starts, before the autopilot acts in it (a soak varies the plan).
    std::function<void()> onSceneStart;

private:
    struct Crossing {
        bool found = false;
        double distance = 0;  // along the track
        double sine = 1, cosine = 0;
        platform::Vec3 point{0.0f};
    };
    struct Mover {
        platform::Vec3 centre{0.0f};  // of its box, on the ground
        platform::Vec3 heading{0.0f, 0.0f, 1.0f};
        double speed = 0;
        double topSpeed = 0;
        double halfLength = 0, halfWidth = 0;
        const Crossing* crossing = nullptr;
        bool train = false;
        // A road car that a closed stop ahead (or one closing soon) may hold back or halt in a queue
        // anywhere before the rails: when it goes on and leaves the track cannot be foreseen.
        bool mayWait = false;
        // Trains run back to the start of their line at its end.
        platform::Vec3 lineStart{0.0f}, lineEnd{0.0f};
        double centreOffset = 0;  // of its box's centre from its origin, along its line
        const void* id = nullptr;
    };

    // ---- looking
    void NewScene();
    bool Shown(const platform::Ref<platform::GameObject>& panel) const;
    void SampleTrack();
    Crossing FindCrossing(platform::Vec3 from, platform::Vec3 to) const;
    void GatherMovers();
    void AddStretches(const Mover& mover, double tramHalfWidth);
    void Measure(const game::SplineFollower& tram);

    // ---- acting
    void Drive();
    void Hold(bool down);
    bool Tap(const std::string& handler);
    bool TapButtonUnder(const platform::Ref<platform::GameObject>& panel);
    bool After(const void* what, double seconds);
    void Garage();
    void EndLevel(bool won);

    platform::World& world_;
    platform::SimulatedAdNetwork* ads_;
    AutopilotPlan plan_;
    std::function<bool()> closeAdvert_;

    // The hand: one finger, held on the touch area or tapping a button.
    bool holding_ = false;
    std::optional<platform::Vec2> tapRelease_;

    // The scene now played.
    // Its flow controller: held by Ref, so that a new scene's controller made where the old one lay
    // in memory is still told apart (the old Ref reads empty).
    platform::Ref<game::GamePlay> scene_;
    platform::Ref<game::SplineFollower> tram_;
    platform::Ref<platform::TrafficSpawner> spawner_;
    std::vector<platform::Ref<game::TrainMove>> trains_;
    std::vector<platform::Ref<game::CrossingTraffic>> roadStops_;
    const void* sampledTrack_ = nullptr;
    std::vector<platform::Vec3> trackPoints_;  // one a unit along the track
    std::vector<Crossing> laneCrossings_;
    std::unordered_map<const void*, Crossing> trainCrossings_;
    std::vector<Mover> movers_;
    std::vector<BlockedStretch> blocked_;
    std::unordered_set<const void*> met_;
    std::unordered_map<const void*, double> shownSince_;  // panel → unscaled time it first showed
    std::unordered_set<std::string> done_;                // one-off presses made in this scene
    enum class GarageStep { Closed, Open, Bought, Finished } garage_ = GarageStep::Closed;
    bool wasCrashed_ = false;

    LevelReport report_;
    int levelsEnded_ = 0;
};

}  // namespace play
