#pragma once
// Level templates: Resources::Load("N") builds level N from <assets>/levels/N.json.
//
// A level's root holds, in this order:
//   "Track"                 tagged "TramTrack", with the Track the tram's follower is given
//   "Triggers"              one volume per trigger, named and tagged by its tag; a monster trigger's
//                           first child is the monster, whose Animator has the bool "Mouth_Open"
//   "Traffic"               the TrafficSpawner (the game sets its car counts)
//   "TrafficCarsContainer"  the road cars, tagged "TrafficCar"
//   "Trains"                per crossing: "Train" (tagged, TrainMove, trigger box, kinematic body),
//                           its "TrainStart" and "TrainTarget", and a "Trigger_train" volume at the
//                           end of its run
//   "Scenery"               the ground and the town merged into a few meshes per material, and the
//                           windmills' blades with Windmil_rotation
//   "Paths"                 the Bezier paths (SplineDone) and the props that follow them
// Everything is placed in world coordinates; the root stands at the origin.

#include <memory>
#include <string>
#include <vector>

#include "content/level_file.h"
#include "game/saved/keys.h"
#include "platform/render/material.h"
#include "platform/scene/world.h"

namespace content {

using platform::MaterialPtr;

// The materials every level and tram of one world share: recolouring one (as a colour theme does)
// recolours everything drawn with it. All but the shield and the sky are white and take their
// colours from the meshes.
class SharedMaterials final : public platform::WorldSystem {
public:
    explicit SharedMaterials(platform::World& world);

    MaterialPtr ground, road, buildings, nature, vehicles, characters, props;
    MaterialPtr shield;  // "_TintColor" carries its opacity
    MaterialPtr sky;     // "_Tint"

    // The materials whose "_RimColor" takes a theme's dark colour (all but the ground, the roads, the
    // shield and the sky).
    std::vector<MaterialPtr> Themed() const;
};

// The game's levels, each from its own file.
inline constexpr int kLevelCount = game::kShippedLevels;

// Adds the resources provider for level names "1", "2", ...: a level whose file is missing or broken
// (players may edit their assets) is logged once, naming the file and what is wrong, and level 1 is
// played in its place under the asked name. Level 1 stands in for the others, so a missing or broken
// level 1 throws ContentError, here at once. Names beyond the game's levels are served only when their file
// exists.
void RegisterLevels(platform::World& world, const std::string& assetsDir);

// The template of a level already read.
std::shared_ptr<const platform::Template> MakeLevelTemplate(platform::World& world, const LevelData& level,
                                                            const std::string& name);

// The levels' file names in <assets>/levels in play order ("1.json", "2.json", ...).
std::string LevelPath(const std::string& assetsDir, int number);

}  // namespace content
