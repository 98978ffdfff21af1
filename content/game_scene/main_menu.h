#pragma once
// The main menu: the level progress display at the top, the balance top right, the pulsing hint to
// hold and drive, the garage and free-coins buttons sliding in from the left, settings and more
// games from the right; and the shade behind the top bar that goes when the run starts.

#include "content/game_scene/scene_wiring.h"

namespace content::game_scene::main_menu {

inline constexpr const char* kPanel = "MainMenu";
inline constexpr const char* kShade = "MenuShade";  // GamePlay.dummyPanel
inline constexpr const char* kLevelProgress = "LevelProgressMenu";
inline constexpr const char* kLevelLabel = "LevelNoMenu";
inline constexpr const char* kCurrentLevel = "MenuCurrentLevel";
inline constexpr const char* kNextLevel = "MenuNextLevel";
inline constexpr const char* kBalance = "MenuBalance";
inline constexpr const char* kTapToPlay = "TapToPlay";
inline constexpr const char* kTramsSlide = "TramsSlide";
inline constexpr const char* kGarageButton = "GarageButton";
inline constexpr const char* kStoreSlide = "StoreSlide";
inline constexpr const char* kFreeCoinsButton = "FreeCoinsButton";
inline constexpr const char* kSettingsSlide = "SettingsSlide";
inline constexpr const char* kSettingsButton = "MenuSettingsButton";
inline constexpr const char* kMoreGamesButton = "MoreGamesButton";

inline constexpr const char* kNames[] = {kPanel,         kShade,          kLevelProgress,  kLevelLabel,
                                         kCurrentLevel,  kNextLevel,      kBalance,        kTapToPlay,
                                         kTramsSlide,    kGarageButton,   kStoreSlide,     kFreeCoinsButton,
                                         kSettingsSlide, kSettingsButton, kMoreGamesButton};

struct Built {
    Ref<platform::Text> balance;
    Ref<platform::Button> settingsButton;  // opens the menu's settings; wired by the entry point
};

// The shade and the menu's screen, empty: made before the garage, since each opens the other.
GameObject& MakePanel(const SceneWiring& wiring);
// Fills `panel`; the garage button opens `garage`. The settings button is left to the caller.
Built Build(const SceneWiring& wiring, GameObject& panel, Ref<GameObject> garage);

}  // namespace content::game_scene::main_menu
