#pragma once
// The frame loop in a browser: the page's animation frames drive World::Step (whose Render phase draws
// into the canvas) at real time, clamped. The browser shows what was drawn when the frame returns; a
// hidden tab gets no frames, so the game stands still until it is shown again.
//
//   auto canvas = platform::WebCanvas::Open("#canvas", error);  // before the world's renderer
//   ...build the world...
//   platform::RunWebLoop(*canvas, world, options);                // returns at once; frames follow

#include <functional>

#include "platform/backend/web/web_canvas.h"

namespace platform {

class SimulatedAdNetwork;
class World;

struct WebRunOptions {
    float maxDt = 0.1f;  // frames longer than this (a stalled tab) count as this
    // The advert covering the game: drawn on top and given the presses that land on it.
    SimulatedAdNetwork* ads = nullptr;
    // Runs before each World::Step (a clock for outside services).
    std::function<void(World&, float dt)> beforeStep;
    // After the world has heard that the tab was hidden (true) or shown again (false).
    std::function<void(bool hidden)> onVisibility;
};

// What the loop has done so far.
struct WebLoopStats {
    long long frames = 0;
    double fps = 0.0;  // over the last whole second
    int drawCalls = 0;
};

// Installs the world's GlRenderer (if it is not there yet) and hands the loop to the browser. The
// canvas and the world must live as long as the page.
void RunWebLoop(WebCanvas& canvas, World& world, WebRunOptions options);
const WebLoopStats& WebLoopStatistics();

}  // namespace platform
