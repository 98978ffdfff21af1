#pragma once
// SplineFollower: the tram's follower on its track, with the drive model inside. Holding (a touch, the
// mouse button or the up arrow) speeds the tram up towards followSpeed; letting go brakes it at the
// same rate; past the level-end trigger it cruises on to the finish by itself.

#include "platform/scene/game_object.h"
#include "platform/spline/track_follower.h"
#include "platform/ui/pointer_events.h"

namespace game {

class GamePlay;

class SplineFollower final : public platform::TrackFollower {
public:
    // `follow` (whether input drives) and `followSpeed` (top speed) are the track follower's own.
    float speed = 30.0f;        // cruise after the level-end trigger, before the factor 1.4
    float acceleration = 0.0f;  // units/s², up while holding and down while not
    float tempSpeed = 0.0f;     // the drive speed now, 0..followSpeed
    bool levelEnd = false;      // set by the level-end trigger, never reset
    platform::Ref<platform::GameObject> gameManager;  // "Game Manager", found on the first held frame

    // One frame's speed step with the frame's scaled delta time; stores and returns tempSpeed.
    float GetSpeed(bool isMoving);
    // The drive step, once per track tick.
    void LateRun();

protected:
    void OnTrackTick(float dt) override;

private:
    bool Holding() const;
    bool ControlSelected() const;
    void NotifyGameStarted();

    float dt_ = 0.0f;                   // the current tick's scaled delta time
    platform::Ref<GamePlay> gamePlay_;  // the flow controller on gameManager, found with it
};

// A screen area that switches a stopped follower back on when the player taps it.
class TouchArea final : public platform::Component, public platform::PointerHandler {
public:
    platform::Ref<SplineFollower> splineFollower;  // found on first need

    void OnPointerClick(const platform::PointerEventData& event) override;
    bool IsOpenScreen() const override { return true; }  // a press here drives
};

}  // namespace game
