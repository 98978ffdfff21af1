/*
 * Scales each frame's random speed by the frame time: 90 over 0.02 s turns 1.8 degrees.
 */
#include "game/drive/windmil_rotation.h"

#include "platform/scene/world.h"

namespace game {

void Windmil_rotation::Update() {
    windmil_speed = world().random().Range(min, max);
    transform().Rotate(platform::Vec3(0.0f, 0.0f, windmil_speed * Time().deltaTime));
}

}  // namespace game
