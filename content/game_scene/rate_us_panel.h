#pragma once
// The rate-us card, opened from the main menu's settings in the menu's place: five stars to tap, the
// chosen ones lit, submit, the thank-you, and a close button back to the menu.

#include <string>

#include "content/game_scene/scene_wiring.h"

namespace content::game_scene::rate_us_panel {

inline constexpr const char* kPanel = "RateUsPanel";
inline constexpr const char* kSubmit = "RateUsSubmit";
inline constexpr const char* kClose = "RateUsClose";
inline constexpr const char* kThanks = "RateUsThanks";

inline constexpr const char* kNames[] = {kPanel, kSubmit, kClose, kThanks};

inline constexpr int kStars = 5;
// Star n (1 to kStars): the dim star to tap, and the lit marker over it.
std::string StarName(int star);
std::string MarkerName(int star);

// The card closes back to `mainMenu`.
Ref<GameObject> Build(const SceneWiring& wiring, Ref<GameObject> mainMenu);

}  // namespace content::game_scene::rate_us_panel
