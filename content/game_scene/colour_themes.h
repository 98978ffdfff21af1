#pragma once
// The town's light and colours: the sun, the fog and the sky, and the colour themes that tint them
// (and the scenery's rim) when the garage's start-up switches the theme changer on.

#include "content/game_scene/scene_wiring.h"

namespace content::game_scene::colour_themes {

inline constexpr const char* kSun = "Directional Light";
inline constexpr const char* kRenderPipeline = "Render Pipeline";

inline constexpr const char* kNames[] = {kSun};

// Fills the theme changer on the Game Manager (made by the caller, disabled).
void Build(const SceneWiring& wiring);

}  // namespace content::game_scene::colour_themes
