#include "game/settings/fps_counter.h"

#include <string>

#include "platform/time/time.h"
#include "platform/ui/text.h"

namespace game {

void FPSCounter::Update() {
    const platform::Time& time = Time();
    if (!(time.unscaledTime > _timer)) return;
    // The frame's real length where the window measures it: a capture steps at a fixed rate, but its
    // label should show how fast frames are really drawn.
    const float frame = time.realDeltaTime > 0.0f ? time.realDeltaTime : time.unscaledDeltaTime;
    // A frame with no measured time has no rate: wait for the next one rather than show infinity.
    if (!(frame > 0.0f)) return;
    const double rate = 1.0 / static_cast<double>(frame);
    const long long fps = rate < 1e9 ? static_cast<long long>(rate) : 1000000000LL;  // truncated
    if (_fpsText) _fpsText->text = "FPS: " + std::to_string(fps);
    _timer = time.unscaledTime + _hudRefreshRate;
}

}  // namespace game
