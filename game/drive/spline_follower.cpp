#include "game/drive/spline_follower.h"

#include <algorithm>

#include "game/flow/game_play.h"
#include "platform/input/input.h"
#include "platform/scene/world.h"
#include "platform/ui/event_system.h"

namespace game {

float SplineFollower::GetSpeed(bool isMoving) {
    tempSpeed = isMoving ? std::min(tempSpeed + acceleration * dt_, followSpeed)
                         : std::max(tempSpeed - acceleration * dt_, 0.0f);
    return tempSpeed;
}

void SplineFollower::OnTrackTick(float dt) {
    dt_ = dt;
    LateRun();
}

void SplineFollower::LateRun() {
    // A press on a control keeps it selected until the player presses elsewhere: while it is, the
    // drive neither speeds up nor brakes, so tapping a button does not nudge the tram.
    if (!ControlSelected()) {
        if (follow && !levelEnd && Holding()) {
            NotifyGameStarted();
            tempSpeed = GetSpeed(true);
        } else {
            tempSpeed = GetSpeed(false);
        }
        Move(dt_ * tempSpeed);
    }
    if (levelEnd) Move(speed * 1.4f * dt_);
}

bool SplineFollower::Holding() const {
    const auto& input = world().System<platform::Input>();
    return input.GetKey(platform::Key::UpArrow) || input.touchCount() > 0;
}

bool SplineFollower::ControlSelected() const {
    const auto* events = world().FindSystem<platform::EventSystem>();
    return events && events->currentSelectedGameObject();
}

void SplineFollower::NotifyGameStarted() {
    // One lookup by name per tram; GameStarted itself tolerates being called every held frame.
    if (!gameManager) {
        gameManager = world().Find("Game Manager");
        if (gameManager) gamePlay_ = gameManager->GetComponent<GamePlay>();
    }
    if (gamePlay_) gamePlay_->GameStarted();
}

void TouchArea::OnPointerClick(const platform::PointerEventData&) {
    if (!splineFollower) splineFollower = world().FindObjectOfType<SplineFollower>();
    if (splineFollower && !splineFollower->enabled()) splineFollower->SetEnabled(true);
}

}  // namespace game
