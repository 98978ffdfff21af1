#pragma once
// The rate-us dialog, opened from the main menu's settings: five stars, rate and close, and a short
// thank-you; beside the rate button in the settings card, the share button.

#include "content/game_scene/scene_parts.h"
#include "game/settings/rate_us.h"

namespace content::game_scene::rate_us_panel {

inline constexpr const char* kPanel = "RateUs";
inline constexpr const char* kOpenButton = "RateUsButton";  // in the main menu's settings card
inline constexpr const char* kShareButton = "ShareButton";  // beside it
inline constexpr const char* kSubmit = "RateUsSubmit";
inline constexpr const char* kClose = "RateUsClose";
inline constexpr const char* kThanks = "RateUsThanks";
inline constexpr const char* kStar = "RateUsStar";  // 1 to 5 follow: "RateUsStar1" ...
inline constexpr int kStars = 5;

inline constexpr const char* kNames[] = {kPanel, kOpenButton, kShareButton, kSubmit, kClose, kThanks};

struct Built {
    Ref<GameObject> panel;
    Ref<game::RateUs> rateUs;
    Ref<game::ShareAppLink> share;
};

Built Build(const SceneParts& parts);

// The rate and share buttons at the bottom of the main menu's settings card (`card`, on `settings`).
void AddSettingsButtons(const SceneParts& parts, const Built& built, Ref<GameObject> settings,
                        Transform& card);

}  // namespace content::game_scene::rate_us_panel
