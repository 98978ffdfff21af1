/*
 * Runs the main loop until the window is closed or a configured limit is reached, then returns
 * frame counts, timings and averages. Each pass pumps events, chooses a step length, may request a
 * screenshot, steps the world, swaps and checks the limits. Two clocks run side by side:
 * runSeconds adds up step lengths, while the performance counter gives wall time and the length of
 * the measured stretches. During the run the renderer and the window hold callbacks into the
 * adverts, which are removed before returning.
 */
#include "platform/backend/sdl/window_host.h"

#include <SDL2/SDL.h>

#include <algorithm>

#include "platform/ads/simulated_ad_network.h"
#include "platform/backend/sdl/ad_overlay_view.h"
#include "platform/backend/sdl/png_writer.h"
#include "platform/core/log.h"

namespace platform {

RunResult RunWindow(SdlWindow& window, World& world, const RunOptions& options) {
    GlRenderer& renderer = world.System<GlRenderer>();
    RunResult result;

    SimulatedAdNetwork* ads = options.ads;
    if (ads) {
        renderer.SetOverlayHook(
            [ads](OverlayPainter& painter) { DrawAdverts(painter, ads->Overlay(), ads->Banners()); });
        // The window is captured by reference and its size read at each press, so the adverts are
        // hit-tested against the current size after a resize.
        window.SetPressFilter([ads, &window](Vec2 position) {
            return PressAdverts(*ads, position, window.width(), window.height());
        });
    }

    const bool wantsShot = !options.screenshotPath.empty();
    float fixedDt = options.fixedDt;
    // Offscreen runs and runs that take a screenshot get a fixed step unless one was given, so
    // their simulated time does not depend on how fast the machine draws.
    if (fixedDt <= 0 && (window.offscreen() || wantsShot)) fixedDt = kDefaultFixedDt;
    bool shotRequested = false;
    double runSeconds = 0.0;
    bool stop = false;
    long long drawCallSum = 0, triangleSum = 0;
    bool measuring = false;
    Uint64 measuredSince = 0;

    const Uint64 frequency = SDL_GetPerformanceFrequency();
    const Uint64 start = SDL_GetPerformanceCounter();
    Uint64 last = start;
    auto elapsed = [&](Uint64 from, Uint64 to) {
        return static_cast<double>(to - from) / static_cast<double>(frequency);
    };

    while (!stop) {
        window.PumpEvents(world);
        if (window.quitRequested()) {
            // Leaves before stepping, so the pass in which the window closes is not counted as a
            // frame.
            result.closed = true;
            break;
        }
        const Uint64 now = SDL_GetPerformanceCounter();
        float dt = fixedDt;
        const float real = static_cast<float>(elapsed(last, now));
        // A near-zero first interval is raised to 0.0001 s and a long stall is cut to maxDt;
        // realDeltaTime below still receives the unclamped time.
        if (dt <= 0) dt = std::clamp(real, 0.0001f, options.maxDt);
        world.time().realDeltaTime = real;
        last = now;

        // The frame that reaches the screenshot's time is read back at its end (float steps summed
        // in double fall a hair short of round times, hence the tolerance). Times count in the run's
        // own clock, which goes on while the world stands still under an advert.
        // A frame before the first scene is active draws nothing but the clear colour: the earliest
        // picture is the first scene's first frame (a world without scenes draws what it holds).
        const double frameEnd = runSeconds + dt;
        const bool sceneShown =
            world.scenes().activeSceneIndex() >= 0 || world.scenes().sceneCountInBuildSettings() == 0;
        // A non-negative screenshotAtMeasured counts wall time within measured stretches and
        // cannot come due outside one. Otherwise the run's clock decides: with steps of 0.02 and
        // screenshotAt 1.0, the fiftieth frame ends at about 0.99999998, which the tolerance
        // accepts.
        const bool shotDue = options.screenshotAtMeasured >= 0
                                 ? measuring && result.measuredSeconds + elapsed(measuredSince, now) >=
                                                    options.screenshotAtMeasured
                                 : frameEnd + 1e-6 >= options.screenshotAt;
        if (wantsShot && !shotRequested && sceneShown && shotDue) {
            shotRequested = true;
            // Requested before the step so that this very frame is captured. The callback refers
            // to `result` and `options`, so it must run before this function returns.
            renderer.RequestCapture([&](const FramePixels& frame) {
                result.screenshotWritten = WritePng(options.screenshotPath, frame);
                if (result.screenshotWritten) LogInfo("screenshot: wrote ", options.screenshotPath);
            });
        }

        if (options.beforeStep) options.beforeStep(world, dt);
        const bool measure = !options.measured || options.measured(world);
        // Measuring starts or stops here. The GPU is drained before the clock is read, so work
        // from frames before the change is charged to the stretch it belongs to. Without a
        // `measured` callback this happens once, on the first pass.
        if (measure != measuring) {
            window.Finish();
            const Uint64 at = SDL_GetPerformanceCounter();
            if (measuring) result.measuredSeconds += elapsed(measuredSince, at);
            measuredSince = at;
            measuring = measure;
        }
        world.Step(options.frozen && options.frozen(world) ? 0.0f : dt);
        window.Swap();
        runSeconds = frameEnd;

        ++result.frames;
        if (measure) {
            ++result.measuredFrames;
            const int calls = renderer.lastFrame().drawCalls;
            drawCallSum += calls;
            triangleSum += renderer.lastFrame().triangles;
            result.maxDrawCalls = std::max(result.maxDrawCalls, calls);
        }

        // Limits are tested after the frame, so even a limit of 0 lets one frame through; a
        // negative frames, seconds or wallSeconds switches that limit off.
        if (shotRequested && options.quitAfterScreenshot) stop = true;
        if (options.frames >= 0 && result.frames >= options.frames) stop = true;
        if (options.seconds >= 0 && runSeconds + 1e-6 >= options.seconds) stop = true;
        const Uint64 at = SDL_GetPerformanceCounter();
        if (options.wallSeconds >= 0) {
            // Adds the stretch still open to those already closed: 2.0 s closed and 0.5 s running
            // give 2.5 s.
            const double measuredSoFar =
                options.measured ? result.measuredSeconds + (measuring ? elapsed(measuredSince, at) : 0.0)
                                 : elapsed(start, at);
            if (measuredSoFar >= options.wallSeconds) stop = true;
            // Gives up when the measured condition has not produced a single frame within
            // measureTimeout; this applies only when wallSeconds is in use.
            if (options.measured && result.measuredFrames == 0 &&
                elapsed(start, at) >= options.measureTimeout)
                stop = true;
        }
    }

    // The clock stops once the last frames are drawn, so the rate counts drawn frames, not issued ones.
    window.Finish();
    const Uint64 end = SDL_GetPerformanceCounter();
    result.wallSeconds = elapsed(start, end);
    // Closes a stretch still open when the loop ended; without a `measured` callback the next line
    // replaces the sum with the whole run's time.
    if (measuring) result.measuredSeconds += elapsed(measuredSince, end);
    if (!options.measured) result.measuredSeconds = result.wallSeconds;
    if (result.measuredFrames > 0) {
        result.averageFps = result.measuredSeconds > 0 ? result.measuredFrames / result.measuredSeconds : 0;
        result.averageDrawCalls = static_cast<double>(drawCallSum) / result.measuredFrames;
        result.averageTriangles = static_cast<double>(triangleSum) / result.measuredFrames;
    }
    if (ads) {
        // Both callbacks point at the adverts, and the filter at the window too, so they must not
        // outlive this run.
        renderer.SetOverlayHook({});
        window.SetPressFilter({});
    }
    return result;
}

}  // namespace platform
