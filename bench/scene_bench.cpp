// The scene's own costs: destroying a level's worth of objects at once (every reload does), and one
// headless frame of the level viewer with the tram following its track.

#include <benchmark/benchmark.h>

#include <memory>
#include <string>
#include <vector>

#include "content/boot_scene.h"
#include "game/drive/viewer_drive.h"
#include "content/viewer_scene.h"
#include "platform/input/input.h"
#include "platform/scene/world.h"
#include "tests/support/allocation_counter.h"

namespace {

class Spinner final : public platform::Component {
public:
    float angle = 0.0f;

protected:
    void Update() override { angle += 90.0f * Time().deltaTime; }
};

// A level's shape: a root, a few containers, and the objects under them, each with a component.
void BuildLevel(platform::World& world, int count) {
    auto& root = world.CreateObject("Level");
    std::vector<platform::Transform*> containers;
    for (const char* name : {"Scenery", "Props", "Traffic", "Paths"})
        containers.push_back(&world.CreateObject(name, &root.transform()).transform());
    for (int i = 0; i < count; ++i)
        world.CreateObject("piece", containers[static_cast<size_t>(i) % containers.size()])
            .AddComponent<Spinner>();
}

// Every object asked for one by one, as a win or a loss clears the level's moving parts.
void BM_DestroyObjects(benchmark::State& state) {
    const auto count = static_cast<int>(state.range(0));
    std::unique_ptr<platform::World> world;
    std::vector<platform::GameObject*> objects;
    for (auto _ : state) {
        // The next world is made, and the last one torn down, off the clock.
        state.PauseTiming();
        world = std::make_unique<platform::World>();
        objects.clear();
        for (int i = 0; i < count; ++i) {
            auto& object = world->CreateObject("piece");
            object.AddComponent<Spinner>();
            objects.push_back(&object);
        }
        world->Step(0.02f);
        state.ResumeTiming();
        for (platform::GameObject* object : objects)
            world->Destroy(*object);
        world->Step(0.02f);
    }
    benchmark::DoNotOptimize(world->ObjectCount());
}
BENCHMARK(BM_DestroyObjects)->Arg(500)->Arg(2000)->Arg(8000)->Unit(benchmark::kMillisecond);

// A scene load over a level of that many objects: the old level goes, the new one is built.
void BM_SceneReload(benchmark::State& state) {
    const auto count = static_cast<int>(state.range(0));
    platform::World world;
    world.scenes().AddScene(0, "Level", [count](platform::World& w) { BuildLevel(w, count); });
    world.scenes().LoadScene(0);
    world.Step(0.02f);
    for (auto _ : state) {
        world.scenes().LoadScene(0);
        world.Step(0.02f);
    }
    state.counters["objects"] = static_cast<double>(world.ObjectCount());
}
BENCHMARK(BM_SceneReload)->Arg(500)->Arg(2000)->Arg(8000)->Unit(benchmark::kMillisecond);

// The viewer of a starter level without its UI panel: traffic, trains, path props, physics, the chase
// camera, and the tram driven along the track (held up arrow), sent back to the start at the end.
void BM_ViewerFrame(benchmark::State& state) {
    platform::World world;
    content::RegisterBootScene(world, {TRAM_SOURCE_DIR "/assets", 0.0f});
    content::RegisterViewerScene(world, {.level = static_cast<int>(state.range(0)),
                                         .assetsDir = TRAM_SOURCE_DIR "/assets",
                                         .samplePanel = false});
    world.scenes().LoadScene(content::kGameScene);
    world.System<platform::Input>().KeyDown(platform::Key::UpArrow);
    for (int frame = 0; frame < 100; ++frame)
        world.Step(0.02f);
    auto drive = world.FindObjectOfType<game::ViewerDrive>();

    platform::testing::StartCountingAllocations();
    for (auto _ : state) {
        if (drive->endReached()) drive->Move(-drive->distance());
        world.Step(0.02f);
    }
    state.counters["allocs_per_frame"] = static_cast<double>(platform::testing::StopCountingAllocations()) /
                                         static_cast<double>(state.iterations());
    state.counters["objects"] = static_cast<double>(world.ObjectCount());
}
BENCHMARK(BM_ViewerFrame)->Arg(1)->Arg(3)->Unit(benchmark::kMicrosecond);

}  // namespace
