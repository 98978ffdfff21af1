#pragma once
// The cameras: the main camera with the brain that shows the live virtual camera; the three virtual
// cameras of the rig (the menu's start camera, live at first; the follow camera, tagged and shaking on
// impacts; the level-end camera), the rig that points them at the tram; and the garage's camera on
// its stage. The renderer draws through the first camera tagged as main that is on: the main camera
// comes first, and the garage switches it off while it shows (and its buttons on again).

#include "content/game_scene/scene_wiring.h"

namespace content::game_scene::cameras {

inline constexpr const char* kMainCamera = "Main Camera";
inline constexpr const char* kGarageCamera = "Garage Camera";
inline constexpr const char* kStartCamera = "StartCamera";
inline constexpr const char* kFollowCamera = "FollowCamera";
inline constexpr const char* kLevelEndCamera = "LevelEndCamera";
inline constexpr const char* kRig = "CameraRig";

inline constexpr const char* kNames[] = {kMainCamera,   kGarageCamera,   kStartCamera,
                                         kFollowCamera, kLevelEndCamera, kRig};

inline constexpr const char* kFollowCameraTag = "FollowCamera";

struct Built {
    Ref<GameObject> mainCamera;
};

Built Build(const SceneWiring& wiring);

}  // namespace content::game_scene::cameras
