#include "content/game_scene/cameras.h"

#include "content/game_scene/garage.h"
#include "game/drive/camera_follow.h"
#include "platform/render/render_components.h"
#include "platform/vcam/impulse.h"
#include "platform/vcam/virtual_camera.h"

namespace content::game_scene::cameras {
namespace {

using platform::Vec3;

// Upright, the view across stays wide enough to see the cars coming from the sides, degrees.
constexpr float kMinAcross = 46.0f;

platform::VirtualCamera& Virtual(platform::World& world, const char* name, bool active) {
    GameObject& object = world.CreateObject(name);
    auto& camera = object.AddComponent<platform::VirtualCamera>();
    object.SetActive(active);
    return camera;
}

}  // namespace

Built Build(const SceneWiring& wiring) {
    platform::World& world = wiring.world();
    game::GamePlay& game = *wiring.gamePlay;
    Built built;

    // First of the two cameras tagged as main: while it is on, the renderer draws through it. The
    // garage switches it off and on (GamePlay.followCamera).
    GameObject& main = world.CreateObject(kMainCamera);
    main.SetTag("MainCamera");
    auto& lens = main.AddComponent<platform::Camera>();
    lens.fieldOfView = 55.0f;
    lens.minHorizontalFieldOfView = kMinAcross;
    lens.farClipPlane = 400.0f;
    lens.backgroundColor = palette::kSky;
    main.AddComponent<platform::CameraBrain>().defaultBlend = 0.9f;
    game.mainCamera = main.AsRef();
    game.followCamera = main.AsRef();
    built.mainCamera = main.AsRef();

    // The garage's camera films the stage, and zooms after a purchase; it draws whenever the main
    // camera is off, through the garage and its unlock card alike.
    GameObject& garageCamera = world.CreateObject(kGarageCamera);
    garageCamera.SetTag("MainCamera");
    // Aimed below the tram and far enough back that, sideways, the whole tram stands in the band
    // between the heading and the card under it.
    const Vec3 target = garage::kTramPos + Vec3(0.0f, -6.8f, 0.0f);
    const Vec3 eye = garage::kTramPos + Vec3(0.0f, 7.6f, -34.0f);
    garageCamera.transform().SetPositionAndRotation(eye, platform::LookRotation(target - eye));
    auto& garageLens = garageCamera.AddComponent<platform::Camera>();
    garageLens.fieldOfView = 55.0f;
    // Upright, the view widens until the turning tram fits across the screen.
    garageLens.minHorizontalFieldOfView = 36.0f;
    garageLens.farClipPlane = 200.0f;
    garageLens.backgroundColor = palette::kSky;
    wiring.selection->tramSelectionCam = garageLens.Self();

    // The menu's view: beside and ahead of the tram, low, the tram a little below the middle.
    platform::VirtualCamera& start = Virtual(world, kStartCamera, true);
    start.followOffset = {5.5f, 5.6f, 21.0f};
    start.lookAtOffset = {0.0f, 1.8f, -1.0f};
    start.screenOffset = {0.0f, 0.05f};
    start.fieldOfView = 50.0f;
    start.positionDamping = Vec3(0.6f);

    // Behind and above, as the player drives.
    platform::VirtualCamera& follow = Virtual(world, kFollowCamera, false);
    follow.gameObject().SetTag(kFollowCameraTag);
    follow.followOffset = {0.0f, 8.5f, -19.0f};
    follow.lookAtOffset = {0.0f, 1.5f, 6.0f};
    follow.positionDamping = Vec3(0.4f);
    follow.fieldOfView = 55.0f;
    follow.gameObject().AddComponent<platform::ImpulseListener>();
    game._FollowCamera = follow.gameObject().AsRef();

    // Ahead and to the side, the tram running towards it and past the finish.
    platform::VirtualCamera& levelEnd = Virtual(world, kLevelEndCamera, false);
    levelEnd.followOffset = {-8.0f, 3.5f, 18.0f};
    levelEnd.lookAtOffset = {0.0f, 1.5f, 0.0f};
    levelEnd.positionDamping = Vec3(1.2f);
    levelEnd.fieldOfView = 50.0f;
    levelEnd.blendIn = 1.2f;

    // Off until the garage has placed the tram: its start-up points the cameras at it.
    GameObject& rig = world.CreateObject(kRig);
    auto& follower = rig.AddComponent<game::CameraFollow>();
    follower.startCam = start.Self();
    follower.FollowCam = follow.Self();
    follower.LevelEndCam = levelEnd.Self();
    follower.SetEnabled(false);
    return built;
}

}  // namespace content::game_scene::cameras
