/*
 * Builds one overlay that stays active, hangs the flash veil and the pop-up on it as inactive
 * children, and hands both to the ImpactCues component there, so the component can switch them on
 * while they themselves are off.
 */
#include "content/game_scene/impact_cues.h"

#include "game/flow/crash_impact.h"

namespace content::game_scene::impact_cues {

void Build(const SceneWiring& wiring) {
    UiKit& kit = wiring.kit;
    // Always active and empty while idle: it takes no presses and draws nothing.
    GameObject& overlay = MakeScreen(kit, wiring.canvas, kOverlay, true);
    auto& cues = overlay.AddComponent<game::ImpactCues>();

    platform::Image& flash = kit.MakeVeil(overlay.transform(), kFlash);
    flash.raycastTarget = false;
    // White with zero alpha: switching the veil on shows nothing until its alpha is raised.
    flash.color = platform::Color{1.0f, 1.0f, 1.0f, 0.0f};
    flash.gameObject().SetActive(false);
    cues.flash = flash.Self();

    platform::Text& popup =
        kit.MakeText(overlay.transform(), kNearMiss, kNearMissText,
                     {{0.5f, 0.5f}, {0.0f, 170.0f}, {640.0f, 150.0f}}, type_size::kTitle, palette::kAccent);
    popup.raycastTarget = false;
    popup.gameObject().SetActive(false);
    cues.nearMiss = popup.Self();
}

}  // namespace content::game_scene::impact_cues
