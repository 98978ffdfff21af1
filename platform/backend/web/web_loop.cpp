#include "platform/backend/web/web_loop.h"

#include <emscripten/emscripten.h>

#include <algorithm>
#include <string>

#include "platform/ads/simulated_ad_network.h"
#include "platform/backend/sdl/ad_overlay_view.h"
#include "platform/backend/sdl/gl_renderer.h"
#include "platform/scene/world.h"

namespace platform {

namespace {

struct Loop {
    WebCanvas* canvas = nullptr;
    World* world = nullptr;
    GlRenderer* renderer = nullptr;
    WebRunOptions options;
    double last = 0.0;  // ms, the browser's clock
    double secondStart = 0.0;
    long long secondFrames = 0;
    WebLoopStats stats;
};

// Static because the browser goes on using it after RunWebLoop has returned.
Loop& TheLoop() {
    static Loop loop;
    return loop;
}

void Frame(void* user) {
    Loop& loop = *static_cast<Loop*>(user);
    const double now = emscripten_get_now();
    const float dt = std::clamp(static_cast<float>((now - loop.last) / 1000.0), 0.0001f, loop.options.maxDt);
    loop.last = now;

    loop.canvas->MeasureFrame(now);
    loop.canvas->RefreshSize();
    if (loop.options.beforeStep) loop.options.beforeStep(*loop.world, dt);
    loop.world->Step(dt);

    ++loop.stats.frames;
    ++loop.secondFrames;
    loop.stats.drawCalls = loop.renderer->lastFrame().drawCalls;
    if (now - loop.secondStart >= 1000.0) {
        loop.stats.fps = loop.secondFrames * 1000.0 / (now - loop.secondStart);
        loop.secondStart = now;
        loop.secondFrames = 0;
    }
}

}  // namespace

void RunWebLoop(WebCanvas& canvas, World& world, WebRunOptions options) {
    Loop& loop = TheLoop();
    loop.canvas = &canvas;
    loop.world = &world;
    loop.options = std::move(options);
    loop.renderer = &world.System<GlRenderer>();
    canvas.Attach(world);

    if (SimulatedAdNetwork* ads = loop.options.ads) {
        // The close box is sized in the page's CSS pixels as well, so a finger finds it on any phone.
        loop.renderer->SetOverlayHook([ads, &canvas](OverlayPainter& painter) {
            DrawAdverts(painter, ads->Overlay(), ads->Banners(), canvas.pixelRatio());
        });
        canvas.SetPressFilter([ads, &canvas](Vec2 position) {
            return PressAdverts(*ads, position, canvas.width(), canvas.height(), canvas.pixelRatio());
        });
    }
    // A tab shown again resumes with a short frame, not the time it was away.
    canvas.SetVisibilityHook([&loop](bool hidden) {
        if (!hidden) loop.last = emscripten_get_now();
        if (loop.options.onVisibility) loop.options.onVisibility(hidden);
    });

    loop.last = loop.secondStart = emscripten_get_now();
    // 0 frames per second: the browser's animation frames; false: main goes on and returns.
    emscripten_set_main_loop_arg(Frame, &loop, 0, false);
}

// A reference to the live figures, which change with every frame; all zero before the first.
const WebLoopStats& WebLoopStatistics() {
    return TheLoop().stats;
}

}  // namespace platform
