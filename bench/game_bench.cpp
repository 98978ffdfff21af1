// The game's own frame, headless and without a renderer (flow, drive, traffic, physics, cameras, UI and
// the ad network's clock, as the program runs them), the reload of the game scene between levels, and
// the start of the game up to the game scene's first frame.

#include <benchmark/benchmark.h>

#include <functional>
#include <stdexcept>
#include <string>

#include "content/boot_scene.h"
#include "game/ads/ad_manager.h"
#include "game/flow/game_play.h"
#include "game/saved/keys.h"
#include "tests/support/allocation_counter.h"
#include "tests/support/game_harness.h"

namespace {

using play::testing::GameHarness;
using play::testing::GameOptions;

enum class Adverts { None, Banner, Interstitial };

GameOptions AtLevel(int memoryMb, int level) {
    GameOptions options;
    options.memoryMb = memoryMb;
    options.saved = {{std::string(game::key::LevelIndex), level - 1}};  // "LevelIndex" counts from 0
    options.adAutoCloseSeconds = -1.0f;  // an advert stays until the player closes it
    options.trace = false;               // a player's run writes no trace
    return options;
}

GameOptions LevelTen(int memoryMb) {
    return AtLevel(memoryMb, 10);
}

void Require(bool condition, const char* what) {
    if (!condition) throw std::runtime_error(std::string("game bench: ") + what);
}

// The measured frame, out of line so that an instruction profiler can collect these frames alone
// (valgrind --tool=callgrind --collect-atstart=no --toggle-collect='*MeasuredFrame*').
[[gnu::noinline]] void MeasuredFrame(GameHarness& game) {
    game.Frame();
}

// Runs until `done` holds, watching every advert that covers the game meanwhile, as a player would:
// the game stands still under an advert (the app-open one covers the boot) until it is over.
bool RunWatchingAdverts(GameHarness& game, const std::function<bool()>& done) {
    for (int advert = 0; advert < 4 && !done(); ++advert) {
        game.RunUntil([&] { return done() || game.ads().Overlay().showing; }, 10.0f);
        game.WatchAdvert();
    }
    return done();
}

void ReachMainMenu(GameHarness& game) {
    RunWatchingAdverts(game, [&] {
        return game.InGameScene() && game::GamePlay::instance->mainMenu &&
               game::GamePlay::instance->mainMenu->activeInHierarchy();
    });
    Require(game.RunToMainMenu(), "the main menu did not show");
    game.WatchAdvert();
    Require(!game.ads().Overlay().showing, "an advert still covers the main menu");
}

// Driving a level at top speed, past the menu's exit, with the traffic and the trains about. Contacts
// are disarmed (as under a second chance's shield) so that the run drives on through the traffic; 20
// seconds of driving stay well short of the level's end.
void BM_GameFrame(benchmark::State& state) {
    const auto adverts = static_cast<Adverts>(state.range(0));
    // The banner needs more than 1000 MB, an interstitial more than 2000 MB.
    GameHarness game(AtLevel(adverts == Adverts::None ? 1000 : 4000, static_cast<int>(state.range(1))));
    ReachMainMenu(game);
    game.Hold();
    game.Run(1.0f);
    game::GamePlay::instance->hitCheck = false;
    if (adverts == Adverts::Interstitial) {
        game::AdManager::Instance->ShowInterstitialAd("Level_Win");
        game.Frame();
        Require(game.ads().Overlay().showing, "no interstitial on screen");
    }
    if (adverts == Adverts::Banner) Require(!game.ads().Banners().empty(), "no banner");
    game.Run(0.5f);

    platform::testing::StartCountingAllocations();
    for (auto _ : state)
        MeasuredFrame(game);
    const long allocations = platform::testing::StopCountingAllocations();
    state.counters["allocs_per_frame"] =
        static_cast<double>(allocations) / static_cast<double>(state.iterations());
    Require(game::GamePlay::instance->GamePanel->activeInHierarchy(), "the run ended while measured");
    Require(adverts != Adverts::Interstitial || game.ads().Overlay().showing, "the interstitial closed");
}
BENCHMARK(BM_GameFrame)
    ->ArgNames({"adverts", "level"})
    ->Args({int(Adverts::None), 2})
    ->Args({int(Adverts::None), 10})
    ->Args({int(Adverts::Banner), 10})
    ->Args({int(Adverts::Interstitial), 10})
    ->Args({int(Adverts::None), 30})
    ->Args({int(Adverts::None), 50})
    ->Iterations(1000)
    ->Repetitions(7)
    ->ReportAggregatesOnly(true)
    ->Unit(benchmark::kMicrosecond);

// The next level: the game scene is destroyed at the end of a frame and built again, and its start-up
// (the level from its template, the tram, the panels' state) runs in the frame after.
void BM_GameSceneReload(benchmark::State& state) {
    GameHarness game(LevelTen(4000));
    ReachMainMenu(game);
    for (auto _ : state) {
        const platform::Ref<game::GamePlay> before = game::GamePlay::instance;
        game.world().scenes().LoadScene(content::kGameScene);
        while (before || !game::GamePlay::instance ||
               !game::GamePlay::instance->mainMenu->activeInHierarchy())
            game.Frame();
        game.Frame();  // the scene's start-up
    }
}
BENCHMARK(BM_GameSceneReload)->Repetitions(5)->ReportAggregatesOnly(true)->Unit(benchmark::kMillisecond);

// From nothing to the game scene's first frame, on the fixed step's clock: the World and its
// services, the levels' and trams' registration, the boot scene with its bar's three seconds (150
// frames of the boot screen and the adverts' start, the app-open advert watched at once) and the game
// scene's build and start-up.
void BM_ColdStartToGameScene(benchmark::State& state) {
    for (auto _ : state) {
        GameOptions options = LevelTen(4000);
        options.saved.clear();
        GameHarness game(options);
        Require(RunWatchingAdverts(game, [&] { return game.InGameScene(); }), "no game scene");
        game.Frame();
        state.counters["frames"] = static_cast<double>(game.world().time().frameCount);
        state.counters["world_seconds"] = game.world().time().unscaledTimeAsDouble;
    }
}
BENCHMARK(BM_ColdStartToGameScene)->Iterations(5)->Unit(benchmark::kMillisecond);

}  // namespace
