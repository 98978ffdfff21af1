#pragma once
// A level's plan cooked into what instantiating it needs: the meshes made, the static scenery merged
// per material and cell with what no camera sees taken out, and the world's shared materials.

#include <memory>
#include <vector>

#include "content/level_plan.h"
#include "content/levels.h"
#include "platform/render/mesh.h"
#include "platform/scene/world.h"

namespace content {

struct StaticMesh {
    platform::MeshPtr mesh;
    MaterialPtr material;
};

using TriggerPlacement = TriggerPlan;

struct TrainPlacement : TrainPlan {
    platform::MeshPtr mesh;
};

struct BladePlacement : BladePlan {
    platform::MeshPtr mesh;
};

struct MonsterMeshes {
    platform::MeshPtr body, jaw;
    Vec3 jawPivot;
};

struct PropPlacement : PropPlan {
    platform::MeshPtr mesh;
};

struct PathPlacement {
    CurveData curve;
    std::vector<PropPlacement> props;
};

struct Recipe {
    std::shared_ptr<const platform::TrackCurve> curve;
    std::vector<TriggerPlacement> triggers;
    std::vector<MonsterMeshes> monsters;  // per trigger; empty meshes for the others
    std::vector<platform::TrafficLane> lanes;
    std::vector<platform::TrafficCarModel> cars;
    TrafficData traffic;
    std::vector<TrainPlacement> trains;
    std::vector<StaticMesh> statics;  // the ground first
    std::vector<BladePlacement> blades;
    std::vector<PathPlacement> paths;
    int theme = 0;
    const SharedMaterials* materials = nullptr;
};

// Uses the world's SharedMaterials and its road cars' looks, made once per world.
std::shared_ptr<const Recipe> CookLevel(const LevelPlan& plan, platform::World& world);

}  // namespace content
