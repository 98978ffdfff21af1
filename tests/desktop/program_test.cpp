// The program as a player or a script meets it: exit codes, messages, the trace and the save file.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "tests/support/run_tram.h"

namespace {

namespace fs = std::filesystem;

using play::testing::ProgramExit;
using play::testing::RunTram;

// Each test works in a temporary folder of its own, so its saves, traces and scripts stay apart
// from those of other tests. The tests start the program through RunTram and judge it by its exit
// code, its output and the files it leaves behind.
class Program : public ::testing::Test {
protected:
    void SetUp() override {
        // The random suffix keeps test processes that run at the same time out of each other's
        // folder.
        folder = fs::temp_directory_path() / ("tram-program-" + std::to_string(std::random_device{}()));
        fs::create_directories(folder);
    }
    void TearDown() override { fs::remove_all(folder); }
    // The data folder lies inside the test's own folder, so a test can plant a save there before
    // the run and inspect it afterwards. The extra arguments are appended last.
    std::string Headless(const std::string& extra = "") {
        return "--headless --frames 20 --network none --data-dir " + (folder / "data").string() + " " + extra;
    }
    fs::path folder;
};

TEST_F(Program, HelpListsTheOptionsAndAUsageErrorIsOneLineThatPointsToIt) {
    const ProgramExit help = RunTram("--help");
    EXPECT_EQ(help.exitCode, 0);
    EXPECT_NE(help.output.find("--headless"), std::string::npos);
    struct Case {
        std::string arguments;
        std::string message;
    };
    const std::vector<Case> cases = {
        {"--fly", "unknown option \"--fly\""},
        {"--at 3", "--at needs --screenshot FILE"},
        {"--headless --frames 1 --screenshot x.png", "--screenshot draws frames"},
        {"--headless --frames 1 --bench 2", "--bench draws frames"},
        {"--input " + folder.string(), "is a folder"},
        {"--data-dir ''", "--data-dir: the folder name is empty"},
        {"--at 4000 --screenshot x.png", "from 0 to 3600, got \"4000\""},
        {"--size 0x9", "from 1x1 to 16384x16384"},
    };
    for (const auto& c : cases) {
        const ProgramExit bad = RunTram(c.arguments);
        EXPECT_EQ(bad.exitCode, 2) << c.arguments;
        // The 6 is the length of "tram: ". The expected text is rebuilt from what stands between
        // that prefix and the first line break, so equality proves the layout whatever the message
        // says: the prefix, one line, then the pointer to the help and nothing more.
        EXPECT_EQ(bad.output,
                  "tram: " + bad.output.substr(6, bad.output.find('\n') - 6) + "\nsee tram --help\n")
            << c.arguments;
        // The equality above accepts any wording, so the message itself is checked here.
        EXPECT_NE(bad.output.find(c.message), std::string::npos) << c.arguments << ": " << bad.output;
    }
}

// The frame numbers are exact, so a change to the boot timing moves the 158, and the run of 200
// frames has to stay longer than it. The patterns are matched against the raw trace text, which
// also fixes the order of the keys and the lack of spaces.
TEST_F(Program, HeadlessRunBootsIntoTheGameSceneAndTracesIt) {
    const fs::path trace = folder / "trace.jsonl";
    const ProgramExit run = RunTram("--headless --frames 200 --network none --data-dir " +
                                    (folder / "data").string() + " --trace " + trace.string());
    ASSERT_EQ(run.exitCode, 0) << run.output;
    std::ifstream in(trace);
    std::stringstream text;
    text << in.rdbuf();
    EXPECT_NE(text.str().find(R"("event":"scene_activated","frame":1,"name":"Boot")"), std::string::npos)
        << text.str();
    EXPECT_NE(text.str().find(R"("event":"scene_activated","frame":158,"name":"Game","scene":1)"),
              std::string::npos)
        << text.str();
}

TEST_F(Program, AScriptsAdCloseWaitsForTheCloseBoxAndItsPressesUnderTheAdvertAreTheAdverts) {
    // The app-open advert covers the boot screen from about 2 s; the first script closes it before it
    // shows, the second presses the privacy card's button beneath it.
    struct Case {
        std::string script;
        // closedAtOnce expects a close operation in the trace; accepted expects the policy key to
        // be written to it.
        bool closedAtOnce, accepted;
    };
    for (const Case& c :
         std::vector<Case>{{"1.0 ad close\n", true, false},
                           {"2.5 press LoadingBar.AcceptPolicy\n", false, false},
                           {"1.0 ad close\n2.5 press LoadingBar.AcceptPolicy\n", true, true}}) {
        const fs::path script = folder / "script.txt", trace = folder / "trace.jsonl";
        // The temporary stream is destroyed at the end of this statement, which flushes and closes
        // the script before the program reads it.
        std::ofstream(script) << c.script;
        // Unlike the other headless runs here, this one leaves out "--network none", because it
        // needs an advert to appear.
        const ProgramExit run = RunTram("--headless --frames 200 --data-dir " + (folder / "data").string() +
                                        " --input " + script.string() + " --trace " + trace.string());
        ASSERT_EQ(run.exitCode, 0) << run.output;
        std::ifstream in(trace);
        std::stringstream text;
        text << in.rdbuf();
        const std::string lines = text.str();
        EXPECT_EQ(lines.find("press_ignored"), std::string::npos) << c.script << lines;
        EXPECT_EQ(lines.find(R"("op":"close")") != std::string::npos, c.closedAtOnce) << c.script << lines;
        EXPECT_EQ(lines.find(R"("key":"Privacy Policy Accepted")") != std::string::npos, c.accepted)
            << c.script << lines;
        // In these three cases a press lands on the advert exactly when no close came first: the
        // first script presses nothing, the second presses at 2.5 s with the advert up, and the
        // third has closed it at 1.0 s.
        EXPECT_EQ(lines.find(R"("event":"press_on_advert")") != std::string::npos, !c.closedAtOnce)
            << c.script << lines;
        // The next case must start without the save of this one, or a policy accepted earlier
        // could count for it.
        std::filesystem::remove_all(folder / "data");
    }
}

// A regular file stands where the parent folder should be, so "file/data" cannot be created
// whatever rights the user has.
TEST_F(Program, AnUnusableDataFolderIsNamedAndExitsOne) {
    std::ofstream(folder / "file") << "not a folder";
    const ProgramExit run =
        RunTram("--headless --frames 1 --network none --data-dir " + (folder / "file" / "data").string());
    EXPECT_EQ(run.exitCode, 1);
    EXPECT_NE(run.output.find((folder / "file").string()), std::string::npos) << run.output;
}

TEST_F(Program, ABrokenSaveFileIsMovedAsideAndTheGameGoesOn) {
    fs::create_directories(folder / "data");
    // 5000 bytes of "x" are not an SQLite database, since they lack the header such a file begins
    // with.
    std::ofstream(folder / "data" / "prefs.sqlite3") << std::string(5000, 'x');
    const ProgramExit run = RunTram(Headless());
    EXPECT_EQ(run.exitCode, 0) << run.output;
    EXPECT_NE(run.output.find("moved it to prefs.sqlite3.broken-"), std::string::npos) << run.output;
    int broken = 0;
    // Adding the bool counts the matching names. Exactly one is expected, so the file is moved
    // aside once and a new prefs.sqlite3 beside it does not count.
    for (const auto& entry : fs::directory_iterator(folder / "data"))
        broken += entry.path().filename().string().find(".broken-") != std::string::npos;
    EXPECT_EQ(broken, 1);
}

TEST_F(Program, TheLevelViewerDrivesWhileHeldAndTracesTheTramsTriggers) {
    // No release follows, so the hold lasts to the end of the run. The first line also checks that
    // a script may contain a comment.
    std::ofstream(folder / "hold.txt") << "# hold from half a second on\n0.5 hold\n";
    const fs::path trace = folder / "trace.jsonl";
    const ProgramExit run = RunTram("--headless --viewer --level 1 --frames 400 --network none --data-dir " +
                                    (folder / "data").string() + " --input " +
                                    (folder / "hold.txt").string() + " --trace " + trace.string());
    ASSERT_EQ(run.exitCode, 0) << run.output;
    std::ifstream in(trace);
    std::stringstream text;
    text << in.rdbuf();
    EXPECT_NE(text.str().find(R"("event":"tram_trigger")"), std::string::npos) << text.str();
    EXPECT_NE(text.str().find(R"("tag":"TUT")"), std::string::npos) << text.str();

    // The second line has a word where the time belongs, and the error must name the file and that
    // line, "bad.txt:2".
    std::ofstream(folder / "bad.txt") << "0.5 hold\nsoon release\n";
    const ProgramExit bad = RunTram(Headless("--level 1 --input " + (folder / "bad.txt").string()));
    EXPECT_EQ(bad.exitCode, 1);
    EXPECT_NE(bad.output.find("bad.txt:2"), std::string::npos) << bad.output;
}

TEST_F(Program, WhatCannotWorkIsRefusedBeforeTheRunStarts) {
    const fs::path assets = folder / "assets";
    // The assets are copied because the next step breaks a level, and the source tree must stay as
    // it is.
    fs::copy(fs::path(TRAM_SOURCE_DIR) / "assets", assets, fs::copy_options::recursive);
    // This is valid JSON with a number in place of an object, so it passes the parser and has to
    // be caught by the check of the field's type.
    std::ofstream(assets / "levels" / "1.json") << R"({"track": 3})";
    std::ofstream(folder / "not-a-folder") << "x";
    const fs::path trace = folder / "trace.jsonl";
    struct Case {
        std::string arguments;
        int exitCode;
        std::vector<std::string> said;
    };
    // Bad plan arguments exit with 2, while broken content and an unwritable replay exit with 1.
    // /dev/zero has no end, so the size limit must stop the reading itself; measuring after a full
    // read would never finish. The two replay cases fail differently: one path lies under a
    // regular file, the other is a folder.
    const std::vector<Case> cases = {
        {"--assets " + assets.string(),
         1,
         {(assets / "levels" / "1.json").string() + ": track: expected an object, got 3",
          "the game cannot start without it"}},
        {"--autopilot-plan /dev/zero", 2, {"/dev/zero: more than 65536 bytes; a plan is smaller"}},
        {"--autopilot-plan " + folder.string(), 2, {"is a folder; --autopilot-plan takes a plan file"}},
        {"--record " + (folder / "not-a-folder" / "run.replay").string(), 1, {"cannot write the replay"}},
        {"--record " + folder.string(), 1, {"cannot write the replay " + folder.string() + ": "}},
    };
    for (const Case& c : cases) {
        // A trace left by the case before must not be read as this one's. If the program stops
        // before it creates the file, the text below stays empty and the last check holds.
        fs::remove(trace);
        const ProgramExit run =
            RunTram("--headless --frames 2000 --network none --data-dir " + (folder / "data").string() +
                    " --trace " + trace.string() + " " + c.arguments);
        EXPECT_EQ(run.exitCode, c.exitCode) << c.arguments << "\n" << run.output;
        for (const std::string& said : c.said)
            EXPECT_NE(run.output.find(said), std::string::npos) << c.arguments << "\n" << run.output;
        // Refused before any scene: no menu over an empty sky, no whole run before the message.
        std::ifstream in(trace);
        std::stringstream text;
        text << in.rdbuf();
        EXPECT_EQ(text.str().find("scene_activated"), std::string::npos) << c.arguments;
    }
}

TEST_F(Program, CheckContentNamesTheBrokenFileAndField) {
    const fs::path assets = folder / "assets";
    fs::copy(fs::path(TRAM_SOURCE_DIR) / "assets", assets, fs::copy_options::recursive);
    // The untouched copy has to pass first, so that the failure below can only come from the edit.
    EXPECT_EQ(RunTram("--check-content --assets " + assets.string()).exitCode, 0);

    std::ifstream in(assets / "levels" / "2.json");
    std::stringstream text;
    text << in.rdbuf();
    std::string broken = text.str();
    // The 15 is the length of "closed": false with its quotes, colon and space. If the level file
    // no longer contains that text, find returns npos and replace throws, so the test fails
    // instead of checking an unbroken file.
    broken.replace(broken.find("\"closed\": false"), 15, "\"closed\": 3");
    std::ofstream(assets / "levels" / "2.json") << broken;
    const ProgramExit run = RunTram("--check-content --assets " + assets.string());
    EXPECT_EQ(run.exitCode, 1);
    // Level 1 is still reported as ok, so one broken file does not hide the results of the others.
    EXPECT_NE(run.output.find("ok " + (assets / "levels" / "1.json").string()), std::string::npos)
        << run.output;
    EXPECT_NE(run.output.find("levels/2.json: track.closed:"), std::string::npos) << run.output;
}

}  // namespace
