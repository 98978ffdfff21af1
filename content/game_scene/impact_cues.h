#pragma once
// The cues of a hit and of a near miss over the game: a full-screen flash (hidden while idle) and the
// "CLOSE!" pop-up above the tram, both driven by the game's ImpactCues component on their overlay.

#include "content/game_scene/scene_wiring.h"

namespace content::game_scene::impact_cues {

inline constexpr const char* kOverlay = "ImpactCues";
inline constexpr const char* kFlash = "HitFlash";
inline constexpr const char* kNearMiss = "NearMissPopup";

inline constexpr const char* kNames[] = {kOverlay, kFlash, kNearMiss};

inline constexpr const char* kNearMissText = "CLOSE!";

void Build(const SceneWiring& wiring);

}  // namespace content::game_scene::impact_cues
