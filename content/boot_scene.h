#pragma once
// The scenes of the build: 0 is the boot scene, 1 the game scene.

#include "platform/scene/world.h"

namespace content {

inline constexpr int kBootScene = 0;
inline constexpr int kGameScene = 1;

// Registers the scenes with the world's SceneManager (the game scene is a placeholder for now).
void RegisterScenes(platform::World& world);

}  // namespace content
