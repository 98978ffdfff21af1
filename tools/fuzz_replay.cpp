// A libFuzzer target over the replay reader: any bytes either read as a replay or are refused with a
// message; nothing may crash, hang or grow past the reader's limits. Each input is read twice: as it
// is (the trailer's checks) and closed with its own checksum (so the fuzzer reaches the lines behind
// it). A replay that reads plays its events through a cursor, reads its notes as trace lines, and
// writes a file that reads again to the same events. Not built by default:
//
//   cmake -S . -B build-fuzz -G Ninja -DCMAKE_CXX_COMPILER=clang++ -DTRAM_TESTS=OFF -DTRAM_BENCH=OFF \
//         -DTRAM_SANITIZE=address,undefined,fuzzer-no-link
//   cmake --build build-fuzz --target platform_input
//   clang++ -std=c++20 -O1 -g -fsanitize=address,undefined,fuzzer -I. -DGLM_FORCE_XYZW_ONLY \
//       -DGLM_ENABLE_EXPERIMENTAL tools/fuzz_replay.cpp play/replay.cpp \
//       build-fuzz/platform/input/libplatform_input.a build-fuzz/platform/scene/libplatform_scene.a \
//       build-fuzz/platform/core/libplatform_core.a \
//       -o build-fuzz/fuzz_replay
//   mkdir -p build-fuzz/replay-corpus && cp tools/fuzz_seeds/*.tramreplay build-fuzz/replay-corpus
//   build-fuzz/fuzz_replay -max_len=65536 -rss_limit_mb=2048 -timeout=10 -max_total_time=300 \
//       build-fuzz/replay-corpus
//
// The seeds name the build "unknown", as a reader built outside CMake is.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <nlohmann/json.hpp>
#include <string>

#include "platform/input/input.h"
#include "platform/scene/world.h"
#include "play/replay.h"

namespace {

void Exercise(const std::string& text) {
    const play::ReplayRead read = play::ParseReplay(text, "fuzz.tramreplay");
    if (!read.error.empty()) return;
    const play::Replay& replay = read.replay;
    // Played: every event reaches the input or the trace as the program would take it.
    platform::World world;
    auto& input = world.System<platform::Input>();
    play::ReplayCursor cursor(replay);
    const int last = replay.events.empty() ? 0 : replay.events.back().frame;
    auto visit = [&](const play::ReplayEvent& event) {
        if (event.kind == play::ReplayEvent::Kind::Note) {
            std::string name;
            nlohmann::json fields;
            play::ReadNote(event.text, name, fields);
            (void)fields.dump();
        }
        play::ApplyInput(event, input);
    };
    for (int frame = 0; frame <= last + 1 && !cursor.Finished(frame); ++frame) {
        cursor.DtFor(frame);
        cursor.ForEach(frame, true, visit);
        cursor.ForEach(frame, false, visit);
    }
    // Written again, it reads as the same run.
    const play::ReplayRead again = play::ParseReplay(play::WriteReplay(replay), "again.tramreplay");
    if (!again.error.empty() || again.replay.events.size() != replay.events.size() ||
        again.replay.frames != replay.frames || again.replay.settings.prefs != replay.settings.prefs)
        std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string text(reinterpret_cast<const char*>(data), size);
    Exercise(text);
    const size_t trailer = text.rfind("checksum ");
    Exercise(play::SealReplay(trailer == std::string::npos ? text : text.substr(0, trailer)));
    return 0;
}
