#pragma once
// FPSCounter: "FPS: N" in a label, N the whole frames per second of the latest frame, refreshed at
// most once per _hudRefreshRate seconds of unscaled time (so it keeps counting while paused).

#include "platform/scene/component.h"

namespace platform {
class Text;
}

namespace game {

class FPSCounter final : public platform::Component {
public:
    platform::Ref<platform::Text> _fpsText;
    float _hudRefreshRate = 1.0f;  // seconds between refreshes
    float _timer = 0.0f;           // unscaled time of the next refresh

protected:
    void Update() override;
};

}  // namespace game
