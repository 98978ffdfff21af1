// The particle simulation and the animator step, per frame.

#include <benchmark/benchmark.h>

#include "platform/render/animator.h"
#include "platform/render/particle_system.h"

namespace {

// One system holding `count` live particles, stepped one frame at a time.
void BM_ParticleSimulate(benchmark::State& state) {
    platform::World world;
    platform::ParticleSystem* system = nullptr;
    world.Build([&] {
        system = &world.CreateObject("Sparkles").AddComponent<platform::ParticleSystem>();
        system->maxParticles = static_cast<int>(state.range(0));
        system->rateOverTime = 0.0f;
        system->startLifetime = {1e9f, 1e9f};
        system->gravityModifier = 1.0f;
        system->playOnAwake = false;
    });
    system->Emit(system->maxParticles);
    for (auto _ : state) {
        system->Simulate(0.02f);
        benchmark::DoNotOptimize(system->particles().data());
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_ParticleSimulate)->Arg(100)->Arg(1000);

// An animator writing a transform curve and a float sink, as a countdown circle does.
void BM_AnimatorUpdate(benchmark::State& state) {
    platform::World world;
    platform::Animator* animator = nullptr;
    float fill = 0.0f;
    world.Build([&] {
        auto& object = world.CreateObject("Circle");
        world.CreateObject("Needle", &object.transform());
        animator = &object.AddComponent<platform::Animator>();
        platform::AnimationClip clip("Countdown");
        clip.loop = true;
        clip.AddTransformCurve("Needle", platform::TransformChannel::EulerZ,
                               platform::AnimationCurve::Linear(0, 0, 5, 360));
        clip.AddFloatCurve(platform::AnimationCurve::EaseInOut(0, 1, 5, 0), [&](float v) { fill = v; });
        animator->AddState("Countdown", clip);
    });
    for (auto _ : state) {
        animator->Update(0.02f);
        benchmark::DoNotOptimize(fill);
    }
}
BENCHMARK(BM_AnimatorUpdate);

}  // namespace
