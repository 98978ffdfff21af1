/*
 * Turns numbered level files into templates that build a level's objects, and hands them to the
 * world's resources by name. RegisterLevels checks that level 1 can be read, then adds a provider.
 * Each name the provider is asked for goes to ServeLevel, which loads the file, has it planned and
 * cooked into a recipe, and wraps that recipe in a template. Building the template runs
 * BuildLevel, which only reads the recipe, so everything built from it shares the same meshes and
 * materials. A numbered level that is missing or refused plays level 1 instead, while a failure of
 * level 1 itself is thrown.
 */
#include "content/levels.h"

#include <algorithm>
#include <cmath>
#include <filesystem>

#include "content/level_cook.h"
#include "content/level_plan.h"
#include "content/models.h"
#include "content/themes.h"
#include "game/drive/camera_follow.h"
#include "game/drive/crossing_lights.h"
#include "game/drive/crossing_traffic.h"
#include "game/drive/spline_done.h"
#include "game/drive/train_move.h"
#include "game/drive/windmil_rotation.h"
#include "game/economy/material_color_changer.h"
#include "platform/core/log.h"
#include "platform/physics/collider.h"
#include "platform/render/animator.h"
#include "platform/render/render_components.h"
#include "platform/spline/track.h"
#include "platform/traffic/traffic_spawner.h"

namespace content {
namespace {

using platform::GameObject;
using platform::MeshPtr;
using platform::MeshRenderer;
using platform::Template;
using platform::Transform;
using platform::World;

// Both the end of the opening clip and the held pose use this angle, so the jaw does not jump when
// one state hands over to the other.
constexpr float kMouthOpenDegrees = 38.0f;

// ---------------------------------------------------------------------------------------------------
// Making the objects

GameObject& Child(GameObject& parent, const char* name) {
    return parent.world().CreateObject(name, &parent.transform());
}

// The material is shared, not copied: changing it later changes every object drawn with it, which
// is how one lamp material serves a bulb on each of two signs.
void Draw(GameObject& object, MeshPtr mesh, MaterialPtr material) {
    auto& renderer = object.AddComponent<MeshRenderer>();
    renderer.mesh = std::move(mesh);
    renderer.sharedMaterial = std::move(material);
}

// Two red lamps in the dark housing of each sign of the crossing, blinking in turn while the train
// is near. Each crossing has its own pair of materials, so its lamps blink on their own.
void AddCrossingLights(GameObject& parent, GameObject& train, const TrainData& data, Vec3 crossing,
                       const Vec3 (&signBase)[2], const Vec3 (&signFacing)[2]) {
    // Built on the first call and kept for the rest of the run, so all crossings in all levels
    // share one mesh. The sphere is flattened to half its width along the sign's facing.
    static const MeshPtr lampMesh = [] {
        auto mesh = std::make_shared<platform::Mesh>();
        mesh->name = "CrossingLamp";
        AddSphere(*mesh, Vec3(0.0f), Vec3(0.24f, 0.24f, 0.12f), 12, 8, Color{1.0f, 0.12f, 0.08f, 1.0f});
        return MeshPtr(mesh);
    }();
    GameObject& object = Child(parent, "CrossingLights");
    auto& lights = object.AddComponent<game::CrossingLights>();
    lights.train = train.TransformRef();
    lights.trainLength = TrainLength(data.wagons);
    lights.crossing = crossing;
    // Two and a half times the speed whatever its sign, but at least 14: speed 4 gives 10, raised
    // to 14, and speed 8 gives 20. BuildLevel works out the waiting traffic's distance with the
    // same formula, so change both together.
    lights.nearDistance = std::max(14.0f, std::abs(data.speed) * 2.5f);
    // Goes through the addresses of the two members, so the new materials land in the component
    // itself. This has to come before the bulbs are drawn, as they take their materials from
    // there.
    for (auto& material : {&lights.lampA, &lights.lampB}) {
        *material = std::make_shared<platform::Material>("CrossingLamp", Color{0.28f, 0.22f, 0.22f, 1.0f});
        (*material)->unlit = true;
    }
    // Four bulbs share two materials: the lamp at -0.3 on both signs uses lampA and the one at
    // +0.3 uses lampB, so the two signs stay in step.
    for (int sign = 0; sign < 2; ++sign) {
        const Quat facing = platform::LookRotation(signFacing[sign]);
        for (int lamp = 0; lamp < 2; ++lamp) {
            GameObject& bulb = Child(object, "CrossingLamp");
            // The offset is in the sign's own frame and is turned by its facing before being added
            // to the base, so the lamps stay side by side and in front whichever way the sign
            // looks.
            bulb.transform().SetPositionAndRotation(
                signBase[sign] + facing * Vec3(lamp == 0 ? -0.3f : 0.3f, 2.1f, 0.2f), facing);
            Draw(bulb, lampMesh, lamp == 0 ? lights.lampA : lights.lampB);
        }
    }
}

// One cycle lasts 1.4. The roll and the hop both start and end at zero, so the loop has no jump.
// The hop peaks at 0.7, just as the roll passes through zero on its way from 7 to -7.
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
    // Starts from the wobble so that the body keeps moving while the jaw drops. The jaw is fully
    // down at 0.3, and the body's curves run on to 1.4; the clip plays once.
    platform::AnimationClip opening = Wobble("Opening");
    opening.loop = false;
    opening.AddTransformCurve("Body/Jaw", TransformChannel::EulerX,
                              AnimationCurve::EaseInOut(0.0f, 0.0f, 0.3f, kMouthOpenDegrees));
    platform::AnimationClip open = Wobble("Open");
    // Holds the jaw down for the whole 1.4 of the wobble, whose looping this clip keeps.
    open.AddTransformCurve("Body/Jaw", TransformChannel::EulerX,
                           AnimationCurve::Constant(0.0f, 1.4f, kMouthOpenDegrees));
    animator.AddState("Wobble", Wobble("Wobble"));
    animator.AddState("Opening", opening);
    animator.AddState("Open", open);
    animator.AddTransition("Wobble", {"Opening", {{"Mouth_Open", true}}});
    // Has no condition, so opening leads on to the held pose by itself. Clearing the flag returns
    // to the wobble from either state.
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
    // Runs by index because recipe.monsters lines up with recipe.triggers: a trigger's meshes are
    // found at its own place in the list.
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
        // The volume's origin is the middle of its box, so going down half the height puts the
        // monster on the box's floor. With side 1, offset 5 and a box 4 high it stands at (5, -2,
        // 0), turned by -120 degrees.
        monster.transform().SetLocalPosition(
            Vec3(data.side * data.offset, -placement.data.size.y * 0.5f, 0.0f));
        monster.transform().SetLocalRotation(
            platform::AngleAxisDegrees(-data.side * 120.0f, platform::kWorldUp));
        monster.transform().SetLocalScale(Vec3(data.scale));
        // The clips find their parts by the paths "Body" and "Body/Jaw", so these names and this
        // nesting must match them. Being the body's child, the jaw also follows its wobble.
        GameObject& body = Child(monster, "Body");
        Draw(body, meshes.body, materials.characters);
        GameObject& jaw = Child(body, "Jaw");
        // Puts the jaw's origin at its hinge, which is the point the animated X angle turns it
        // about.
        jaw.transform().SetLocalPosition(meshes.jawPivot);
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
    // Made before the trains because each train's CrossingTraffic below is given this spawner.
    auto& spawner = traffic.AddComponent<platform::TrafficSpawner>();
    spawner.lanes = recipe.lanes;
    spawner.models = recipe.cars;
    spawner.seed = recipe.traffic.seed;
    spawner.minGap = recipe.traffic.minGap;
    spawner.container = container.AsRef();

    GameObject& trains = Child(root, "Trains");
    for (const TrainPlacement& placement : recipe.trains) {
        // The start and the target are siblings of the train, not its children, so they stay where
        // they are while it moves.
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
        // The train's origin is the middle of its front vehicle and the wagons trail along
        // negative z. With 2 wagons of length L the box is 3L - 0.8 long and centred at -L, so it
        // stops 0.4 short of both ends of the train.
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
        // Raised by half its height, so the volume stands on the target's level and spans 0 to 5
        // above it. The train's box spans 0.6 to 4.0 above its own origin, so the two overlap when
        // the train arrives.
        end.transform().SetPositionAndRotation(placement.target + Vec3(0.0f, 2.5f, 0.0f), placement.rotation);
        auto& endBox = end.AddComponent<platform::BoxCollider>();
        endBox.isTrigger = true;
        endBox.size = Vec3(8.0f, 5.0f, 2.0f);
        AddCrossingLights(trains, train, placement.data, placement.crossing, placement.signBase,
                          placement.signFacing);
        // Every crossing in the town gets its own lamps, which watch the same train. They hang
        // under the trains' parent, not the train, so they stay at their signs.
        for (const TrainPlan::TownCrossing& town : placement.town)
            AddCrossingLights(trains, train, placement.data, town.crossing, town.signBase, town.signFacing);
        // One for each train, however many crossings it has, unlike the lamps.
        auto& waits = Child(trains, "CrossingTraffic").AddComponent<game::CrossingTraffic>();
        waits.spawner = spawner.Self();
        waits.train = mover.Self();
        waits.trainLength = TrainLength(placement.data.wagons);
        waits.nearDistance = std::max(14.0f, std::abs(placement.data.speed) * 2.5f);
    }

    GameObject& scenery = Child(root, "Scenery");
    // These objects are given no position: the vertices of the merged meshes are already where
    // they belong in the level.
    for (const StaticMesh& piece : recipe.statics) {
        GameObject& object = world.CreateObject(piece.mesh->name, &scenery.transform());
        Draw(object, piece.mesh, piece.material);
    }
    // The blades are kept out of the merged scenery because each set turns about its own origin.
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
            // New anchors are made on each build, so no two built levels share them and the recipe
            // stays untouched.
            auto anchor = std::make_shared<game::Anchor>();
            anchor->position = a.position;
            anchor->handleAPosition = a.handleA;
            anchor->handleBPosition = a.handleB;
            path.anchorList.push_back(anchor);
        }
        // Comes after the anchors are filled in, so a follower is never given a path that is still
        // empty of the recipe's anchors.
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

// Accepts "1" to "9999". The length limit keeps std::stoi from overflowing, and refusing a leading
// zero gives each level a single name, so "07" is not a second level 7.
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
    // A null result means the name is not a level's; nothing is logged.
    if (!IsLevelName(name)) return nullptr;
    const int number = std::stoi(name);
    const std::string path = LevelPath(assetsDir, number);
    std::error_code error;
    // The overload with an error code reports a failed lookup as false instead of throwing, so
    // such a file counts as missing.
    const bool exists = std::filesystem::is_regular_file(path, error);
    // Past kLevelCount a missing file means there is no such level, while up to it the gap is
    // filled by level 1. A file that does exist is served even past the count.
    if (!exists && number > kLevelCount) return nullptr;
    std::string problem = path + ": missing";
    if (exists) {
        try {
            // Planning and cooking also happen inside this try, so a ContentError from either
            // leads to level 1 just as one from reading does. Other exceptions pass through.
            return MakeLevelTemplate(world, LoadLevel(path), name);
        } catch (const ContentError& refused) {
            problem = refused.what();
        }
    }
    // This must stop here: going on, level 1 would ask the resources for itself as its own
    // replacement.
    if (number == 1) RefuseFirstLevel(problem);
    // Served under the asked name, so Resources keeps it and the file is not read and logged again;
    // the build is level 1's own, planned once however many levels it stands in for.
    platform::LogWarning(problem, "; playing level 1 in its place");
    const std::shared_ptr<const Template> first = world.resources().Load("1");
    // The captured pointer keeps level 1's template, and with it its recipe, alive as long as this
    // one.
    return std::make_shared<const Template>(name, [first](GameObject& root) { first->BuildInto(root); });
}

}  // namespace

// ---------------------------------------------------------------------------------------------------

SharedMaterials::SharedMaterials(World&) {
    // The materials start out in the first theme's colours.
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
    // The alpha of 0.35 needs the alpha blend mode set below to show the shield as see-through.
    shield = std::make_shared<platform::Material>("Shield", Color{0.45f, 0.85f, 1.0f, 0.35f});
    shield->blend = platform::BlendMode::Alpha;
    shield->SetColor("_TintColor", Color{0.45f, 0.85f, 1.0f, 0.35f});
    sky = std::make_shared<platform::Material>("Sky");
    sky->unlit = true;
    sky->SetColor("_Tint", theme.lightColor);
}

// Exactly the materials made with a rim colour; the ground, road, shield and sky are left out. The
// list holds shared pointers, so recolouring through it reaches every object drawn with them. A
// new rimmed material has to be added here as well.
std::vector<MaterialPtr> SharedMaterials::Themed() const {
    return {buildings, nature, vehicles, characters, props};
}

std::shared_ptr<const Template> MakeLevelTemplate(World& world, const LevelData& level,
                                                  const std::string& name) {
    // The costly work is done here and once, so its errors reach the caller now and not while a
    // scene is being built. The template's function holds the recipe and may run many times.
    std::shared_ptr<const Recipe> recipe = CookLevel(PlanLevel(level), world);
    return std::make_shared<const Template>(name, [recipe](GameObject& root) { BuildLevel(*recipe, root); });
}

// The number is written without padding, so level 7 of "assets" is "assets/levels/7.json".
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
        // The result is dropped: this only tests that the file can be read, and it is read again
        // when level 1 is first asked for.
        LoadLevel(first);
    } catch (const ContentError& refused) {
        RefuseFirstLevel(refused.what());
    }
    // The directory is copied because the provider outlives this call. The world is held by
    // reference, which works because the provider is kept by that world's own resources.
    world.resources().AddProvider(
        [&world, assetsDir](const std::string& name) { return ServeLevel(world, assetsDir, name); });
}

}  // namespace content
