// Replays: the content digest a recorded run computes at its start, and reading a long replay's
// events as they are played (the memory stays that of one line, however long the file).

#include <benchmark/benchmark.h>

#include <cstdio>
#include <filesystem>
#include <fstream>

#include "play/replay.h"

namespace {

void BM_ContentDigest(benchmark::State& state) {
    for (auto _ : state)
        benchmark::DoNotOptimize(play::ContentDigest(TRAM_SOURCE_DIR "/assets"));
}
BENCHMARK(BM_ContentDigest)->Unit(benchmark::kMillisecond);

// A window's run: a time step, a pointer move and every other frame a note.
void BM_ReplayRead(benchmark::State& state) {
    const int frames = static_cast<int>(state.range(0));
    play::Replay replay;
    replay.frames = frames;
    replay.settings.content = play::ContentDigest(TRAM_SOURCE_DIR "/assets");
    for (int frame = 0; frame < frames; ++frame) {
        play::ReplayEvent e;
        e.frame = frame;
        e.kind = play::ReplayEvent::Kind::Dt;
        e.value = 0.0166f + 0.0001f * static_cast<float>(frame % 7);
        e.pre = true;
        replay.events.push_back(e);
        e.kind = play::ReplayEvent::Kind::Move;
        e.pre = false;
        e.x = static_cast<float>(frame % 1280);
        e.y = static_cast<float>(frame % 720);
        replay.events.push_back(e);
        if (frame % 2 == 0) {
            e.kind = play::ReplayEvent::Kind::Note;
            e.text =
                R"({"event":"press_ignored","handler":"Some.Handler","reason":"no shown button is wired to it"})";
            replay.events.push_back(e);
        }
    }
    const std::string path = (std::filesystem::temp_directory_path() / "tram-bench.tramreplay").string();
    std::ofstream(path, std::ios::binary) << play::WriteReplay(replay);
    replay = {};
    size_t events = 0;
    for (auto _ : state) {
        play::ReplayRead read = play::ReadReplay(path);
        if (!read.error.empty()) state.SkipWithError(read.error.c_str());
        play::ReplayCursor cursor(read.replay);
        events = 0;
        for (int frame = 0; !cursor.Finished(frame); ++frame) {
            cursor.DtFor(frame);
            cursor.ForEach(frame, true, [&](const play::ReplayEvent&) { ++events; });
            cursor.ForEach(frame, false, [&](const play::ReplayEvent&) { ++events; });
        }
    }
    std::remove(path.c_str());
    state.counters["events"] = static_cast<double>(events);
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations()) * frames);
}
BENCHMARK(BM_ReplayRead)->Arg(100'000)->Unit(benchmark::kMillisecond);

}  // namespace
