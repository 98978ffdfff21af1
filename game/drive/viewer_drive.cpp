/*
 * Sets `follow` from the held input on each track tick, before the base tick runs, so the base
 * sees this tick's input; the track is found by tag at start.
 */
#include "game/drive/viewer_drive.h"

#include "platform/input/input.h"
#include "platform/scene/world.h"
#include "platform/ui/event_system.h"

namespace game {
namespace {

bool HoldIsDown(platform::World& world) {
    auto& input = world.System<platform::Input>();
    if (input.GetKey(platform::Key::UpArrow)) return true;
    // A lifted finger can still be listed with phase Ended or Canceled, so the count alone would
    // prolong the hold.
    const bool pressed = input.touchCount() > 0
                             ? input.GetTouch(0).phase != platform::TouchPhase::Ended &&
                                   input.GetTouch(0).phase != platform::TouchPhase::Canceled
                             : input.GetMouseButton(0);
    return pressed && !world.System<platform::EventSystem>().IsPointerOverUI();
}

}  // namespace

void ViewerDrive::Start() {
    // Every object of the scene exists by now.
    if (auto track = world().FindWithTag("TramTrack")) SetTrack(track->GetComponent<platform::Track>());
}

void ViewerDrive::OnTrackTick(float dt) {
    follow = HoldIsDown(world());
    TrackFollower::OnTrackTick(dt);
}

}  // namespace game
