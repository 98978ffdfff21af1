// A power cut in the middle of real play: the autopilot plays the game on the SQLite store over a
// simulated disk, the disk records every write and sync, and the store is reopened from what each of
// hundreds of cuts leaves. A cut loses at most what was saved since the last durable point (a level's
// end, a pause, the game leaving the screen), and the store always opens.

#include "platform/core/log.h"
#include "platform/prefs/data_folder.h"
#include "platform/prefs/sqlite_prefs_store.h"
#include "play/autopilot.h"
#include "tests/platform/prefs/temp_folder.h"
#include "tests/support/game_harness.h"
#include "tests/support/simulated_disk.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <iostream>
#include <map>
#include <set>
#include <string>
#include <vector>

namespace platform::testing {
namespace {

using play::testing::GameHarness;
using play::testing::GameOptions;
using Values = std::map<std::string, PrefsValue, std::less<>>;

// The game's store, watched: each commit and each durable point with the disk's event count at it.
class WatchedStore final : public PrefsStore {
public:
    struct Commit {
        std::size_t events;
        Values values;  // everything saved, as of this commit
    };
    struct DurablePoint {
        std::size_t events;   // after its sync
        std::size_t commits;  // commits it covers
    };

    WatchedStore(SqlitePrefsStore& store, const SimulatedDisk& disk) : store_(store), disk_(disk) {
        commits.push_back({disk_.Events().size(), {}});
    }

    bool MakeDurable() override {
        const bool made = store_.MakeDurable();
        durablePoints.push_back({disk_.Events().size(), commits.size()});
        return made;
    }
    bool SaveFailing() const override { return store_.SaveFailing(); }

    std::vector<Commit> commits;
    std::vector<DurablePoint> durablePoints;

protected:
    std::optional<PrefsValue> Read(std::string_view key) const override {
        auto it = values_.find(key);
        if (it == values_.end()) return std::nullopt;
        return it->second;
    }
    void Write(std::string_view key, PrefsValue value) override {
        values_.insert_or_assign(std::string(key), value);
        if (auto* i = std::get_if<int>(&value))
            store_.SetInt(key, *i);
        else
            store_.SetFloat(key, std::get<float>(value));
        commits.push_back({disk_.Events().size(), values_});
    }

private:
    SqlitePrefsStore& store_;
    const SimulatedDisk& disk_;
    Values values_;
};

// What a reopened store holds of the keys the run wrote, each of the type the run wrote it with.
Values Recovered(const SqlitePrefsStore& store, const Values& written) {
    Values found;
    for (const auto& [key, value] : written) {
        if (!store.HasKey(key)) continue;
        if (std::holds_alternative<int>(value))
            found.emplace(key, store.GetInt(key));
        else
            found.emplace(key, store.GetFloat(key));
    }
    return found;
}

std::size_t Differences(const Values& a, const Values& b) {
    std::set<std::string> keys;
    for (const auto& [key, _] : a)
        keys.insert(key);
    for (const auto& [key, _] : b)
        keys.insert(key);
    std::size_t n = 0;
    for (const auto& key : keys) {
        auto x = a.find(key);
        auto y = b.find(key);
        if (x == a.end() || y == b.end() || x->second != y->second) ++n;
    }
    return n;
}

TEST(PowerCut, LosesAtMostWhatWasSavedSinceTheLastDurablePointAndNeverBreaksTheStore) {
    prefs_test::TempFolder folder;
    const auto file = folder.Path() / kPrefsFileName;
    SimulatedDisk disk(folder.Path());
    auto opened = SqlitePrefsStore::Open(file);
    ASSERT_TRUE(opened.Ok()) << opened.error;
    WatchedStore watched(*opened.store, disk);

    int levelEnds = 0;
    {
        GameOptions options;
        options.store = &watched;
        options.trace = false;
        GameHarness game(options);
        // A player who also buys trams and doubles rewards: more kinds of saves between level ends.
        play::AutopilotPlan plan;
        plan.garage = true;
        plan.doubleReward = true;
        play::Autopilot autopilot(game.world(), &game.ads(), plan,
                                  [&game] { return game.ads().PressClose(); });
        autopilot.onLevelEnd = [&](const play::LevelReport&) { ++levelEnds; };
        constexpr int kFrames = 40000;
        for (int frame = 0; frame < kFrames; ++frame) {
            // Now and then the game goes to the background for a moment, as a phone's does.
            if (frame % 2000 == 1000) game.world().SetApplicationPaused(true);
            if (frame % 2000 == 1001) game.world().SetApplicationPaused(false);
            autopilot.BeforeFrame();
            game.Frame();
        }
    }
    ASSERT_GE(levelEnds, 8) << "the run should pass several level ends";
    ASSERT_GE(watched.durablePoints.size(), static_cast<std::size_t>(levelEnds));
    const std::size_t eventCount = disk.Events().size();

    // A cut after every event of the disk: before and after every write and every sync.
    std::vector<std::size_t> cuts;
    for (std::size_t i = 0; i <= eventCount; ++i)
        cuts.push_back(i);
    ASSERT_GE(cuts.size(), 200u);
    const Values& everything = watched.commits.back().values;

    std::size_t visited = 0, broken = 0, worstValues = 0, worstCommits = 0, worstPlaying = 0;
    disk.ForEachPowerCut(cuts, [&](std::size_t cut, const SimulatedDisk::Files& files) {
        ++visited;
        SCOPED_TRACE("power cut after " + std::to_string(cut) + " of " + std::to_string(eventCount) +
                     " events");
        // The last commit written before the cut, and the last one a durable point covered.
        std::size_t latest = 0;
        while (latest + 1 < watched.commits.size() && watched.commits[latest + 1].events <= cut)
            ++latest;
        std::size_t promised = 0;
        for (const auto& point : watched.durablePoints)
            if (point.events <= cut) promised = std::max(promised, point.commits - 1);

        prefs_test::TempFolder after;
        SimulatedDisk::PlaceIn(files, after.Path());
        LogCapture log;
        auto reopened = SqlitePrefsStore::Open(after.Path() / kPrefsFileName);
        ASSERT_TRUE(reopened.Ok()) << reopened.error;
        if (!reopened.movedAside.empty() || log.Contains("prefs: ")) ++broken;
        EXPECT_EQ(log.Text(), "");
        const Values found = Recovered(*reopened.store, everything);

        // The store comes back as one commit left it, no earlier than the promised one.
        std::size_t match = latest + 1;
        for (std::size_t c = latest + 1; c-- > promised;) {
            if (Differences(found, watched.commits[c].values) == 0) {
                match = c;
                break;
            }
        }
        ASSERT_LE(match, latest) << "the store came back as no commit from " << promised << " to " << latest
                                 << " left it";
        const std::size_t lost = Differences(found, watched.commits[latest].values);
        worstValues = std::max(worstValues, lost);
        worstCommits = std::max(worstCommits, latest - match);
        // The first start's defaults are lost to a cut before the first durable point; the game writes
        // the same again.
        if (promised > 0) worstPlaying = std::max(worstPlaying, lost);
    });
    EXPECT_EQ(visited, cuts.size());
    EXPECT_EQ(broken, 0u);
    RecordProperty("cuts", static_cast<int>(cuts.size()));
    RecordProperty("worst_values_lost", static_cast<int>(worstValues));
    std::cout << "power cuts: " << cuts.size() << " over " << eventCount << " disk events, "
              << watched.commits.size() - 1 << " saves, " << watched.durablePoints.size()
              << " durable points, " << levelEnds << " level ends; at worst " << worstValues << " values ("
              << worstCommits << " saves) lost, " << worstPlaying << " after the first durable point; "
              << broken << " broken stores\n";
}

}  // namespace
}  // namespace platform::testing
