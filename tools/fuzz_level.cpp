// A libFuzzer target over the content readers: any bytes either load, plan and build as a level or are
// refused with a ContentError; the same bytes also go through the tram, settings and input script
// readers. Nothing else may escape, nothing may crash, and no input may cost more than the limits
// below. Not built by default:
//
//   cmake -S . -B build-fuzz -G Ninja -DCMAKE_CXX_COMPILER=clang++ -DTRAM_TESTS=OFF -DTRAM_BENCH=OFF \
//         -DTRAM_SANITIZE=address,undefined,fuzzer-no-link
//   cmake --build build-fuzz --target game_drive platform_traffic platform_spline platform_physics \
//         platform_device platform_input
//   clang++ -std=c++20 -O1 -g -fsanitize=address,undefined,fuzzer -I. -DGLM_FORCE_XYZW_ONLY \
//       -DGLM_ENABLE_EXPERIMENTAL tools/fuzz_level.cpp content/json_reader.cpp content/level_file.cpp \
//       content/levels.cpp content/models.cpp content/themes.cpp content/tram_file.cpp \
//       build-fuzz/game/drive/libgame_drive.a \
//       build-fuzz/platform/traffic/libplatform_traffic.a build-fuzz/platform/spline/libplatform_spline.a \
//       build-fuzz/platform/physics/libplatform_physics.a build-fuzz/platform/render/libplatform_render.a \
//       build-fuzz/platform/input/libplatform_input.a build-fuzz/platform/device/libplatform_device.a \
//       build-fuzz/platform/scene/libplatform_scene.a build-fuzz/platform/core/libplatform_core.a \
//       -o build-fuzz/fuzz_level
//   mkdir -p build-fuzz/corpus
//   cp assets/levels/*.json assets/trams.json assets/settings.json tools/fuzz_seeds/* build-fuzz/corpus
//   build-fuzz/fuzz_level -max_len=65536 -rss_limit_mb=2048 -timeout=60 -max_total_time=600 \
//       build-fuzz/corpus
//
// -max_len reaches past the readers' nesting limit many times over; -rss_limit_mb and -timeout catch
// a level that passes the checks but costs more to build than a level may (the costliest level that
// passes takes about 30 s and 750 MB to build under these sanitizers).

#include <cstddef>
#include <cstdint>
#include <string>

#include "content/level_file.h"
#include "content/levels.h"
#include "content/tram_file.h"
#include "platform/core/log.h"
#include "platform/device/build_settings.h"
#include "platform/input/input_script.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static const bool quiet = [] {
        platform::Log::SetEnabled(false);
        return true;
    }();
    (void)quiet;
    const std::string text(reinterpret_cast<const char*>(data), size);
    try {
        content::ParseTrams(text, "trams.json");
    } catch (const content::ContentError&) {
    }
    try {
        platform::ParseBuildSettings(text, "settings.json");
    } catch (const platform::ContentError&) {
    }
    try {
        platform::InputScript::Parse(text, "script.txt");
    } catch (const platform::InputScriptError&) {
    }
    content::LevelData level;
    try {
        level = content::ParseLevel(text, "fuzz.json");
    } catch (const content::ContentError&) {
        return 0;
    }
    // A level that loads must also build and run a frame.
    platform::World world;
    auto made = content::MakeLevelTemplate(world, level, "1");
    world.Instantiate(*made);
    world.Step(0.02f);
    return 0;
}
