#pragma once
// The 600-unit track on which the track toolkit and the Bezier path's walk are compared: timed against
// each other in the benchmarks, checked to agree in the tests.

#include <algorithm>
#include <vector>

#include "platform/spline/track_curve.h"

namespace platform::testing {

inline std::vector<TrackAnchor> ComparisonTrack() {
    const std::vector<Vec3> p = {{0, 0, 0},    {110, 0, 0},   {150, 0, 50}, {150, 4, 190},
                                 {90, 4, 260}, {110, 0, 360}, {188, 0, 377}};
    std::vector<TrackAnchor> anchors;
    const int n = static_cast<int>(p.size());
    for (int i = 0; i < n; ++i) {
        const Vec3 along = (p[std::min(i + 1, n - 1)] - p[std::max(i - 1, 0)]) / 6.0f;
        anchors.push_back({p[i], p[i] - along, p[i] + along});
    }
    return anchors;
}

}  // namespace platform::testing
