#include "game/flow/save_points.h"

#include "game/saved/saved_values.h"
#include "platform/prefs/prefs_access.h"
#include "platform/time/time.h"

namespace game {

void SaveOnLeave::OnApplicationPause(bool paused) {
    if (paused) Saved(world()).MakeDurable();
}

void SaveOnLeave::OnApplicationFocus(bool focused) {
    // Another window in front is often the first step of closing the game or turning off the machine.
    if (!focused) Saved(world()).MakeDurable();
}

void SaveFailedNotice::Update() {
    if (!notice) return;
    bool& told = world().System<SaveFailureTold>().told;
    if (!Saved(world()).SaveFailing()) {
        told = false;
        if (notice->activeSelf()) notice->SetActive(false);
        return;
    }
    if (!told) {
        told = true;
        shownFor_ = 0.0f;
        notice->SetActive(true);
        world().TraceEvent("save_failed_notice");
        return;
    }
    if (!notice->activeSelf()) return;
    // Real time: the notice also goes while the game stands still under a panel.
    shownFor_ += Time().unscaledDeltaTime;
    if (shownFor_ >= kShownSeconds) notice->SetActive(false);
}

}  // namespace game
