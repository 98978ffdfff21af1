#pragma once
// LevelProgressBar: the HUD bar of how far the tram has come along the track, running ahead of it by a
// lead that grows towards the finish, with the current and next level numbers at its ends.

#include "platform/core/math.h"
#include "platform/scene/component.h"
#include "platform/scene/transform.h"
#include "platform/spline/track.h"
#include "platform/ui/graphic.h"
#include "platform/ui/text.h"

namespace game {

class LevelProgressBar final : public platform::Component {
public:
    platform::Ref<platform::Image> uiFillImage;
    platform::Ref<platform::Text> currentLevel;
    platform::Ref<platform::Text> nextLevel;
    float distanceOffset = 150.0f;  // the largest lead over the tram, world units
    platform::Ref<platform::Transform> _playerTransform;
    float distanceCovered = 0.0f;
    float maxDistance = 0.0f;
    platform::Vec3 previousPos{0.0f};
    platform::Ref<platform::Track> spline;

protected:
    void OnEnable() override;
    void Start() override;
    void Update() override;

private:
    void ShowLevelNumbers();
};

}  // namespace game
