#pragma once
// The in-game panel: the whole screen is the touch area, the pause button slides in at the top left,
// the level label with the progress bar under it at the top centre, the balance top right.

#include "content/game_scene/scene_wiring.h"

namespace content::game_scene::game_panel {

inline constexpr const char* kPanel = "GamePanel";
inline constexpr const char* kTouchArea = "TouchArea";
inline constexpr const char* kPauseSlide = "PauseSlide";
inline constexpr const char* kPauseButton = "PauseButton";
inline constexpr const char* kLevelLabel = "LevelNo";
inline constexpr const char* kProgressBar = "LevelProgressBar";
inline constexpr const char* kCurrentLevel = "BarCurrentLevel";
inline constexpr const char* kNextLevel = "BarNextLevel";
inline constexpr const char* kBalance = "GameBalance";

inline constexpr const char* kNames[] = {kPanel,       kTouchArea,    kPauseSlide, kPauseButton, kLevelLabel,
                                         kProgressBar, kCurrentLevel, kNextLevel,  kBalance};

struct Built {
    Ref<platform::Button> pauseButton;  // opens the pause panel; wired by the entry point
    Ref<platform::Text> balance;
};

Built Build(const SceneWiring& wiring);

}  // namespace content::game_scene::game_panel
