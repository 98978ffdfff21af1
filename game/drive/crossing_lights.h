#pragma once
// CrossingLights: the lamps on the signs of a level crossing blink in turn while a train is near
// the tram's track, and are dark otherwise. Near means the nearest part of the train (its front
// and the wagons behind it) is within `nearDistance` of the crossing point.

#include <vector>

#include "platform/core/math.h"
#include "platform/render/material.h"
#include "platform/scene/component.h"
#include "platform/scene/transform.h"

namespace game {

class CrossingLights final : public platform::Component {
public:
    platform::Ref<platform::Transform> train;  // its front; the wagons trail behind it
    float trainLength = 0.0f;
    platform::Vec3 crossing{0.0f};
    float nearDistance = 14.0f;
    float blinkSeconds = 0.45f;  // each of the two lamps of a sign is lit this long in turn
    // The two alternating lamp materials: the first lights first.
    platform::MaterialPtr lampA, lampB;
    platform::Color lit{1.0f, 1.0f, 1.0f, 1.0f}, dark{0.28f, 0.22f, 0.22f, 1.0f};

    bool trainNear() const { return near_; }
    // Which lamp is lit `clock` seconds into a train's approach: 0 the first, 1 the second.
    static int LitLamp(float clock, float blinkSeconds);
    // The distance from `point` to the nearest part of a train whose front is at `front`, heading
    // `forward`, `length` long; on the ground (heights ignored).
    static float DistanceToTrain(platform::Vec3 point, platform::Vec3 front, platform::Vec3 forward,
                                 float length);

protected:
    void Start() override;
    void Update() override;

private:
    void Show(int litLamp);  // -1: both dark

    bool near_ = false;
    float clock_ = 0.0f;
    int shown_ = -2;  // what the lamps show now; -2 before the first frame
};

}  // namespace game
