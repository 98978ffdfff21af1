// The game through the `tram` program, headless, on a real data folder: what the saved file and the
// trace show after a fresh install, a won level and a crash.

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <random>
#include <string>
#include <variant>
#include <vector>

#include <nlohmann/json.hpp>

#include "tests/support/run_tram.h"

namespace {

namespace fs = std::filesystem;
using Saved = std::variant<int, double>;

using play::testing::RunTram;

// Every row of the save file, as another tool would read it.
std::map<std::string, Saved> SavedValues(const fs::path& file) {
    std::map<std::string, Saved> values;
    sqlite3* db = nullptr;
    if (sqlite3_open_v2(file.c_str(), &db, SQLITE_OPEN_READONLY, nullptr) != SQLITE_OK) {
        ADD_FAILURE() << "cannot open " << file;
        sqlite3_close(db);
        return values;
    }
    sqlite3_stmt* rows = nullptr;
    sqlite3_prepare_v2(db, "SELECT key, type, value FROM prefs", -1, &rows, nullptr);
    while (rows && sqlite3_step(rows) == SQLITE_ROW) {
        const std::string key = reinterpret_cast<const char*>(sqlite3_column_text(rows, 0));
        const std::string type = reinterpret_cast<const char*>(sqlite3_column_text(rows, 1));
        if (type == "int")
            values[key] = sqlite3_column_int(rows, 2);
        else
            values[key] = sqlite3_column_double(rows, 2);
    }
    sqlite3_finalize(rows);
    sqlite3_close(db);
    return values;
}

// Writes a saved int as another tool would, between two runs.
void SaveInt(const fs::path& file, const std::string& key, int value) {
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open_v2(file.c_str(), &db, SQLITE_OPEN_READWRITE, nullptr), SQLITE_OK) << file;
    sqlite3_stmt* row = nullptr;
    sqlite3_prepare_v2(db, "INSERT OR REPLACE INTO prefs (key, type, value) VALUES (?, 'int', ?)", -1, &row,
                       nullptr);
    sqlite3_bind_text(row, 1, key.c_str(), -1, SQLITE_TRANSIENT);
    sqlite3_bind_int(row, 2, value);
    EXPECT_EQ(sqlite3_step(row), SQLITE_DONE) << sqlite3_errmsg(db);
    sqlite3_finalize(row);
    sqlite3_close(db);
}

std::vector<nlohmann::json> ReadTrace(const fs::path& file) {
    std::vector<nlohmann::json> events;
    std::ifstream in(file);
    for (std::string line; std::getline(in, line);)
        if (!line.empty()) events.push_back(nlohmann::json::parse(line));
    return events;
}

// The events of that name whose fields include every field of `fields`.
std::vector<nlohmann::json> Events(const std::vector<nlohmann::json>& trace, const std::string& name,
                                   const nlohmann::json& fields = nlohmann::json::object()) {
    std::vector<nlohmann::json> found;
    for (const auto& event : trace) {
        bool match = event.value("event", "") == name;
        for (const auto& [key, value] : fields.items())
            match = match && event.contains(key) && event[key] == value;
        if (match) found.push_back(event);
    }
    return found;
}

class GameProgram : public ::testing::Test {
protected:
    void SetUp() override {
        folder = fs::temp_directory_path() / ("tram-game-program-" + std::to_string(std::random_device{}()));
        fs::create_directories(folder);
    }
    void TearDown() override { fs::remove_all(folder); }

    // A headless run on the data folder, offline: no advert covers the game and stands it still, so the
    // script's times are the game's.
    std::vector<nlohmann::json> Play(int frames, const std::string& script, const std::string& extra = "") {
        const fs::path input = folder / "input.txt";
        std::ofstream(input) << script;
        const fs::path trace = folder / ("trace-" + std::to_string(runs++) + ".jsonl");
        const auto [exitCode, output] =
            RunTram("--headless --frames " + std::to_string(frames) +
                    " --device-memory 4000 --network none --data-dir " + data().string() + " --input " +
                    input.string() + " --trace " + trace.string() + " " + extra);
        EXPECT_EQ(exitCode, 0) << output;
        return ReadTrace(trace);
    }
    fs::path data() const { return folder / "data"; }
    std::map<std::string, Saved> saved() const { return SavedValues(data() / "prefs.sqlite3"); }

    fs::path folder;
    int runs = 0;
};

TEST_F(GameProgram, AFreshInstallReachesTheMainMenuAndSavesExactlyTheNineFirstStartValues) {
    const auto trace = Play(250, "");
    EXPECT_FALSE(Events(trace, "panel", {{"name", "mainMenu"}, {"active", true}}).empty());
    const std::map<std::string, Saved> expected = {
        {"music", 0.5},    {"sound", 0.5},    {"VibrateCheck", 1},        {"LevelCompleteCoins", 500},
        {"coinsIndex", 0}, {"LevelIndex", 0}, {"LevelCompleteFailNo", 0}, {"TramIndex", 0},
        {"TramBuy0", 1},
    };
    EXPECT_EQ(saved(), expected);
}

TEST_F(GameProgram, WinningLevelOneAndPressingNextOpensLevelTwoAndTheProgressSurvivesARestart) {
    // Drive, stop at the tutorial, drive on to the finish; close nothing, the win's advert closes by
    // itself; then the next level.
    const auto trace = Play(2500,
                            "5.0 hold\n9.5 release\n9.6 press ResumeTUT\n9.8 hold\n"
                            "42.0 release\n42.5 press GamePlay.Next\n");
    EXPECT_FALSE(Events(trace, "level_complete", {{"LevelIndex", 1}, {"LevelCompleteFailNo", 1}}).empty());
    EXPECT_FALSE(Events(trace, "coins_paid", {{"amount", 500}, {"balance", 500}}).empty());
    EXPECT_FALSE(Events(trace, "panel", {{"name", "LevelComplete"}, {"active", true}}).empty());
    EXPECT_FALSE(Events(trace, "button", {{"handler", "GamePlay.Next"}}).empty());
    EXPECT_EQ(Events(trace, "scene_activated", {{"name", "Game"}}).size(), 2u);

    const auto progress = [](const std::map<std::string, Saved>& values) {
        return std::vector<Saved>{values.at("LevelIndex"), values.at("LevelCompleteFailNo"),
                                  values.at("coinsIndex")};
    };
    const std::vector<Saved> levelTwo = {1, 1, 500};
    EXPECT_EQ(progress(saved()), levelTwo);

    // A new start of the program sets level content "2" up from what it reads back.
    const auto restarted = Play(250, "");
    EXPECT_FALSE(Events(restarted, "saved_value_written", {{"key", "LevelIndex"}, {"value", 1}}).empty());
    EXPECT_TRUE(Events(restarted, "saved_value_written", {{"key", "LevelIndex"}, {"value", 0}}).empty());
    EXPECT_EQ(progress(saved()), levelTwo);
}

TEST_F(GameProgram, ALevelAskedForIsPlayedOnTheSavedProgressNamedOnEveryLabelAndNothingIsSaved) {
    Play(250, "");
    SaveInt(data() / "prefs.sqlite3", "LevelIndex", 2);
    SaveInt(data() / "prefs.sqlite3", "LevelCompleteFailNo", 2);
    SaveInt(data() / "prefs.sqlite3", "coinsIndex", 700);
    const auto before = saved();

    // Level 10, driven for a while: its coins are the saved ones, and the labels (which show the count
    // of levels passed, plus one) read level 10.
    const auto trace = Play(900, "5.0 hold\n12.0 release\n", "--level 10");
    EXPECT_FALSE(Events(trace, "level_chosen", {{"level", 10}, {"saved", false}}).empty());
    EXPECT_FALSE(
        Events(trace, "saved_value_written", {{"key", "LevelCompleteFailNo"}, {"value", 9}}).empty());
    EXPECT_TRUE(Events(trace, "saved_value_written", {{"key", "LevelCompleteFailNo"}, {"value", 2}}).empty());
    EXPECT_FALSE(Events(trace, "game_started").empty());
    EXPECT_EQ(saved(), before) << "the saved progress is as it was";

    // Without --level the saved level 3 is played again.
    const auto next = Play(250, "");
    EXPECT_FALSE(Events(next, "saved_value_written", {{"key", "LevelIndex"}, {"value", 2}}).empty());
    EXPECT_TRUE(Events(next, "saved_value_written", {{"key", "LevelIndex"}, {"value", 9}}).empty());
}

TEST_F(GameProgram, ACrashOnLevelTwoLeadsThroughTheSecondChanceCountdownToTheLosePanel) {
    // Let go where the tram brakes to a stop on the railway crossing; the train comes.
    const auto trace = Play(2000, "5.0 hold\n23.2 release\n", "--level 2");
    const auto crash = Events(trace, "crash", {{"tag", "Train"}});
    const auto offered = Events(trace, "save_me_shown");
    const auto failed = Events(trace, "level_failed", {{"LevelIndex", 1}});
    const auto losePanel = Events(trace, "panel", {{"name", "LevelFailPanel"}, {"active", true}});
    ASSERT_EQ(crash.size(), 1u);
    ASSERT_EQ(offered.size(), 1u);
    ASSERT_EQ(failed.size(), 1u);
    ASSERT_EQ(losePanel.size(), 1u);
    const double crashedAt = crash[0]["time"];
    EXPECT_NEAR(offered[0]["time"].get<double>() - crashedAt, 0.5, 0.03);
    // The countdown runs its course before the lose panel takes over from the second chance.
    EXPECT_GT(losePanel[0]["time"].get<double>() - offered[0]["time"].get<double>(), 4.0);
    EXPECT_FALSE(Events(trace, "panel", {{"name", "saveMePabel"}, {"active", false}}).empty());
    // Offline, the event is made and dropped.
    EXPECT_FALSE(Events(trace, "analytics_event", {{"name", "level2fail"}, {"sent", false}}).empty());
}

}  // namespace
