// The autopilot and the tools built on it, as the program runs them.

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <nlohmann/json.hpp>

#include <climits>
#include <fstream>

#include "game/saved/keys.h"
#include "platform/prefs/sqlite_prefs_store.h"
#include "play/replay.h"
#include "tests/support/run_tram.h"

namespace play {
namespace {

namespace fs = std::filesystem;
using testing::ReadFile;
using testing::RunTram;
using testing::TempFolder;

// Drives the program through RunTram's command lines and judges each run by its exit code, its
// printed output and the files it leaves in a temporary folder. In these tests 0 means the run did
// its work, 1 that a proof failed, and 2 that an argument or a replay was refused. The Replays
// fixture records one crash anew for each of its tests, which then play that recording back or
// damage a copy of it. Trace files are the evidence that two runs were the same, while saved prefs
// show what a run paid and kept. The digest test calls the library directly instead of starting
// the program.
nlohmann::json LastJsonLine(const std::string& output) {
    // The search takes the last line that opens with a brace, so log lines before it are passed
    // over. When no newline comes before a brace the whole output is parsed, which covers output
    // that is a single JSON line. Other text after the object makes the parse throw, and that
    // fails the test.
    const size_t brace = output.rfind("\n{");
    return nlohmann::json::parse(output.substr(brace == std::string::npos ? 0 : brace + 1));
}

TEST(Autopilot, WinsTheFirstLevelAndAHardOneHeadless) {
    // 47: the longest level, with eight train crossings.
    for (int level : {1, 47}) {
        // The seed is fixed so that both levels are asked for the same way on every run of the
        // test.
        const auto run = RunTram("--prove-one " + std::to_string(level) + " --seed 2");
        ASSERT_EQ(run.exitCode, 0) << run.output;
        const auto result = LastJsonLine(run.output);
        EXPECT_TRUE(result["won"].get<bool>()) << run.output;
        // The exit code and `won` could both look right for a run that ended at once, so a win in
        // 20 seconds or less fails too.
        EXPECT_GT(result["seconds"].get<double>(), 20.0) << run.output;
    }
}

// The saved ints of a data folder, read after the program has closed it.
int Saved(const std::string& folder, std::string_view key) {
    auto opened = platform::SqlitePrefsStore::OpenInFolder(folder);
    // EXPECT and not ASSERT: a fatal assertion returns without a value, which does not compile in
    // a function that returns an int. A folder that cannot be opened yields -1, which no caller
    // here expects, so its own check fails as well.
    EXPECT_TRUE(opened.Ok()) << opened.error;
    return opened.Ok() ? opened.store->GetInt(key, -1) : -1;
}

// Two runs share one data folder, so the second goes on from what the first saved. The frame count
// of the first run is tied to the moment the level is finished: a change to the level, the tram or
// the autopilot's driving that moves the finish means choosing it again.
TEST(Autopilot, ARunEndingJustAfterTheFinishKeepsTheLevelPaidAndThreeLevelsPayThreeRewards) {
    namespace key = game::key;
    TempFolder folder;
    const std::string data = folder / "data";
    // The first level's finish comes a few frames before the end: the win panel never opens.
    auto run = RunTram("--autopilot --headless --frames 1682 --data-dir " + data);
    ASSERT_EQ(run.exitCode, 0) << run.output;
    // The index counts from 0, so one finished level leaves it at 1.
    EXPECT_EQ(Saved(data, key::LevelIndex), 1);
    EXPECT_EQ(Saved(data, key::coinsIndex), 500);

    // The stream is a temporary that closes at the end of this statement, so the plan is on disk
    // before the program starts. A named stream could still hold the text in its buffer. The other
    // tests write their input files the same way.
    std::ofstream(folder / "plan.txt") << "levels 2\n";
    // `/` binds tighter than `+`, so each path is joined to its folder first and then added to the
    // command line.
    run = RunTram("--autopilot-plan " + folder / "plan.txt" + " --headless --frames 6000 --data-dir " + data);
    ASSERT_EQ(run.exitCode, 0) << run.output;
    // The saved 1 plus the two levels of the plan.
    EXPECT_EQ(Saved(data, key::LevelIndex), 3);
    // 500 from the first run and 2 x 500 from this one. A reward lost when the first run ended, or
    // paid again on loading, would show here as 1000 or 2000.
    EXPECT_EQ(Saved(data, key::coinsIndex), 1500) << "the first five levels pay 500 each";
}

TEST(Autopilot, PlaysOnASaveWhoseCountsStandAtTheInt32Limit) {
    namespace key = game::key;
    TempFolder folder;
    const std::string data = folder / "data";
    {
        // The inner block ends the store's life before the program opens the same folder.
        auto opened = platform::SqlitePrefsStore::OpenInFolder(data);
        ASSERT_TRUE(opened.Ok()) << opened.error;
        opened.store->SetInt(key::LevelIndex, INT_MAX);
        opened.store->SetInt(key::LevelCompleteFailNo, INT_MAX);
    }
    const auto run = RunTram("--autopilot --headless --frames 600 --data-dir " + data);
    EXPECT_EQ(run.exitCode, 0) << run.output;
    // One more than INT_MAX does not fit an int, so a count that wrapped round would be read back
    // as some other number.
    EXPECT_EQ(Saved(data, key::LevelCompleteFailNo), INT_MAX);
}

// Level 4 is left as shipped and proved beside the blocked level 5, which shows that the failure
// comes from the trains and not from the proof itself.
TEST(Autopilot, TheProofFailsNamingALevelThatAWallOfTrainsMakesUnwinnable) {
    TempFolder folder;
    const fs::path assets = folder.path() / "assets";
    // The level is changed in a copy, so the source tree that other tests read stays as it is.
    fs::copy(fs::path(TRAM_SOURCE_DIR) / "assets", assets, fs::copy_options::recursive);
    // Five trains on one crossing, a fifth of their run apart: the crossing is never free.
    auto level = nlohmann::json::parse(ReadFile(assets / "levels" / "5.json"));
    // The level's own trains are dropped first, so the wall is made of the five below and nothing
    // else. Their `startAt` values come out as 0, 0.2, 0.4, 0.6 and 0.8.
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

    const auto run = RunTram("--prove-levels 4-5 --seeds 1 --assets " + assets.string());
    // 1 and not 2: the arguments were good and the proof ran, but it did not hold.
    EXPECT_EQ(run.exitCode, 1) << run.output;
    // The row's two scores are the autopilot's, 1 of 1, and that of holding all the way, 0 of 1.
    // The spaces are part of the match, so a change to the table's columns has to be made here
    // too.
    EXPECT_NE(run.output.find("    4  won 1/1    0/1"), std::string::npos) << "holding loses level 4\n"
                                                                           << run.output;
    // Two levels with one seed each make the 2 runs. Holding wins neither, so both levels are
    // counted as won on no seed.
    EXPECT_NE(
        run.output.find("holding all the way wins 0 of 2 runs from level 4 on; 2 of 2 levels on no seed"),
        std::string::npos)
        << "the wall lets no one through, so neither does holding\n"
        << run.output;
    EXPECT_NE(run.output.find("the proof fails: level 5 was not won"), std::string::npos) << run.output;
}

// Twelve levels under advert faults and network changes, among them a crash whose second chance is
// taken at once: every rule holds after each level, and the paid second chance puts the tram back.
TEST(Autopilot, AShortSoakKeepsEveryRuleAndEverySecondChanceRevivesTheTram) {
    // The counts expected below belong to this seed and this number of levels; changing either can
    // change how many crashes and second chances come up.
    const auto run = RunTram("--soak 12 --seed 1");
    ASSERT_EQ(run.exitCode, 0) << run.output;
    EXPECT_NE(run.output.find("12 played"), std::string::npos) << run.output;
    // The first number counts rewards paid and the second those after which the tram was back, so
    // a reward that revived nothing would read `1 ... (0 revived the tram)`.
    EXPECT_NE(run.output.find("1 second-chance rewards (1 revived the tram)"), std::string::npos)
        << run.output;
}

TEST(Autopilot, BadValuesForItsToolsExitTwoNamingTheValue) {
    TempFolder folder;
    struct Case {
        std::string arguments, message;
    };
    // Each message is matched as a part of the output, so some stop before a limit, as in `the
    // trams are 0 to`, and need no change when that limit moves. `40-51` starts inside the shipped
    // range and leaves it at its far end, so both ends have to be checked.
    for (const auto& c : std::vector<Case>{
             {"--prove-levels 0-3", "--prove-levels: expected a level N or a range A-B"},
             {"--prove-levels 40-51", "--prove-levels 40-51: the shipped levels are 1 to 50"},
             {"--prove-levels --tram 9", "--tram 9: the trams are 0 to"},
             {"--prove-levels --seeds -2", "--seeds: expected a whole number from 1 to 1000, got \"-2\""},
             {"--hold-only --headless --frames 1", "--hold-only plays a run of --prove-one"},
             {"--soak -5", "--soak: expected a whole number from 1 to"},
             {"--replay " + folder / "none.tramreplay", "--replay: " + folder / "none.tramreplay"},
             {"--autopilot-plan " + folder / "none.txt" + " --headless --frames 1", "none.txt: cannot read"},
         }) {
        const auto run = RunTram(c.arguments);
        // EXPECT lets the remaining cases run after one fails, and the arguments in the message
        // tell which case it was.
        EXPECT_EQ(run.exitCode, 2) << c.arguments << ": " << run.output;
        EXPECT_NE(run.output.find(c.message), std::string::npos) << c.arguments << ": " << run.output;
    }
}

// A crash on level 4, where the autopilot drives without looking into the traffic.
class Replays : public ::testing::Test {
protected:
    // GoogleTest builds a new fixture for each test, so every one records its own run in its own
    // folder. A fatal failure in here skips the test body, so no test goes on with a missing or
    // uneventful recording.
    void SetUp() override {
        std::ofstream(folder / "crash.txt") << "crash\n";
        // The trace and the replay come from the same run, which is what allows a played trace to
        // be compared with the recorded one as a whole.
        const auto run = RunTram("--headless --frames 1100 --level 4 --autopilot-plan " +
                                 folder / "crash.txt" + " --data-dir " + folder / "data" + " --trace " +
                                 folder / "recorded.jsonl" + " --record " + folder / "crash.tramreplay");
        ASSERT_EQ(run.exitCode, 0) << run.output;
        recorded = ReadFile(folder / "recorded.jsonl");
        // Without a crash in it the recording could replay perfectly and still prove nothing about
        // crashes.
        ASSERT_NE(recorded.find(R"("event":"crash")"), std::string::npos) << recorded;
    }
    TempFolder folder;
    // The trace of the recorded run, byte for byte as written; played traces are compared with it.
    std::string recorded;
};

TEST_F(Replays, ARecordedCrashReplaysToTheSameCrashOnTheSameFrame) {
    const auto run =
        RunTram("--replay " + folder / "crash.tramreplay" + " --headless --trace " + folder / "played.jsonl");
    ASSERT_EQ(run.exitCode, 0) << run.output;
    const std::string played = ReadFile(folder / "played.jsonl");
    const size_t crash = recorded.find(R"("event":"crash")");
    // Cut from the event's name to the end of its line, so whatever stands before the name is left
    // to the full comparison below.
    const std::string crashLine = recorded.substr(crash, recorded.find('\n', crash) - crash);
    EXPECT_NE(played.find(crashLine), std::string::npos) << crashLine;
    // EXPECT_TRUE on `==` rather than EXPECT_EQ, which would print both traces in full when they
    // differ.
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
    // The script is not passed again: the presses have to come from the replay file.
    const auto played = RunTram("--replay " + folder / "script.tramreplay" + " --headless --trace " +
                                folder / "script-played.jsonl");
    ASSERT_EQ(played.exitCode, 0) << played.output;
    const std::string trace = ReadFile(folder / "script.jsonl");
    // Two traces that both lacked the late `ad close` would still be equal, so its presence is
    // checked first.
    EXPECT_NE(trace.find(R"("handler":"ad close")"), std::string::npos) << trace;
    EXPECT_TRUE(ReadFile(folder / "script-played.jsonl") == trace)
        << "the replay's trace differs from the recording's";
}

TEST_F(Replays, AReplayCutShortChangedByHandOrOfAnotherBuildIsRefusedSayingWhich) {
    const std::string text = ReadFile(folder / "crash.tramreplay");
    ReplayRead read = ParseReplay(text, "crash.tramreplay");
    ASSERT_EQ(read.error, "");
    Replay other = read.replay;
    // Changed in the parsed replay and written out again by WriteReplay, so the file is whole and
    // the build is the one thing to refuse.
    other.settings.build = "0123456789ab";
    std::string edited = text;
    // Both texts are 8 characters long, so nothing else in the file moves. The checksum line is
    // left as it was and no longer fits the text.
    edited.replace(edited.find("\nseed 1\n"), 8, "\nseed 2\n");
    struct Case {
        std::string name, contents, message;
    };
    // Half of the text has lost its closing lines, which has to be told apart from a file that is
    // whole but edited.
    for (const auto& c : std::vector<Case>{
             {"cut.tramreplay", text.substr(0, text.size() / 2), "was cut short"},
             {"edited.tramreplay", edited, "was changed after it was written"},
             {"other.tramreplay", WriteReplay(other), "was recorded by build 0123456789ab"},
         }) {
        std::ofstream(folder / c.name, std::ios::binary) << c.contents;
        const auto run = RunTram("--replay " + folder / c.name + " --headless");
        EXPECT_EQ(run.exitCode, 2) << c.name << ": " << run.output;
        EXPECT_NE(run.output.find(c.message), std::string::npos) << c.name << ": " << run.output;
    }
}

// Replays come with bug reports: every bad line is refused before a frame plays, naming the line and
// its field, and never echoing what a terminal would act on. Each file carries a correct checksum.
TEST_F(Replays, ABadLineIsRefusedBeforePlayNamingTheLineAndItsField) {
    const std::string text = ReadFile(folder / "crash.tramreplay");
    // The checksum line comes off here, and SealReplay closes each edited body again below. With
    // the old checksum kept, every case would be refused as changed and no field would be reached.
    const std::string body = text.substr(0, text.rfind("checksum "));
    // The match begins at the newline before the first event, and the 1 added steps over it to the
    // start of the line.
    const size_t events = body.find("\n0 dt ") + 1;
    const size_t end = body.rfind("end ");
    // Lines count from 1, so the number is the newlines before the first event plus one.
    const int eventsLine = static_cast<int>(std::count(body.begin(), body.begin() + events, '\n')) + 1;
    // The number after `end ` is a count of frames and frames start at 0, so after `end 1100` the
    // last frame would be 1099.
    const int lastFrame = std::stoi(body.substr(end + 4)) - 1;
    const std::string at = "line " + std::to_string(eventsLine) + ": ";
    // An event put in front pushes the old first event down a line, and that is where the error
    // shows when the new line is acceptable by itself.
    const std::string next = "line " + std::to_string(eventsLine + 1) + ": ";
    // Swaps one header line for another and keeps its newline, so line numbers stay the same. The
    // key has to be present below the first line: a failed search plus 1 wraps to 0, and the first
    // line would be replaced instead.
    auto header = [&](const std::string& key, const std::string& line) {
        std::string edited = body;
        const size_t from = edited.find("\n" + key + " ") + 1;
        edited.replace(from, edited.find('\n', from) - from, line);
        return edited;
    };
    auto drop = [&](const std::string& key) {
        std::string edited = body;
        const size_t from = edited.find("\n" + key + " ") + 1;
        return edited.erase(from, edited.find('\n', from) + 1 - from);
    };
    // The line given as the first event.
    auto event = [&](const std::string& line) {
        return body.substr(0, events) + line + "\n" + body.substr(events);
    };
    auto atEnd = [&](const std::string& lines) {
        // Goes in just before the end line, after the recorded events, so frame order still holds
        // for a line numbered with the last frame.
        return body.substr(0, end) + lines + "\n" + body.substr(end);
    };
    const std::string lastF = std::to_string(lastFrame) + " ";
    auto last = [&](const std::string& line) { return atEnd(lastF + line); };
    // 200,000 brackets on one line. The case expects the length limit to refuse them, before a
    // parser could recurse that deep.
    const std::string deep = std::string(100000, '[') + std::string(100000, ']');
    // Nine arrays inside an object, on a line far below the length limit, so it is the depth that
    // gets it refused.
    const std::string nine = R"({"event":"x","a":)" + std::string(9, '[') + std::string(9, ']') + "}";
    struct Case {
        std::string contents, message;
    };
    // Cases that begin with `last` use the recording's last frame, so the frame number is in order
    // and the fault lies in the rest of the line. The `pause` case is the reverse: its own line is
    // accepted, and the time step after it is then no longer first in frame 0.
    for (const auto& c : std::vector<Case>{
             {drop("build"), "line 2: expected the build line here, got \"content "},
             {header("seed", "seed 1 2"), "line 4: seed: expected a whole number"},
             {header("seed", "seed -1"), "line 4: seed: expected a whole number"},
             {header("fixed-dt", "fixed-dt nan"), "fixed-dt: expected 0"},
             {header("ad-fill-rate", "ad-fill-rate 2"),
              "line 10: ad-fill-rate: expected a number from 0 to 1"},
             {header("ad-latency", "ad-latency -1 2"), "line 11: ad-latency: expected seconds MIN MAX"},
             {header("ad-latency", "ad-latency 2 1"), "line 11: ad-latency: expected seconds MIN MAX"},
             {header("network", "network /"), "network: expected none, carrier or local"},
             {header("frames", "frames 2147483647"),
              "frames: expected a number of frames from 0 to 100000000"},
             {header("show-from", "show-from 99999999"), "show-from: expected a frame from 0"},
             {last("note [1]"), "note: expected a JSON object"},
             {last("note \"crash\""), "note: expected a JSON object"},
             {last("note 7"), "note: expected a JSON object"},
             {last("note null"), "note: expected a JSON object"},
             {last("note {\"event\":7}"), "note: expected a JSON object"},
             {last("note " + nine), "levels deep"},
             {last("note " + deep), "longer than the 4160 bytes a replay line may have"},
             {last("dt -0.02 pre"), "dt: expected seconds from 0.0001 to 1"},
             {last("advert banner " + std::string(10000, 'a')), "longer than"},
             {last("advert banner /etc/passwd"), "advert: expected close, click"},
             {last("size 1e9 5"), "size: expected a width and a height"},
             {last("key-down f12"), "key-down: expected a key"},
             {last("move 5 5\n" + lastF + "move 6 6 pre"),
              "move: expected what comes before the advert tick first"},
             {event("0 pause 1 pre"), next + "dt: expected the time step first in its frame"},
             {atEnd("seed 2"), "expected an event (FRAME KIND ...) or the end line, got \"seed 2\""},
             {event("seed 2"), at + "expected an event (FRAME KIND ...) or the end line"},
             {last("\x1b]0;owned\x07"), R"(\x1b]0;owned\x07")"},
         }) {
        std::ofstream(folder / "bad.tramreplay", std::ios::binary) << SealReplay(c.contents);
        const auto run = RunTram("--replay " + folder / "bad.tramreplay" + " --headless");
        EXPECT_EQ(run.exitCode, 2) << c.message << ": " << run.output;
        EXPECT_NE(run.output.find(c.message), std::string::npos) << c.message << ": " << run.output;
        // The last case sends a real escape byte and expects it spelled out as the four characters
        // `\x1b`; the raw byte must not appear in any case's output.
        EXPECT_EQ(run.output.find('\x1b'), std::string::npos) << run.output;
        // The word stands for a replay that was played, so its absence shows the refusal came
        // before play.
        EXPECT_EQ(run.output.find("replayed"), std::string::npos) << run.output;
    }
}

// Nor may its length: a few lines that claim years of frames are refused, not played until killed.
TEST_F(Replays, AReplayLongerThanADayOfPlayIsRefused) {
    Replay replay = ParseReplay(ReadFile(folder / "crash.tramreplay"), "crash.tramreplay").replay;
    // 4,400,000 x 0.02 s is 88,000 s, against 86,400 s in a day. The count is well inside the
    // 100,000,000 that the `frames` line accepts, so it is the length of play that has to be
    // refused.
    replay.frames = 4'400'000;  // at the recorded 0.02 s, a little over a day
    std::ofstream(folder / "long.tramreplay", std::ios::binary) << WriteReplay(replay);
    const auto run = RunTram("--replay " + folder / "long.tramreplay" + " --headless");
    EXPECT_EQ(run.exitCode, 2) << run.output;
    EXPECT_NE(run.output.find("frames: expected at most a day of play, and the frames come to 88000 s"),
              std::string::npos)
        << run.output;
}

// A replay never chooses what the program reads: it names its content by a digest, and plays only on
// that content, this build's own or a folder its player names.
TEST_F(Replays, AReplayPlaysOnlyOnTheContentItWasRecordedOnAndNamesNoFolder) {
    const std::string text = ReadFile(folder / "crash.tramreplay");
    EXPECT_EQ(text.find(TRAM_SOURCE_DIR), std::string::npos) << "the replay holds a path of this machine";
    // A bug report unzipped beside a content folder of its own, with a broken font.
    const fs::path report = folder.path() / "report";
    fs::create_directories(report);
    fs::copy(fs::path(TRAM_SOURCE_DIR) / "assets", report / "assets", fs::copy_options::recursive);
    // Opening the stream for writing empties the copied font first, so these few bytes are all
    // that remains of it.
    std::ofstream(report / "assets" / "fonts" / "DejaVuSans.ttf", std::ios::binary) << "not a font";
    fs::copy(folder / "crash.tramreplay", report / "crash.tramreplay");
    // The second argument goes in front of the command, so the program starts inside the report
    // folder with the broken `assets` beside it. An exit code of 0 shows that it did not pick that
    // folder up.
    const auto beside = RunTram("--replay crash.tramreplay --headless", "cd " + report.string() + " &&");
    EXPECT_EQ(beside.exitCode, 0) << beside.output;
    // The same broken folder, now named by the player, is read and found to have another digest.
    const auto named = RunTram("--replay " + folder / "crash.tramreplay" + " --headless --assets " +
                               (report / "assets").string());
    EXPECT_EQ(named.exitCode, 2) << named.output;
    EXPECT_NE(named.output.find("the replay was recorded on other content"), std::string::npos)
        << named.output;
    // An unchanged copy is the same content.
    fs::copy(fs::path(TRAM_SOURCE_DIR) / "assets", folder.path() / "copy", fs::copy_options::recursive);
    const auto copy =
        RunTram("--replay " + folder / "crash.tramreplay" + " --headless --assets " + folder / "copy");
    EXPECT_EQ(copy.exitCode, 0) << copy.output;
    // The format that named a folder is refused as such.
    std::string old = text;
    // `tram replay` with its number is 13 characters. The checksum no longer fits after this, so
    // the format has to be looked at first for the message to name it.
    old.replace(0, 13, "tram replay 1");
    std::ofstream(folder / "old.tramreplay", std::ios::binary) << old;
    const auto older = RunTram("--replay " + folder / "old.tramreplay" + " --headless");
    EXPECT_EQ(older.exitCode, 2) << older.output;
    EXPECT_NE(older.output.find("in an older format (\"tram replay 1\""), std::string::npos) << older.output;
}

TEST_F(Replays, ACopyWithWindowsLineEndsPlaysTheSameRun) {
    std::string text = ReadFile(folder / "crash.tramreplay");
    // The insertion moves the newline to `at + 1`, so the search goes on from `at + 2`. Starting
    // any earlier would find the same newline again and never end.
    for (size_t at = text.find('\n'); at != std::string::npos; at = text.find('\n', at + 2))
        text.insert(at, "\r");
    // Binary mode writes the line ends as they are. The checksum is still the one made for the
    // text without `\r`, so reading has to allow for the difference.
    std::ofstream(folder / "crlf.tramreplay", std::ios::binary) << text;
    const auto run =
        RunTram("--replay " + folder / "crlf.tramreplay" + " --headless --trace " + folder / "crlf.jsonl");
    ASSERT_EQ(run.exitCode, 0) << run.output;
    EXPECT_TRUE(ReadFile(folder / "crlf.jsonl") == recorded)
        << "the replay's trace differs from the recording's";
}

TEST(ContentDigest, ChangesWithEveryFileARunReadsAndWithNothingElse) {
    TempFolder folder;
    const fs::path assets = folder.path() / "assets";
    fs::copy(fs::path(TRAM_SOURCE_DIR) / "assets", assets, fs::copy_options::recursive);
    const std::string shipped = ContentDigest(fs::path(TRAM_SOURCE_DIR) / "assets");
    // Equal digests from two folders show that the path plays no part in the digest.
    EXPECT_EQ(ContentDigest(assets), shipped);
    std::ofstream(assets / "notes.txt") << "not content";
    EXPECT_EQ(ContentDigest(assets), shipped);
    struct Case {
        std::string what;
        std::function<void()> change;
    };
    // The changes pile up in one folder, and each is compared with the digest taken just before
    // it. Several add only white space, which leaves the JSON's meaning alone, so the digest has
    // to follow the bytes. The added level 51 is a copy of level 1, so a repeated content under a
    // new name counts too.
    for (const auto& c : std::vector<Case>{
             {"a level's byte", [&] { std::ofstream(assets / "levels" / "7.json", std::ios::app) << " "; }},
             {"a level past the shipped ones",
              [&] { fs::copy(assets / "levels" / "1.json", assets / "levels" / "51.json"); }},
             {"a missing level", [&] { fs::remove(assets / "levels" / "12.json"); }},
             {"a font",
              [&] { std::ofstream(assets / "fonts" / "DejaVuSans-Bold.ttf", std::ios::app) << "x"; }},
             {"the trams", [&] { std::ofstream(assets / "trams.json", std::ios::app) << "\n"; }},
             {"the settings", [&] { std::ofstream(assets / "settings.json", std::ios::app) << "\n"; }},
         }) {
        const std::string before = ContentDigest(assets);
        c.change();
        EXPECT_NE(ContentDigest(assets), before) << c.what;
    }
}

TEST(AttractMode, WithoutADisplayItPlaysThreeLevelsSavesThreePicturesAndNoProgress) {
    TempFolder folder;
    // `env -u` takes both display variables out of the program's environment, so the test behaves
    // the same on a desktop as on a machine without a screen.
    const auto run = RunTram("--data-dir " + folder / "data", "env -u DISPLAY -u WAYLAND_DISPLAY");
    ASSERT_EQ(run.exitCode, 0) << run.output;
    EXPECT_NE(run.output.find("there is no display"), std::string::npos) << run.output;
    for (int level = 1; level <= 3; ++level) {
        EXPECT_NE(run.output.find("level " + std::to_string(level) + ": won"), std::string::npos)
            << run.output;
        // A missing picture makes `file_size` throw, which fails the test, and the floor of 10,000
        // bytes catches one that is empty or cut off early.
        EXPECT_GT(fs::file_size(folder.path() / "data" / "screenshots" /
                                ("level-" + std::to_string(level) + ".png")),
                  10000u);
    }
    // Three levels were won, so progress would have been there to save; the pictures prove that
    // the data folder itself was in use.
    EXPECT_FALSE(fs::exists(folder.path() / "data" / "prefs.sqlite3"));
}

}  // namespace
}  // namespace play
