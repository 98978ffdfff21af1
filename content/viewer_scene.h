#pragma once
// The level viewer: level N with the first tram at the start of its track, traffic and trains
// running, a chase camera, and the tram moving at a constant speed while the player holds. It stands
// in for the game scene until the game's own flow and drive take over.

#include <string>

#include "platform/scene/world.h"
#include "platform/spline/track_follower.h"

namespace content {

struct ViewerOptions {
    int level = 1;
    float followSpeed = 12.0f;
    std::string assetsDir;
    bool samplePanel = true;  // the sample UI panel and the frame-rate label
};

// Replaces the game scene (build index 1) with the viewer of `options.level`.
void RegisterViewerScene(platform::World& world, const ViewerOptions& options);

// Drives the tram at followSpeed while a finger, the mouse button or the up arrow is held (a press on a
// UI control does not count).
class ViewerDrive final : public platform::TrackFollower {
protected:
    void Start() override;
    void OnTrackTick(float dt) override;
};

}  // namespace content
