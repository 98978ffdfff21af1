/*
 * Builds a playable scene around one level and one tram. Registration first makes the level and
 * tram resources known to the world, then hands the scene list a builder that runs when the scene
 * is built. The builder looks both up by name, adds light and fog, and points a virtual camera at
 * the tram. The render configuration and the sample panel are added only under their own
 * conditions.
 */
#include "content/viewer_scene.h"

#include <nlohmann/json.hpp>

#include "content/boot_scene.h"
#include "content/levels.h"
#include "content/sample_panel.h"
#include "content/trams.h"
#include "game/drive/viewer_drive.h"
#include "game/flow/contact_tracer.h"
#include "game/settings/render_pipeline_settings.h"
#include "platform/device/device.h"
#include "platform/render/render_components.h"
#include "platform/scene/service.h"
#include "platform/vcam/impulse.h"
#include "platform/vcam/virtual_camera.h"

namespace content {
namespace {

using platform::Color;
using platform::GameObject;
using platform::Vec3;
using platform::World;

void BuildViewer(World& world, const ViewerOptions& options) {
    auto& settings = world.System<platform::RenderSettings>();
    auto& materials = world.System<SharedMaterials>();
    settings.fog = true;
    settings.fogColor = {0.78f, 0.88f, 0.96f, 1.0f};
    settings.fogStartDistance = 40.0f;
    // Matches kOcclusionReach in content/visibility.h, which treats faces beyond 220 as pure fog
    // colour; moving the fog's end outwards means raising that constant too.
    settings.fogEndDistance = 220.0f;
    settings.skybox = materials.sky;

    auto& sun = world.CreateObject("Directional Light");
    sun.transform().SetLocalRotation(platform::EulerDegrees({50.0f, -30.0f, 0.0f}));
    sun.AddComponent<platform::Light>().color = {1.0f, 0.96f, 0.88f, 1.0f};

    // Levels are keyed by their plain decimal number, so level 1 loads as "1"; a number that finds
    // nothing ends in the exception below.
    const auto level = world.resources().Load(std::to_string(options.level));
    if (!level)
        throw std::runtime_error("no level " + std::to_string(options.level) + " in " + options.assetsDir);
    world.Instantiate(*level);

    const auto tramTemplate = world.resources().Load(TramTemplateName(0));
    GameObject& tram = world.Instantiate(*tramTemplate);
    auto& drive = tram.AddComponent<game::ViewerDrive>();
    drive.followSpeed = options.followSpeed;
    drive.follow = false;

    auto& camera = world.CreateObject("Main Camera");
    camera.SetTag("MainCamera");
    auto& lens = camera.AddComponent<platform::Camera>();
    lens.backgroundColor = settings.fogColor;
    // Past the fog's end at 220, so geometry has faded into the background before it is clipped.
    // kCameraReach relies on this value: 400 / cos(66°) is about 983, just under its 1000.
    lens.farClipPlane = 400.0f;
    camera.AddComponent<platform::CameraBrain>();

    auto& chase = world.CreateObject("Follow Camera");
    chase.SetTag("FollowCamera");
    auto& vcam = chase.AddComponent<platform::VirtualCamera>();
    // Both targets refer to the tram's transform, so the tram has to be instantiated before this
    // camera.
    vcam.follow = tram.TransformRef();
    vcam.lookAt = tram.TransformRef();
    vcam.followOffset = {0.0f, 8.5f, -19.0f};
    // From 19 behind to 6 ahead is 25 along, and from 8.5 down to 1.5 is a drop of 7, which tilts
    // the view about 16 degrees downwards.
    vcam.lookAtOffset = {0.0f, 1.5f, 6.0f};
    vcam.positionDamping = {0.4f, 0.4f, 0.4f};
    vcam.fieldOfView = 55.0f;
    chase.AddComponent<platform::ImpulseListener>();

    tram.AddComponent<game::ContactTracer>();

    // The render configuration by the device's memory, when the program has attached a device.
    if (platform::ServiceOf<platform::Device>(world)) {
        auto& quality = world.CreateObject("Render Pipeline").AddComponent<game::RenderPipelineSettings>();
        quality.defaultRenderPipelineAsset = game::MobileRenderPipeline();
        quality.overrideRenderPipelineAsset = game::HighEndRenderPipeline();
    }
    if (options.samplePanel) BuildSamplePanel(world, options.assetsDir);
}

}  // namespace

void RegisterViewerScene(World& world, const ViewerOptions& options) {
    RegisterLevels(world, options.assetsDir);
    RegisterTrams(world, options.assetsDir);
    // Captures the options by value, since the builder can run after the caller's reference has
    // gone.
    world.scenes().AddScene(kGameScene, "Viewer", [options](World& w) { BuildViewer(w, options); });
}

}  // namespace content
