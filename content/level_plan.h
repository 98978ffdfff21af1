#pragma once
// A level worked out from its file as plain data: where the streets, railways, trains, triggers,
// houses, trees, windmills and paths go, what they look like and which ground the scenery keeps off.
// Planning makes no meshes and needs no World, and the same file always gives the same plan; cooking
// (level_cook.h) turns the plan into meshes and the level's template builds the objects.

#include <memory>
#include <utility>
#include <vector>

#include "content/level_file.h"
#include "content/models.h"
#include "content/visibility.h"
#include "platform/core/math.h"
#include "platform/spline/track.h"
#include "platform/traffic/traffic_spawner.h"

namespace content {

// How finely roads and rails follow the track.
inline constexpr float kSampleStep = 2.0f;
inline constexpr float kPavement = 3.0f;
inline constexpr float kFacadeGap = 0.4f;  // between the pavement's clearance and the first row of houses
inline constexpr float kPavementHeight = 0.22f;

// A band of ground that scenery keeps off: the track, a street, a railway.
struct Corridor {
    std::vector<Vec3> points;  // at most a unit apart
    float clearance;
    bool track;
};

// A footprint: centre, yaw and half sizes on the ground.
struct Footprint {
    Vec3 center;
    float yaw;
    float halfWidth, halfDepth;

    bool Contains(Vec3 point, float margin) const;
};

// A street crossing the tram's: its ends `a` and `b` about the crossing `at`, running `along`; its
// markings and pavements keep `keepOff` clear either side of the crossing, where the tram's street is.
struct StreetPlan {
    Vec3 at, along, side;
    Vec3 a, b;
    float width, length;
    float keepOff;
};

// A train's run across the track, the railway under it from `railFrom` to `railTo`, and the crossing's
// two signs, for their lamps.
struct TrainPlan {
    TrainData data;
    Vec3 start, target, position;
    Quat rotation;
    Vec3 crossing;
    Vec3 signBase[2], signFacing[2];
    Vec3 railFrom, railTo, along;
    // Where streets meet the railway in the town, each with a sign before the rails on either side.
    struct TownCrossing {
        Vec3 crossing;
        Vec3 signBase[2], signFacing[2];
    };
    std::vector<TownCrossing> town;
};

struct TriggerPlan {
    TriggerData data;
    Vec3 position;
    Quat rotation;
};

// Something built beside or over the track once: merged with the scenery near `cell` (the track's
// place it belongs to), standing at `base` facing `facing`.
enum class LandmarkKind { CrossingSign, FinishArch, TramStop };
struct Landmark {
    LandmarkKind kind;
    Vec3 cell, base, facing;
    float width = 0.0f;  // the finish arch's span
};

struct HousePlan {
    Vec3 position;
    float yaw;
    Vec3 size;
    Color color;
    bool gable;
    BuildingLook look;
};

struct TreePlan {
    Vec3 base;
    float height;
    TreeLook look;
};

struct BladePlan {
    Vec3 position;
    Quat rotation;
    float min, max;
    float radius;
};

struct WindmillPlan {
    Vec3 base;
    float yaw, height;
    BladePlan blades;
};

struct PropPlan {
    FollowerData data;
    float startAmount;
};

struct PathPlan {
    CurveData curve;
    std::vector<PropPlan> props;
};

struct LevelPlan {
    std::shared_ptr<const platform::TrackCurve> curve;
    int theme = 0;
    TrafficData traffic;
    float street = 0.0f;            // the tram's street, between its pavements
    std::vector<PathSample> track;  // along the track, kSampleStep apart

    // The tram's street, from a little before an open track's start to a little past its end: its
    // samples, how far along the track each is, and where its pavements break for a crossing.
    std::vector<PathSample> streetLine;
    std::vector<float> streetAlong;
    std::vector<std::pair<float, float>> pavementGaps;

    std::vector<platform::TrafficLane> lanes;
    std::vector<StreetPlan> streets;
    std::vector<TrainPlan> trains;
    std::vector<TriggerPlan> triggers;
    std::vector<Landmark> landmarks;
    std::vector<HousePlan> houses;  // the town's, then the file's own
    std::vector<TreePlan> trees;
    std::vector<WindmillPlan> windmills;
    std::vector<PathPlan> paths;

    // What the scenery keeps off and what it takes up, what the houses hide behind, and where the
    // cameras can be and look from.
    std::vector<Corridor> corridors;
    std::vector<Footprint> placed;
    std::vector<Solid> solids;
    std::vector<CameraBox> cameras;
    std::vector<Eye> eyes;

    Vec3 groundCentre{0.0f};
    GroundData ground;

    bool PavementBreaksAt(float distance) const;
};

LevelPlan PlanLevel(const LevelData& level);

}  // namespace content
