/*
 * Turns a toggle's changes into a swap of two panels, listening from Awake until OnDestroy.
 */
#include "game/settings/switch_panels.h"

#include <stdexcept>

#include "platform/ui/controls.h"

namespace game {

void SwitchPanels::Awake() {
    toggle_ = gameObject().GetComponent<platform::Toggle>();
    if (!toggle_)
        throw std::logic_error("SwitchPanels on '" + gameObject().name() + "': no Toggle on this object");
    // The listener holds a reference it can test, so a call without a live component does nothing.
    platform::Ref<SwitchPanels> self = Self();
    listener_ = toggle_->onValueChanged.AddListener([self](bool isOn) {
        if (self) self->OnToggleClick(isOn);
    });
}

void SwitchPanels::OnDestroy() {
    if (toggle_) toggle_->onValueChanged.RemoveListener(listener_);
}

void SwitchPanels::OnToggleClick(bool isActive) {
    // Both are checked before either switches, so a throw leaves the panels unchanged.
    if (!Menu || !Panel)
        throw std::logic_error("SwitchPanels on '" + gameObject().name() + "': " + (Menu ? "Panel" : "Menu") +
                               " is not set");
    Menu->SetActive(isActive);
    Panel->SetActive(!isActive);
}

}  // namespace game
