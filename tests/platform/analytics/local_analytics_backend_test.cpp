/*
 * Checks a backend that writes analytics events to a file as lines of JSON and runs a start-up
 * dependency check on a worker thread. FreshPath clears a folder for the test, OptionsFor points
 * the backend there with a fixed clock, and ReadEvents parses the lines back. Most tests read
 * while the backend is still alive, which relies on LogEvent having put its line in the file by
 * the time it returns. The rest cover name rules, continuations, a killed process and an
 * unwritable path.
 */
#include "platform/analytics/local_analytics_backend.h"

#include "platform/core/log.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <atomic>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

namespace platform {
namespace {

// Removes the whole folder and does not create it again, so the backend has to make it. Two tests
// with the same name would wipe each other's events.
std::string FreshPath(const std::string& name) {
    std::string path = ::testing::TempDir() + "analytics_" + name + "/events.jsonl";
    std::filesystem::remove_all(std::filesystem::path(path).parent_path());
    return path;
}

// A file that does not exist gives an empty list, because getline fails at once on a stream that
// did not open. A half-written line makes parse throw and so fails the test.
std::vector<nlohmann::json> ReadEvents(const std::string& path) {
    std::vector<nlohmann::json> events;
    std::ifstream in(path);
    for (std::string line; std::getline(in, line);)
        events.push_back(nlohmann::json::parse(line));
    return events;
}

LocalAnalyticsBackend::Options OptionsFor(const std::string& path) {
    LocalAnalyticsBackend::Options options;
    options.eventsPath = path;
    // A constant time lets a test compare a complete event, and 12.5 is exact in binary.
    options.clock = [] { return 12.5; };
    return options;
}

TEST(LocalAnalytics, EventNamesAreOneToFortyLettersDigitsOrUnderscoresStartingWithALetter) {
    struct Case {
        std::string name;
        bool valid;
    };
    // The lengths 40 and 41 sit on both sides of the limit. The last name contains bytes outside
    // ASCII, so a letter here means an unaccented one.
    std::vector<Case> cases{
        {"level1win", true},
        {"level50fail", true},
        {"a", true},
        {"Level_2", true},
        {std::string(40, 'x'), true},
        {std::string(41, 'x'), false},
        {"", false},
        {"1level", false},
        {"_level", false},
        {"level 1 win", false},
        {"level-1", false},
        {"l\xc3\xa9vel", false},
    };
    std::string path = FreshPath("names");
    LocalAnalyticsBackend analytics(OptionsFor(path));
    int accepted = 0;
    for (const auto& c : cases) {
        EXPECT_EQ(IsValidEventName(c.name), c.valid) << c.name;
        if (c.valid) {
            EXPECT_NO_THROW(analytics.LogEvent(c.name)) << c.name;
            ++accepted;
        } else {
            // Written out instead of using EXPECT_THROW so that the message can be checked as
            // well; ADD_FAILURE reports a name that was wrongly accepted.
            try {
                analytics.LogEvent(c.name);
                ADD_FAILURE() << "accepted " << c.name;
            } catch (const AnalyticsError& error) {
                EXPECT_NE(std::string(error.what()).find("must be 1 to 40 letters"), std::string::npos);
            }
        }
    }
    auto events = ReadEvents(path);
    ASSERT_EQ(events.size(), static_cast<std::size_t>(accepted)) << "a refused event leaves no line";
    // Compares the whole object, so an unexpected extra field would fail too. Collection is off
    // until somebody enables it, yet the event is written.
    EXPECT_EQ(events[0], (nlohmann::json{{"time", 12.5}, {"name", "level1win"}, {"collection", false}}));
}

TEST(LocalAnalytics, TheDependencyCheckContinuesOnAWorkerWithTheConfiguredStatus) {
    for (auto configured : {DependencyStatus::Available, DependencyStatus::UnavailableMissing}) {
        std::string path = FreshPath("check");
        auto options = OptionsFor(path);
        options.dependencyStatus = configured;
        LocalAnalyticsBackend analytics(options);

        // Logged before the check, so this event must say collection is off whatever status is
        // configured.
        analytics.LogEvent("level1fail");
        std::atomic<int> calls{0};
        std::thread::id ranOn;
        DependencyStatus seen = DependencyStatus::UnavailableOther;
        // As the game's start-up does it: enable collection only when everything is there.
        analytics.CheckAndFixDependenciesAsync()->ContinueWith([&](DependencyStatus status) {
            ++calls;
            ranOn = std::this_thread::get_id();
            seen = status;
            if (status == DependencyStatus::Available) {
                analytics.DefaultApp();
                analytics.SetAnalyticsCollectionEnabled(true);
            }
        });
        // Already has to carry the new collection state: with the default options ContinueWith
        // returns after the worker has run the handler. For the same reason ranOn and seen can be
        // plain variables, read without waiting.
        analytics.LogEvent("level2win");

        EXPECT_EQ(calls.load(), 1);
        EXPECT_NE(ranOn, std::this_thread::get_id());
        EXPECT_EQ(seen, configured);
        bool available = configured == DependencyStatus::Available;
        EXPECT_EQ(analytics.HasDefaultApp(), available);
        auto events = ReadEvents(path);
        ASSERT_EQ(events.size(), 2u);
        EXPECT_EQ(events[0]["collection"], false);
        EXPECT_EQ(events[1]["collection"], available) << DependencyStatusName(configured);
    }
}

TEST(LocalAnalytics, AContinuationAttachedLateStillRunsOnTheWorkerAndOnlyOnce) {
    auto options = OptionsFor(FreshPath("late"));
    options.deterministic = false;
    LocalAnalyticsBackend analytics(options);
    auto check = analytics.CheckAndFixDependenciesAsync();
    // Waiting first makes sure the check has finished, so the continuation below is attached to a
    // completed result and must still not run on the calling thread.
    EXPECT_EQ(check->Wait(), DependencyStatus::Available);

    std::atomic<int> calls{0};
    // Starts as true, so a continuation that never wrote it would fail the check at the end.
    std::atomic<bool> onMain{true};
    const auto mainThread = std::this_thread::get_id();
    check->ContinueWith([&](DependencyStatus) {
        onMain = std::this_thread::get_id() == mainThread;
        analytics.SetAnalyticsCollectionEnabled(true);
        // Comes last on purpose: once the main thread sees the count change, onMain and the
        // collection flag have been set.
        ++calls;
    });
    EXPECT_THROW(check->ContinueWith([](DependencyStatus) {}), std::logic_error);
    // The main thread goes on logging while the continuation runs; TSan watches the two.
    while (calls.load() == 0)
        analytics.LogEvent("level3win");
    EXPECT_FALSE(onMain.load());
    EXPECT_TRUE(analytics.CollectionEnabled());
}

TEST(LocalAnalytics, EventsSurviveTheWriterBeingKilled) {
    // In this style the child process runs the test binary afresh up to the death statement,
    // instead of going on from a fork of a process that may have threads. FreshPath therefore also
    // runs in the child, before its events are written.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    std::string path = FreshPath("killed");
    EXPECT_EXIT(
        {
            LocalAnalyticsBackend analytics(OptionsFor(path));
            analytics.LogEvent("level1win");
            analytics.LogEvent("level2fail");
            analytics.LogEvent("level2win");
            std::raise(SIGKILL);  // no destructor, no flush at exit
        },
        ::testing::KilledBySignal(SIGKILL), "");
    auto events = ReadEvents(path);
    ASSERT_EQ(events.size(), 3u);
    EXPECT_EQ(events[2]["name"], "level2win");

    // A restarted game appends to what was written before.
    LocalAnalyticsBackend analytics(OptionsFor(path));
    analytics.LogEvent("level3win");
    // Three lines from the killed process plus this one; opening the file with truncation would
    // leave 1.
    EXPECT_EQ(ReadEvents(path).size(), 4u);
}

TEST(LocalAnalytics, AnUnwritableFileIsReportedOnceAndLoggingGoesOn) {
    std::string blocker = FreshPath("blocked");
    std::filesystem::create_directories(std::filesystem::path(blocker).parent_path());
    // A regular file now stands where the events path needs a folder, so opening fails even for a
    // user whom permissions would not stop.
    std::ofstream(std::filesystem::path(blocker).parent_path() / "file") << "x";
    // Captures from before the backend exists, so the report is counted whether it comes on
    // construction or with the first event.
    LogCapture log;
    auto options =
        OptionsFor((std::filesystem::path(blocker).parent_path() / "file" / "events.jsonl").string());
    LocalAnalyticsBackend analytics(options);
    EXPECT_NO_THROW(analytics.LogEvent("level1win"));
    EXPECT_NO_THROW(analytics.LogEvent("level2win"));
    EXPECT_EQ(analytics.EventsWritten(), 0);
    EXPECT_EQ(log.Count("analytics: cannot"), 1);
}

}  // namespace
}  // namespace platform
