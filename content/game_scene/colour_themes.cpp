/*
 * Sets up the fog, the sky and the sun, then fills the theme changer with the colour pairs,
 * materials and light it works on. The fog takes its first colour straight from the first theme;
 * the changer itself is only loaded with data here, not run. The world must already hold the
 * SharedMaterials, and the wiring a theme changer.
 */
#include "content/game_scene/colour_themes.h"

#include "content/levels.h"
#include "content/themes.h"
#include "game/settings/render_pipeline_settings.h"
#include "platform/device/device.h"
#include "platform/render/render_components.h"
#include "platform/scene/service.h"

namespace content::game_scene::colour_themes {

void Build(const SceneWiring& wiring) {
    platform::World& world = wiring.world();
    const SharedMaterials& materials = world.System<SharedMaterials>();

    auto& settings = world.System<platform::RenderSettings>();
    settings.fog = true;
    settings.fogColor = Themes().front().lightColor;
    settings.fogStartDistance = 40.0f;
    settings.fogEndDistance = 220.0f;
    settings.skybox = materials.sky;

    GameObject& sun = world.CreateObject(kSun);
    sun.transform().SetLocalRotation(platform::EulerDegrees({50.0f, -30.0f, 0.0f}));
    auto& light = sun.AddComponent<platform::Light>();

    game::MaterialColorChanger& themes = *wiring.themes;
    for (const Theme& theme : Themes())
        themes.colorCombos.push_back({theme.lightColor, theme.darkColor});
    // There must be at least one theme, as front() of an empty list is undefined; the fog above
    // leans on the same first entry, so both start alike.
    themes.testColorCombo = themes.colorCombos.front();
    themes.materials = materials.Themed();
    themes.skyMats = {materials.sky};
    themes.lights = {light.Self()};
    themes.currentCombo = 0;

    // The render configuration by the device's memory, when the program has attached a device.
    if (platform::ServiceOf<platform::Device>(world)) {
        auto& quality = world.CreateObject(kRenderPipeline).AddComponent<game::RenderPipelineSettings>();
        quality.defaultRenderPipelineAsset = game::MobileRenderPipeline();
        quality.overrideRenderPipelineAsset = game::HighEndRenderPipeline();
    }
}

}  // namespace content::game_scene::colour_themes
