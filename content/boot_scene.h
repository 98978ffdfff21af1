#pragma once
// The scenes of the build: 0 is the boot scene, 1 the game scene.
//
// The boot scene is the first thing a player sees, so it is small: the game's name on the sky, the
// loading bar that loads the game scene behind it, the privacy card with its accept button; and the
// ad facade, made here once for the whole run of the app.

#include <string>

#include "platform/scene/world.h"

namespace content {

inline constexpr int kBootScene = 0;
inline constexpr int kGameScene = 1;

namespace boot_scene {
inline constexpr const char* kCamera = "Boot Camera";
inline constexpr const char* kCanvas = "BootCanvas";
inline constexpr const char* kTitle = "GameTitle";
inline constexpr const char* kLoadingBar = "LoadingBar";
inline constexpr const char* kPrivacy = "PrivacyPolicy";
inline constexpr const char* kAcceptButton = "AcceptPolicyButton";
inline constexpr const char* kAdManager = "AdManager";
inline constexpr const char* kDebugConsole = "InGameDebugConsole";

inline constexpr const char* kNames[] = {kCamera,  kCanvas,       kTitle,     kLoadingBar,
                                         kPrivacy, kAcceptButton, kAdManager, kDebugConsole};
}  // namespace boot_scene

struct BootSceneOptions {
    std::string assetsDir;  // for the fonts
    // Seconds the bar takes to fill before the game scene may take over; 0 follows the load's own
    // progress instead (the game scene takes over as soon as it is ready).
    float loadingTime = 3.0f;
    // Where the bar starts (0..1), when the page before it showed the first part of the loading.
    float startFill = 0.0f;
};

void RegisterBootScene(platform::World& world, const BootSceneOptions& options);

}  // namespace content
