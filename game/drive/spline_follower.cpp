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
    // The drive key is a press on no control, as a finger on empty screen is: it ends the selection.
    if (auto* events = world().FindSystem<platform::EventSystem>())
        if (world().System<platform::Input>().GetKeyDown(platform::Key::UpArrow))
            events->SetSelectedGameObject({});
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
    // A crashed tram brakes here too: a cruise carrying it on would take it past the finish before
    // a second chance could put it back.
    if (levelEnd && follow) Move(speed * 1.4f * dt_);
}

// Only the open screen drives: a touch on a card, its veil or a control does not, and the key stands
// for a finger on the middle of the screen.
bool SplineFollower::Holding() const {
    const auto& input = world().System<platform::Input>();
    const auto* events = world().FindSystem<platform::EventSystem>();
    if (!events) return input.GetKey(platform::Key::UpArrow) || input.touchCount() > 0;
    if (input.GetKey(platform::Key::UpArrow) && events->IsOpenScreen(input.screenSize() * 0.5f)) return true;
    return events->AnyTouchOnOpenScreen();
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
    // A won run stays stopped at its finish line: the finger lifted after it must not carry it on.
    if (GamePlay::instance && GamePlay::instance->outcome() == GamePlay::Outcome::Win) return;
    if (!splineFollower) splineFollower = world().FindObjectOfType<SplineFollower>();
    if (splineFollower && !splineFollower->enabled()) splineFollower->SetEnabled(true);
}

}  // namespace game
