// Frames drawn through the GL renderer into an offscreen 1280×720 surface: level 1 as the viewer
// shows it, and a larger town-sized scene of
// repeated models (houses, trees, cars, sleepers), under fog, with a sky and the sun's shadows.
// On a machine without a GPU this measures Mesa's software rasteriser; LP_NUM_THREADS holds it to
// fewer cores, as a weak phone would have.

#include <benchmark/benchmark.h>

#include <chrono>
#include <cmath>
#include <cstdlib>
#include <glm/gtc/matrix_transform.hpp>
#include <memory>

#include "content/viewer_scene.h"
#include "game/settings/render_pipeline_settings.h"
#include "platform/backend/sdl/gl_renderer.h"
#include "platform/backend/sdl/png_writer.h"
#include "platform/backend/sdl/sdl_window.h"
#include "platform/input/input.h"
#include "platform/render/render_components.h"
#include "platform/scene/world.h"
#include "tests/support/allocation_counter.h"

namespace {

using namespace platform;

Mesh HouseMesh(Color wall, Color roof, float floors) {
    Mesh house;
    const float height = 3.0f * floors;
    house.Append(MakeBox({6.0f, height, 6.0f}), glm::translate(Mat4(1.0f), {0, height * 0.5f, 0}), wall);
    house.Append(MakeBox({6.4f, 0.6f, 6.4f}), glm::translate(Mat4(1.0f), {0, height + 0.3f, 0}), roof);
    const Mesh window = MakeBox({1.0f, 1.2f, 0.1f}, {0.15f, 0.22f, 0.32f, 1});
    for (int f = 0; f < static_cast<int>(floors); ++f)
        for (int w = -1; w <= 1; ++w) {
            const float y = 1.6f + 3.0f * static_cast<float>(f), x = 1.8f * static_cast<float>(w);
            house.Append(window, glm::translate(Mat4(1.0f), {x, y, 3.02f}));
            house.Append(window, glm::translate(Mat4(1.0f), {x, y, -3.02f}));
        }
    return house;
}

Mesh TreeMesh() {
    Mesh tree;
    tree.Append(MakeCylinder(0.25f, 2.0f, 8, {0.45f, 0.3f, 0.18f, 1}), glm::translate(Mat4(1.0f), {0, 1, 0}));
    tree.Append(MakeSphere(1.4f, 10, 8, {0.25f, 0.6f, 0.3f, 1}), glm::translate(Mat4(1.0f), {0, 3, 0}));
    return tree;
}

Mesh CarMesh(Color body) {
    Mesh car;
    car.Append(MakeBox({1.8f, 0.8f, 4.0f}), glm::translate(Mat4(1.0f), {0, 0.7f, 0}), body);
    car.Append(MakeBox({1.6f, 0.7f, 2.0f}, {0.2f, 0.28f, 0.38f, 1}),
               glm::translate(Mat4(1.0f), {0, 1.45f, -0.2f}));
    for (float x : {-0.9f, 0.9f})
        for (float z : {-1.3f, 1.3f})
            car.Append(MakeCylinder(0.35f, 0.3f, 10, {0.1f, 0.1f, 0.1f, 1}),
                       glm::translate(Mat4(1.0f), {x, 0.35f, z}) *
                           glm::mat4_cast(AngleAxisDegrees(90.0f, {0, 0, 1})));
    return car;
}

void Place(World& world, const char* name, MeshPtr mesh, MaterialPtr material, Vec3 position,
           float yaw = 0.0f, Vec3 scale = Vec3(1.0f)) {
    GameObject& object = world.CreateObject(name);
    auto& renderer = object.AddComponent<MeshRenderer>();
    renderer.mesh = std::move(mesh);
    renderer.sharedMaterial = std::move(material);
    object.transform().SetLocalPosition(position);
    object.transform().SetLocalRotation(AngleAxisDegrees(yaw, kWorldUp));
    object.transform().SetLocalScale(scale);
}

// A street of houses and trees either side of a long track, cars on the cross roads; the camera
// chases along the track as a tram's would.
void BuildTown(World& world) {
    auto& settings = world.System<RenderSettings>();
    auto sky = std::make_shared<Material>("Sky");
    sky->SetColor("_Tint", {0.62f, 0.8f, 0.96f, 1});
    settings.skybox = sky;
    settings.fog = true;
    settings.fogColor = {0.62f, 0.8f, 0.96f, 1};
    settings.fogStartDistance = 40.0f;
    settings.fogEndDistance = 180.0f;

    GameObject& camera = world.CreateObject("Main Camera");
    camera.SetTag("MainCamera");
    camera.AddComponent<Camera>().farClipPlane = 400.0f;
    camera.transform().SetLocalPosition({0, 7, -12});
    camera.transform().SetLocalRotation(EulerDegrees({18, 0, 0}));
    GameObject& sun = world.CreateObject("Sun");
    sun.AddComponent<Light>();
    sun.transform().SetLocalRotation(EulerDegrees({50, -30, 0}));

    auto scenery = std::make_shared<Material>("Scenery");
    scenery->SetColor("_RimColor", {0.2f, 0.25f, 0.4f, 0.6f});
    auto ground = std::make_shared<Material>("Ground", Color{0.45f, 0.7f, 0.38f, 1});
    auto rail = std::make_shared<Material>("Rail", Color{0.55f, 0.55f, 0.6f, 1});
    auto sleeper = std::make_shared<Material>("Sleeper", Color{0.4f, 0.3f, 0.22f, 1});

    Place(world, "Ground", std::make_shared<Mesh>(MakePlane(600, 1200)), ground, {0, 0, 400});
    const Color walls[] = {{0.95f, 0.85f, 0.7f, 1},
                           {0.85f, 0.55f, 0.5f, 1},
                           {0.7f, 0.8f, 0.9f, 1},
                           {0.95f, 0.95f, 0.9f, 1},
                           {0.8f, 0.9f, 0.7f, 1}};
    MeshPtr houses[5];
    for (int i = 0; i < 5; ++i)
        houses[i] = std::make_shared<Mesh>(
            HouseMesh(walls[i], {0.6f, 0.25f, 0.2f, 1}, 1.0f + static_cast<float>(i % 3)));
    const MeshPtr tree = std::make_shared<Mesh>(TreeMesh());
    MeshPtr cars[3] = {std::make_shared<Mesh>(CarMesh({0.9f, 0.2f, 0.2f, 1})),
                       std::make_shared<Mesh>(CarMesh({0.2f, 0.4f, 0.9f, 1})),
                       std::make_shared<Mesh>(CarMesh({0.95f, 0.8f, 0.2f, 1}))};
    const MeshPtr sleeperMesh = std::make_shared<Mesh>(MakeBox({2.4f, 0.15f, 0.4f}));
    const MeshPtr railMesh = std::make_shared<Mesh>(MakeBox({0.12f, 0.15f, 800.0f}));

    for (int i = 0; i < 200; ++i) {
        const float z = static_cast<float>(i) * 8.0f;
        for (float side : {-1.0f, 1.0f}) {
            Place(world, "House", houses[(i + (side > 0 ? 2 : 0)) % 5], scenery, {side * 16.0f, 0, z},
                  side > 0 ? -90.0f : 90.0f);
            Place(world, "Tree", tree, scenery, {side * 8.0f, 0, z + 4.0f});
            Place(world, "Tree", tree, scenery, {side * 26.0f, 0, z + 2.0f});
        }
    }
    for (int i = 0; i < 40; ++i)
        Place(world, "Car", cars[i % 3], scenery,
              {static_cast<float>(i % 8) * 6.0f - 21.0f, 0, 40.0f * (i / 8) + 20.0f}, 90.0f);
    for (int i = 0; i < 2000; ++i)
        Place(world, "Sleeper", sleeperMesh, sleeper, {0, 0.08f, static_cast<float>(i) * 0.8f});
    for (float x : {-0.75f, 0.75f})
        Place(world, "Rail", railMesh, rail, {x, 0.23f, 400.0f});
}

using Clock = std::chrono::steady_clock;

// Waits for the frames still in flight, then reports what was drawn: frames per second of drawn
// frames (from the first timed frame until the last is drawn), the last frame's counters, and the
// heap allocations our code made per frame.
void ReportDrawn(benchmark::State& state, SdlWindow& window, const GlRenderer& renderer,
                 Clock::time_point start, long allocations) {
    window.Finish();
    const double seconds = std::chrono::duration<double>(Clock::now() - start).count();
    const auto frames = static_cast<double>(state.iterations());
    const RenderStats& stats = renderer.lastFrame();
    state.counters["fps"] = seconds > 0 ? frames / seconds : 0.0;
    state.counters["allocs_per_frame"] = static_cast<double>(allocations) / frames;
    state.counters["draw_calls"] = stats.drawCalls;
    state.counters["instances"] = stats.instances;
    state.counters["triangles"] = static_cast<double>(stats.triangles);
}

struct Fixture {
    std::unique_ptr<SdlWindow> window;
    std::unique_ptr<World> world;
};

void BM_RenderTown(benchmark::State& state) {
    Fixture f;
    f.window = SdlWindow::Open({.title = "render bench", .width = 1280, .height = 720, .offscreen = true});
    if (!f.window) {
        state.SkipWithError("no offscreen GL context");
        return;
    }
    f.world = std::make_unique<World>();
    auto& renderer = f.world->System<GlRenderer>();
    auto pipeline = std::make_shared<RenderPipelineAsset>();
    pipeline->mainLightShadows = state.range(0) != 0;
    pipeline->msaaSamples = static_cast<int>(state.range(1));
    pipeline->renderScale = static_cast<float>(state.range(2)) / 100.0f;
    renderer.SetPipelineSource([pipeline] { return pipeline; });
    BuildTown(*f.world);
    Transform& camera = f.world->FindWithTag("MainCamera")->transform();

    // Meshes uploaded and shaders warm, also those the driver builds for what the moving camera
    // brings into view.
    for (int i = 0; i < 10; ++i) {
        camera.SetLocalPosition(camera.localPosition() + Vec3(0.0f, 0.0f, 0.3f));
        f.world->Step(0.02f);
        f.window->Finish();
    }
    // Frames as the window loop makes them: the driver may rasterise one while the next is built.
    const Clock::time_point start = Clock::now();
    testing::StartCountingAllocations();
    for (auto _ : state) {
        camera.SetLocalPosition(
            camera.localPosition() +
            Vec3(0.0f, 0.0f, 0.3f));  // the chase camera moves, so culling and sorting work each frame
        f.world->Step(0.02f);
        f.window->Swap();
    }
    ReportDrawn(state, *f.window, renderer, start, testing::StopCountingAllocations());
    // For looking at what was measured: TRAM_RENDER_BENCH_PNG=file writes the last frame.
    if (const char* path = std::getenv("TRAM_RENDER_BENCH_PNG")) {
        renderer.RequestCapture([path](const FramePixels& frame) { WritePng(path, frame); });
        f.world->Step(0.02f);
    }
    f.world.reset();
}
// Arguments: shadows on/off, MSAA samples, render scale in percent.
BENCHMARK(BM_RenderTown)
    ->Args({1, 1, 100})
    ->Args({0, 1, 100})
    ->Args({1, 4, 100})
    ->Args({0, 1, 75})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

}  // namespace

namespace {

// Level 1 as the viewer shows it: the town, the tram on its rails, traffic and a train, the chase
// camera, the sample panel; the tram drives (the up arrow held) so the view changes every frame.
// Argument: the render configuration, 0 the game's mobile one, 1 its high-end one, 2 high-end
// without multisampling, 3 mobile with hard shadows.
void BM_RenderLevel1(benchmark::State& state) {
    auto window = SdlWindow::Open({.title = "render bench", .width = 1280, .height = 720, .offscreen = true});
    if (!window) {
        state.SkipWithError("no offscreen GL context");
        return;
    }
    auto world = std::make_unique<World>();
    auto& renderer = world->System<GlRenderer>();
    auto pipeline = std::make_shared<RenderPipelineAsset>(state.range(0) == 1 || state.range(0) == 2
                                                              ? *game::HighEndRenderPipeline()
                                                              : *game::MobileRenderPipeline());
    if (state.range(0) == 2) pipeline->msaaSamples = 1;
    if (state.range(0) == 3) {
        pipeline->mainLightShadows = true;
        pipeline->shadowResolution = 1024;
        pipeline->shadowDistance = 50.0f;
    }
    state.SetLabel(pipeline->name + (state.range(0) == 2   ? " without MSAA"
                                     : state.range(0) == 3 ? " with shadows"
                                                           : ""));
    renderer.SetPipelineSource([pipeline] { return pipeline; });
    content::ViewerOptions options;
    options.level = 1;
    options.assetsDir = TRAM_SOURCE_DIR "/assets";
    content::RegisterViewerScene(*world, options);
    world->scenes().LoadScene(1);
    world->System<Input>().KeyDown(Key::UpArrow);
    for (int i = 0; i < 5; ++i) {
        world->Step(0.02f);
        window->Finish();
    }
    // The whole frame counts here, the game's own steps (traffic, the drive) included.
    const Clock::time_point start = Clock::now();
    testing::StartCountingAllocations();
    for (auto _ : state) {
        world->Step(0.02f);
        window->Swap();
    }
    ReportDrawn(state, *window, renderer, start, testing::StopCountingAllocations());
    if (const char* path = std::getenv("TRAM_RENDER_LEVEL_PNG")) {
        renderer.RequestCapture([path](const FramePixels& frame) { WritePng(path, frame); });
        world->Step(0.02f);
    }
    world.reset();
}
BENCHMARK(BM_RenderLevel1)->DenseRange(0, 3)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
