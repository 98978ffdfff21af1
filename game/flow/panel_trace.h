#pragma once
// PanelTrace: on each panel the flow controller holds; traces the panel's showing and hiding under the
// name of the controller's field, so a run's trace reads like the screens a player saw.

#include <string>

#include "platform/scene/component.h"

namespace game {

class PanelTrace final : public platform::Component {
public:
    std::string panelName;  // the GamePlay field that holds this panel

protected:
    void OnEnable() override;
    void OnDisable() override;
};

}  // namespace game
