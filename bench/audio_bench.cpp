// The audio thread's work per device buffer.

#include <benchmark/benchmark.h>

#include <vector>

#include "content/sounds.h"
#include "platform/audio/audio_mixer.h"
#include "platform/audio/audio_source.h"
#include "platform/scene/world.h"

namespace {

// One device buffer (512 frames, about 11 ms) with the music and N-1 effects playing, a quarter of them
// at another pitch.
void BM_MixBuffer(benchmark::State& state) {
    const auto voices = static_cast<int>(state.range(0));
    platform::World world;
    auto& music = world.CreateObject("music").AddComponent<platform::AudioSource>();
    music.clip = content::SynthClip("music");
    music.loop = true;
    music.Play();
    for (int i = 1; i < voices; ++i) {
        auto& effect = world.CreateObject("effect").AddComponent<platform::AudioSource>();
        effect.clip = content::SynthClip("music");  // long enough to play all through the run
        effect.loop = true;
        effect.pitch = i % 4 == 0 ? 1.5f : 1.0f;
        effect.volume = 0.1f;
        effect.Play();
    }
    auto& mixer = world.System<platform::AudioMixer>();
    std::vector<float> out(2 * 512);
    for (auto _ : state) {
        mixer.Mix(out.data(), 512);
        benchmark::DoNotOptimize(out.data());
    }
}
BENCHMARK(BM_MixBuffer)->Arg(1)->Arg(8)->Arg(32)->Unit(benchmark::kMicrosecond);

}  // namespace
