#pragma once
// ViewerDrive: the level viewer's drive. The tram moves at followSpeed while a finger, the mouse
// button or the up arrow is held (a press on a UI control does not count), along the level's track.

#include "platform/spline/track_follower.h"

namespace game {

class ViewerDrive final : public platform::TrackFollower {
protected:
    void Start() override;
    void OnTrackTick(float dt) override;
};

}  // namespace game
