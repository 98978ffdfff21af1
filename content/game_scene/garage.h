#pragma once
// The garage: the previewed tram on a turntable (a stage far from the level, filmed by the garage
// camera), an information card per tram, the arrows, a buy button per tram on sale, the select
// button and the selected marker in one place under the card, the not-enough-coins notice, back,
// the balance; and the unlock panel with its effects after a purchase.

#include <string>

#include "content/game_scene/scene_wiring.h"

namespace content::game_scene::garage {

// Where the garage shows its trams, far from every level.
inline constexpr platform::Vec3 kTramPos{565.0f, 123.0f, -66.0f};

inline constexpr const char* kPanel = "TramSelectionPanel";
inline constexpr const char* kBackButton = "GarageBackButton";
inline constexpr const char* kHeading = "GarageHeading";
inline constexpr const char* kBalance = "GarageBalance";
inline constexpr const char* kLeftButton = "GarageLeftButton";
inline constexpr const char* kRightButton = "GarageRightButton";
inline constexpr const char* kSelectButton = "SelectTramButton";
inline constexpr const char* kSelectedMarker = "SelectedTram";
inline constexpr const char* kNotEnoughCoins = "NotEnoughCoins";
inline constexpr const char* kUnlockPanel = "TramUnlockPanel";
inline constexpr const char* kUnlockButton = "TramUnlockButton";
inline constexpr const char* kStage = "GarageStage";
inline constexpr const char* kBuyParticles = "TramBuyParticles";
inline constexpr const char* kGlowParticles = "TramGlowParticles";

inline constexpr const char* kNames[] = {kPanel,          kBackButton,   kHeading,      kBalance,
                                         kLeftButton,     kRightButton,  kSelectButton, kSelectedMarker,
                                         kNotEnoughCoins, kUnlockPanel,  kUnlockButton, kStage,
                                         kBuyParticles,   kGlowParticles};

// One card per tram, and a buy button for each tram after the first (tram 0 is everyone's).
std::string TramInfoName(int tram);
std::string BuyButtonName(int tram);

struct Built {
    Ref<platform::Text> balance;
};

// The garage's screen, empty and hidden: made before the main menu's content, since each opens the
// other.
GameObject& MakePanel(const SceneWiring& wiring);
// Fills `panel`; the back button shows `mainMenu` and `mainCamera` again.
Built Build(const SceneWiring& wiring, GameObject& panel, Ref<GameObject> mainMenu,
            Ref<GameObject> mainCamera);

}  // namespace content::game_scene::garage
