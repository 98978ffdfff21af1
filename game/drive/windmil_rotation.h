#pragma once
// Windmil_rotation: spins a windmill's blades about their own Z axis at a speed drawn anew each frame.

#include "platform/scene/component.h"

namespace game {

class Windmil_rotation final : public platform::Component {
public:
    float windmil_speed = 0.0f;  // this frame's draw, degrees per second
    float min = 30.0f;
    float max = 150.0f;

protected:
    void Update() override;
};

}  // namespace game
