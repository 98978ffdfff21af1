#include "game/drive/level_progress_bar.h"

#include <algorithm>
#include <cstdint>
#include <string>

#include "game/flow/game_play.h"
#include "game/saved/keys.h"
#include "game/saved/saved_values.h"
#include "platform/prefs/prefs_access.h"
#include "platform/scene/world.h"

namespace game {

// The HUD shows in the middle of a frame and its start-up comes only in the next one: the numbers are
// written as it shows too, so its first drawn frame carries them.
void LevelProgressBar::OnEnable() {
    if (currentLevel && nextLevel) ShowLevelNumbers();
}

void LevelProgressBar::Start() {
    if (!_playerTransform) _playerTransform = GamePlay::instance->_MainTram->TransformRef();
    ShowLevelNumbers();
    if (auto track = world().FindWithTag("TramTrack")) spline = track->GetComponent<platform::Track>();
    previousPos = _playerTransform->position();
    maxDistance =
        spline && spline->HasCurve() ? static_cast<float>(spline->curve().LengthBetween(0.0, 1.0)) : 0.0f;
}

void LevelProgressBar::ShowLevelNumbers() {
    const std::int64_t passed = Saved(world()).GetInt(key::LevelCompleteFailNo);
    currentLevel->text = std::to_string(passed + 1);
    nextLevel->text = std::to_string(passed + 2);
}

void LevelProgressBar::Update() {
    if (!_playerTransform) return;
    const platform::Vec3 position = _playerTransform->position();
    distanceCovered += platform::Distance(position, previousPos);
    if (distanceCovered == 0.0f) return;  // not moved yet: the fill keeps its scene value
    previousPos = position;
    // A track without length has nothing left to cover: the bar is full rather than NaN.
    if (maxDistance <= 0.0f || !spline || !spline->HasCurve()) {
        uiFillImage->fillAmount = 1.0f;
        return;
    }
    // With an offset of 150 on a track of 1000, 350 covered gives 150 * 0.5 = 75 of lead, so the
    // bar shows 425. From 850 covered the lead is the whole 150, and the bar reaches the end.
    const float lead =
        distanceOffset * std::clamp((distanceCovered + distanceOffset) / maxDistance, 0.0f, 1.0f);
    uiFillImage->fillAmount = static_cast<float>(spline->curve().Travel(0.0, distanceCovered + lead));
}

}  // namespace game
