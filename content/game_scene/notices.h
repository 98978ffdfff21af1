#pragma once
// The notices: the rewarded-video notice (no connection, no video) with its close button, the warning
// after a harmless touch of a car, the tutorial's instructions with the button that drives on, and
// the word that progress cannot be saved.

#include <string>
#include <vector>

#include "content/game_scene/scene_wiring.h"

namespace content::game_scene::notices {

inline constexpr const char* kRewardedNotice = "RewardedVideoPanel";
inline constexpr const char* kRewardedText = "RewardedVideoText";
inline constexpr const char* kRewardedClose = "RewardedVideoClose";
inline constexpr const char* kCollisionWarning = "CollisionWarning";
inline constexpr const char* kInstructions = "InstructionPanel";
inline constexpr const char* kInstructionsResume = "InstructionResume";
inline constexpr const char* kSaveFailed = "SaveFailedNotice";

inline constexpr const char* kNames[] = {kRewardedNotice,   kRewardedText, kRewardedClose,
                                         kCollisionWarning, kInstructions, kInstructionsResume,
                                         kSaveFailed};

// What the saving notice says.
inline constexpr const char* kSaveFailedHeading = "Progress can't be saved";
inline constexpr const char* kSaveFailedHint = "Free up some storage space on this device";

// The notice's texts, by the reason a video cannot be asked for.
inline constexpr int kNoConnection = 0;
inline constexpr int kNoVideo = 1;
std::vector<std::string> WarningMessages();

void Build(const SceneWiring& wiring);

}  // namespace content::game_scene::notices
