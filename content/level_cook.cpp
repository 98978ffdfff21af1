/*
 * Turns a level's plan into the recipe of meshes and placements it is built from. CookLevel runs
 * one LevelCook, whose steps append scenery to a shared StaticBatcher; faces no camera can see are
 * then dropped from it, and what is left is collected into the recipe's statics. Trains, windmill
 * blades, monsters and path props bypass the batcher and go into the recipe as meshes of their
 * own. The steps depend on their order: the dropping needs all the batched scenery in place, and
 * collecting empties the batcher.
 */
#include "content/level_cook.h"

#include <algorithm>
#include <cmath>
#include <map>
#include <tuple>

#include "content/models.h"
#include "content/visibility.h"
#include "platform/render/render_components.h"

namespace content {
namespace {

using platform::GameObject;
using platform::MeshPtr;
using platform::MeshRenderer;
using platform::Template;
using platform::World;

constexpr size_t kChunkSamples = 80;  // track-long meshes are cut into pieces of this many samples
constexpr float kCell = 200.0f;       // static scenery merges per material within cells this wide
constexpr float kRoadHeight = 0.06f;
// Markings lie 0.03 above the asphalt, so the two surfaces never share a depth and flicker.
constexpr float kMarkHeight = 0.09f;

const Color kAsphalt{0.36f, 0.37f, 0.40f, 1.0f};
const Color kPavementTop{0.86f, 0.84f, 0.80f, 1.0f};
const Color kKerb{0.64f, 0.64f, 0.66f, 1.0f};
const Color kSleeper{0.52f, 0.37f, 0.24f, 1.0f};
const Color kRail{0.80f, 0.82f, 0.86f, 1.0f};
const Color kBallast{0.60f, 0.57f, 0.53f, 1.0f};
const Color kMark{0.97f, 0.97f, 0.93f, 1.0f};

// Panes: the houses' windows and doors, which lie on the walls.
enum class Batch { Road, Buildings, Panes, Nature };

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
            // The template holds shared pointers to the mesh and material, so each car built from
            // it adds a body object but no new geometry.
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
    // Cells are found by rounding down, not towards zero: x = -10 falls in cell -1 and x = 10 in
    // cell 0, where truncation would put both in a cell of double width. The entry is made on
    // first use. Adding entries to a std::map leaves the others where they are, so a caller may
    // hold two of these references at once, as the houses' walls and panes do.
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

    // Moves the meshes out as finished statics, in the map's order: by batch first, then by cell x
    // and z, so the same plan gives the same list. The batcher is empty afterwards.
    void Collect(const SharedMaterials& materials, std::vector<StaticMesh>& out) {
        for (auto& [key, mesh] : meshes_) {
            // A cell may have been asked for and given nothing, or have lost all its faces to the
            // visibility pass.
            if (mesh.indices.empty()) continue;
            const auto batch = static_cast<Batch>(std::get<0>(key));
            const MaterialPtr material = batch == Batch::Road     ? materials.road
                                         : batch == Batch::Nature ? materials.nature
                                                                  : materials.buildings;
            // Panes share the buildings' material, so they are named by batch to tell the two
            // apart: "Panes -1,2" is the panes' mesh of cell x = -1, z = 2.
            mesh.name = (batch == Batch::Panes ? std::string("Panes") : material->name) + " " +
                        std::to_string(std::get<1>(key)) + "," + std::to_string(std::get<2>(key));
            mesh.drawOnly = true;
            // Roads and railways lie on the ground, windows and doors on their walls.
            mesh.onSurface = batch == Batch::Road || batch == Batch::Panes;
            out.push_back({std::make_shared<const platform::Mesh>(std::move(mesh)), material});
        }
        meshes_.clear();
    }

private:
    std::map<std::tuple<int, int, int>, platform::Mesh> meshes_;
};

// The mesh is const from here on, so its name and flags must be set before it is passed in.
MeshPtr Share(platform::Mesh mesh) {
    return std::make_shared<const platform::Mesh>(std::move(mesh));
}

// ---------------------------------------------------------------------------------------------------
// Cooking a level

class LevelCook {
public:
    LevelCook(const LevelPlan& plan, World& world)
        : plan_(plan), street_(plan.street), materials_(world.System<SharedMaterials>()) {
        recipe_ = std::make_shared<Recipe>();
        recipe_->curve = plan.curve;
        recipe_->traffic = plan.traffic;
        recipe_->theme = plan.theme;
        recipe_->lanes = plan.lanes;
        recipe_->cars = world.System<TrafficLooks>().cars;
        // The recipe keeps a plain pointer to the world's materials, so it must not be used after
        // the world is gone.
        recipe_->materials = &materials_;
    }

    // Pieces merged into one mesh are appended in this order, and their triangles keep it through
    // the visibility pass where nearness ties: change it and the meshes' bytes change.
    std::shared_ptr<const Recipe> Cook() {
        for (const StreetPlan& street : plan_.streets)
            CookStreet(street);
        for (const TrainPlan& train : plan_.trains)
            CookTrain(train);
        CookTrackStreet();
        for (const Landmark& landmark : plan_.landmarks)
            CookLandmark(landmark);
        CookTriggers();
        for (const HousePlan& house : plan_.houses)
            AppendBuilding(batcher_.At(Batch::Buildings, house.position),
                           batcher_.At(Batch::Panes, house.position), house.position, house.yaw, house.size,
                           house.color, house.gable, house.look);
        for (const TreePlan& tree : plan_.trees)
            AppendTree(batcher_.At(Batch::Nature, tree.base), tree.base, tree.height, tree.look);
        for (const WindmillPlan& mill : plan_.windmills) {
            AppendWindmillTower(batcher_.At(Batch::Buildings, mill.base), mill.base, mill.yaw, mill.height);
            recipe_->blades.push_back({mill.blades, Share(MakeWindmillBlades(mill.blades.radius))});
        }
        CookPaths();
        // Runs once all the batched pieces are appended and before Collect moves the meshes away.
        DropUnseenFaces();
        batcher_.Collect(materials_, recipe_->statics);
        // Comes last because it puts the ground at the front of the statics that Collect has just
        // filled; this also keeps the ground out of the visibility pass.
        CookGround();
        return recipe_;
    }

private:
    // The surface, its dashed middle line and its pavements, which stop at the tram's street.
    void CookStreet(const StreetPlan& street) {
        const Vec3 at = street.at, along = street.along, side = street.side;
        const float keepOff = street.keepOff;
        const std::vector<PathSample> line{{street.a, along}, {street.b, along}};
        platform::Mesh& road = batcher_.At(Batch::Road, at);
        AddRibbon(road, line, 0, 1, -street.width * 0.5f, street.width * 0.5f, kRoadHeight, kAsphalt);
        // Dashes are 1.5 long and start every 4 units, one unit in from the end. A street of
        // length 20 has them centred at -8.25, -4.25, -0.25, 3.75 and 7.75; with a keepOff of 5
        // the middle three are left out, as they would lie on the tram's street.
        for (float t = -street.length * 0.5f + 1.0f; t + 1.5f < street.length * 0.5f; t += 4.0f) {
            if (std::abs(t + 0.75f) < keepOff) continue;
            const Vec3 p = at + along * (t + 0.75f) + Vec3(0.0f, kMarkHeight, 0.0f);
            AddQuad(road, p, side * 0.08f, along * -0.75f, kMark);
        }
        for (float end : {-1.0f, 1.0f}) {
            const Vec3 from = at + along * (end * keepOff), to = at + along * (end * street.length * 0.5f);
            // An arm that reaches less than one unit past the tram's street gets no pavement.
            if (street.length * 0.5f < keepOff + 1.0f) continue;
            // Both arms run in the direction of `along`, so left and right mean the same on each.
            // With length 20 and keepOff 5 the pieces go from -10 to -5 and from 5 to 10.
            const std::vector<PathSample> piece{{end < 0 ? to : from, along}, {end < 0 ? from : to, along}};
            for (float s : {-1.0f, 1.0f}) {
                // On the negative side the outer edge is the smaller number, so min and max below
                // hand over the edges in rising order on both sides.
                const float inner = s * street.width * 0.5f, outer = s * (street.width * 0.5f + kPavement);
                AddRaisedRibbon(road, piece, 0, 1, std::min(inner, outer), std::max(inner, outer),
                                kPavementHeight, kPavementTop, kKerb);
            }
        }
    }

    void CookTrain(const TrainPlan& train) {
        recipe_->trains.push_back({train, Share(MakeTrainMesh(train.data.wagons, train.data.color))});
        const Vec3 from = train.railFrom, to = train.railTo, along = train.along;
        std::vector<PathSample> rails;
        // Rounding up keeps the spacing at or below kSampleStep, and dividing by the step count
        // puts the first and last samples exactly on the two ends.
        const int steps = static_cast<int>(std::ceil(platform::Distance(from, to) / kSampleStep));
        for (int i = 0; i <= steps; ++i)
            rails.push_back(
                {platform::Lerp(from, to, static_cast<float>(i) / static_cast<float>(steps)), along});
        // Neighbouring pieces share their end sample, so no gap opens between them: 200 samples
        // give 0-80, 80-160 and 160-199. The condition stops before a piece of a single sample, so
        // 161 samples give just two pieces.
        for (size_t first = 0; first + 1 < rails.size(); first += kChunkSamples) {
            const size_t last = std::min(first + kChunkSamples, rails.size() - 1);
            std::vector<PathSample> piece(rails.begin() + static_cast<long>(first),
                                          rails.begin() + static_cast<long>(last) + 1);
            AddRailway(batcher_.At(Batch::Road, piece.front().position), piece, kSleeper, kRail, kBallast,
                       SamplesToKeep(piece, kBallastHalfWidth));
        }
    }

    // The tram's street: asphalt, the railway and kerbed pavements, in pieces along the track.
    void CookTrackStreet() {
        const std::vector<PathSample>& street = plan_.streetLine;
        const std::vector<float>& along = plan_.streetAlong;
        const size_t last = street.size() - 1;
        // Every band along the street is laid at the same samples, the widest band's.
        const std::vector<bool> keep = SamplesToKeep(street, street_ * 0.5f + kPavement + kFacadeGap);
        for (size_t first = 0; first < last; first += kChunkSamples) {
            const size_t end = std::min(first + kChunkSamples, last);
            // The first sample picks the cell for the whole piece, which may therefore reach
            // beyond that cell.
            const Vec3 where = street[first].position;
            platform::Mesh& road = batcher_.At(Batch::Road, where);
            AddRibbon(road, street, first, end, -street_ * 0.5f, street_ * 0.5f, kRoadHeight, kAsphalt, keep);
            std::vector<PathSample> piece(street.begin() + static_cast<long>(first),
                                          street.begin() + static_cast<long>(end) + 1);
            // The railway gets a copied piece that counts from 0, so its keep flags are cut from
            // the same range, shared end sample included.
            AddRailway(road, piece, kSleeper, kRail, kBallast,
                       std::vector<bool>(keep.begin() + static_cast<long>(first),
                                         keep.begin() + static_cast<long>(end) + 1));
            // Pavements and the white lines along the kerbs, broken where a street or a railway crosses.
            size_t runStart = 0, runEnd = 0;
            bool inRun = false;
            // Collects runs of samples without a break and lays each run when it ends. With
            // samples 0 to 80 and a break at 30 to 33, sample 30 closes the run 0-29, and sample
            // 80 closes the run 34-80. A run is always closed at the piece's end; the next piece
            // starts at that same sample, so the pavement carries on unbroken.
            for (size_t i = first; i <= end; ++i) {
                const bool open = plan_.PavementBreaksAt(along[i]);
                if (!open) {
                    if (!inRun) runStart = i;
                    inRun = true;
                    runEnd = i;
                }
                if ((open || i == end) && inRun) {
                    inRun = false;
                    // A single sample has no length to lay a band along.
                    if (runEnd == runStart) continue;
                    for (float s : {-1.0f, 1.0f}) {
                        // Up to the houses' fronts, so no strip of grass shows between them.
                        const float inner = s * street_ * 0.5f,
                                    outer = s * (street_ * 0.5f + kPavement + kFacadeGap);
                        AddRaisedRibbon(road, street, runStart, runEnd, std::min(inner, outer),
                                        std::max(inner, outer), kPavementHeight, kPavementTop, kKerb, keep);
                        // The line is 0.16 wide and centred 0.9 inside the kerb: on a street 10
                        // wide it covers 4.02 to 4.18 from the middle, on either side.
                        const float line = s * (street_ * 0.5f - 0.9f);
                        AddRibbon(road, street, runStart, runEnd, line - 0.08f, line + 0.08f, kMarkHeight,
                                  kMark, keep);
                    }
                }
            }
        }
    }

    void CookLandmark(const Landmark& landmark) {
        platform::Mesh& mesh = batcher_.At(Batch::Buildings, landmark.cell);
        switch (landmark.kind) {
            case LandmarkKind::CrossingSign:
                AppendCrossingSign(mesh, landmark.base, landmark.facing);
                break;
            case LandmarkKind::FinishArch:
                AppendFinishArch(mesh, landmark.base, landmark.facing, landmark.width);
                break;
            case LandmarkKind::TramStop:
                AppendTramStop(mesh, landmark.base, landmark.facing);
                break;
        }
    }

    // Each trigger gets an entry in `monsters`, with empty meshes when it has none, so that both
    // lists share one index.
    void CookTriggers() {
        for (const TriggerPlan& trigger : plan_.triggers) {
            recipe_->triggers.push_back(trigger);
            MonsterMeshes meshes{};
            if (trigger.data.monster) {
                MonsterModel model = MakeMonster(trigger.data.monster->color);
                meshes.body = Share(std::move(model.body));
                meshes.jaw = Share(std::move(model.jaw));
                meshes.jawPivot = model.jawPivot;
            }
            recipe_->monsters.push_back(meshes);
        }
    }

    void CookPaths() {
        for (const PathPlan& path : plan_.paths) {
            PathPlacement placement{path.curve, {}};
            for (const PropPlan& prop : path.props) {
                const FollowerData& follower = prop.data;
                // Any kind other than a balloon or a plane is made as a bird, so a new kind needs
                // its own case here.
                platform::Mesh mesh = follower.kind == PropKind::Balloon ? MakeBalloon(follower.color)
                                      : follower.kind == PropKind::Plane ? MakePlane(follower.color)
                                                                         : MakeBird(follower.color);
                placement.props.push_back({prop, Share(std::move(mesh))});
            }
            recipe_->paths.push_back(std::move(placement));
        }
    }

    // Thins the batched meshes in place: first the faces no camera place sees, then the building
    // and pane faces hidden behind solids, so the second search has fewer faces to test. Sorting
    // comes last, on what remains.
    void DropUnseenFaces() {
        const std::vector<CameraBox>& cameras = plan_.cameras;
        std::size_t triangles = 0;
        batcher_.ForEach([&](platform::Mesh& mesh) { triangles += mesh.indices.size() / 3; });
        // The search grows with triangles times camera places: a shipped level is under 1e8 (level
        // 50: 160k by 542). A town far beyond any shipped one is drawn whole rather than planned for
        // minutes; the picture is the same either way.
        constexpr double kSearchBudget = 1e9;
        // The product is taken in doubles, so it cannot wrap. Level 50 comes to about 8.7e7, well
        // below the budget; with its 542 camera places the limit lies near 1.85 million triangles.
        // Returning here skips the sorting as well.
        if (static_cast<double>(triangles) * static_cast<double>(cameras.size()) > kSearchBudget) return;
        batcher_.ForEach([&](platform::Mesh& mesh) { DropFacesNoCameraSees(mesh, cameras); });
        // The occluders come from the plan's solids and not from the meshes, so faces already
        // dropped leave no holes in what hides others.
        const Occluders occluders(plan_.solids, plan_.eyes);
        std::vector<Vec3> path;
        for (const PathSample& s : plan_.track)
            path.push_back(s.position);
        // The houses' own faces are what they hide most; the trees and roads behind them are left
        // to the depth test, as testing their many small faces would slow the planning.
        for (Batch batch : {Batch::Buildings, Batch::Panes})
            batcher_.ForEach(batch, [&](platform::Mesh& mesh) { DropHiddenFaces(mesh, occluders); });
        // Triangles near the track are drawn first, which lets the depth test reject more of what
        // lies behind them.
        batcher_.ForEach([&](platform::Mesh& mesh) { OrderNearestFirst(mesh, path); });
    }

    void CookGround() {
        const float size = plan_.ground.size;
        platform::Mesh ground = platform::MakePlane(size, size, plan_.ground.color);
        // The centre is added to the vertices themselves, as the entry made below holds just a
        // mesh and a material and no position.
        for (auto& v : ground.vertices)
            v.position += plan_.groundCentre;
        ground.name = "Ground";
        ground.groundPlane = true;
        recipe_->statics.insert(recipe_->statics.begin(), {Share(std::move(ground)), materials_.ground});
    }

    // Held by reference, so the plan must stay alive until Cook returns.
    const LevelPlan& plan_;
    float street_;
    SharedMaterials& materials_;
    std::shared_ptr<Recipe> recipe_;
    StaticBatcher batcher_;
};

}  // namespace

// A LevelCook serves a single Cook, since its batcher is emptied and its recipe handed out. The
// recipe is returned as const, so levels placed from it can share it.
std::shared_ptr<const Recipe> CookLevel(const LevelPlan& plan, World& world) {
    return LevelCook(plan, world).Cook();
}

}  // namespace content
