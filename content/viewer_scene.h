#pragma once
// The level viewer: level N with the first tram at the start of its track, traffic and trains
// running, a chase camera, and the tram moving at a constant speed while the player holds. It stands
// in for the game scene until the game's own flow and drive take over.

#include <string>

#include "platform/scene/world.h"

namespace content {

struct ViewerOptions {
    int level = 1;
    float followSpeed = 12.0f;
    std::string assetsDir;
    bool samplePanel = true;  // the sample UI panel and the frame-rate label
};

// Replaces the game scene (build index 1) with the viewer of `options.level`; the boot scene is the
// caller's (content/boot_scene.h).
void RegisterViewerScene(platform::World& world, const ViewerOptions& options);

}  // namespace content
