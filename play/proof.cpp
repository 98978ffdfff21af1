// The proof of the levels: every level played by the autopilot headless on fresh progress, once per
// traffic seed, each in a process of its own (the game's static fields are one per process), as many at
// once as there are cores. Each seed is played a second time by a player who only holds: a level that
// such a player wins does not ask for skill.

#include <fcntl.h>
#include <poll.h>
#include <sched.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <deque>
#include <filesystem>
#include <iomanip>
#include <iostream>
#include <map>
#include <nlohmann/json.hpp>
#include <sstream>
#include <vector>

#include "game/saved/keys.h"
#include "play/app.h"
#include "play/modes.h"

// Plays a range of levels in child processes and judges them by the lines these print. ProveLevels
// queues the runs, Spawn starts this same program in its one-level mode with standard output on a
// pipe, and a poll loop gathers each child's text until the pipe ends, when Parse turns the last
// JSON line into a LevelRun. ProveOneLevel is the child's side, so the keys it writes and those
// Parse reads must agree. Results are kept per level, and the verdict rests on the autopilot's
// runs alone.
extern char** environ;

namespace play {
namespace {

// A level that is not over after this much play is lost: the autopilot found no way through.
constexpr double kGiveUpSeconds = 400.0;

// Each seed meets the traffic at another moment: the autopilot waits a while on the main menu, as a
// player might, while the cars and trains run on.
double StartDelay(int seed) {
    // Steps of the golden ratio's fraction spread the seeds over 0 to 8 s without bunching,
    // however many there are: seed 1 waits 0 s, seed 2 about 4.9 s, seed 3 about 1.9 s.
    const double spread = std::fmod(static_cast<double>(seed - 1) * 0.6180339887, 1.0);
    return spread * 8.0;
}

// The result of one run. ProveLevels fills the first five fields by position when a process cannot
// be started, so their order matters; the remaining defaults then say that nothing was met.
struct LevelRun {
    int level = 0, seed = 0;
    bool holdOnly = false;
    bool won = false;
    std::string why;  // of a loss
    double seconds = 0;
    double closestCar = kNever, closestTrain = kNever;
    int releases = 0, carsMet = 0, trainsMet = 0;
};

// JSON has no infinity, so a gap to something never met travels as null, and GapOf turns it back
// into kNever. Other gaps are rounded to two decimals.
nlohmann::json Gap(double gap) {
    return std::isinf(gap) ? nlohmann::json(nullptr) : nlohmann::json(std::round(gap * 100.0) / 100.0);
}

double GapOf(const nlohmann::json& value) {
    return value.is_number() ? value.get<double>() : kNever;
}

int Cores() {
    cpu_set_t set;
    CPU_ZERO(&set);
    // The affinity mask counts the cores this process may run on, which can be fewer than the
    // machine has.
    if (sched_getaffinity(0, sizeof set, &set) == 0) return std::max(1, CPU_COUNT(&set));
    return std::max(1L, sysconf(_SC_NPROCESSORS_ONLN)) > 0 ? static_cast<int>(sysconf(_SC_NPROCESSORS_ONLN))
                                                           : 1;
}

// A run in progress. A pid of -1 means that no process was started; fd is the read end of its
// pipe, which ProveLevels closes, and output grows until that pipe ends.
struct Child {
    pid_t pid = -1;
    int fd = -1;
    int level = 0, seed = 0;
    bool holdOnly = false;
    std::string output;
};

// Starts `tram --prove-one LEVEL ...` with its output on a pipe.
Child Spawn(const Options& options, int level, int seed, bool holdOnly) {
    Child child;
    child.level = level;
    child.seed = seed;
    child.holdOnly = holdOnly;
    int pipes[2];
    // Both pid and fd are still -1 here, so the caller sees a failed start with nothing to close.
    if (pipe(pipes) != 0) return child;
    std::vector<std::string> args = {
        "/proc/self/exe",     "--prove-one", std::to_string(level),       "--seed",
        std::to_string(seed), "--tram",      std::to_string(options.tram)};
    if (!options.assetsDir.empty()) {
        args.push_back("--assets");
        args.push_back(options.assetsDir);
    }
    if (holdOnly) args.push_back("--hold-only");
    // These pointers lead into the strings of args, so args must not change or go away before the
    // process is started.
    std::vector<char*> argv;
    for (auto& arg : args)
        argv.push_back(arg.data());
    argv.push_back(nullptr);
    // The child runs these actions in order: the pipe's write end becomes its standard output
    // first, and only then are the two original descriptors closed.
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, pipes[1], STDOUT_FILENO);
    posix_spawn_file_actions_addclose(&actions, pipes[0]);
    posix_spawn_file_actions_addclose(&actions, pipes[1]);
    if (posix_spawn(&child.pid, "/proc/self/exe", &actions, nullptr, argv.data(), environ) != 0)
        child.pid = -1;
    posix_spawn_file_actions_destroy(&actions);
    // The parent has to give up its own write end, or reading would never meet the end of the pipe
    // and the run would never count as done. Doing it here also keeps children started later from
    // inheriting it.
    close(pipes[1]);
    child.fd = pipes[0];
    return child;
}

LevelRun Parse(const Child& child, int status) {
    LevelRun o;
    o.level = child.level;
    o.seed = child.seed;
    o.holdOnly = child.holdOnly;
    // Looks for the last line that begins with a brace, so whatever the run printed earlier is
    // skipped. If the output has only one line there is no such break, and parsing starts at the
    // beginning.
    const size_t brace = child.output.rfind("\n{");
    const std::string line = child.output.substr(brace == std::string::npos ? 0 : brace + 1);
    // A missing "won" or gap throws, as does text that is not JSON, and the run then counts as
    // lost; the other keys fall back to their defaults.
    try {
        const auto j = nlohmann::json::parse(line);
        o.won = j.at("won").get<bool>();
        o.why = j.value("why", "");
        o.seconds = j.value("seconds", 0.0);
        o.closestCar = GapOf(j.at("closestCar"));
        o.closestTrain = GapOf(j.at("closestTrain"));
        o.releases = j.value("releases", 0);
        o.carsMet = j.value("carsMet", 0);
        o.trainsMet = j.value("trainsMet", 0);
    } catch (const std::exception&) {
        o.won = false;
        o.why = "the run ended without a result (exit status " + std::to_string(status) + ")";
    }
    return o;
}

std::string Fixed(double value, int decimals) {
    if (std::isinf(value)) return "-";
    std::ostringstream text;
    text << std::fixed << std::setprecision(decimals) << value;
    return text.str();
}

}  // namespace

int ProveOneLevel(const Options& options) {
    const std::filesystem::path assets =
        options.assetsDir.empty() ? App::DefaultAssetsDir() : std::filesystem::path(options.assetsDir);
    if (const int shipped = ShippedLevels(assets); options.proveOne > shipped) {
        std::cerr << "tram: --prove-one " << options.proveOne << ": the shipped levels are 1 to " << shipped
                  << "\n";
        return 2;
    }
    if (const int trams = TramCount(assets); options.tram >= trams) {
        std::cerr << "tram: --tram " << options.tram << ": the trams are 0 to " << trams - 1 << "\n";
        return 2;
    }
    Options run = options;
    run.headless = true;
    run.level = options.proveOne;
    run.traceFile.clear();
    AppSetup setup;
    setup.memoryStore = true;
    setup.autopilot = true;
    setup.plan.startDelay = StartDelay(static_cast<int>(options.seed));
    setup.plan.levels = 1;
    setup.plan.crash = options.holdOnly;  // holds on whatever comes
    setup.prefs[std::string(game::key::TramIndex)] = options.tram;
    setup.prefs[game::key::TramBuy(options.tram)] = 1;
    App app(run, setup);
    if (int failed = app.Start()) return failed;
    Autopilot& pilot = *app.autopilot();
    // The frame count sets no limit here; the callback decides when to end. It gives up at the
    // first crash because one crash already makes the run a loss, whatever the report says later.
    app.RunFrames(-1, [&] {
        const LevelReport& r = pilot.report();
        return r.ended() || r.crashes > 0 || app.world().time().unscaledTimeAsDouble > kGiveUpSeconds;
    });
    const LevelReport& r = pilot.report();
    const bool won = r.won && r.crashes == 0;
    nlohmann::json line = {{"level", options.proveOne},
                           {"seed", options.seed},
                           {"won", won},
                           {"seconds", std::round(r.seconds() * 100.0) / 100.0},
                           {"closestCar", Gap(r.closestCar)},
                           {"closestTrain", Gap(r.closestTrain)},
                           {"releases", r.releases},
                           {"carsMet", r.carsMet},
                           {"trainsMet", r.trainsMet}};
    if (!won)
        line["why"] = r.crashes > 0 ? "crashed " + Fixed(r.seconds(), 1) + " s into the run"
                                    : "not over after " + Fixed(kGiveUpSeconds, 0) + " s";
    // The dump has no indentation, so the object stays on one line with its brace in front, which
    // is what Parse searches for.
    std::cout << line.dump() << std::endl;
    // ProveLevels takes the result from the line, and this status appears in its output only when
    // that line cannot be read.
    return won ? 0 : 1;
}

// Long because it is the proof's one pass from top to bottom: check the arguments, start each level's
// runs as processes (the autopilot's and the hold-only player's), collect their lines as they end, then
// print the table and the summary. Each step reads best where it happens.
int ProveLevels(const Options& options) {
    const std::filesystem::path assets =
        options.assetsDir.empty() ? App::DefaultAssetsDir() : std::filesystem::path(options.assetsDir);
    const int shipped = ShippedLevels(assets);
    const int trams = TramCount(assets);
    if (options.tram >= trams) {
        std::cerr << "tram: --tram " << options.tram << ": the trams are 0 to " << trams - 1 << "\n";
        return 2;
    }
    const int from = options.proveFrom, to = options.proveTo > 0 ? options.proveTo : shipped;
    if (to > shipped) {
        std::cerr << "tram: --prove-levels " << from << "-" << to << ": the shipped levels are 1 to "
                  << shipped << "\n";
        return 2;
    }
    const int jobs = options.jobs > 0 ? options.jobs : Cores();
    std::cout << "Proving levels " << from << " to " << to << " with tram " << options.tram << ", "
              << options.seeds << " traffic seed" << (options.seeds == 1 ? "" : "s") << " each, " << jobs
              << " at once" << std::endl;
    const auto start = std::chrono::steady_clock::now();

    struct Run {
        int level, seed;
        bool holdOnly;
    };
    // Runs are queued level by level so that the table can fill from the top while later levels
    // are still being played. Levels 1 to 3 with 5 seeds make 30 runs, half of them hold-only.
    std::deque<Run> queue;
    for (int level = from; level <= to; ++level)
        for (int seed = 1; seed <= options.seeds; ++seed)
            for (bool holdOnly : {false, true})
                queue.push_back({level, seed, holdOnly});
    // Keyed by level. Within a level the runs stand in the order they ended, not by seed.
    std::map<int, std::vector<LevelRun>> results, holdResults;
    std::vector<Child> running;
    int printed = from;

    std::cout
        << "level  result     hold  time s  closest car  closest train  releases  cars met  trains met\n";
    // Prints each level whose runs are all in, starting at the next one due. If level 3 is
    // complete before level 2, its row waits, and both come out once level 2 is done.
    auto printReady = [&] {
        while (printed <= to && static_cast<int>(results[printed].size()) == options.seeds &&
               static_cast<int>(holdResults[printed].size()) == options.seeds) {
            const auto& runs = results[printed];
            int holdWon = 0;
            for (const LevelRun& o : holdResults[printed])
                holdWon += o.won;
            int won = 0;
            // Gaps are the smallest over the seeds, the other figures averages: two seeds of 40
            // and 50 s with car gaps of 1.2 and 0.8 show as 45.0 and 0.80.
            double time = 0, car = kNever, train = kNever, releases = 0, cars = 0, trainsMet = 0;
            for (const LevelRun& o : runs) {
                won += o.won;
                time += o.seconds;
                car = std::min(car, o.closestCar);
                train = std::min(train, o.closestTrain);
                releases += o.releases;
                cars += o.carsMet;
                trainsMet += o.trainsMet;
            }
            const double n = static_cast<double>(runs.size());
            std::ostringstream row;
            row << std::setw(5) << printed << "  " << std::left << std::setw(9)
                << ((won == static_cast<int>(runs.size()) ? "won " : "LOST ") + std::to_string(won) + "/" +
                    std::to_string(runs.size()))
                << std::right << std::setw(5) << (std::to_string(holdWon) + "/" + std::to_string(runs.size()))
                << std::setw(8) << Fixed(time / n, 1) << std::setw(13) << Fixed(car, 2) << std::setw(15)
                << Fixed(train, 2) << std::setw(10) << Fixed(releases / n, 1) << std::setw(10)
                << Fixed(cars / n, 1) << std::setw(12) << Fixed(trainsMet / n, 1);
            std::cout << row.str() << std::endl;
            for (const LevelRun& o : runs)
                if (!o.won) std::cout << "       seed " << o.seed << ": " << o.why << std::endl;
            ++printed;
        }
    };

    while (!queue.empty() || !running.empty()) {
        // Tops the processes up to the limit before waiting, so a finished run's place is taken on
        // the next pass.
        while (!queue.empty() && static_cast<int>(running.size()) < jobs) {
            const Run run = queue.front();
            queue.pop_front();
            Child child = Spawn(options, run.level, run.seed, run.holdOnly);
            // A run that cannot start is still recorded, as a loss. Without that its level would
            // never have the full number of results, and printReady would stop at it for good.
            if (child.pid < 0) {
                if (child.fd >= 0) close(child.fd);
                (run.holdOnly ? holdResults : results)[run.level].push_back(
                    {run.level, run.seed, run.holdOnly, false, "could not start a process for it"});
                continue;
            }
            running.push_back(std::move(child));
        }
        // Rebuilt on each pass in the order of running, so that the same index means the same
        // child in both lists.
        std::vector<pollfd> fds;
        for (const Child& child : running)
            fds.push_back({child.fd, POLLIN, 0});
        // The wait has no time limit, so it is skipped when there is nothing to wait for, as when
        // every remaining start failed. A failed poll, such as one broken off by a signal, begins
        // the pass again.
        if (!fds.empty() && poll(fds.data(), fds.size(), -1) < 0) continue;
        for (size_t i = 0; i < running.size();) {
            Child& child = running[i];
            bool done = false;
            // A hang-up can come while text is still in the pipe, so it leads to a read and not
            // straight to the end; only a read that returns nothing finishes the run. One read per
            // pass is enough, as poll reports what is left next time.
            if (fds[i].revents & (POLLIN | POLLHUP | POLLERR)) {
                char buffer[4096];
                const ssize_t n = read(child.fd, buffer, sizeof buffer);
                if (n > 0)
                    child.output.append(buffer, static_cast<size_t>(n));
                else
                    done = true;
            }
            if (!done) {
                ++i;
                continue;
            }
            close(child.fd);
            int status = 0;
            // Collects the exit status, without which the ended process would stay behind as a
            // zombie. A child killed by a signal has no exit code and is passed on as -1.
            waitpid(child.pid, &status, 0);
            (child.holdOnly ? holdResults : results)[child.level].push_back(
                Parse(child, WIFEXITED(status) ? WEXITSTATUS(status) : -1));
            // Both lists lose the same entry to stay in step, and the index stays put because the
            // next child has moved into this place. The child reference is not valid past this
            // point.
            running.erase(running.begin() + static_cast<long>(i));
            fds.erase(fds.begin() + static_cast<long>(i));
        }
        printReady();
    }

    std::vector<std::string> lost;
    int runs = 0, wonRuns = 0;
    for (int level = from; level <= to; ++level) {
        // One lost seed is enough to put the level on the list. Hold-only runs are not looked at
        // here.
        bool all = true;
        for (const LevelRun& o : results[level]) {
            ++runs;
            wonRuns += o.won;
            all = all && o.won;
        }
        if (!all) lost.push_back(std::to_string(level));
    }
    const double wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    std::cout << wonRuns << " of " << runs << " runs won, in " << Fixed(wall, 1) << " s" << std::endl;

    // Holding all the way wins nothing from the first level after the tutorial on, or almost nothing.
    int holdRuns = 0, holdWon = 0, levels = 0, neverHeld = 0;
    std::string heldMost;
    // When only level 1 was asked for, this loop does not run and the hold-only summary is left
    // out.
    for (int level = std::max(from, 2); level <= to; ++level) {
        int won = 0;
        for (const LevelRun& o : holdResults[level])
            won += o.won;
        ++levels;
        holdRuns += static_cast<int>(holdResults[level].size());
        holdWon += won;
        neverHeld += won == 0;
        // A single win by holding is let pass. With 5 seeds and 0, 1 and 3 such wins on levels 2,
        // 3 and 4, the summary says 4 of 15 runs, 1 of 3 levels on no seed, and names level 4.
        if (won > 1) heldMost += (heldMost.empty() ? "" : ", ") + std::to_string(level);
    }
    if (levels > 0) {
        std::cout << "holding all the way wins " << holdWon << " of " << holdRuns << " runs from level "
                  << std::max(from, 2) << " on; " << neverHeld << " of " << levels << " levels on no seed"
                  << std::endl;
        if (!heldMost.empty())
            std::cout << "holding all the way wins on more than one seed of level"
                      << (heldMost.find(',') != std::string::npos ? "s " : " ") << heldMost << std::endl;
    }
    // Only the autopilot's losses change the exit code; wins by holding are reported above and
    // leave it at 0.
    if (!lost.empty()) {
        std::string names;
        for (const auto& level : lost)
            names += (names.empty() ? "" : ", ") + level;
        std::cout << "tram: the proof fails: level" << (lost.size() > 1 ? "s " : " ") << names
                  << (lost.size() > 1 ? " were" : " was") << " not won on every seed" << std::endl;
        return 1;
    }
    return 0;
}

}  // namespace play
