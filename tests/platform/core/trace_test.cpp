/*
 * Checks that a trace hands each event to its file, memory and callback sinks alike, and that one
 * with no sink drops what it is given. The main test sends three events, then compares the file's
 * parsed lines with the memory sink's list and the names the callback collected.
 */
#include "platform/core/trace.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

namespace platform {
namespace {

TEST(Trace, EverySinkGetsEachEventInOrderAndTheFileHoldsTheSameLines) {
    // The process id keeps test runs going on at the same time out of each other's file.
    const auto path =
        std::filesystem::temp_directory_path() / ("tram-trace-" + std::to_string(getpid()) + ".jsonl");
    Trace trace;
    EXPECT_FALSE(trace.IsOpen());
    trace.Event("dropped");  // no sink yet: nobody hears it
    ASSERT_TRUE(trace.Open(path.string()));
    auto memory = std::make_shared<MemoryTraceSink>();
    std::vector<std::string> called;
    trace.AddSink(memory);
    trace.AddSink(std::make_shared<CallbackTraceSink>(
        [&](const nlohmann::json& event) { called.push_back(event["event"]); }));
    EXPECT_TRUE(trace.IsOpen());

    trace.Event("boot");
    trace.Event("coins_paid", {{"amount", 25}, {"level", 3}});
    nlohmann::json fields = {{"name", "pause"}, {"active", true}};
    trace.Event("panel", std::move(fields));

    std::vector<nlohmann::json> fromFile;
    // The trace is still open here, so this also requires each line to reach the file without
    // waiting for a close.
    std::ifstream in(path);
    for (std::string line; std::getline(in, line);)
        fromFile.push_back(nlohmann::json::parse(line));
    std::filesystem::remove(path);

    const std::vector<nlohmann::json> events = memory->Events();
    ASSERT_EQ(events.size(), 3u);
    EXPECT_EQ(events, fromFile);
    EXPECT_EQ(events[1], (nlohmann::json{{"event", "coins_paid"}, {"amount", 25}, {"level", 3}}));
    EXPECT_EQ(called, (std::vector<std::string>{"boot", "coins_paid", "panel"}));
    // The argument skips that many events: 2 of 3 leaves the last, and 7 is past the end and gives
    // an empty list.
    EXPECT_EQ(memory->Events(2), std::vector<nlohmann::json>{events[2]});
    EXPECT_TRUE(memory->Events(7).empty());

    // A reader that follows the run takes what is new and no more.
    EXPECT_EQ(memory->Take(), events);
    trace.Event("next");
    ASSERT_EQ(memory->Take().size(), 1u);
    EXPECT_TRUE(memory->Take().empty());
}

TEST(Trace, AFileThatCannotBeWrittenAddsNoSink) {
    Trace trace;
    EXPECT_FALSE(trace.Open("/nonexistent-folder-of-tram/trace.jsonl"));
    EXPECT_FALSE(trace.IsOpen());
}

}  // namespace
}  // namespace platform
