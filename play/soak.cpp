// The soak: many autopilot levels in one run of the game, under random advert faults and network
// changes, with a player who also crashes on purpose, takes second chances, skips, doubles and buys.
// After each level the run is checked against what must always hold; the first broken rule ends it
// with the seed that makes the same run again.

#include <unistd.h>

#include <chrono>
#include <cmath>
#include <filesystem>
#include <iomanip>
#include <iostream>
#include <map>
#include <nlohmann/json.hpp>
#include <sstream>

#include "content/levels.h"
#include "game/flow/game_play.h"
#include "game/saved/keys.h"
#include "platform/core/random.h"
#include "play/app.h"
#include "play/modes.h"

namespace play {
namespace {

// Seconds of the world's unscaled time since the level's scene started, not of the wall clock. A
// level that lasts longer counts as a broken rule, so a run that gets stuck still ends with a
// message and a seed.
constexpr double kLevelGiveUpSeconds = 600.0;

// Totals since the run began, never reset between levels. The rules compare totals with totals:
// the saved balance with `paid` less `spent`, and the rewards granted with the videos watched to
// the end.
struct Tally {
    int levels = 0, won = 0, lost = 0, crashes = 0, onPurpose = 0, carefulCrashes = 0;
    int revived = 0, secondChances = 0, skips = 0, doubles = 0, freeCoins = 0, tramsBought = 0,
        grantsToNobody = 0;
    int advertsShown = 0, advertsFailed = 0, rewardedWatched = 0, rewardedCut = 0, noticesShown = 0;
    int networkChanges = 0;
    long long paid = 0, spent = 0;
};

// Drawn by index; "local" stands three times so that it comes up more often than either of the
// others.
const char* const kNetworks[] = {"local", "local", "local", "carrier", "none"};

}  // namespace

// Long: the rule checks, the player drawn for each level and the summary share one tally, one random
// generator and the session; they are closures over them, in the order a level runs.
int Soak(const Options& options) {
    const std::filesystem::path assets =
        options.assetsDir.empty() ? App::DefaultAssetsDir() : std::filesystem::path(options.assetsDir);
    const int trams = TramCount(assets);
    const std::uint64_t seed = options.seed;
    Options run = options;
    run.headless = true;
    run.level = 0;
    AppSetup setup;
    // The app writes its trace into this sink and `check` takes the events out again, so it has to
    // be in the setup before the app is built.
    auto trace = std::make_shared<platform::MemoryTraceSink>();
    setup.traceSink = trace;
    // The balance rule expects the saved coins to equal what this run's trace paid less what it
    // spent. That can only hold when the run starts from a balance of 0, not from values a player
    // has saved.
    setup.memoryStore = true;
    setup.autopilot = true;
    App app(run, setup);
    if (int failed = app.Start()) return failed;
    Autopilot& pilot = *app.autopilot();
    platform::World& world = app.world();
    // The soak's own draws all come from this one generator, so the seed fixes them. The
    // multiplier is odd, so two different seeds never give the same product in 64 bits, and seed 0
    // still gives 7.
    platform::Random random(seed * 0x9e3779b97f4a7c15ULL + 7);
    Tally tally;
    // Empty while the rules hold. The first reason written here stops the run, and later checks
    // are skipped so that it is not overwritten.
    std::string broken;
    int levelsStarted = 0;
    double levelStart = 0, networkChangeAt = -1;
    const auto wallStart = std::chrono::steady_clock::now();

    // Moves the trace's new events into the tally, then tests the saved values against it. The
    // events are added to running totals, so each must be taken exactly once; a field an event
    // lacks counts as 0, false or empty.
    auto check = [&] {
        for (const nlohmann::json& e : trace->Take()) {
            const std::string name = e.value("event", "");
            if (name == "coins_paid") {
                tally.paid += e.value("amount", 0);
            } else if (name == "tram_bought") {
                tally.spent += e.value("price", 0);
                ++tally.tramsBought;
            } else if (name == "crash") {
                ++tally.crashes;
            } else if (name == "ad_shown") {
                ++tally.advertsShown;
            } else if (name == "ad_load_failed") {
                ++tally.advertsFailed;
            } else if (name == "ad_closed" && e.value("kind", "") == "rewarded") {
                ++(e.value("watched", false) ? tally.rewardedWatched : tally.rewardedCut);
            } else if (name == "panel" && e.value("name", "") == "_rewardedVideoPanel" &&
                       e.value("active", false)) {
                ++tally.noticesShown;
            } else if (name == "reward_granted") {
                // A reward with no `grant` counts as "none". It goes into `grantsToNobody` and
                // stays out of the sum compared with the videos watched.
                const std::string grant = e.value("grant", "none");
                if (grant == "_SaveMeAfterWatchVideo") ++tally.secondChances;
                if (grant == "_SkipLevelAfterWatchVideo") ++tally.skips;
                if (grant == "_DoubleRewardADDedAfterWatchVideo") ++tally.doubles;
                if (grant == "StoreRewardAfterWatchVideo") ++tally.freeCoins;
                if (grant == "none") ++tally.grantsToNobody;
            }
        }
        const platform::PrefsStore& store = app.store();
        const int balance = store.GetInt(game::key::coinsIndex);
        const int tram = store.GetInt(game::key::TramIndex);
        const int level = store.GetInt(game::key::LevelIndex);
        const int grants = tally.secondChances + tally.skips + tally.doubles + tally.freeCoins;
        std::ostringstream why;
        // Only the first rule that fails is reported. With 1200 paid and 900 spent the balance
        // must be 300. Tram 0 needs no purchase record, and a level index equal to `kLevelCount`
        // is still accepted. Fewer grants than watched videos are fine; more are not.
        if (balance < 0)
            why << "the balance is " << balance << ", below 0";
        else if (balance != tally.paid - tally.spent)
            why << "the balance is " << balance << " but the trace pays " << tally.paid << " and spends "
                << tally.spent << " (" << tally.paid - tally.spent << ")";
        else if (tram < 0 || tram >= trams || (tram > 0 && store.GetInt(game::key::TramBuy(tram)) != 1))
            why << "\"TramIndex\" is " << tram << ", a tram not owned";
        else if (level < 0 || level > content::kLevelCount)
            why << "\"LevelIndex\" is " << level << ", outside 0 to " << content::kLevelCount;
        else if (grants > tally.rewardedWatched)
            why << grants << " rewards were granted for " << tally.rewardedWatched
                << " videos watched to the end";
        broken = why.str();
    };

    pilot.onSceneStart = [&] {
        // A level is checked when the next scene starts, so the first start has nothing to check.
        // With a soak of 5, the sixth start checks the fifth level and then returns before drawing
        // a player for it.
        if (levelsStarted > 0 && broken.empty()) check();
        ++levelsStarted;
        if (levelsStarted > options.soak || !broken.empty()) return;
        // This level's player and this level's faults.
        AutopilotPlan& plan = pilot.plan();
        // The draws below share one sequence. Adding, removing or reordering one changes the later
        // ones, and a seed reported earlier then no longer makes the same run.
        plan = {};
        plan.crash = random.Value() < 0.15f;
        plan.secondChance = random.Value() < 0.5f;
        plan.skip = random.Value() < 0.4f;
        plan.doubleReward = random.Value() < 0.4f;
        plan.garage = random.Value() < 0.25f;
        plan.freeCoins = random.Value() < 0.15f;
        plan.startDelay = random.Range(0.0f, 3.0f);
        plan.outcomeDelay = random.Range(0.2f, 1.5f);
        tally.onPurpose += plan.crash;
        const float fill = random.Value();
        // The ends are widened so that no fill and full fill both turn up often: 0.1 becomes 0,
        // 0.5 stays 0.5 and 0.9 becomes 1.
        app.adNetwork().SetFillRate(fill < 0.15f ? 0.0f : fill > 0.85f ? 1.0f : fill);
        const float latency = random.Range(0.0f, 2.0f);
        // The second bound is the first plus a draw from 0 up, so the range is never upside down.
        app.adNetwork().SetLatency(latency, latency + random.Range(0.0f, 3.0f));
        app.adNetwork().SetSeed(static_cast<std::uint64_t>(random.Range(1, 1 << 30)));
        app.device().SetNetworkReachability(
            platform::ParseNetworkReachability(kNetworks[random.Range(0, 4)]));
        ++tally.networkChanges;
        levelStart = world.time().unscaledTimeAsDouble;
        // About half the levels get one more change, 2 to 40 seconds in. If the level ends sooner,
        // the next scene start replaces this time and the change never happens.
        networkChangeAt = random.Value() < 0.5f ? levelStart + random.Range(2.0f, 40.0f) : -1;
    };
    pilot.onLevelEnd = [&](const LevelReport& report) {
        ++tally.levels;
        tally.revived += report.revived;
        // Counts levels, not crashes: three crashes in one careful level add 1. The plan read here
        // is still this level's, since it is replaced only at the next scene start.
        if (!pilot.plan().crash && report.crashes > 0) ++tally.carefulCrashes;
        ++(report.won ? tally.won : tally.lost);
    };

    app.RunFrames(-1, [&] {
        const double now = world.time().unscaledTimeAsDouble;
        // Cleared before the change is made, so it happens once per level at most. Its draw comes
        // from the same generator as the players'.
        if (networkChangeAt >= 0 && now >= networkChangeAt) {
            networkChangeAt = -1;
            app.device().SetNetworkReachability(
                platform::ParseNetworkReachability(kNetworks[random.Range(0, 4)]));
            ++tally.networkChanges;
        }
        // The game's time stands still only while paused or while the rewarded-video notice shows.
        const auto game = game::GamePlay::instance;
        if (game && broken.empty() && world.time().timeScale != 1.0f &&
            !(game->_rewardedVideoPanel && game->_rewardedVideoPanel->activeInHierarchy()))
            broken = "the time scale is " + std::to_string(world.time().timeScale) +
                     " with neither the pause panel nor a notice shown";
        // Before the first scene start `levelStart` is only its initial 0, so the time is not
        // measured until a level has begun.
        if (broken.empty() && levelsStarted > 0 && now - levelStart > kLevelGiveUpSeconds)
            broken = "level " + std::to_string(pilot.report().level) + " was not over after " +
                     std::to_string(static_cast<int>(kLevelGiveUpSeconds)) + " s";
        return !broken.empty() || levelsStarted > options.soak;
    });
    const double wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - wallStart).count();

    // Printed for a failed run too. If the run stopped in the middle of a level, the events since
    // the last `check` are still in the trace and missing from these counts.
    std::cout << "soak of " << options.soak << " levels, seed " << seed << ": " << tally.levels << " played ("
              << tally.won << " won, " << tally.lost << " lost), " << tally.crashes << " crashes ("
              << tally.onPurpose << " levels driven to crash, " << tally.carefulCrashes
              << " levels driven with care that crashed), " << tally.secondChances
              << " second-chance rewards (" << tally.revived << " revived the tram), " << tally.skips
              << " skips, " << tally.doubles << " doubled rewards, " << tally.freeCoins
              << " free-coin videos, " << tally.tramsBought << " trams bought; " << tally.advertsShown
              << " adverts shown, " << tally.advertsFailed << " loads failed, " << tally.rewardedWatched
              << " videos watched to the end and " << tally.rewardedCut << " cut short, "
              << tally.grantsToNobody << " rewards with nobody to take them, " << tally.noticesShown
              << " no-video notices, " << tally.networkChanges << " network changes; balance "
              << tally.paid - tally.spent << " (" << tally.paid << " paid, " << tally.spent << " spent); "
              << std::fixed << std::setprecision(0) << world.time().unscaledTimeAsDouble << " s of play in "
              << std::setprecision(1) << wall << " s" << std::endl;
    if (!broken.empty()) {
        // The soak length only decides where the run stops and takes no part in the draws, so a
        // shorter run with the same seed draws the same players and faults up to that point.
        std::cout << "tram: soak: level " << levelsStarted << " of the run: " << broken
                  << "; the same run again: tram --soak " << levelsStarted << " --seed " << seed << std::endl;
        return 1;
    }
    return 0;
}

}  // namespace play
