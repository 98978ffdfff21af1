// The autopilot and the tools built on it, as the program runs them.

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <climits>
#include <fstream>

#include "desktop/replay.h"
#include "game/saved/keys.h"
#include "platform/prefs/sqlite_prefs_store.h"
#include "tests/desktop/run_tram.h"

namespace desktop {
namespace {

namespace fs = std::filesystem;
using testing::ReadFile;
using testing::RunTram;
using testing::TempFolder;

// Finds the last line that opens with a brace and parses from there to the end, so log lines may
// come before the result but not after it. With no such line the whole output is parsed, which
// covers a result on the very first line. Text that isn't JSON makes parse throw, which fails the
// test.
nlohmann::json LastJsonLine(const std::string& output) {
    const size_t brace = output.rfind("\n{");
    return nlohmann::json::parse(output.substr(brace == std::string::npos ? 0 : brace + 1));
}

TEST(Autopilot, WinsTheFirstLevelAndAHardOneHeadless) {
    // 47: the longest level, with eight train crossings.
    for (int level : {1, 47}) {
        const auto run = RunTram("--prove-one " + std::to_string(level) + " --seed 2");
        ASSERT_EQ(run.exitCode, 0) << run.output;
        const auto result = LastJsonLine(run.output);
        EXPECT_TRUE(result["won"].get<bool>()) << run.output;
        // A win in 20 seconds or less would mean the level was not really driven.
        EXPECT_GT(result["seconds"].get<double>(), 20.0) << run.output;
    }
}

// The saved ints of a data folder, read after the program has closed it.
int Saved(const std::string& folder, std::string_view key) {
    auto opened = platform::SqlitePrefsStore::OpenInFolder(folder);
    EXPECT_TRUE(opened.Ok()) << opened.error;
    // A missing key and a store that did not open both give -1, a value no test here expects, so
    // neither can pass for a saved 0.
    return opened.Ok() ? opened.store->GetInt(key, -1) : -1;
}

TEST(Autopilot, ARunEndingJustAfterTheFinishKeepsTheLevelPaidAndThreeLevelsPayThreeRewards) {
    namespace key = game::key;
    TempFolder folder;
    const std::string data = folder / "data";
    // The first level's finish comes a few frames before the end: the win panel never opens.
    auto run = RunTram("--autopilot --headless --frames 1682 --data-dir " + data);
    ASSERT_EQ(run.exitCode, 0) << run.output;
    // The saved index counts from 0, so 1 stands for the second level: one finish has been stored.
    EXPECT_EQ(Saved(data, key::LevelIndex), 1);
    EXPECT_EQ(Saved(data, key::coinsIndex), 500);

    // The unnamed stream is destroyed at the end of the statement, which flushes and closes the
    // file before the program reads it.
    std::ofstream(folder / "plan.txt") << "levels 2\n";
    // The same data folder as before, so play goes on from index 1 and two more levels bring it to
    // 3, with 3 × 500 = 1500 coins. In these command strings / binds tighter than +, so each path
    // is joined before it is appended.
    run = RunTram("--autopilot-plan " + folder / "plan.txt" + " --headless --frames 6000 --data-dir " + data);
    ASSERT_EQ(run.exitCode, 0) << run.output;
    EXPECT_EQ(Saved(data, key::LevelIndex), 3);
    EXPECT_EQ(Saved(data, key::coinsIndex), 1500) << "the first five levels pay 500 each";
}

TEST(Autopilot, PlaysOnASaveWhoseCountsStandAtTheInt32Limit) {
    namespace key = game::key;
    TempFolder folder;
    const std::string data = folder / "data";
    {
        // The inner block destroys the store before the program opens the same folder.
        auto opened = platform::SqlitePrefsStore::OpenInFolder(data);
        ASSERT_TRUE(opened.Ok()) << opened.error;
        opened.store->SetInt(key::LevelIndex, INT_MAX);
        opened.store->SetInt(key::LevelCompleteFailNo, INT_MAX);
    }
    const auto run = RunTram("--autopilot --headless --frames 600 --data-dir " + data);
    EXPECT_EQ(run.exitCode, 0) << run.output;
    // One more than INT_MAX does not fit an int, so the count has to stay where it is instead of
    // wrapping to a negative number.
    EXPECT_EQ(Saved(data, key::LevelCompleteFailNo), INT_MAX);
}

TEST(Autopilot, TheProofFailsNamingALevelThatAWallOfTrainsMakesUnwinnable) {
    TempFolder folder;
    const fs::path assets = folder.path() / "assets";
    // Works on a full copy, since the test rewrites a level and the source tree's assets must stay
    // as they are.
    fs::copy(fs::path(TRAM_SOURCE_DIR) / "assets", assets, fs::copy_options::recursive);
    // Five trains on one crossing, a fifth of their run apart: the crossing is never free.
    auto level = nlohmann::json::parse(ReadFile(assets / "levels" / "5.json"));
    // Empties the level's own train list first, so that the five below are its only trains.
    level["trains"] = nlohmann::json::array();
    for (int k = 0; k < 5; ++k)
        level["trains"].push_back({{"distance", 150},
                                   {"angle", 90},
                                   {"length", 200},
                                   {"speed", 30},
                                   {"wagons", 5},
                                   {"startAt", 0.2 * k},
                                   {"color", "#2b6fd6"}});
    std::ofstream(assets / "levels" / "5.json") << level.dump(1);

    // Level 4 is left unchanged as a control: it has to be won in the same run, so the failure
    // comes from the trains put into level 5 and not from the copied assets.
    const auto run = RunTram("--prove-levels 4-5 --seeds 1 --assets " + assets.string());
    // A proof that ran and failed exits 1; values the tools cannot accept exit 2, as the bad-value
    // test below checks.
    EXPECT_EQ(run.exitCode, 1) << run.output;
    EXPECT_NE(run.output.find("    4  won 1/1"), std::string::npos) << run.output;
    EXPECT_NE(run.output.find("the proof fails: level 5 was not won"), std::string::npos) << run.output;
}

// Twelve levels under advert faults and network changes, among them a crash whose second chance is
// taken at once: every rule holds after each level, and the paid second chance puts the tram back.
TEST(Autopilot, AShortSoakKeepsEveryRuleAndEverySecondChanceRevivesTheTram) {
    const auto run = RunTram("--soak 12 --seed 1");
    ASSERT_EQ(run.exitCode, 0) << run.output;
    EXPECT_NE(run.output.find("12 played"), std::string::npos) << run.output;
    EXPECT_NE(run.output.find("1 second-chance rewards (1 revived the tram)"), std::string::npos)
        << run.output;
}

TEST(Autopilot, BadValuesForItsToolsExitTwoNamingTheValue) {
    TempFolder folder;
    struct Case {
        // Owned strings, because some arguments and messages are built from the temporary folder's
        // path.
        std::string arguments, message;
    };
    for (const auto& c : std::vector<Case>{
             {"--prove-levels 0-3", "--prove-levels: expected a level N or a range A-B"},
             {"--prove-levels 40-51", "--prove-levels 40-51: the shipped levels are 1 to 50"},
             {"--prove-levels --tram 9", "--tram 9: the trams are 0 to"},
             {"--prove-levels --seeds -2", "--seeds: expected a whole number from 1 to 1000, got \"-2\""},
             {"--soak -5", "--soak: expected a whole number from 1 to"},
             {"--replay " + folder / "none.tramreplay", "--replay: " + folder / "none.tramreplay"},
             {"--autopilot-plan " + folder / "none.txt" + " --headless --frames 1", "none.txt: cannot read"},
         }) {
        const auto run = RunTram(c.arguments);
        EXPECT_EQ(run.exitCode, 2) << c.arguments << ": " << run.output;
        // Messages are matched as fragments, so a case can stop before an upper limit, as "the
        // trams are 0 to" does, and hold when that limit changes.
        EXPECT_NE(run.output.find(c.message), std::string::npos) << c.arguments << ": " << run.output;
    }
}

// A crash on level 3, where the autopilot drives without looking into a train.
class Replays : public ::testing::Test {
protected:
    // Runs before each test of the fixture, so each one records its own crash in its own folder
    // and can't disturb another's files. One run writes both the trace, kept in recorded for
    // comparison, and the replay file.
    void SetUp() override {
        std::ofstream(folder / "crash.txt") << "crash\n";
        const auto run = RunTram("--headless --frames 1100 --level 3 --autopilot-plan " +
                                 folder / "crash.txt" + " --data-dir " + folder / "data" + " --trace " +
                                 folder / "recorded.jsonl" + " --record " + folder / "crash.tramreplay");
        ASSERT_EQ(run.exitCode, 0) << run.output;
        recorded = ReadFile(folder / "recorded.jsonl");
        // A fatal failure in SetUp keeps the test body from running, so the tests can rely on
        // recorded holding a crash event.
        ASSERT_NE(recorded.find(R"("event":"crash")"), std::string::npos) << recorded;
    }
    TempFolder folder;
    std::string recorded;
};

TEST_F(Replays, ARecordedCrashReplaysToTheSameCrashOnTheSameFrame) {
    // The command gives no level, plan or frame count, so the replay has to bring what it needs
    // from its own file.
    const auto run =
        RunTram("--replay " + folder / "crash.tramreplay" + " --headless --trace " + folder / "played.jsonl");
    ASSERT_EQ(run.exitCode, 0) << run.output;
    const std::string played = ReadFile(folder / "played.jsonl");
    const size_t crash = recorded.find(R"("event":"crash")");
    // Cuts from the event name to the end of that line, leaving out whatever stands before it.
    // Looking for this piece first gives a short failure message when the crash itself differs.
    const std::string crashLine = recorded.substr(crash, recorded.find('\n', crash) - crash);
    EXPECT_NE(played.find(crashLine), std::string::npos) << crashLine;
    // Compared inside EXPECT_TRUE so that a mismatch prints this sentence and not two whole
    // traces.
    EXPECT_TRUE(played == recorded) << "the replay's trace differs from the recording's";
}

TEST(Replay, AScriptedRunReplaysWithThePressesThatMetNothing) {
    TempFolder folder;
    // Two lines that reach nothing: the program's own trace lines, which the replay writes again.
    std::ofstream(folder / "script.txt") << "4.0 press Nope\n4.2 hold\n9.5 release\n9.6 press ResumeTUT\n"
                                            "9.8 hold\n12 ad close\n";
    // Long enough for the late `ad close` to give up waiting for a close box.
    const auto recorded = RunTram("--headless --frames 1000 --input " + folder / "script.txt" +
                                  " --data-dir " + folder / "data2" + " --trace " + folder / "script.jsonl" +
                                  " --record " + folder / "script.tramreplay");
    ASSERT_EQ(recorded.exitCode, 0) << recorded.output;
    const auto played = RunTram("--replay " + folder / "script.tramreplay" + " --headless --trace " +
                                folder / "script-played.jsonl");
    ASSERT_EQ(played.exitCode, 0) << played.output;
    const std::string trace = ReadFile(folder / "script.jsonl");
    // Makes sure the late line did reach the trace; without it, two equal traces would say nothing
    // about replaying a press that met nothing.
    EXPECT_NE(trace.find(R"("handler":"ad close")"), std::string::npos) << trace;
    EXPECT_TRUE(ReadFile(folder / "script-played.jsonl") == trace)
        << "the replay's trace differs from the recording's";
}

TEST_F(Replays, AReplayCutShortChangedByHandOrOfAnotherBuildIsRefusedSayingWhich) {
    const std::string text = ReadFile(folder / "crash.tramreplay");
    ReplayRead read = ParseReplay(text, "crash.tramreplay");
    // The untouched recording must parse, or the refusals below would not show that the damage
    // caused them.
    ASSERT_EQ(read.error, "");
    Replay other = read.replay;
    // Changed in the parsed replay and written out again by WriteReplay, so the file is whole and
    // only its build is foreign. The seed below is changed in the text itself, which is what has
    // to be noticed as an edit.
    other.settings.build = "0123456789ab";
    std::string edited = text;
    // The searched text is 8 characters long and so is its replacement, so the file keeps its
    // length. If the recording held no such line, replace would throw on the npos position and the
    // test would fail.
    edited.replace(edited.find("\nseed 1\n"), 8, "\nseed 2\n");
    struct Case {
        std::string name, contents, message;
    };
    for (const auto& c : std::vector<Case>{
             {"cut.tramreplay", text.substr(0, text.size() / 2), "was cut short"},
             {"edited.tramreplay", edited, "was changed after it was written"},
             {"other.tramreplay", WriteReplay(other), "was recorded by build 0123456789ab"},
         }) {
        // Binary mode writes the bytes unchanged, so a refusal can't come from translated line
        // ends.
        std::ofstream(folder / c.name, std::ios::binary) << c.contents;
        const auto run = RunTram("--replay " + folder / c.name + " --headless");
        EXPECT_EQ(run.exitCode, 2) << c.name << ": " << run.output;
        EXPECT_NE(run.output.find(c.message), std::string::npos) << c.name << ": " << run.output;
    }
}

TEST(AttractMode, WithoutADisplayItPlaysThreeLevelsSavesThreePicturesAndNoProgress) {
    TempFolder folder;
    // The second argument starts the program through env with both display variables removed, so
    // the test also holds on a machine with a desktop. Without --headless, the program has to find
    // out by itself that there is no display.
    const auto run = RunTram("--data-dir " + folder / "data", "env -u DISPLAY -u WAYLAND_DISPLAY");
    ASSERT_EQ(run.exitCode, 0) << run.output;
    EXPECT_NE(run.output.find("there is no display"), std::string::npos) << run.output;
    for (int level = 1; level <= 3; ++level) {
        EXPECT_NE(run.output.find("level " + std::to_string(level) + ": won"), std::string::npos)
            << run.output;
        // The size floor keeps an empty or barely started picture file from passing.
        EXPECT_GT(fs::file_size(folder.path() / "data" / "screenshots" /
                                ("level-" + std::to_string(level) + ".png")),
                  10000u);
    }
    // The save file must not exist at all, which is stricter than finding no progress in it.
    EXPECT_FALSE(fs::exists(folder.path() / "data" / "prefs.sqlite3"));
}

}  // namespace
}  // namespace desktop
