#pragma once
// The loading screen the game scene reloads behind (next level, restart, home, skip), with its
// progress slider, and the loader that shows it.

#include "content/game_scene/scene_wiring.h"

namespace content::game_scene::loading_screen {

inline constexpr const char* kLoader = "LevelLoader";
inline constexpr const char* kPanel = "LoadingScreen";
inline constexpr const char* kSlider = "LoadingSlider";

inline constexpr const char* kNames[] = {kLoader, kPanel, kSlider};

// The loader first (every button that reloads the scene calls it), its screen later, on top of all.
Ref<game::LevelLoader> MakeLoader(platform::World& world);
void Build(const SceneWiring& wiring);

// A bar that fills and is not for dragging: a rounded track and a blue fill, 700 by 36.
platform::Slider& MakeProgressSlider(UiKit& kit, Transform& parent, const char* name, UiBox box);

}  // namespace content::game_scene::loading_screen
