// The game scene is built anew for every level: reloading it must leave nothing behind.

#include <gtest/gtest.h>

#include <cstddef>
#include <memory>
#include <vector>

#include "game/app/loading.h"
#include "game/flow/game_play.h"
#include "tests/support/game_harness.h"

namespace content::testing {
namespace {

using play::testing::GameHarness;

struct Footprint {
    size_t objects;
    size_t textures;
    size_t heapBytes;
};

Footprint Measure(GameHarness& game) {
    return {game.world().ObjectCount(), game.TextureCount(), play::testing::HeapBytesInUse()};
}

// What every reloading control does (next level, restart, home, skip): the loader brings the game
// scene back behind its loading screen, and the menu shows again.
bool Reload(GameHarness& game) {
    const platform::Ref<game::GamePlay> before = game::GamePlay::instance;
    game::LevelLoader::instance->LoadLevel(1);
    return game.RunUntil([&] { return !before && game::GamePlay::instance; }, 5.0f) && game.RunToMainMenu();
}

TEST(SceneReload, TwentyReloadsLeaveTheObjectsTexturesAndHeapAsTheyWere) {
    // Past the first reloads, which fill what lasts the whole run (the facade's adverts, the sound).
    constexpr int kSettle = 5;
    constexpr int kReloads = 20;
    // Heap that may come and go between two samples without a leak (the trace's and the log's
    // buffers); one scene left behind is megabytes.
    constexpr size_t kHeapSlack = 64 * 1024;

    // The harness keeps the trace in memory, which grows with the run: here every event is written
    // as usual but kept nowhere, so the heap shows what the scenes hold.
    play::testing::GameOptions options;
    options.trace = false;
    GameHarness game(options);
    game.world().trace().AddSink(std::make_shared<platform::CallbackTraceSink>([](const nlohmann::json&) {}));
    ASSERT_TRUE(game.RunToMainMenu());
    std::vector<Footprint> after;
    for (int reload = 1; reload <= kReloads; ++reload) {
        ASSERT_TRUE(Reload(game)) << reload;
        after.push_back(Measure(game));
    }
    const Footprint& settled = after[kSettle - 1];
    for (int reload = kSettle; reload <= kReloads; ++reload) {
        const Footprint& now = after[reload - 1];
        EXPECT_EQ(now.objects, settled.objects) << "reload " << reload;
        EXPECT_EQ(now.textures, settled.textures) << "reload " << reload;
        EXPECT_LE(now.heapBytes, settled.heapBytes + kHeapSlack) << "reload " << reload;
    }
}

}  // namespace
}  // namespace content::testing
