#pragma once
// TrainMove: drives a crossing train in a straight line to its target; a "Trigger_train" volume at the
// end of the run sends it back to its start, so trains keep crossing the track.

#include "platform/physics/collider.h"
#include "platform/scene/component.h"
#include "platform/scene/transform.h"

namespace game {

class TrainMove final : public platform::Component {
public:
    platform::Ref<platform::Transform> target;
    float speed = 0.0f;  // world units per second; negative moves away from the target
    platform::Ref<platform::Transform> startposition;

protected:
    void Update() override;
    // Heard even while disabled: a stopped train standing in the volume still jumps back.
    void OnTriggerEnter(platform::Collider& other) override;
};

}  // namespace game
