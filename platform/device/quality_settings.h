#pragma once
// Render quality as the game sets it: texture mip limit, per-pixel lights and the render pipeline
// configuration. Plain data that the renderer reads each frame.

#include <memory>
#include <string>

namespace platform {

// One rendering-pipeline configuration. Content defines a few of these; the game picks one by device
// memory and the renderer follows whichever is active.
struct RenderPipelineAsset {
    std::string name;
    float renderScale = 1.0f;  // fraction of the window's resolution the scene is drawn at
    int msaaSamples = 1;       // 1, 2, 4 or 8
    bool hdr = false;
    bool mainLightShadows = true;
    int shadowResolution = 1024;  // texels per side of the shadow map
    float shadowDistance = 50.0f;
    bool softShadows = false;
    int additionalLightsPerObject = 4;
};

using RenderPipelineHandle = std::shared_ptr<const RenderPipelineAsset>;

struct QualitySettings {
    // Number of highest-resolution mip levels skipped on every texture (0 = full resolution).
    int masterTextureLimit = 0;
    int pixelLightCount = 4;
    // The current quality level's pipeline; empty falls back to the graphics default.
    RenderPipelineHandle renderPipeline;
};

struct GraphicsSettings {
    RenderPipelineHandle defaultRenderPipeline;
};

}  // namespace platform
