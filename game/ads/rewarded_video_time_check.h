#pragma once
// RewardedVideoTimeCheck: game time stands still while its object is shown (the rewarded-video notice
// panel), and runs again when it is hidden.

#include "platform/scene/component.h"

namespace game {

class RewardedVideoTimeCheck final : public platform::Component {
protected:
    void OnEnable() override;
    void OnDisable() override;
};

}  // namespace game
