#pragma once
// The frame loop of a window: pump events → World::Step (whose Render phase draws) → swap, until the
// window is closed or a stop condition is met. Windows use real time, clamped; offscreen runs,
// screenshots and benchmarks use a fixed step so the same inputs give the same frames.
//
//   auto window = platform::SdlWindow::Open({.width = 1280, .height = 720, .offscreen = offscreen});
//   platform::World world;                       // after the window: the world's renderer needs
//   ...build the world...                         // the window's GL context until it is destroyed
//   platform::RunOptions run;
//   run.screenshotPath = "shot.png"; run.screenshotAt = 3.0;
//   platform::RunResult result = platform::RunWindow(*window, world, run);

#include <functional>
#include <string>

#include "platform/backend/sdl/gl_renderer.h"
#include "platform/backend/sdl/sdl_window.h"

namespace platform {

class SimulatedAdNetwork;

inline constexpr float kDefaultFixedDt = 0.02f;  // as headless runs

struct RunOptions {
    // > 0: every frame advances by this much. 0: real time for a window, kDefaultFixedDt offscreen
    // or when a screenshot is asked for.
    float fixedDt = 0.0f;
    float maxDt = 0.1f;  // real-time frames longer than this (a stall, a breakpoint) count as this
    // Stop conditions; the first one met ends the run (a closed window always does).
    int frames = -1;
    double seconds = -1.0;      // of the run's time: the frames' steps, frozen ones included
    double wallSeconds = -1.0;  // of real time (benchmarks); of measured time when `measured` is set

    // Benchmarks: only frames drawn while this holds are measured (the boot screen, menus and
    // adverts are not the scene a benchmark means). The clock runs only while it holds, and waits
    // for the GPU at each start and stop so no other frame's drawing is counted.
    std::function<bool(const World&)> measured;
    double measureTimeout = 120.0;  // seconds of real time a run waits for `measured` to hold at all

    // A PNG of the first frame drawn at or after this much of the run's time.
    std::string screenshotPath;
    double screenshotAt = 0.0;
    bool quitAfterScreenshot = true;
    // >= 0: instead, the first frame after this much measured time (of `measured`, in real seconds).
    double screenshotAtMeasured = -1.0;

    // The advert covering the game: drawn on top and given the presses that land on it.
    SimulatedAdNetwork* ads = nullptr;

    // Runs before each World::Step (an input script, a clock for outside services).
    std::function<void(World&, float dt)> beforeStep;
    // While this holds (a full-screen advert covers the game, as on a phone where the game stands
    // still behind it) frames run with no time passing: nothing moves, the picture stays.
    std::function<bool(const World&)> frozen;
};

struct RunResult {
    int frames = 0;          // every one drawn: the run ends once the GPU has finished the last
    double wallSeconds = 0;  // until then
    double averageFps = 0;
    double averageDrawCalls = 0;
    int maxDrawCalls = 0;
    // Of the frames `measured` held for (all frames without it).
    int measuredFrames = 0;
    double measuredSeconds = 0;
    double averageTriangles = 0;
    bool screenshotWritten = false;
    bool closed = false;  // the player closed the window
};

// Installs the world's GlRenderer (if it is not there yet) and runs frames. Exceptions from the
// world's own hooks are logged by the world; anything else propagates.
RunResult RunWindow(SdlWindow& window, World& world, const RunOptions& options);

}  // namespace platform
