#pragma once
// The level file (assets/levels/N.json): the track, the trigger volumes placed along it, the streets
// and lanes of the road traffic, the train crossings, the scenery and the paths of moving props.
// Placements along the track are distances in world units from its start; crossings are given by
// where they cross the track and at what angle, so a level reads the way a player meets it.
//
//   {
//     "name": "First ride",
//     "track": {"closed": false, "anchors": [
//       {"position": [0, 0, 0], "handleA": [0, 0, -40], "handleB": [0, 0, 40]},
//       {"position": [0, 0, 300], "handleA": [0, 0, 260], "handleB": [0, 0, 340]}]},
//     "triggers": [{"tag": "TUT", "distance": 60},
//                  {"tag": "WobboTrig", "distance": 150, "monster": {"side": "left"}},
//                  {"tag": "CameraTrig", "distance": 240}, {"tag": "Finish", "distance": 280}],
//     "streets": [{"distance": 120, "angle": 90, "length": 160, "speed": 6}],
//     "trains": [{"distance": 200, "angle": 80, "length": 240, "speed": 24, "wagons": 3}],
//     "scenery": {"town": {"seed": 4}, "windmills": [{"position": [60, 0, 150]}]}
//   }
//
// Every field is checked; a bad one is refused with a ContentError naming the file and the field. What
// a level costs to build (its houses' walls, the length of its roads and railways, of its props'
// paths) is capped too, so a level that passes always builds in a few hundred MB.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "content/json_reader.h"
#include "platform/core/math.h"
#include "platform/spline/track_curve.h"

namespace content {

using platform::Color;
using platform::Vec2;
using platform::Vec3;

inline constexpr const char* kTriggerTags[] = {"Finish", "CameraTrig", "TUT", "WobboTrig", "MouthAnim"};

struct CurveData {
    bool closed = false;
    std::vector<platform::TrackAnchor> anchors;
};

struct MonsterData {
    float side = -1.0f;    // -1 left of the track, +1 right
    float offset = 12.0f;  // from the track's centre line
    float scale = 1.0f;
    Color color{0.55f, 0.36f, 0.96f, 1.0f};
};

struct TriggerData {
    std::string tag;
    float distance = 0.0f;
    Vec3 size{12.0f, 6.0f, 2.0f};        // across the track, height, along it
    std::optional<MonsterData> monster;  // the monster triggers' first child
};

// A street crossing the track, with its traffic lanes.
struct StreetData {
    float distance = 0.0f;
    float angle = 90.0f;    // degrees from the track's direction, clockwise seen from above
    float length = 160.0f;  // centred on the crossing
    float width = 9.0f;
    float speed = 6.0f;
    int lanes = 2;  // 2: one each way
};

struct LaneData {
    std::vector<Vec3> points;
    float speed = 6.0f;
};

struct TrafficData {
    std::uint64_t seed = 1;
    float minGap = 3.0f;
};

// A railway crossing the track: the train runs from one end to the other and starts again.
struct TrainData {
    float distance = 0.0f;
    float angle = 90.0f;
    float length = 240.0f;  // the run, centred on the crossing
    float speed = 24.0f;
    int wagons = 3;
    float startAt = 0.0f;  // where along its run the train stands when the level begins, 0..1
    Color color{0.16f, 0.45f, 0.86f, 1.0f};
};

struct GroundData {
    float size = 1400.0f;
    Color color{0.55f, 0.80f, 0.42f, 1.0f};
};

// Houses both sides of the track's street, with gaps where streets and railways cross.
struct TownData {
    std::uint64_t seed = 1;
    float street = 18.0f;  // width between the facades' pavements
    Vec2 heights{6.0f, 20.0f};
    bool trees = true;
};

struct BuildingData {
    Vec3 position{0.0f};
    Vec3 size{10.0f, 12.0f, 10.0f};
    float yaw = 0.0f;  // degrees; the front faces +z before turning
    Color color{0.95f, 0.80f, 0.55f, 1.0f};
    bool gable = false;
};

struct TreeData {
    Vec3 position{0.0f};
    float height = 6.0f;
};

struct WindmillData {
    Vec3 position{0.0f};
    float yaw = 0.0f;
    float height = 14.0f;
    float min = 30.0f;  // the blades' speed range, degrees per second
    float max = 150.0f;
};

struct SceneryData {
    GroundData ground;
    std::optional<TownData> town;
    std::vector<BuildingData> buildings;
    std::vector<TreeData> trees;
    std::vector<WindmillData> windmills;
};

enum class PropKind { Balloon, Plane, Bird };

struct FollowerData {
    PropKind kind = PropKind::Balloon;
    float speed = 5.0f;
    bool units = true;  // speed in world units per second; otherwise in path fractions per second
    Color color{0.98f, 0.35f, 0.35f, 1.0f};
};

struct PathData {
    CurveData curve;
    std::vector<FollowerData> followers;
};

struct LevelData {
    std::string file;
    std::string name;
    int theme = 0;
    CurveData track;
    std::shared_ptr<const platform::TrackCurve> trackCurve;  // built from `track` and checked
    std::vector<TriggerData> triggers;
    std::vector<StreetData> streets;
    std::vector<LaneData> lanes;
    TrafficData traffic;
    std::vector<TrainData> trains;
    SceneryData scenery;
    std::vector<PathData> paths;
};

inline constexpr int kThemeCount = 4;
inline constexpr float kWagonLength = 10.0f;  // a locomotive or a wagon, coupling included

// The length of a train with its wagons.
float TrainLength(int wagons);

// `fileName` only names the file in messages.
LevelData ParseLevel(const std::string& text, const std::string& fileName);
// Reads and parses; an unreadable file is a ContentError too.
LevelData LoadLevel(const std::string& path);

}  // namespace content
