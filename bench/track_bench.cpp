// Finding a place by distance along a 600-unit track: the track toolkit's measured curve against the
// Bezier path's walk from the start. The walk's step of 1/2000 is the coarsest at which both agree to
// within a millimetre (tests/game/drive/spline_done_test.cpp checks it on this track); the step of
// 0.01 that its follower uses is timed beside it, though it misses by up to a few centimetres.

#include <benchmark/benchmark.h>

#include <algorithm>
#include <memory>
#include <vector>

#include "game/drive/spline_done.h"
#include "platform/scene/world.h"
#include "platform/spline/track_curve.h"
#include "tests/support/comparison_track.h"

namespace {

using platform::Vec3;

// Spread over the whole track in a fixed scrambled order, so neither side gains from the last call.
constexpr size_t kDistanceCount = 1024;
std::vector<float> Distances(double length) {
    std::vector<float> distances(kDistanceCount);
    unsigned state = 12345u;
    for (float& d : distances) {
        state = state * 1664525u + 1013904223u;
        d = static_cast<float>(length * (state >> 8) / 16777216.0);
    }
    return distances;
}

void BM_TrackTravel(benchmark::State& state) {
    const platform::TrackCurve curve(platform::testing::ComparisonTrack(), false);
    const auto distances = Distances(curve.Length());
    size_t i = 0;
    for (auto _ : state) {
        const double fraction = curve.Travel(0.0, distances[i]);
        benchmark::DoNotOptimize(curve.Evaluate(fraction));
        i = (i + 1) % kDistanceCount;
    }
}
BENCHMARK(BM_TrackTravel);

// Argument: walk steps over the whole path (step = 1 / argument).
void BM_SplineDoneGetPositionAtUnits(benchmark::State& state) {
    platform::World world;
    game::SplineDone* path = nullptr;
    world.Build([&] {
        path = &world.CreateObject("Path").AddComponent<game::SplineDone>();
        for (const auto& a : platform::testing::ComparisonTrack())
            path->anchorList.push_back(
                std::make_shared<game::Anchor>(game::Anchor{a.position, a.handleA, a.handleB}));
    });
    const float step = 1.0f / static_cast<float>(state.range(0));
    const auto distances = Distances(path->splineLength);
    size_t i = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(path->GetPositionAtUnits(distances[i], step));
        i = (i + 1) % kDistanceCount;
    }
}
BENCHMARK(BM_SplineDoneGetPositionAtUnits)->Arg(2000)->Arg(100)->Unit(benchmark::kMicrosecond);

}  // namespace
