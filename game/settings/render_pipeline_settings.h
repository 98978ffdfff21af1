#pragma once
// RenderPipelineSettings: picks, once at start-up, which of two render configurations the engine
// draws with, by the device's memory. Also our two configurations, for the scene to hand it.

#include "platform/device/quality_settings.h"
#include "platform/scene/component.h"

namespace game {

// No MSAA, no shadows, full resolution: what a phone with little memory can keep at frame rate.
platform::RenderPipelineHandle MobileRenderPipeline();
// 4× MSAA and soft main-light shadows for devices with memory to spare.
platform::RenderPipelineHandle HighEndRenderPipeline();

class RenderPipelineSettings final : public platform::Component {
public:
    platform::RenderPipelineHandle defaultRenderPipelineAsset;   // at most kDefaultUpToMb of memory
    platform::RenderPipelineHandle overrideRenderPipelineAsset;  // more than that

    static constexpr int kDefaultUpToMb = 3500;

protected:
    void Start() override;
};

}  // namespace game
