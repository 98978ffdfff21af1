// Level content: working a level out from its file (its plain plan alone, and with its meshes
// generated and merged), and one frame of a built level's moving parts (traffic, trains, windmills, props,
// physics) with the game's car count.

#include <benchmark/benchmark.h>

#include "content/level_file.h"
#include "content/level_plan.h"
#include "content/levels.h"
#include "platform/render/render_components.h"
#include "platform/traffic/traffic_spawner.h"

namespace {

const std::string kAssets = TRAM_SOURCE_DIR "/assets";

void BM_LevelPlan(benchmark::State& state) {
    const content::LevelData level =
        content::LoadLevel(content::LevelPath(kAssets, static_cast<int>(state.range(0))));
    platform::World world;
    size_t vertices = 0;
    for (auto _ : state) {
        auto made = content::MakeLevelTemplate(world, level, "bench");
        benchmark::DoNotOptimize(made);
    }
    world.Instantiate(*content::MakeLevelTemplate(world, level, "bench"));
    size_t renderers = 0;
    for (const auto& renderer : world.FindObjectsOfType<platform::MeshRenderer>()) {
        vertices += renderer->mesh->vertices.size();
        ++renderers;
    }
    state.counters["vertices"] = static_cast<double>(vertices);
    state.counters["renderers"] = static_cast<double>(renderers);
}
BENCHMARK(BM_LevelPlan)->Arg(1)->Arg(3)->Unit(benchmark::kMillisecond);

// The placing alone, without a mesh: the rest of BM_LevelPlan is the cooking.
void BM_LevelPlanData(benchmark::State& state) {
    const content::LevelData level =
        content::LoadLevel(content::LevelPath(kAssets, static_cast<int>(state.range(0))));
    for (auto _ : state) {
        content::LevelPlan plan = content::PlanLevel(level);
        benchmark::DoNotOptimize(plan);
    }
}
BENCHMARK(BM_LevelPlanData)->Arg(1)->Arg(3)->Arg(50)->Unit(benchmark::kMillisecond);

void BM_LevelFrame(benchmark::State& state) {
    platform::World world;
    content::RegisterLevels(world, kAssets);
    world.Instantiate(*world.resources().Load(std::to_string(state.range(0))));
    auto spawner = world.FindObjectOfType<platform::TrafficSpawner>();
    spawner->totalCarCount = spawner->activeCarCount = 10;
    for (int frame = 0; frame < 100; ++frame)
        world.Step(0.02f);
    for (auto _ : state)
        world.Step(0.02f);
}
BENCHMARK(BM_LevelFrame)->Arg(1)->Arg(3)->Unit(benchmark::kMicrosecond);

}  // namespace
