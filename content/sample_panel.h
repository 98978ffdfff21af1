#pragma once
// The sample panel: a small card at the bottom-right with a button that counts bell rings, a slider
// whose value is shown beside it and a toggle that switches between two tiny sub-panels, plus an
// "FPS: N" label at the top-right, under the balance. It shows the UI working in the level viewer.

#include <string>

#include "platform/scene/world.h"
#include "platform/ui/controls.h"
#include "platform/ui/text.h"

namespace content {

// Object names, for input scripts and tests that click by name.
inline constexpr const char* kSampleCanvas = "SampleCanvas";
inline constexpr const char* kBellButton = "BellButton";
inline constexpr const char* kSampleSlider = "SampleSlider";
inline constexpr const char* kMenuToggle = "MenuToggle";
inline constexpr const char* kSampleMenu = "SampleMenu";  // shown while the toggle is on
inline constexpr const char* kSampleInfo = "SampleInfo";  // shown while it is off
inline constexpr const char* kFpsLabel = "FPS";

struct SamplePanel {
    platform::Ref<platform::Canvas> canvas;
    platform::Ref<platform::Button> bell;
    platform::Ref<platform::Text> bellLabel;
    platform::Ref<platform::Slider> slider;
    platform::Ref<platform::Text> sliderLabel;
    platform::Ref<platform::Toggle> toggle;
    platform::Ref<platform::GameObject> menu;
    platform::Ref<platform::GameObject> info;
    platform::Ref<platform::Text> fps;
};

// Builds it on its own canvas (sort order 10, above the game's). Fonts come from assetsDir/fonts.
SamplePanel BuildSamplePanel(platform::World& world, const std::string& assetsDir);

}  // namespace content
