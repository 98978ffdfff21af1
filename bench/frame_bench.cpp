// The engine's frame against a plain loop of virtual calls over the same updates.

#include <benchmark/benchmark.h>

#include <memory>
#include <vector>

#include "platform/scene/world.h"
#include "tests/support/allocation_counter.h"

// Not final, its Update public and its name seen outside this file, so that the plain loop below
// reaches it through the vtable as the engine does. (In an unnamed namespace the compiler knows that
// nothing derives from it, calls the update directly and inlines it: the loop then measured no
// virtual call at all.)
namespace frame_bench {
class Spinner : public platform::Component {
public:
    float angle = 0.0f;
    void Update() override;
};
[[gnu::noinline]] void Spinner::Update() {
    angle += 90.0f * Time().deltaTime;
}
}  // namespace frame_bench

namespace {

using frame_bench::Spinner;

void BM_FrameLoop(benchmark::State& state) {
    const auto count = static_cast<int>(state.range(0));
    platform::World world;
    for (int i = 0; i < count; ++i)
        world.CreateObject("spinner").AddComponent<Spinner>();
    for (int i = 0; i < 3; ++i)
        world.Step(0.02f);  // past Start and the first compactions

    platform::testing::StartCountingAllocations();
    for (auto _ : state)
        world.Step(0.02f);
    const double frames = static_cast<double>(state.iterations());
    state.counters["allocs_per_frame"] =
        static_cast<double>(platform::testing::StopCountingAllocations()) / frames;
    state.counters["ns_per_component"] =
        benchmark::Counter(static_cast<double>(count),
                           benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_FrameLoop)->Arg(10000);

// The same components' updates called by a plain loop of virtual calls, without the engine: the ratio
// to BM_FrameLoop is the engine's own overhead.
void BM_PlainVirtualLoop(benchmark::State& state) {
    const auto count = static_cast<int>(state.range(0));
    platform::World world;
    std::vector<Spinner*> spinners;
    for (int i = 0; i < count; ++i)
        spinners.push_back(&world.CreateObject("spinner").AddComponent<Spinner>());
    for (auto _ : state) {
        for (Spinner* spinner : spinners)
            spinner->Update();
        benchmark::ClobberMemory();
    }
    state.counters["ns_per_component"] =
        benchmark::Counter(static_cast<double>(count),
                           benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_PlainVirtualLoop)->Arg(10000);

// The same updates on small objects packed densely, for comparison with a data-oriented layout.
struct PackedBase {
    virtual ~PackedBase() = default;
    virtual void Update(float dt) = 0;
};
struct PackedSpinner final : PackedBase {
    float angle = 0.0f;
    void Update(float dt) override { angle += 90.0f * dt; }
};

void BM_PackedVirtualLoop(benchmark::State& state) {
    const auto count = static_cast<int>(state.range(0));
    std::vector<std::unique_ptr<PackedBase>> objects;
    for (int i = 0; i < count; ++i)
        objects.push_back(std::make_unique<PackedSpinner>());
    float dt = 0.02f;
    for (auto _ : state) {
        for (auto& object : objects)
            object->Update(dt);
        benchmark::DoNotOptimize(dt);
        benchmark::ClobberMemory();
    }
    state.counters["ns_per_component"] =
        benchmark::Counter(static_cast<double>(count),
                           benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_PackedVirtualLoop)->Arg(10000);

}  // namespace
