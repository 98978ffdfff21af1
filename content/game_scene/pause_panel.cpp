/*
 * Builds the pause card hidden and wires its buttons to components that must already exist in the
 * wiring. The heading and buttons are children of the card, so they follow its placement. Resume
 * calls GamePlay and hides the panel, while home and restart pair their GamePlay call with a scene
 * load. The panel and the settings button go back to the caller as refs.
 */
#include "content/game_scene/pause_panel.h"

namespace content::game_scene::pause_panel {
namespace {

// A round button on the card with its caption under it.
platform::Button& CardButton(UiKit& kit, Transform& card, const char* name, Icon icon, const char* caption,
                             float x, platform::Color color) {
    constexpr float kY = 210.0f;  // the buttons' centre above the card's bottom
    const float side = control_size::kIconButton;
    platform::Button& button =
        kit.MakeIconButton(card, name, icon, {{0.5f, 0.0f}, {x, kY}, Vec2(side)}, color);
    // With the pivot in the middle, {x, kY} is the button's centre, so the row stays evenly spaced
    // at x = -220, 0 and 220 whatever the button's size.
    button.gameObject().GetComponent<platform::RectTransform>()->pivot = {0.5f, 0.5f};
    kit.MakeText(card, std::string(name) + " Caption", caption, {{0.5f, 0.0f}, {x, 56.0f}, {240.0f, 50.0f}},
                 type_size::kSmallest, palette::kMuted);
    return button;
}

}  // namespace

Built Build(const SceneWiring& wiring) {
    UiKit& kit = wiring.kit;
    Built built;
    GameObject& panel = MakeScreen(kit, wiring.canvas, kPanel, false);
    TracePanel(panel, "pausePanel");
    built.panel = panel.AsRef();
    // At 670 tall the card just fits the 678 units MakeModalCard finds between banner and HUD; a
    // taller one would be placed by the banner instead.
    platform::Image& card = MakeModalCard(kit, panel, "PauseCard", {820.0f, 670.0f});
    Transform& at = card.transform();

    kit.MakeText(at, "PauseHeading", "PAUSED", {{0.5f, 1.0f}, {0.0f, -48.0f}, {700.0f, 96.0f}},
                 type_size::kHeading, palette::kInk);

    platform::Button& resume = kit.MakePillButton(
        at, kResumeButton, "\u25B6  RESUME",
        {{0.5f, 1.0f}, {0.0f, -168.0f}, {600.0f, control_size::kMainButtonHeight}}, palette::kPrimary);
    ClickSound(resume, wiring);
    WIRE_OPERATION(resume, GamePlay, wiring.gamePlay, Resume);
    SetActiveOnClick(resume, panel.AsRef(), false);

    platform::Button& home = CardButton(kit, at, kHomeButton, Icon::Home, "HOME", -220.0f, palette::kPrimary);
    ClickSound(home, wiring);
    WIRE_OPERATION(home, GamePlay, wiring.gamePlay, Home);
    ReloadGameSceneOnClick(home, wiring);

    platform::Button& restart =
        CardButton(kit, at, kRestartButton, Icon::Restart, "RESTART", 0.0f, palette::kPrimary);
    ClickSound(restart, wiring);
    WIRE_OPERATION(restart, GamePlay, wiring.gamePlay, Restart);
    ReloadGameSceneOnClick(restart, wiring);

    platform::Button& settings =
        CardButton(kit, at, kSettingsButton, Icon::Gear, "SETTINGS", 220.0f, palette::kPrimary);
    ClickSound(settings, wiring);
    // This adds the GamePlay call but shows no panel, which is why the button is returned in
    // Built.
    WIRE_OPERATION(settings, GamePlay, wiring.gamePlay, SettingsClickedSS);
    built.settingsButton = settings.Self();
    return built;
}

}  // namespace content::game_scene::pause_panel
