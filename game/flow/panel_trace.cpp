/*
 * Reports the component's enabling and disabling as "panel" events, with panelName read at that
 * moment.
 */
#include "game/flow/panel_trace.h"

#include <nlohmann/json.hpp>

#include "platform/scene/world.h"

namespace game {

void PanelTrace::OnEnable() {
    world().TraceEvent("panel", {{"name", panelName}, {"active", true}});
}

void PanelTrace::OnDisable() {
    world().TraceEvent("panel", {{"name", panelName}, {"active", false}});
}

}  // namespace game
