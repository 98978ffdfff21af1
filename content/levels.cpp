#include "content/levels.h"

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <map>
#include <tuple>

#include "content/game_scene/garage.h"
#include "content/models.h"
#include "content/themes.h"
#include "content/visibility.h"
#include "game/drive/camera_follow.h"
#include "game/drive/crossing_lights.h"
#include "game/drive/spline_done.h"
#include "game/drive/train_move.h"
#include "game/drive/windmil_rotation.h"
#include "game/economy/material_color_changer.h"
#include "platform/core/log.h"
#include "platform/physics/collider.h"
#include "platform/physics/oriented_box.h"
#include "platform/render/animator.h"
#include "platform/render/render_components.h"
#include "platform/spline/track.h"
#include "platform/traffic/traffic_spawner.h"

namespace content {
namespace {

using platform::GameObject;
using platform::MeshPtr;
using platform::MeshRenderer;
using platform::Random;
using platform::Template;
using platform::Transform;
using platform::World;

constexpr float kSampleStep = 2.0f;   // how finely roads and rails follow the track
constexpr size_t kChunkSamples = 80;  // track-long meshes are cut into pieces of this many samples
constexpr float kCell = 200.0f;       // static scenery merges per material within cells this wide
constexpr float kPavement = 3.0f;
constexpr float kFacadeGap = 0.4f;  // between the pavement's clearance and the first row of houses
constexpr float kRoadHeight = 0.06f;
constexpr float kMarkHeight = 0.09f;
constexpr float kPavementHeight = 0.22f;
constexpr float kDefaultStreet = 14.0f;
constexpr float kStreetLeadIn = 40.0f;  // the tram's street when a level has no town
constexpr float kMouthOpenDegrees = 38.0f;

const Color kAsphalt{0.36f, 0.37f, 0.40f, 1.0f};
const Color kPavementTop{0.86f, 0.84f, 0.80f, 1.0f};
const Color kKerb{0.64f, 0.64f, 0.66f, 1.0f};
const Color kSleeper{0.52f, 0.37f, 0.24f, 1.0f};
const Color kRail{0.80f, 0.82f, 0.86f, 1.0f};
const Color kBallast{0.60f, 0.57f, 0.53f, 1.0f};
const Color kMark{0.97f, 0.97f, 0.93f, 1.0f};

const Color kFacades[] = {
    {0.98f, 0.82f, 0.55f, 1}, {0.96f, 0.62f, 0.52f, 1}, {0.62f, 0.82f, 0.95f, 1},
    {0.75f, 0.90f, 0.62f, 1}, {0.99f, 0.92f, 0.65f, 1}, {0.90f, 0.72f, 0.88f, 1},
    {0.96f, 0.95f, 0.92f, 1}, {0.74f, 0.80f, 0.88f, 1}, {0.99f, 0.71f, 0.42f, 1},
};

enum class Batch { Road, Buildings, Nature };

Vec3 Flat(Vec3 v) {
    const Vec3 flat = platform::Normalize(Vec3(v.x, 0.0f, v.z));
    return flat == Vec3(0.0f) ? Vec3(0.0f, 0.0f, 1.0f) : flat;
}

Vec3 RightOf(Vec3 direction) {
    return Flat(glm::cross(platform::kWorldUp, direction));
}

float YawOf(Vec3 facing) {
    return glm::degrees(std::atan2(facing.x, facing.z));
}

// ---------------------------------------------------------------------------------------------------
// What a level is made of, worked out once when it is loaded; instantiating only makes the objects.

struct StaticMesh {
    MeshPtr mesh;
    MaterialPtr material;
};

struct TriggerPlacement {
    TriggerData data;
    Vec3 position;
    Quat rotation;
};

struct TrainPlacement {
    TrainData data;
    Vec3 start, target, position;
    Quat rotation;
    MeshPtr mesh;
    Vec3 crossing;
    Vec3 signBase[2], signFacing[2];  // the crossing's two signs, for their lamps
};

struct BladePlacement {
    Vec3 position;
    Quat rotation;
    float min, max;
    MeshPtr mesh;
};

struct MonsterMeshes {
    MeshPtr body, jaw;
    Vec3 jawPivot;
};

struct PropPlacement {
    MeshPtr mesh;
    FollowerData data;
    float startAmount;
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
    std::vector<StaticMesh> statics;
    std::vector<BladePlacement> blades;
    std::vector<PathPlacement> paths;
    int theme = 0;
    const SharedMaterials* materials;
};

// The road cars' looks, made once per world and shared by every level.
class TrafficLooks final : public platform::WorldSystem {
public:
    explicit TrafficLooks(World& world) {
        const MaterialPtr material = world.System<SharedMaterials>().vehicles;
        struct Look {
            CarShape shape;
            Color color;
        };
        const Look looks[] = {
            {CarShape::Sedan, {0.90f, 0.20f, 0.20f, 1}},     {CarShape::Sedan, {0.20f, 0.45f, 0.90f, 1}},
            {CarShape::Hatchback, {0.55f, 0.85f, 0.25f, 1}}, {CarShape::Hatchback, {1.00f, 0.55f, 0.15f, 1}},
            {CarShape::Van, {0.96f, 0.96f, 0.96f, 1}},       {CarShape::Taxi, {1.00f, 0.80f, 0.10f, 1}},
            {CarShape::Pickup, {0.15f, 0.70f, 0.70f, 1}},    {CarShape::Sedan, {0.60f, 0.35f, 0.85f, 1}},
        };
        for (const Look& look : looks) {
            CarModel model = MakeCarModel(look.shape, look.color);
            auto mesh = std::make_shared<const platform::Mesh>(std::move(model.mesh));
            auto built = std::make_shared<const Template>("TrafficCar", [mesh, material](GameObject& root) {
                GameObject& body = root.world().CreateObject("Body", &root.transform());
                auto& renderer = body.AddComponent<MeshRenderer>();
                renderer.mesh = mesh;
                renderer.sharedMaterial = material;
            });
            cars.push_back({built, model.size});
        }
    }

    std::vector<platform::TrafficCarModel> cars;
};

// Merges static scenery per material and cell.
class StaticBatcher {
public:
    platform::Mesh& At(Batch batch, Vec3 where) {
        const auto key =
            std::make_tuple(static_cast<int>(batch), static_cast<int>(std::floor(where.x / kCell)),
                            static_cast<int>(std::floor(where.z / kCell)));
        return meshes_[key];
    }

    template <typename Visit>
    void ForEach(Visit visit) {
        for (auto& [key, mesh] : meshes_)
            visit(mesh);
    }

    template <typename Visit>
    void ForEach(Batch batch, Visit visit) {
        for (auto& [key, mesh] : meshes_)
            if (std::get<0>(key) == static_cast<int>(batch)) visit(mesh);
    }

    void Collect(const SharedMaterials& materials, std::vector<StaticMesh>& out) {
        for (auto& [key, mesh] : meshes_) {
            if (mesh.indices.empty()) continue;
            const auto batch = static_cast<Batch>(std::get<0>(key));
            const MaterialPtr material = batch == Batch::Road        ? materials.road
                                         : batch == Batch::Buildings ? materials.buildings
                                                                     : materials.nature;
            mesh.name = material->name + " " + std::to_string(std::get<1>(key)) + "," +
                        std::to_string(std::get<2>(key));
            mesh.drawOnly = true;
            out.push_back({std::make_shared<const platform::Mesh>(std::move(mesh)), material});
        }
        meshes_.clear();
    }

private:
    std::map<std::tuple<int, int, int>, platform::Mesh> meshes_;
};

// A band of ground that scenery keeps off: the track, a street, a railway.
struct Corridor {
    std::vector<Vec3> points;  // at most a unit apart
    float clearance;
    bool track;
};

std::vector<Vec3> Line(Vec3 a, Vec3 b) {
    std::vector<Vec3> points;
    const int steps = std::max(1, static_cast<int>(std::ceil(platform::Distance(a, b))));
    for (int i = 0; i <= steps; ++i)
        points.push_back(platform::Lerp(a, b, static_cast<float>(i) / static_cast<float>(steps)));
    return points;
}

// A footprint: centre, yaw and half sizes on the ground.
struct Footprint {
    Vec3 center;
    float yaw;
    float halfWidth, halfDepth;

    bool Contains(Vec3 point, float margin) const {
        const Vec3 local = platform::AngleAxisDegrees(-yaw, platform::kWorldUp) * (point - center);
        return std::abs(local.x) <= halfWidth + margin && std::abs(local.z) <= halfDepth + margin;
    }
    platform::OrientedBox Box() const {
        platform::OrientedBox box;
        box.center = center;
        const Quat turn = platform::AngleAxisDegrees(yaw, platform::kWorldUp);
        box.axes[0] = turn * Vec3(1, 0, 0);
        box.axes[2] = turn * Vec3(0, 0, 1);
        box.halfExtents = Vec3(halfWidth, 1.0f, halfDepth);
        return box;
    }
};

// Both tests first rule out what is plainly too far away, so long levels plan quickly.
bool Blocked(const std::vector<Corridor>& corridors, const Footprint& footprint, bool includeTrack) {
    const float reach =
        std::sqrt(footprint.halfWidth * footprint.halfWidth + footprint.halfDepth * footprint.halfDepth);
    for (const Corridor& corridor : corridors) {
        if (corridor.track && !includeTrack) continue;
        const float near = reach + corridor.clearance;
        for (const Vec3& p : corridor.points) {
            const float dx = p.x - footprint.center.x, dz = p.z - footprint.center.z;
            if (dx * dx + dz * dz > near * near) continue;
            if (footprint.Contains(Vec3(p.x, footprint.center.y, p.z), corridor.clearance)) return true;
        }
    }
    return false;
}

bool Overlaps(const std::vector<Footprint>& placed, const Footprint& footprint) {
    const platform::OrientedBox box = footprint.Box();
    const float reach = footprint.halfWidth + footprint.halfDepth;
    for (const Footprint& other : placed) {
        const float near = reach + other.halfWidth + other.halfDepth;
        const float dx = other.center.x - footprint.center.x, dz = other.center.z - footprint.center.z;
        if (dx * dx + dz * dz > near * near) continue;
        if (platform::Overlap(box, other.Box())) return true;
    }
    return false;
}

// ---------------------------------------------------------------------------------------------------
// Working a level out

class LevelPlanner {
public:
    LevelPlanner(World& world, const LevelData& level)
        : level_(level), curve_(*level.trackCurve), materials_(world.System<SharedMaterials>()) {
        recipe_ = std::make_shared<Recipe>();
        recipe_->curve = level.trackCurve;
        recipe_->traffic = level.traffic;
        recipe_->theme = level.theme;
        recipe_->cars = world.System<TrafficLooks>().cars;
        recipe_->materials = &materials_;
        length_ = static_cast<float>(curve_.Length());
        street_ = level.scenery.town ? level.scenery.town->street : kDefaultStreet;
        random_.Seed(level.scenery.town ? level.scenery.town->seed : 1);
    }

    std::shared_ptr<Recipe> Plan() {
        SampleTrack();
        PlanStreets();
        PlanLanes();
        PlanTrains();
        PlanTrackStreet();
        PlanTriggers();
        PlanTown();
        PlanScenery();
        PlanPaths();
        DropUnseenFaces();
        batcher_.Collect(materials_, recipe_->statics);
        PlanGround();
        return recipe_;
    }

private:
    // Beyond an open track's ends the street runs straight on.
    PathSample SampleAt(float distance) const {
        const double fraction = length_ > 0.0f ? std::clamp(distance / length_, 0.0f, 1.0f) : 0.0;
        PathSample s{curve_.Evaluate(fraction), Flat(curve_.Direction(fraction))};
        if (!curve_.closed() && distance < 0.0f) s.position += s.direction * distance;
        if (!curve_.closed() && distance > length_) s.position += s.direction * (distance - length_);
        return s;
    }

    float StreetFrom() const { return curve_.closed() ? 0.0f : -kStreetLeadIn; }
    float StreetTo() const { return curve_.closed() ? length_ : length_ + kStreetLeadIn; }

    void SampleTrack() {
        const int count = std::max(1, static_cast<int>(std::ceil(length_ / kSampleStep)));
        Corridor track{{}, street_ * 0.5f + kPavement, true};
        for (int i = 0; i <= count; ++i) {
            samples_.push_back(SampleAt(std::min(static_cast<float>(i) * kSampleStep, length_)));
            track.points.push_back(samples_.back().position);
        }
        for (float s = StreetFrom(); s < 0.0f; s += 1.0f)
            track.points.push_back(SampleAt(s).position);
        for (float s = length_ + 1.0f; s <= StreetTo(); s += 1.0f)
            track.points.push_back(SampleAt(s).position);
        corridors_.push_back(std::move(track));
    }

    // Where a crossing at `distance` and `angle` meets the track, and which way it runs.
    void Crossing(float distance, float angle, Vec3& at, Vec3& along) const {
        const PathSample s = SampleAt(distance);
        at = s.position;
        along = Flat(platform::AngleAxisDegrees(angle, platform::kWorldUp) * s.direction);
    }

    // The stretch of the track's pavements a crossing of this width cuts away.
    void AddGap(float distance, float angle, float halfWidth) {
        const float sine = std::max(std::abs(std::sin(glm::radians(angle))), 0.3f);
        gaps_.push_back({distance - halfWidth / sine - 1.0f, distance + halfWidth / sine + 1.0f});
    }

    void PlanStreets() {
        for (const StreetData& street : level_.streets) {
            Vec3 at, along;
            Crossing(street.distance, street.angle, at, along);
            const Vec3 a = at - along * (street.length * 0.5f), b = at + along * (street.length * 0.5f);
            const Vec3 side = RightOf(along);
            const Vec3 lift(0.0f, kRoadHeight, 0.0f);
            if (street.lanes == 1) {
                recipe_->lanes.emplace_back(std::vector<Vec3>{a + lift, b + lift}, street.speed);
            } else {
                const Vec3 shift = side * (street.width * 0.25f);
                recipe_->lanes.emplace_back(std::vector<Vec3>{a + shift + lift, b + shift + lift},
                                            street.speed);
                recipe_->lanes.emplace_back(std::vector<Vec3>{b - shift + lift, a - shift + lift},
                                            street.speed);
            }
            corridors_.push_back({Line(a, b), street.width * 0.5f + kPavement, false});
            AddGap(street.distance, street.angle, street.width * 0.5f + kPavement);

            // The surface, its dashed middle line and its pavements, which stop at the tram's street.
            const std::vector<PathSample> line{{a, along}, {b, along}};
            platform::Mesh& road = batcher_.At(Batch::Road, at);
            AddRibbon(road, line, 0, 1, -street.width * 0.5f, street.width * 0.5f, kRoadHeight, kAsphalt);
            const float sine = std::max(std::abs(std::sin(glm::radians(street.angle))), 0.3f);
            const float keepOff = (street_ * 0.5f + kPavement) / sine + 0.5f;
            for (float t = -street.length * 0.5f + 1.0f; t + 1.5f < street.length * 0.5f; t += 4.0f) {
                if (std::abs(t + 0.75f) < keepOff) continue;
                const Vec3 p = at + along * (t + 0.75f) + Vec3(0.0f, kMarkHeight, 0.0f);
                AddQuad(road, p, side * 0.08f, along * -0.75f, kMark);
            }
            for (float end : {-1.0f, 1.0f}) {
                const Vec3 from = at + along * (end * keepOff),
                           to = at + along * (end * street.length * 0.5f);
                if (street.length * 0.5f < keepOff + 1.0f) continue;
                const std::vector<PathSample> piece{{end < 0 ? to : from, along},
                                                    {end < 0 ? from : to, along}};
                for (float s : {-1.0f, 1.0f}) {
                    const float inner = s * street.width * 0.5f,
                                outer = s * (street.width * 0.5f + kPavement);
                    AddRaisedRibbon(road, piece, 0, 1, std::min(inner, outer), std::max(inner, outer),
                                    kPavementHeight, kPavementTop, kKerb);
                }
            }
        }
    }

    void PlanLanes() {
        for (const LaneData& lane : level_.lanes) {
            recipe_->lanes.emplace_back(lane.points, lane.speed);
            std::vector<Vec3> points;
            for (size_t i = 1; i < lane.points.size(); ++i) {
                auto piece = Line(lane.points[i - 1], lane.points[i]);
                points.insert(points.end(), piece.begin(), piece.end());
            }
            corridors_.push_back({std::move(points), 3.0f, false});
        }
    }

    void PlanTrains() {
        for (const TrainData& train : level_.trains) {
            Vec3 at, along;
            Crossing(train.distance, train.angle, at, along);
            TrainPlacement placement;
            placement.data = train;
            placement.start = at - along * (train.length * 0.5f);
            placement.target = at + along * (train.length * 0.5f);
            placement.position = platform::Lerp(placement.start, placement.target, train.startAt);
            placement.rotation = platform::LookRotation(along);
            placement.mesh = std::make_shared<const platform::Mesh>(MakeTrainMesh(train.wagons, train.color));
            placement.crossing = at;

            // The railway runs on past both ends, as far as the train's tail reaches.
            const float tail = TrainLength(train.wagons) + 4.0f;
            const Vec3 from = placement.start - along * tail, to = placement.target + along * 6.0f;
            std::vector<PathSample> rails;
            const int steps = static_cast<int>(std::ceil(platform::Distance(from, to) / kSampleStep));
            for (int i = 0; i <= steps; ++i)
                rails.push_back(
                    {platform::Lerp(from, to, static_cast<float>(i) / static_cast<float>(steps)), along});
            for (size_t first = 0; first + 1 < rails.size(); first += kChunkSamples) {
                const size_t last = std::min(first + kChunkSamples, rails.size() - 1);
                std::vector<PathSample> piece(rails.begin() + static_cast<long>(first),
                                              rails.begin() + static_cast<long>(last) + 1);
                AddRailway(batcher_.At(Batch::Road, piece.front().position), piece, kSleeper, kRail,
                           kBallast);
            }
            corridors_.push_back({Line(from, to), 4.5f, false});
            AddGap(train.distance, train.angle, 3.0f);

            const PathSample s = SampleAt(train.distance);
            const Vec3 right = RightOf(s.direction);
            const float sine = std::max(std::abs(std::sin(glm::radians(train.angle))), 0.3f);
            const float before = 4.5f / sine + 2.0f;
            placement.signBase[0] = s.position - s.direction * before + right * (street_ * 0.5f + 1.2f);
            placement.signFacing[0] = -s.direction;
            placement.signBase[1] = s.position + s.direction * before - right * (street_ * 0.5f + 1.2f);
            placement.signFacing[1] = s.direction;
            for (int sign = 0; sign < 2; ++sign)
                AppendCrossingSign(batcher_.At(Batch::Buildings, at), placement.signBase[sign],
                                   placement.signFacing[sign]);
            recipe_->trains.push_back(placement);
        }
    }

    bool InGap(float distance) const {
        for (const auto& [from, to] : gaps_)
            if (distance >= from && distance <= to) return true;
        return false;
    }

    // The tram's street: asphalt, the railway and kerbed pavements, in pieces along the track.
    void PlanTrackStreet() {
        // An open track's street runs on a little past both ends, so the first and last views show
        // a street rather than its edge.
        std::vector<PathSample> street;
        std::vector<float> along;
        const int lead = static_cast<int>(-StreetFrom() / kSampleStep);
        for (int k = lead; k > 0; --k) {
            along.push_back(-static_cast<float>(k) * kSampleStep);
            street.push_back(SampleAt(along.back()));
        }
        for (size_t i = 0; i < samples_.size(); ++i) {
            street.push_back(samples_[i]);
            along.push_back(std::min(static_cast<float>(i) * kSampleStep, length_));
        }
        for (int k = 1; k <= lead; ++k) {
            along.push_back(length_ + static_cast<float>(k) * kSampleStep);
            street.push_back(SampleAt(along.back()));
        }
        const size_t last = street.size() - 1;
        for (size_t first = 0; first < last; first += kChunkSamples) {
            const size_t end = std::min(first + kChunkSamples, last);
            const Vec3 where = street[first].position;
            platform::Mesh& road = batcher_.At(Batch::Road, where);
            AddRibbon(road, street, first, end, -street_ * 0.5f, street_ * 0.5f, kRoadHeight, kAsphalt);
            std::vector<PathSample> piece(street.begin() + static_cast<long>(first),
                                          street.begin() + static_cast<long>(end) + 1);
            AddRailway(road, piece, kSleeper, kRail, kBallast);
            // Pavements and the white lines along the kerbs, broken where a street or a railway crosses.
            size_t runStart = 0, runEnd = 0;
            bool inRun = false;
            for (size_t i = first; i <= end; ++i) {
                const bool open = InGap(along[i]);
                if (!open) {
                    if (!inRun) runStart = i;
                    inRun = true;
                    runEnd = i;
                }
                if ((open || i == end) && inRun) {
                    inRun = false;
                    if (runEnd == runStart) continue;
                    for (float s : {-1.0f, 1.0f}) {
                        // Up to the houses' fronts, so no strip of grass shows between them.
                        const float inner = s * street_ * 0.5f,
                                    outer = s * (street_ * 0.5f + kPavement + kFacadeGap);
                        AddRaisedRibbon(road, street, runStart, runEnd, std::min(inner, outer),
                                        std::max(inner, outer), kPavementHeight, kPavementTop, kKerb);
                        const float line = s * (street_ * 0.5f - 0.9f);
                        AddRibbon(road, street, runStart, runEnd, line - 0.08f, line + 0.08f, kMarkHeight,
                                  kMark);
                    }
                }
            }
        }
    }

    void PlanTriggers() {
        for (const TriggerData& trigger : level_.triggers) {
            const PathSample s = SampleAt(trigger.distance);
            recipe_->triggers.push_back({trigger, s.position + Vec3(0.0f, trigger.size.y * 0.5f, 0.0f),
                                         platform::LookRotation(s.direction)});
            MonsterMeshes meshes{};
            if (trigger.monster) {
                MonsterModel model = MakeMonster(trigger.monster->color);
                meshes.body = std::make_shared<const platform::Mesh>(std::move(model.body));
                meshes.jaw = std::make_shared<const platform::Mesh>(std::move(model.jaw));
                meshes.jawPivot = model.jawPivot;
            }
            recipe_->monsters.push_back(meshes);
            const Vec3 right = RightOf(s.direction);
            if (trigger.tag == "Finish")
                AppendFinishArch(batcher_.At(Batch::Buildings, s.position), s.position, s.direction,
                                 street_ + 1.0f);
            if (trigger.tag == "TUT")
                AppendTramStop(batcher_.At(Batch::Buildings, s.position),
                               s.position + right * (street_ * 0.5f + 1.2f), -right);
            if (trigger.monster) {
                const Vec3 at = s.position + right * (trigger.monster->side * trigger.monster->offset);
                const float clear = 3.2f * trigger.monster->scale;
                placed_.push_back({at, 0.0f, clear, clear});
            }
            if (trigger.tag == "TUT")
                placed_.push_back({s.position + right * (street_ * 0.5f + 1.2f), YawOf(-right), 2.5f, 1.5f});
        }
    }

    void PlanTown() {
        if (!level_.scenery.town) return;
        const TownData& town = *level_.scenery.town;
        for (int row = 0; row < 2; ++row) {
            for (float side : {-1.0f, 1.0f}) {
                float s = StreetFrom() + 4.0f;
                while (s < StreetTo() - 4.0f) {
                    const float width = random_.Range(7.0f, 13.0f);
                    const float depth = row == 0 ? random_.Range(8.0f, 12.0f) : random_.Range(10.0f, 16.0f);
                    float height = random_.Range(town.heights.x, town.heights.y);
                    if (row == 1) height = std::min(height * 1.3f, 80.0f);
                    const float centreAt = s + width * 0.5f;
                    if (centreAt > StreetTo()) break;
                    const PathSample at = SampleAt(centreAt);
                    const Vec3 right = RightOf(at.direction);
                    const float setBack =
                        street_ * 0.5f + kPavement + kFacadeGap + (row == 0 ? 0.0f : 16.0f) + depth * 0.5f;
                    const Vec3 facing = -right * side;
                    const Footprint footprint{at.position + right * (side * setBack), YawOf(facing),
                                              width * 0.5f, depth * 0.5f};
                    if (Blocked(corridors_, footprint, true) || Overlaps(placed_, footprint)) {
                        s += 3.0f;
                        continue;
                    }
                    placed_.push_back(footprint);
                    const Color color = kFacades[random_.Range(0, static_cast<int>(std::size(kFacades)) - 1)];
                    const bool gable = height < 12.0f && random_.Value() < 0.5f;
                    AppendBuilding(batcher_.At(Batch::Buildings, footprint.center), footprint.center,
                                   footprint.yaw, Vec3(width, height, depth), color, gable, random_);
                    AddSolid(footprint.center, footprint.yaw, Vec3(width, height, depth));
                    s += width + random_.Range(0.4f, 2.0f);
                }
            }
        }
        if (!town.trees) return;
        // Trees along both pavements, and a few scattered in the fields behind the houses.
        for (float side : {-1.0f, 1.0f}) {
            for (float s = StreetFrom() + random_.Range(4.0f, 10.0f); s < StreetTo();
                 s += random_.Range(10.0f, 16.0f)) {
                const PathSample at = SampleAt(s);
                const Vec3 base = at.position + RightOf(at.direction) * (side * (street_ * 0.5f + 1.5f));
                const Footprint spot{base, 0.0f, 0.6f, 0.6f};
                if (InGap(s) || Blocked(corridors_, spot, false) || Overlaps(placed_, spot)) continue;
                AppendTree(batcher_.At(Batch::Nature, base), base + Vec3(0.0f, kPavementHeight, 0.0f),
                           random_.Range(4.5f, 7.0f), random_);
            }
        }
        const int scattered = static_cast<int>(length_ / 8.0f);
        for (int k = 0; k < scattered; ++k) {
            const PathSample at = SampleAt(random_.Range(0.0f, length_));
            const float side = random_.Value() < 0.5f ? -1.0f : 1.0f;
            const Vec3 base = at.position + RightOf(at.direction) *
                                                (side * (street_ * 0.5f + random_.Range(42.0f, 110.0f)));
            const Footprint spot{base, 0.0f, 2.0f, 2.0f};
            const float height = random_.Range(5.0f, 9.0f);
            if (Blocked(corridors_, spot, true) || Overlaps(placed_, spot)) continue;
            placed_.push_back(spot);
            AppendTree(batcher_.At(Batch::Nature, base), base, height, random_);
        }
    }

    void PlanScenery() {
        const SceneryData& scenery = level_.scenery;
        for (const BuildingData& b : scenery.buildings) {
            AppendBuilding(batcher_.At(Batch::Buildings, b.position), b.position, b.yaw, b.size, b.color,
                           b.gable, random_);
            AddSolid(b.position, b.yaw, b.size);
        }
        for (const TreeData& t : scenery.trees)
            AppendTree(batcher_.At(Batch::Nature, t.position), t.position, t.height, random_);
        for (const WindmillData& mill : scenery.windmills) {
            AppendWindmillTower(batcher_.At(Batch::Buildings, mill.position), mill.position, mill.yaw,
                                mill.height);
            const Quat turn = platform::AngleAxisDegrees(mill.yaw, platform::kWorldUp);
            recipe_->blades.push_back({mill.position + turn * WindmillHubOffset(mill.height), turn, mill.min,
                                       mill.max,
                                       std::make_shared<const platform::Mesh>(
                                           MakeWindmillBlades(WindmillBladeRadius(mill.height)))});
        }
    }

    void PlanPaths() {
        for (const PathData& path : level_.paths) {
            PathPlacement placement{path.curve, {}};
            const float pathLength =
                static_cast<float>(platform::TrackCurve(path.curve.anchors, path.curve.closed).Length());
            const size_t count = path.followers.size();
            for (size_t k = 0; k < count; ++k) {
                const FollowerData& follower = path.followers[k];
                const platform::Mesh mesh = follower.kind == PropKind::Balloon ? MakeBalloon(follower.color)
                                            : follower.kind == PropKind::Plane ? MakePlane(follower.color)
                                                                               : MakeBird(follower.color);
                // Props on one path start spread along it rather than on top of each other.
                const float share = static_cast<float>(k) / static_cast<float>(count);
                placement.props.push_back({std::make_shared<const platform::Mesh>(mesh), follower,
                                           share * (follower.units ? pathLength : 1.0f)});
            }
            recipe_->paths.push_back(std::move(placement));
        }
    }

    // Where the cameras can be as the tram goes along the track and the street beyond its ends: the
    // chase camera behind and above it (lagging, shaken), the menu's beside and ahead of it, the
    // finish's ahead and to the other side, and the blends between them, all within one box of
    // offsets in the tram's frame; and the garage's camera.
    std::vector<CameraBox> TrackCameras() const {
        const Vec3 low(-12.0f, 2.5f, -28.0f), high(12.0f, 11.0f, 26.0f);
        std::vector<CameraBox> cameras;
        for (float s = StreetFrom(); s < StreetTo() + kSampleStep; s += kSampleStep) {
            const PathSample at = SampleAt(std::min(s, StreetTo()));
            CameraBox box;
            box.axes[0] = RightOf(at.direction);
            box.axes[1] = platform::kWorldUp;
            box.axes[2] = at.direction;
            const Vec3 middle = (low + high) * 0.5f;
            box.center =
                at.position + box.axes[0] * middle.x + box.axes[1] * middle.y + box.axes[2] * middle.z;
            box.half = (high - low) * 0.5f;
            cameras.push_back(box);
        }
        CameraBox garage;
        garage.center = game_scene::garage::kTramPos + Vec3(0.0f, 5.4f, -23.0f);
        cameras.push_back(garage);
        return cameras;
    }

    // The places the cameras look from, for what the houses hide: where the level's cameras stand
    // in the tram's frame (beside and ahead of it on the menu, behind and above it as it drives,
    // ahead and to the other side at the finish, half way between as they blend; either side, and
    // swung aside and up and down a little as they lag), each looking at the tram, wherever it is
    // along the street. A camera sees at most 66 degrees off where it looks; 70 allows for its swing.
    std::vector<Eye> Eyes() const {
        const Vec3 start(5.5f, 5.6f, 21.0f), chase(0.0f, 8.5f, -19.0f), finish(-8.0f, 3.5f, 18.0f);
        const Vec3 stands[] = {start, chase, finish, (start + chase) * 0.5f, (chase + finish) * 0.5f};
        const float cosHalf = std::cos(glm::radians(70.0f));
        std::vector<Eye> eyes;
        for (float s = StreetFrom(); s < StreetTo() + 2.0f * kSampleStep; s += 2.0f * kSampleStep) {
            const PathSample at = SampleAt(std::min(s, StreetTo()));
            const Vec3 right = RightOf(at.direction);
            const Vec3 tram = at.position + platform::kWorldUp * 1.5f;
            for (const Vec3& stand : stands)
                for (float side : {-1.0f, 1.0f}) {
                    if (stand.x == 0.0f && side > 0.0f) continue;
                    for (Vec3 swing : {Vec3(0.0f), Vec3(-2.5f, -1.5f, 0.0f), Vec3(2.5f, 1.5f, 0.0f)}) {
                        if (swing != Vec3(0.0f) && stand != chase) continue;  // the chase camera lags most
                        const Vec3 offset(stand.x * side + swing.x, stand.y + swing.y, stand.z);
                        Eye eye;
                        eye.position = at.position + right * offset.x + platform::kWorldUp * offset.y +
                                       at.direction * offset.z;
                        eye.forward = glm::normalize(tram - eye.position);
                        eye.cosHalf = cosHalf;
                        eyes.push_back(eye);
                    }
                }
        }
        Eye garage;
        garage.position = game_scene::garage::kTramPos + Vec3(0.0f, 5.4f, -23.0f);
        eyes.push_back(garage);
        return eyes;
    }

    void DropUnseenFaces() {
        const std::vector<CameraBox> cameras = TrackCameras();
        std::size_t triangles = 0;
        batcher_.ForEach([&](platform::Mesh& mesh) { triangles += mesh.indices.size() / 3; });
        // The search grows with triangles times camera places: a shipped level is under 1e8 (level
        // 50: 160k by 542). A town far beyond any shipped one is drawn whole rather than planned for
        // minutes; the picture is the same either way.
        constexpr double kSearchBudget = 1e9;
        if (static_cast<double>(triangles) * static_cast<double>(cameras.size()) > kSearchBudget) return;
        batcher_.ForEach([&](platform::Mesh& mesh) { DropFacesNoCameraSees(mesh, cameras); });
        const Occluders occluders(solids_, Eyes());
        std::vector<Vec3> path;
        for (const PathSample& s : samples_)
            path.push_back(s.position);
        // The houses' own faces are what they hide most; the trees and roads behind them are left
        // to the depth test, as testing their many small faces would slow the planning.
        batcher_.ForEach(Batch::Buildings, [&](platform::Mesh& mesh) { DropHiddenFaces(mesh, occluders); });
        batcher_.ForEach([&](platform::Mesh& mesh) { OrderNearestFirst(mesh, path); });
    }

    void AddSolid(Vec3 position, float yaw, Vec3 size) {
        const Quat turn = platform::AngleAxisDegrees(yaw, platform::kWorldUp);
        Solid solid;
        solid.center = position + Vec3(0.0f, size.y * 0.5f, 0.0f);
        solid.axes[0] = turn * Vec3(1, 0, 0);
        solid.axes[1] = turn * Vec3(0, 0, 1);
        solid.half = size * 0.5f;
        solids_.push_back(solid);
    }

    void PlanGround() {
        Vec3 low(1e9f), high(-1e9f);
        for (const PathSample& s : samples_) {
            low = glm::min(low, s.position);
            high = glm::max(high, s.position);
        }
        const float size = level_.scenery.ground.size;
        platform::Mesh ground = platform::MakePlane(size, size, level_.scenery.ground.color);
        const Vec3 centre((low.x + high.x) * 0.5f, 0.0f, (low.z + high.z) * 0.5f);
        for (auto& v : ground.vertices)
            v.position += centre;
        ground.name = "Ground";
        recipe_->statics.insert(
            recipe_->statics.begin(),
            {std::make_shared<const platform::Mesh>(std::move(ground)), materials_.ground});
    }

    const LevelData& level_;
    const platform::TrackCurve& curve_;
    SharedMaterials& materials_;
    std::shared_ptr<Recipe> recipe_;
    float length_ = 0.0f;
    float street_ = kDefaultStreet;
    Random random_;
    std::vector<PathSample> samples_;
    std::vector<Corridor> corridors_;
    std::vector<std::pair<float, float>> gaps_;  // along the track, where its pavements break
    std::vector<Footprint> placed_;
    std::vector<Solid> solids_;  // the houses' walls, which hide what is behind them
    StaticBatcher batcher_;
};

// ---------------------------------------------------------------------------------------------------
// Making the objects

GameObject& Child(GameObject& parent, const char* name) {
    return parent.world().CreateObject(name, &parent.transform());
}

void Draw(GameObject& object, MeshPtr mesh, MaterialPtr material) {
    auto& renderer = object.AddComponent<MeshRenderer>();
    renderer.mesh = std::move(mesh);
    renderer.sharedMaterial = std::move(material);
}

// Two red lamps in the dark housing of each sign of the crossing, blinking in turn while the train
// is near. Each crossing has its own pair of materials, so its lamps blink on their own.
void AddCrossingLights(GameObject& parent, GameObject& train, const TrainPlacement& placement) {
    static const MeshPtr lampMesh = [] {
        auto mesh = std::make_shared<platform::Mesh>();
        mesh->name = "CrossingLamp";
        AddSphere(*mesh, Vec3(0.0f), Vec3(0.24f, 0.24f, 0.12f), 12, 8, Color{1.0f, 0.12f, 0.08f, 1.0f});
        return MeshPtr(mesh);
    }();
    GameObject& object = Child(parent, "CrossingLights");
    auto& lights = object.AddComponent<game::CrossingLights>();
    lights.train = train.TransformRef();
    lights.trainLength = TrainLength(placement.data.wagons);
    lights.crossing = placement.crossing;
    lights.nearDistance = std::max(14.0f, std::abs(placement.data.speed) * 2.5f);
    for (auto& material : {&lights.lampA, &lights.lampB}) {
        *material = std::make_shared<platform::Material>("CrossingLamp", Color{0.28f, 0.22f, 0.22f, 1.0f});
        (*material)->unlit = true;
    }
    for (int sign = 0; sign < 2; ++sign) {
        const Quat facing = platform::LookRotation(placement.signFacing[sign]);
        for (int lamp = 0; lamp < 2; ++lamp) {
            GameObject& bulb = Child(object, "CrossingLamp");
            bulb.transform().SetPositionAndRotation(
                placement.signBase[sign] + facing * Vec3(lamp == 0 ? -0.3f : 0.3f, 2.1f, 0.2f), facing);
            Draw(bulb, lampMesh, lamp == 0 ? lights.lampA : lights.lampB);
        }
    }
}

platform::AnimationClip Wobble(const char* name) {
    using platform::AnimationCurve;
    using platform::TransformChannel;
    platform::AnimationClip clip(name);
    clip.loop = true;
    clip.AddTransformCurve("Body", TransformChannel::EulerZ,
                           AnimationCurve{{0.0f, 0.0f}, {0.35f, 7.0f}, {1.05f, -7.0f}, {1.4f, 0.0f}});
    clip.AddTransformCurve("Body", TransformChannel::PositionY,
                           AnimationCurve{{0.0f, 0.0f}, {0.7f, 0.4f}, {1.4f, 0.0f}});
    return clip;
}

// The monster wobbles while its animator runs; "Mouth_Open" drops its jaw and keeps it open.
void AddMonsterAnimator(GameObject& monster, bool running) {
    using platform::AnimationCurve;
    using platform::TransformChannel;
    auto& animator = monster.AddComponent<platform::Animator>();
    animator.AddBool("Mouth_Open");
    platform::AnimationClip opening = Wobble("Opening");
    opening.loop = false;
    opening.AddTransformCurve("Body/Jaw", TransformChannel::EulerX,
                              AnimationCurve::EaseInOut(0.0f, 0.0f, 0.3f, kMouthOpenDegrees));
    platform::AnimationClip open = Wobble("Open");
    open.AddTransformCurve("Body/Jaw", TransformChannel::EulerX,
                           AnimationCurve::Constant(0.0f, 1.4f, kMouthOpenDegrees));
    animator.AddState("Wobble", Wobble("Wobble"));
    animator.AddState("Opening", opening);
    animator.AddState("Open", open);
    animator.AddTransition("Wobble", {"Opening", {{"Mouth_Open", true}}});
    animator.AddTransition("Opening", {"Open", {}, 1.0f});
    animator.AddTransition("Opening", {"Wobble", {{"Mouth_Open", false}}});
    animator.AddTransition("Open", {"Wobble", {{"Mouth_Open", false}}});
    animator.SetEnabled(running);
}

// Long on purpose: it instantiates a planned level part by part (track, triggers, traffic, trains,
// scenery, paths) in the creation order the game's finds by name and type rely on; each part is a
// short loop over the recipe, and split apart they would only hand the root and the recipe around.
void BuildLevel(const Recipe& recipe, GameObject& root) {
    World& world = root.world();
    const SharedMaterials& materials = *recipe.materials;

    root.AddComponent<game::LevelColorCombo>().comboIndex = recipe.theme;

    GameObject& track = Child(root, "Track");
    track.SetTag("TramTrack");
    track.AddComponent<platform::Track>(*recipe.curve);

    GameObject& triggers = Child(root, "Triggers");
    for (size_t i = 0; i < recipe.triggers.size(); ++i) {
        const TriggerPlacement& placement = recipe.triggers[i];
        GameObject& volume = world.CreateObject(placement.data.tag, &triggers.transform());
        volume.SetTag(placement.data.tag);
        volume.transform().SetPositionAndRotation(placement.position, placement.rotation);
        auto& box = volume.AddComponent<platform::BoxCollider>();
        box.isTrigger = true;
        box.size = placement.data.size;
        if (!placement.data.monster) continue;
        const MonsterData& data = *placement.data.monster;
        const MonsterMeshes& meshes = recipe.monsters[i];
        // The trigger's first child; it faces the track and the tram coming towards it.
        GameObject& monster = Child(volume, "Monster");
        monster.transform().localPosition =
            Vec3(data.side * data.offset, -placement.data.size.y * 0.5f, 0.0f);
        monster.transform().localRotation =
            platform::AngleAxisDegrees(-data.side * 120.0f, platform::kWorldUp);
        monster.transform().localScale = Vec3(data.scale);
        GameObject& body = Child(monster, "Body");
        Draw(body, meshes.body, materials.characters);
        GameObject& jaw = Child(body, "Jaw");
        jaw.transform().localPosition = meshes.jawPivot;
        Draw(jaw, meshes.jaw, materials.characters);
        // Wake-up monsters stand still until their trigger switches the animation on.
        AddMonsterAnimator(monster, placement.data.tag != "WobboTrig");
        // It keeps its eyes on the tram, turning at most 120 degrees a second.
        auto& look = monster.AddComponent<game::LookAt>();
        look._startLooking = true;
        look.speedRot = 1.0f;
        look.rotCurve = platform::AnimationCurve::Linear(0.0f, 0.0f, 1.0f, 120.0f);
    }

    GameObject& traffic = Child(root, "Traffic");
    GameObject& container = Child(root, platform::TrafficSpawner::kContainerName);
    auto& spawner = traffic.AddComponent<platform::TrafficSpawner>();
    spawner.lanes = recipe.lanes;
    spawner.models = recipe.cars;
    spawner.seed = recipe.traffic.seed;
    spawner.minGap = recipe.traffic.minGap;
    spawner.container = container.AsRef();

    GameObject& trains = Child(root, "Trains");
    for (const TrainPlacement& placement : recipe.trains) {
        GameObject& start = Child(trains, "TrainStart");
        start.transform().SetPositionAndRotation(placement.start, placement.rotation);
        GameObject& target = Child(trains, "TrainTarget");
        target.transform().SetPositionAndRotation(placement.target, placement.rotation);
        GameObject& train = Child(trains, "Train");
        train.SetTag("Train");
        train.transform().SetPositionAndRotation(placement.position, placement.rotation);
        Draw(train, placement.mesh, materials.vehicles);
        // A trigger, so the tram hears of the train as a trigger entry and the train of its end volume.
        auto& box = train.AddComponent<platform::BoxCollider>();
        box.isTrigger = true;
        const float back = kWagonLength * static_cast<float>(placement.data.wagons);
        box.size = Vec3(3.0f, 3.4f, back + kWagonLength - 0.8f);
        box.center = Vec3(0.0f, 2.3f, -back * 0.5f);
        train.AddComponent<platform::Rigidbody>().isKinematic = true;
        auto& mover = train.AddComponent<game::TrainMove>();
        mover.target = target.TransformRef();
        mover.startposition = start.TransformRef();
        mover.speed = placement.data.speed;
        GameObject& end = Child(trains, "Trigger_train");
        end.SetTag("Trigger_train");
        end.transform().SetPositionAndRotation(placement.target + Vec3(0.0f, 2.5f, 0.0f), placement.rotation);
        auto& endBox = end.AddComponent<platform::BoxCollider>();
        endBox.isTrigger = true;
        endBox.size = Vec3(8.0f, 5.0f, 2.0f);
        AddCrossingLights(trains, train, placement);
    }

    GameObject& scenery = Child(root, "Scenery");
    for (const StaticMesh& piece : recipe.statics) {
        GameObject& object = world.CreateObject(piece.mesh->name, &scenery.transform());
        Draw(object, piece.mesh, piece.material);
    }
    for (const BladePlacement& blade : recipe.blades) {
        GameObject& object = Child(scenery, "WindmillBlades");
        object.transform().SetPositionAndRotation(blade.position, blade.rotation);
        Draw(object, blade.mesh, materials.buildings);
        auto& spin = object.AddComponent<game::Windmil_rotation>();
        spin.min = blade.min;
        spin.max = blade.max;
    }

    GameObject& paths = Child(root, "Paths");
    for (const PathPlacement& placement : recipe.paths) {
        GameObject& pathObject = Child(paths, "Path");
        auto& path = pathObject.AddComponent<game::SplineDone>();
        path.closedLoop = placement.curve.closed;
        for (const platform::TrackAnchor& a : placement.curve.anchors) {
            auto anchor = std::make_shared<game::Anchor>();
            anchor->position = a.position;
            anchor->handleAPosition = a.handleA;
            anchor->handleBPosition = a.handleB;
            path.anchorList.push_back(anchor);
        }
        for (const PropPlacement& prop : placement.props) {
            GameObject& object = Child(paths, "PathProp");
            Draw(object, prop.mesh, materials.props);
            auto& follower = object.AddComponent<game::splineFollower>();
            follower.spline = path.Self();
            follower.speed = prop.data.speed;
            follower.movementType =
                prop.data.units ? game::MovementType::Units : game::MovementType::Normalized;
            follower.moveAmount = prop.startAmount;
        }
    }
}

bool IsLevelName(const std::string& name) {
    if (name.empty() || name.size() > 4 || name[0] == '0') return false;
    return std::all_of(name.begin(), name.end(), [](char c) { return c >= '0' && c <= '9'; });
}

[[noreturn]] void RefuseFirstLevel(const std::string& problem) {
    throw ContentError(problem +
                       " (level 1 stands in for any level that cannot be read, so the game cannot start "
                       "without it)");
}

std::shared_ptr<const Template> ServeLevel(World& world, const std::string& assetsDir,
                                           const std::string& name) {
    if (!IsLevelName(name)) return nullptr;
    const int number = std::stoi(name);
    const std::string path = LevelPath(assetsDir, number);
    std::error_code error;
    const bool exists = std::filesystem::is_regular_file(path, error);
    if (!exists && number > kLevelCount) return nullptr;
    std::string problem = path + ": missing";
    if (exists) {
        try {
            return MakeLevelTemplate(world, LoadLevel(path), name);
        } catch (const ContentError& refused) {
            problem = refused.what();
        }
    }
    if (number == 1) RefuseFirstLevel(problem);
    // Served under the asked name, so Resources keeps it and the file is not read and logged again;
    // the build is level 1's own, planned once however many levels it stands in for.
    platform::LogWarning(problem, "; playing level 1 in its place");
    const std::shared_ptr<const Template> first = world.resources().Load("1");
    return std::make_shared<const Template>(name, [first](GameObject& root) { first->BuildInto(root); });
}

}  // namespace

// ---------------------------------------------------------------------------------------------------

SharedMaterials::SharedMaterials(World&) {
    const Theme& theme = Themes().front();
    auto make = [&](const char* name) {
        auto material = std::make_shared<platform::Material>(name);
        material->SetColor("_RimColor", theme.darkColor);
        return material;
    };
    // The ground and the roads are seen edge-on all the way to the horizon: a rim would darken
    // them everywhere, so they have none.
    ground = std::make_shared<platform::Material>("Ground");
    road = std::make_shared<platform::Material>("Road");
    buildings = make("Buildings");
    nature = make("Nature");
    vehicles = make("Vehicles");
    characters = make("Characters");
    props = make("Props");
    shield = std::make_shared<platform::Material>("Shield", Color{0.45f, 0.85f, 1.0f, 0.35f});
    shield->blend = platform::BlendMode::Alpha;
    shield->SetColor("_TintColor", Color{0.45f, 0.85f, 1.0f, 0.35f});
    sky = std::make_shared<platform::Material>("Sky");
    sky->unlit = true;
    sky->SetColor("_Tint", theme.lightColor);
}

std::vector<MaterialPtr> SharedMaterials::Themed() const {
    return {buildings, nature, vehicles, characters, props};
}

std::shared_ptr<const Template> MakeLevelTemplate(World& world, const LevelData& level,
                                                  const std::string& name) {
    std::shared_ptr<const Recipe> recipe = LevelPlanner(world, level).Plan();
    return std::make_shared<const Template>(name, [recipe](GameObject& root) { BuildLevel(*recipe, root); });
}

std::string LevelPath(const std::string& assetsDir, int number) {
    return assetsDir + "/levels/" + std::to_string(number) + ".json";
}

void RegisterLevels(World& world, const std::string& assetsDir) {
    // Refused here, before any scene: asked for later, level 1 would fail inside the menu's start-up,
    // which logs it and leaves a menu with nothing to play.
    const std::string first = LevelPath(assetsDir, 1);
    std::error_code error;
    if (!std::filesystem::is_regular_file(first, error)) RefuseFirstLevel(first + ": missing");
    try {
        LoadLevel(first);
    } catch (const ContentError& refused) {
        RefuseFirstLevel(refused.what());
    }
    world.resources().AddProvider(
        [&world, assetsDir](const std::string& name) { return ServeLevel(world, assetsDir, name); });
}

}  // namespace content
