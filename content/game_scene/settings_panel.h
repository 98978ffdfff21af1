#pragma once
// The settings card, built twice: once opened from the main menu and once from the pause panel. Music
// and sound each have a mute button and a volume slider; vibration has a switch; the main menu's card
// also rates and shares the game. The two places'
// controls are the paired entries (0: main menu, 1: in game) of the audio settings and the flow
// controller's vibration icons.

#include "content/game_scene/scene_wiring.h"

namespace content::game_scene::settings_panel {

struct Names {
    const char* panel;
    const char* close;
    const char* musicButton;
    const char* musicSlider;
    const char* soundButton;
    const char* soundSlider;
    const char* vibrationOnButton;   // shown while vibration is off; switches it on
    const char* vibrationOffButton;  // shown while it is on; switches it off
};

inline constexpr Names kMenu{"MenuSettings",    "MenuSettingsClose", "MenuMusicButton", "MenuMusicSlider",
                             "MenuSoundButton", "MenuSoundSlider",   "MenuVibrationOn", "MenuVibrationOff"};
inline constexpr Names kGame{"GameSettings",    "GameSettingsClose", "GameMusicButton", "GameMusicSlider",
                             "GameSoundButton", "GameSoundSlider",   "GameVibrationOn", "GameVibrationOff"};

// The main menu's card alone also offers rating and sharing the game.
inline constexpr const char* kRateUsButton = "RateUsButton";
inline constexpr const char* kShareButton = "ShareButton";
// Where sharing puts the text on the clipboard, this says so for a moment.
inline constexpr const char* kCopiedNotice = "CopiedNotice";

// Which of the paired entries a place fills.
enum class Place { MainMenu = 0, InGame = 1 };

struct Built {
    Ref<GameObject> panel;
    Ref<platform::Button> close;
    Ref<platform::Slider> musicSlider, soundSlider;
    Ref<platform::Image> musicOn, musicOff, musicDimmed;
    Ref<platform::Image> soundOn, soundOff, soundDimmed;
    Ref<platform::Image> vibrationOn, vibrationOff;
    Ref<platform::Button> rateUs;  // the main menu's only; opens the rate-us card, wired by the entry point
};

Built Build(const SceneWiring& wiring, const Names& names, Place place);

}  // namespace content::game_scene::settings_panel
