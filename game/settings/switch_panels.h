#pragma once
// SwitchPanels: shows one of two panels by the Toggle on its own object: Menu while it is on,
// Panel while it is off. It follows changes only; the scene starts the two in step with the toggle.

#include "platform/scene/component.h"
#include "platform/scene/game_object.h"
#include "platform/ui/ui_event.h"

namespace platform {
class Toggle;
}

namespace game {

class SwitchPanels final : public platform::Component {
public:
    platform::Ref<platform::GameObject> Menu;
    platform::Ref<platform::GameObject> Panel;

    void OnToggleClick(bool isActive);

protected:
    // Subscribes to the toggle on this object.
    void Awake() override;
    void OnDestroy() override;

private:
    platform::Ref<platform::Toggle> toggle_;
    platform::ListenerId listener_ = 0;
};

}  // namespace game
