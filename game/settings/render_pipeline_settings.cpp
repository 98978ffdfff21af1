/*
 * Builds two fixed render configurations and, at start-up, installs one of the component's two
 * handles according to the device's memory.
 */
#include "game/settings/render_pipeline_settings.h"

#include <memory>

#include "platform/device/device.h"
#include "platform/scene/service.h"

namespace game {

platform::RenderPipelineHandle MobileRenderPipeline() {
    // The lambda runs once, on the first call, and later calls return the same handle. The asset
    // is const, so its users share one set of values that cannot be changed through the handle.
    static const platform::RenderPipelineHandle asset = [] {
        platform::RenderPipelineAsset a;
        a.name = "Mobile";
        a.renderScale = 1.0f;
        a.msaaSamples = 1;
        a.hdr = false;
        a.mainLightShadows = false;
        a.shadowResolution = 512;
        a.shadowDistance = 0.0f;
        a.softShadows = false;
        a.additionalLightsPerObject = 2;
        return std::make_shared<const platform::RenderPipelineAsset>(a);
    }();
    return asset;
}

platform::RenderPipelineHandle HighEndRenderPipeline() {
    static const platform::RenderPipelineHandle asset = [] {
        platform::RenderPipelineAsset a;
        a.name = "HighEnd";
        a.renderScale = 1.0f;
        a.msaaSamples = 4;
        a.hdr = false;
        a.mainLightShadows = true;
        a.shadowResolution = 2048;
        a.shadowDistance = 80.0f;
        a.softShadows = true;
        a.additionalLightsPerObject = 4;
        return std::make_shared<const platform::RenderPipelineAsset>(a);
    }();
    return asset;
}

void RenderPipelineSettings::Start() {
    platform::Device& device = *platform::ServiceOf<platform::Device>(world());
    // The limit itself belongs to the default side: 3500 MB takes the default asset, 3501 MB the
    // override.
    const platform::RenderPipelineHandle taken =
        device.SystemMemoryMb() <= kDefaultUpToMb ? defaultRenderPipelineAsset : overrideRenderPipelineAsset;
    // The graphics default and the quality setting get the same handle, so the two cannot disagree
    // after start-up.
    device.Graphics().defaultRenderPipeline = taken;
    device.Quality().renderPipeline = taken;
}

}  // namespace game
