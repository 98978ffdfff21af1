/*
 * Shapes a time fraction with the chosen curve after bringing it into 0..1, the range the formulas
 * and OutBounce rely on, and maps curve names to enum values.
 */
#include "platform/tween/ease.h"

#include <algorithm>

namespace platform {
namespace {

// Four parabolas that meet at height 1: n equals d squared, so at t = 1/d the first gives 1, and
// at 2/d the second gives 0.25 + 0.75 = 1.
float OutBounce(float t) {
    constexpr float n = 7.5625f;
    constexpr float d = 2.75f;
    if (t < 1.0f / d) return n * t * t;
    if (t < 2.0f / d) {
        t -= 1.5f / d;
        return n * t * t + 0.75f;
    }
    if (t < 2.5f / d) {
        t -= 2.25f / d;
        return n * t * t + 0.9375f;
    }
    t -= 2.625f / d;
    return n * t * t + 0.984375f;
}

}  // namespace

float ApplyEase(Ease ease, float t) {
    if (!(t >= 0.0f)) return 0.0f;  // NaN too
    t = std::min(t, 1.0f);
    const float u = 1.0f - t;
    switch (ease) {
        case Ease::Linear:
            return t;
        case Ease::InQuad:
            return t * t;
        case Ease::OutQuad:
            return 1.0f - u * u;
        case Ease::InOutQuad:
            // Both halves give 0.5 at t = 0.5; at 0.75, u is 0.25 and the result is 0.875.
            return t < 0.5f ? 2.0f * t * t : 1.0f - 2.0f * u * u;
        case Ease::InCubic:
            return t * t * t;
        case Ease::OutCubic:
            return 1.0f - u * u * u;
        case Ease::InOutCubic:
            return t < 0.5f ? 4.0f * t * t * t : 1.0f - 4.0f * u * u * u;
        case Ease::OutBack: {
            constexpr float c1 = 1.70158f;
            constexpr float c3 = c1 + 1.0f;
            const float v = t - 1.0f;
            // v runs from -1 to 0, so the start is 1 - c3 + c1 = 0 and the peak is about 1.1 near
            // t = 0.58.
            return 1.0f + c3 * v * v * v + c1 * v * v;
        }
        case Ease::OutBounce:
            return OutBounce(t);
    }
    return t;
}

bool ParseEase(std::string_view name, Ease& ease) {
    struct Named {
        std::string_view name;
        Ease ease;
    };
    static constexpr Named kNames[] = {
        {"Linear", Ease::Linear},         {"InQuad", Ease::InQuad},   {"OutQuad", Ease::OutQuad},
        {"InOutQuad", Ease::InOutQuad},   {"InCubic", Ease::InCubic}, {"OutCubic", Ease::OutCubic},
        {"InOutCubic", Ease::InOutCubic}, {"OutBack", Ease::OutBack}, {"OutBounce", Ease::OutBounce},
    };
    // The match is exact, case included; an unknown name leaves `ease` untouched.
    for (const auto& named : kNames)
        if (named.name == name) {
            ease = named.ease;
            return true;
        }
    return false;
}

}  // namespace platform
