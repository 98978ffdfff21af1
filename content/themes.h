#pragma once
// The town's colour themes: a light colour for the sky, the lights, the fog and the camera's
// background, and a dark colour for the scenery materials' rim, whose alpha is the rim's strength. A
// level names one by its index.

#include <vector>

#include "platform/core/math.h"

namespace content {

struct Theme {
    platform::Color lightColor;
    platform::Color darkColor;
};

// kThemeCount themes; the first is the default.
const std::vector<Theme>& Themes();

}  // namespace content
