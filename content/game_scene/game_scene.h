#pragma once
// The game's two scenes: the boot scene (build index 0), which loads the game scene behind its
// loading bar, and the game scene (1), rebuilt for every level.
//
// The game scene is built in this order, each part by its own builder: the Game Manager with the
// flow controller, the garage, the wallet and the theme changer; the level loader; sound; the
// cameras; light and themes; the main menu's and the garage's screens (empty: each opens the other);
// then on one canvas, bottom to top, the menu's and the garage's
// content, the in-game panel, pause, the two settings cards, the outcome panels, the notices and the
// loading screen. Last, what joins the parts: the buttons that open another part's panel, the
// balance labels and the paired settings controls.

#include <string>
#include <vector>

#include "content/tram_file.h"
#include "platform/scene/world.h"

namespace content {

struct GameSceneOptions {
    std::string assetsDir;
    bool debugBuild = false;  // adds the sample panel and the frame-rate label
};

// Registers the levels, the trams and both scenes.
void RegisterGameScenes(platform::World& world, const GameSceneOptions& options);

namespace game_scene {

inline constexpr const char* kGameManager = "Game Manager";
inline constexpr const char* kCanvas = "GameCanvas";

inline constexpr const char* kNames[] = {kGameManager, kCanvas};

// Builds the game scene into `world` (inside a scene load, or a test's World::Build); the levels and
// trams must be registered.
void Build(platform::World& world, const GameSceneOptions& options, const std::vector<TramData>& trams);

}  // namespace game_scene
}  // namespace content
