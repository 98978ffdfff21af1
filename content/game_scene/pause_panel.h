#pragma once
// The pause panel: a card on the veil with resume as its main button and home, restart and the
// in-game settings below it.

#include "content/game_scene/scene_wiring.h"

namespace content::game_scene::pause_panel {

inline constexpr const char* kPanel = "PausePanel";
inline constexpr const char* kResumeButton = "ResumeButton";
inline constexpr const char* kHomeButton = "HomeButton";
inline constexpr const char* kRestartButton = "RestartButton";
inline constexpr const char* kSettingsButton = "PauseSettingsButton";

inline constexpr const char* kNames[] = {kPanel, kResumeButton, kHomeButton, kRestartButton, kSettingsButton};

struct Built {
    Ref<GameObject> panel;
    Ref<platform::Button> settingsButton;  // opens the in-game settings; wired by the entry point
};

Built Build(const SceneWiring& wiring);

}  // namespace content::game_scene::pause_panel
