/*
 * Steps a world by a fixed amount until a frame count, a span of unscaled time or a caller's
 * condition ends the run; the two limits are tested before a step, the condition after it.
 */
#include "platform/backend/headless/headless_loop.h"

#include <cmath>
#include <stdexcept>

namespace platform {

HeadlessResult RunHeadless(World& world, const HeadlessOptions& options) {
    if (!(options.dt > 0.0f) || !std::isfinite(options.dt))
        throw std::invalid_argument("headless run: the time step must be positive, got " +
                                    std::to_string(options.dt));
    if (options.frames < 0 && options.seconds < 0 && !options.until)
        throw std::invalid_argument("headless run: no frame count, duration or end condition given");

    HeadlessResult result;
    const double start = world.time().unscaledTimeAsDouble;
    for (;;) {
        if (options.frames >= 0 && result.frames >= options.frames) break;
        // Float steps summed in double fall a hair short of round durations.
        if (options.seconds >= 0 && world.time().unscaledTimeAsDouble - start + 1e-6 >= options.seconds)
            break;
        if (options.beforeStep) options.beforeStep(world, options.dt);
        // A frozen frame still counts toward the frame limit.
        world.Step(options.frozen && options.frozen(world) ? 0.0f : options.dt);
        ++result.frames;
        if (options.until && options.until(world)) break;
    }
    // The world's clock, not the run's length: starting at 10 s and running for 2 s gives 12.
    result.seconds = world.time().unscaledTimeAsDouble;
    return result;
}

}  // namespace platform
