#pragma once
// The frame loop without a window: a fixed time step, no drawing, as tests, the autopilot and
// recorded runs use it. The same inputs and seed give the same frames.

#include <functional>

#include "platform/scene/world.h"

namespace platform {

struct HeadlessOptions {
    float dt = 0.02f;
    // Stop conditions; the first one met ends the run. At least one is required.
    int frames = -1;
    double seconds = -1.0;              // of the world's unscaled time
    std::function<bool(World&)> until;  // asked after each frame

    // Runs before each World::Step (an input script, a clock for outside services).
    std::function<void(World&, float dt)> beforeStep;
    // While this holds (a full-screen advert covers the game, as on a phone where the game stands
    // still behind it) frames run with no time passing: nothing moves, the picture stays.
    std::function<bool(const World&)> frozen;
};

struct HeadlessResult {
    int frames = 0;
    double seconds = 0.0;  // unscaled world time at the end
};

// Throws std::invalid_argument for a step that is not positive or a run with no way to end.
HeadlessResult RunHeadless(World& world, const HeadlessOptions& options);

}  // namespace platform
