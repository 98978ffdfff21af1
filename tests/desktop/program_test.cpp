// The program as a player or a script meets it: exit codes, messages, the trace and the save file.

#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>
#include <string>

namespace {

namespace fs = std::filesystem;

struct Outcome {
    int exitCode;
    std::string output;  // stdout and stderr together
};

Outcome RunTram(const std::string& arguments) {
    const std::string command = std::string(TRAM_BINARY) + " " + arguments + " 2>&1";
    FILE* pipe = popen(command.c_str(), "r");
    std::string output;
    char buffer[4096];
    while (size_t n = fread(buffer, 1, sizeof buffer, pipe))
        output.append(buffer, n);
    const int status = pclose(pipe);
    return {WIFEXITED(status) ? WEXITSTATUS(status) : -1, output};
}

class Program : public ::testing::Test {
protected:
    void SetUp() override {
        folder = fs::temp_directory_path() / ("tram-program-" + std::to_string(std::random_device{}()));
        fs::create_directories(folder);
    }
    void TearDown() override { fs::remove_all(folder); }
    std::string Headless(const std::string& extra = "") {
        return "--headless --frames 20 --network none --data-dir " + (folder / "data").string() + " " + extra;
    }
    fs::path folder;
};

TEST_F(Program, HelpListsTheOptionsAndAnUnknownOptionExitsTwoWithTheUsage) {
    const Outcome help = RunTram("--help");
    EXPECT_EQ(help.exitCode, 0);
    EXPECT_NE(help.output.find("--headless"), std::string::npos);
    const Outcome bad = RunTram("--fly");
    EXPECT_EQ(bad.exitCode, 2);
    EXPECT_NE(bad.output.find("unknown option \"--fly\""), std::string::npos);
    EXPECT_NE(bad.output.find("usage: tram"), std::string::npos);
}

TEST_F(Program, HeadlessRunBootsIntoTheGameSceneAndTracesIt) {
    const fs::path trace = folder / "trace.jsonl";
    const Outcome run = RunTram(Headless("--trace " + trace.string()));
    ASSERT_EQ(run.exitCode, 0) << run.output;
    std::ifstream in(trace);
    std::stringstream text;
    text << in.rdbuf();
    EXPECT_NE(text.str().find(R"("event":"scene_activated","frame":1,"name":"Boot")"), std::string::npos)
        << text.str();
    EXPECT_NE(text.str().find(R"("name":"Game","scene":1)"), std::string::npos) << text.str();
}

TEST_F(Program, AnUnusableDataFolderIsNamedAndExitsOne) {
    std::ofstream(folder / "file") << "not a folder";
    const Outcome run =
        RunTram("--headless --frames 1 --network none --data-dir " + (folder / "file" / "data").string());
    EXPECT_EQ(run.exitCode, 1);
    EXPECT_NE(run.output.find((folder / "file").string()), std::string::npos) << run.output;
}

TEST_F(Program, ABrokenSaveFileIsMovedAsideAndTheGameGoesOn) {
    fs::create_directories(folder / "data");
    std::ofstream(folder / "data" / "prefs.sqlite3") << std::string(5000, 'x');
    const Outcome run = RunTram(Headless());
    EXPECT_EQ(run.exitCode, 0) << run.output;
    EXPECT_NE(run.output.find("moved it to prefs.sqlite3.broken-"), std::string::npos) << run.output;
    int broken = 0;
    for (const auto& entry : fs::directory_iterator(folder / "data"))
        broken += entry.path().filename().string().find(".broken-") != std::string::npos;
    EXPECT_EQ(broken, 1);
}

}  // namespace
