#include "game/settings/fps_counter.h"

#include <string>

#include "platform/time/time.h"
#include "platform/ui/text.h"

namespace game {

void FPSCounter::Update() {
    const platform::Time& time = Time();
    if (!(time.unscaledTime > _timer)) return;
    // A frame with no measured time has no rate: wait for the next one rather than show infinity.
    if (!(time.unscaledDeltaTime > 0.0f)) return;
    const double rate = 1.0 / static_cast<double>(time.unscaledDeltaTime);
    const long long fps = rate < 1e9 ? static_cast<long long>(rate) : 1000000000LL;  // truncated
    if (_fpsText) _fpsText->text = "FPS: " + std::to_string(fps);
    _timer = time.unscaledTime + _hudRefreshRate;
}

}  // namespace game
