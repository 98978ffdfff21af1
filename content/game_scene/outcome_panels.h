#pragma once
// The panels after a run, each a card over the captured game view on the veil:
//   second chance  a countdown ring round the watch-a-video button, and no thanks;
//   win            the level number, the reward counting up, next level, double the reward;
//   lose           the level number, try again, skip the level for a video.
// And the win's two particle effects, in front of the main camera.

#include "content/game_scene/scene_wiring.h"

namespace content::game_scene::outcome_panels {

inline constexpr const char* kSecondChance = "SaveMePanel";
inline constexpr const char* kCountdown = "ChanceCountdown";
inline constexpr const char* kWatchButton = "SaveMeButton";
inline constexpr const char* kNoThanksButton = "NoThanksButton";
inline constexpr const char* kWin = "LevelCompletePanel";
inline constexpr const char* kWinLevel = "LevelCompleteNo";
inline constexpr const char* kWinCoins = "LevelCompleteCoins";
inline constexpr const char* kNextButton = "NextButton";
inline constexpr const char* kDoubleButton = "DoubleRewardButton";
inline constexpr const char* kLose = "LevelFailPanel";
inline constexpr const char* kLoseLevel = "LevelFailNo";
inline constexpr const char* kRetryButton = "TryAgainButton";
inline constexpr const char* kSkipButton = "SkipLevelButton";
inline constexpr const char* kWinParticles = "LevelCompleteParticles";
inline constexpr const char* kSunShine = "LevelCompleteSunShine";
inline constexpr const char* kWinBalance = "LevelCompleteBalance";
inline constexpr const char* kWinFlyingCoin = "LevelCompleteFlyingCoin";  // one of kFlyingCoins, numbered
inline constexpr int kFlyingCoins = 8;
inline constexpr const char* kWinConfetti = "LevelCompleteConfetti";  // one of kConfettiPieces, numbered
inline constexpr int kConfettiPieces = 48;

inline constexpr const char* kNames[] = {kSecondChance, kCountdown,    kWatchButton, kNoThanksButton,
                                         kWin,          kWinLevel,     kWinCoins,    kNextButton,
                                         kDoubleButton, kLose,         kLoseLevel,   kRetryButton,
                                         kSkipButton,   kWinParticles, kSunShine,    kWinBalance};

// How long the second chance waits for the player.
inline constexpr float kCountdownSeconds = 5.0f;

// `mainCamera` carries the win's particles.
void Build(const SceneWiring& wiring, Transform& mainCamera);

}  // namespace content::game_scene::outcome_panels
