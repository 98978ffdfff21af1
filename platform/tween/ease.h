#pragma once
// Easing: shapes a tween's time fraction (0..1) into its travel fraction. Every curve starts at 0 and
// ends at 1; OutBack overshoots past 1 on the way.

#include <string_view>

namespace platform {

enum class Ease { Linear, InQuad, OutQuad, InOutQuad, InCubic, OutCubic, InOutCubic, OutBack, OutBounce };

// t is clamped to 0..1.
float ApplyEase(Ease ease, float t);

// "Linear", "OutQuad"... as content files name them; false when unknown.
bool ParseEase(std::string_view name, Ease& ease);

}  // namespace platform
