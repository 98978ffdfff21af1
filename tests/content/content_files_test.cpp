/*
 * Tests the readers of level and tram files, the checker that goes over a whole assets directory,
 * and the shipped levels themselves. Most refusal tests start from a small document that is
 * accepted, change one thing, turn it back into text and compare the reader's message with the
 * expected one, so a failure points at a single rule. Hostile texts must also be refused cheaply,
 * and the costliest level that passes must stay within a memory limit. The checker's tests break
 * files in a temporary copy of the assets, never in the source tree. The last tests load the
 * shipped levels and measure whether they are fair and get harder.
 */
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <sstream>

#include <unistd.h>

#include "content/check_content.h"
#include "content/level_file.h"
#include "content/levels.h"
#include "content/tram_file.h"
#include "platform/scene/world.h"
#include "tests/support/bounded_run.h"

namespace content {
namespace {

using nlohmann::json;

// A small level that passes every check; each refusal below breaks one field of it.
json GoodLevel() {
    // Parsed afresh on each call, so a test may change its copy freely. The refusal cases count on
    // these positions: the monster is on trigger 1, the CameraTrig is trigger 2 at 200 and the
    // Finish is trigger 3 at 230. There is no "name", which lets other tests add one without
    // repeating a key.
    return json::parse(R"({
        "track": {"anchors": [
            {"position": [0, 0, 0], "handleA": [0, 0, -20], "handleB": [0, 0, 40]},
            {"position": [0, 0, 120], "handleA": [0, 0, 80], "handleB": [0, 0, 160]},
            {"position": [30, 0, 240], "handleA": [30, 0, 200], "handleB": [30, 0, 280]}]},
        "triggers": [{"tag": "TUT", "distance": 20},
                     {"tag": "WobboTrig", "distance": 60, "monster": {"side": "left"}},
                     {"tag": "CameraTrig", "distance": 200}, {"tag": "Finish", "distance": 230}],
        "streets": [{"distance": 90, "speed": 5}],
        "trains": [{"distance": 150, "wagons": 2}],
        "scenery": {"town": {"seed": 3}, "windmills": [{"position": [50, 0, 100]}]},
        "paths": [{"closed": true, "anchors": [
            {"position": [0, 50, 0], "handleA": [-40, 50, 0], "handleB": [40, 50, 0]},
            {"position": [0, 50, 100], "handleA": [40, 50, 100], "handleB": [-40, 50, 100]}],
            "followers": [{"kind": "balloon", "speed": 3}]}]
    })");
}

// Turns the outcome of a load into text that can be compared. Only `ContentError` is caught; any
// other exception leaves the function and fails the test, so a reader that lets a library's
// exception through is noticed.
std::string Refusal(const std::function<void()>& load) {
    try {
        load();
    } catch (const ContentError& error) {
        return error.what();
    }
    // No reader's message looks like this, so a bad input that is accepted shows up as a plain
    // mismatch.
    return "(accepted)";
}

TEST(LevelFile, AcceptsAGoodLevel) {
    // The second argument is only the name that messages give the text; no file called 7.json is
    // opened.
    const LevelData level = ParseLevel(GoodLevel().dump(), "7.json");
    EXPECT_EQ(level.triggers.size(), 4u);
    // The first stretch is straight and 120 long. The second joins points 30 apart sideways and
    // 120 apart forwards, at least 123.7, so the curve is a little over 243.7.
    EXPECT_NEAR(level.trackCurve->Length(), 244.0, 10.0);
    // Stops the test here if the monster is absent, because the next line reads through it. A side
    // of "left" is stored as -1.
    ASSERT_TRUE(level.triggers[1].monster);
    EXPECT_EQ(level.triggers[1].monster->side, -1.0f);
}

TEST(LevelFile, RefusesEachBadFieldNamingTheFileAndTheField) {
    struct Case {
        std::function<void(json&)> breakIt;
        std::string message;
    };
    // Each case makes one change to a fresh good level. Limits are tried just outside where that
    // is possible, such as 65 entries for 64 or 65 characters for 64. The huge numbers must be
    // refused with their own value in the message: 3.5e38 is beyond a float, and the largest
    // unsigned 64-bit number must not turn into -1 on the way.
    const std::vector<Case> cases = {
        {[](json& j) { j["track"]["anchors"][2]["handleB"] = "12,3"; },
         "7.json: track.anchors[2].handleB: expected 3 numbers, got \"12,3\""},
        {[](json& j) { j.erase("track"); }, "7.json: track: missing"},
        {[](json& j) { j["track"]["anchors"] = json::array({j["track"]["anchors"][0]}); },
         "7.json: track.anchors: an open track needs at least 2 anchors, got 1"},
        {[](json& j) { j["track"]["closed"] = 1; }, "7.json: track.closed: expected true or false, got 1"},
        {[](json& j) {
             // Every point lies on one straight line from 0 to 10, so the length is exactly 10 and
             // the message can be compared in full.
             j["track"]["anchors"] =
                 json::parse(R"([{"position": [0, 0, 0], "handleA": [0, 0, 0], "handleB": [0, 0, 3]},
                                                     {"position": [0, 0, 10], "handleA": [0, 0, 7], "handleB": [0, 0, 10]}])");
         },
         "7.json: track.anchors: the track is 10 units long; a level's is from 50 to 4000"},
        {[](json& j) {
             // The entries are all alike and each would do by itself; only their number is over
             // the limit.
             j["streets"] = json::array();
             for (int i = 0; i < 65; ++i)
                 j["streets"].push_back({{"distance", 90}});
         },
         "7.json: streets: expected at most 64 entries, got 65"},
        {[](json& j) { j["track"]["anchors"][0]["position"][1] = 1e6; },
         "7.json: track.anchors[0].position: expected coordinates from -5000 to 5000, got [0,1000000.0,0]"},
        {[](json& j) { j["triggers"][0]["tag"] = "Finnish"; },
         "7.json: triggers[0].tag: expected one of \"Finish\", \"CameraTrig\", \"TUT\", \"WobboTrig\", "
         "\"MouthAnim\", "
         "got \"Finnish\""},
        {[](json& j) { j["triggers"][0]["distance"] = 9000; },
         "7.json: triggers[0].distance: expected a number from 0 to"},
        {[](json& j) { j["triggers"][3]["tag"] = "TUT"; }, "7.json: triggers: no \"Finish\" trigger"},
        {[](json& j) { j["triggers"][0]["tag"] = "Finish"; },
         "7.json: triggers[3].tag: a second \"Finish\" trigger"},
        {[](json& j) { j["triggers"][2]["distance"] = 235; },
         "7.json: triggers[2].distance: the \"CameraTrig\" must come before the \"Finish\" (at 230), got "
         "235"},
        {[](json& j) { j["triggers"][1].erase("monster"); }, "7.json: triggers[1].monster: missing"},
        {[](json& j) { j["triggers"][0]["monster"] = json::object(); },
         "7.json: triggers[0].monster: only \"WobboTrig\" and \"MouthAnim\" triggers carry a monster"},
        {[](json& j) { j["triggers"][1]["monster"]["color"] = "#12345"; },
         "7.json: triggers[1].monster.color: expected a colour \"#rrggbb\", got \"#12345\""},
        {[](json& j) { j["streets"][0]["speed"] = "fast"; },
         "7.json: streets[0].speed: expected a number, got \"fast\""},
        {[](json& j) { j["streets"][0]["lanes"] = 3; },
         "7.json: streets[0].lanes: expected a whole number from 1 to 2, got 3"},
        {[](json& j) { j["trains"][0]["wagons"] = 2.5; },
         "7.json: trains[0].wagons: expected a whole number, got 2.5"},
        {[](json& j) { j["trains"][0]["length"] = 60; },
         "7.json: trains[0].length: a train of 3 vehicles needs a run of at least 76 to clear the track, got "
         "60"},
        {[](json& j) { j["scenery"]["windmills"][0]["min"] = 200; },
         "7.json: scenery.windmills[0].min: expected at most \"max\" (150), got 200"},
        {[](json& j) { j["scenery"]["windmills"][0]["max"] = 20; },
         "7.json: scenery.windmills[0].max: expected at least \"min\" (30), got 20"},
        {[](json& j) { j["scenery"]["windmil"] = json::array(); }, "7.json: scenery.windmil: unknown field"},
        {[](json& j) { j["paths"][0]["followers"][0]["kind"] = "zeppelin"; },
         "7.json: paths[0].followers[0].kind: expected one of \"balloon\", \"plane\", \"bird\", got "
         "\"zeppelin\""},
        {[](json& j) { j["paths"][0]["anchors"] = json::array(); },
         "7.json: paths[0].anchors: a closed path needs at least 1 anchor, got 0"},
        {[](json& j) {
             j["traffic"] = {{"seed", -4}};
         },
         "7.json: traffic.seed: expected a whole number of 0 or more, got -4"},
        {[](json& j) { j["streets"][0]["speed"] = 3.5e38; },
         "7.json: streets[0].speed: expected a number from 0.5 to 40, got 3.5e+38"},
        {[](json& j) { j["theme"] = UINT64_MAX; },
         "7.json: theme: expected a whole number from 0 to 3, got 18446744073709551615"},
        {[](json& j) { j["name"] = std::string(65, 'n'); },
         "7.json: name: expected at most 64 characters, got 65"},
        {[](json& j) { j = json::array(); }, "7.json: expected an object, got []"},
    };
    for (const Case& c : cases) {
        // A new copy for each case, so one case's damage cannot be what another one is refused
        // for.
        json level = GoodLevel();
        c.breakIt(level);
        // Compares only as much as the case spells out. The trigger distance case, for one, stops
        // at "from 0 to", because the upper end follows from the computed length of the track.
        EXPECT_EQ(Refusal([&] { ParseLevel(level.dump(), "7.json"); }).substr(0, c.message.size()),
                  c.message);
    }
}

TEST(LevelFile, RefusesTextThatIsNotJsonAndNumbersBeyondFloats) {
    // `rfind` with position 0 asks whether the message starts with this text. What the JSON
    // library adds after it is left open.
    EXPECT_EQ(Refusal([] { ParseLevel("{\"track\": ", "7.json"); }).rfind("7.json: parse error at line 1", 0),
              0u);
    // The text is valid JSON, but 1e400 does not fit a double. The library reports that as a
    // different kind of error from a syntax error, and it must still arrive as a `ContentError`
    // that names the file.
    EXPECT_EQ(Refusal([] { ParseLevel("[1e400]", "7.json"); }), "7.json: number overflow parsing '1e400'");
    EXPECT_EQ(
        Refusal([] { LoadLevel("no/such/level.json"); }).rfind("no/such/level.json: cannot read the file", 0),
        0u);
}

// `text`, an object, with `member` ("key": value) put first.
std::string WithMember(const std::string& text, const std::string& member) {
    // `text` must be an object with at least one member, since a comma always follows the new one:
    // {"a":1} with "b":2 becomes {"b":2,"a":1}. The text is joined by hand, not through a json
    // object, so that it can hold repeated keys and broken bytes.
    std::string joined;
    // The exact final length: the old text, the member and one comma. Members of 50 MB are joined
    // here, and this avoids growing the string step by step.
    joined.reserve(text.size() + member.size() + 1);
    joined += '{';
    joined += member;
    joined += ',';
    joined.append(text, 1, std::string::npos);
    return joined;
}

// Builds one member as text: key "name" with 3 bytes gives "name":"xxx". The 16 spare bytes cover
// the key and the five quotes and colon around it, as long as the key has at most 11 characters.
std::string LongString(const char* key, size_t bytes) {
    std::string member = "\"";
    member.reserve(bytes + 16);
    member += key;
    member += "\":\"";
    member.append(bytes, 'x');
    member += '"';
    return member;
}

// Valid JSON with nothing wrong but its depth: `Deep(2)` is [[]]. Inside an object the object
// counts as a level too, so `Deep(15)` as a member reaches exactly the 16 allowed and must be
// refused for its type, not its depth.
std::string Deep(size_t levels) {
    return std::string(levels, '[') + std::string(levels, ']');
}

// For cases that can be written as a change to the json value. The dump has no spaces and lists
// the keys of each object in alphabetical order, and the searches in dumped text below depend on
// both.
std::string Changed(const std::function<void(json&)>& change) {
    json level = GoodLevel();
    change(level);
    return level.dump();
}

// The good level's track drawn straight to almost the longest a track may be.
void Lengthen(json& level) {
    // From -1950 to 1950 is 3900 units, just under the 4000 allowed. The handles sit at the
    // thirds, so the curve is straight and evenly spaced.
    level["track"]["anchors"] = json::parse(R"([
        {"position": [0, 0, -1950], "handleA": [0, 0, -2600], "handleB": [0, 0, -650]},
        {"position": [0, 0, 1950], "handleA": [0, 0, 650], "handleB": [0, 0, 2600]}])");
}

TEST(LevelFile, RefusesHostileFilesCheaplyNamingTheField) {
    using platform::testing::HostileText;
    const std::string good = GoodLevel().dump();
    // Each case has a name, a function that makes the text, how the message must begin and, for
    // some, what else it must contain. The sizes choose which limit is met: 50 MB is over the
    // file's 4194304 bytes, while 2 MB passes that and meets the limit of 1024 bytes for a string.
    // Bytes that could garble a terminal must come back escaped, and long keys shortened.
    const std::vector<HostileText> cases = {
        {"4000 of the biggest buildings",
         [] {
             // 4000 buildings are allowed, as `CostliestLevel` shows; what is refused is the sum
             // of their walls. The message names entry 16, so the budget is found to be exceeded
             // at the seventeenth building.
             return Changed([](json& j) {
                 for (int i = 0; i < 4000; ++i)
                     j["scenery"]["buildings"].push_back(
                         {{"position", {i, 0, -300}}, {"size", {200, 200, 200}}});
             });
         },
         "7.json: scenery.buildings[16].size: the houses' windowed walls come to ", "at most 2000000"},
        {"a town of towers the length of the longest track",
         [] {
             return Changed([](json& j) {
                 // `CostliestLevel` has the same long track with house heights of 3 and passes.
                 // Here the heights of 80 take the walls over the budget.
                 Lengthen(j);
                 j["scenery"]["town"]["heights"] = {80, 80};
             });
         },
         "7.json: scenery.town.heights: the houses' windowed walls come to "},
        {"lanes zigzagging corner to corner",
         [] {
             return Changed([](json& j) {
                 json points = json::array();
                 // The points go along a side, then across the diagonal, in turn. The first four
                 // legs are 9998, 14139, 9998 and 14139, about 48270 together, so the first lane
                 // alone is over 40000 and is the one named.
                 for (int k = 0; k < 256; ++k)
                     points.push_back({k % 2 ? -4999 : 4999, 0, (k / 2) % 2 ? -4999 : 4999});
                 for (int i = 0; i < 64; ++i)
                     j["lanes"].push_back({{"points", points}, {"speed", 40}});
             });
         },
         "7.json: lanes[0].points: the streets, railways and lanes come to ", "at most 40000"},
        {"a path round the whole world",
         [] {
             // The good level already has path 0, so this one is reported as path 1. The handles
             // lie on their anchors, which makes the sides straight: two diagonals of about 13860
             // and two sides of 9800 come to about 47300, over the 40000 allowed.
             return Changed([](json& j) {
                 j["paths"].push_back(
                     json::parse(R"({"closed": true, "followers": [{"kind": "bird", "speed": 9}],
                     "anchors": [{"position": [-4900, 90, -4900], "handleA": [-4900, 90, -4900], "handleB": [-4900, 90, -4900]},
                                 {"position": [4900, 90, 4900], "handleA": [4900, 90, 4900], "handleB": [4900, 90, 4900]},
                                 {"position": [-4900, 90, 4900], "handleA": [-4900, 90, 4900], "handleB": [-4900, 90, 4900]},
                                 {"position": [4900, 90, -4900], "handleA": [4900, 90, -4900], "handleB": [4900, 90, -4900]}]})"));
             });
         },
         "7.json: paths[1].anchors: the paths come to ", "at most 40000"},
        {"nesting 100000 deep", [] { return "{\"track\": " + Deep(100000) + "}"; }, "7.json: track[0][0][0]",
         "nested deeper than 16 levels"},
        {"a deep value where a string belongs", [&] { return WithMember(good, "\"name\": " + Deep(15)); },
         "7.json: name: expected a string, got [[[...]]]"},
        {"text after a NUL", [&] { return good + std::string(1, '\0') + " this is not json {{{"; },
         "7.json: line 1, column " + std::to_string(good.size() + 1) + ": a NUL byte"},
        {"a bad value hidden behind a good one",
         [&] {
             // The library's parser keeps the last value of a repeated key, so without a check of
             // its own the reader would see only the good tag. The 11 is the length of "tag":"TUT"
             // with its quotes.
             std::string text = good;
             return text.replace(text.find("\"tag\":\"TUT\""), 11, "\"tag\":\"Nope\",\"tag\":\"TUT\"");
         },
         "7.json: triggers[0].tag: given a second time in one object"},
        {"a 50 MB name", [&] { return WithMember(good, LongString("name", 50u << 20)); },
         "7.json: ", "bytes, more than the 4194304 a content file may have"},
        {"a 2 MB name", [&] { return WithMember(good, LongString("name", 2u << 20)); },
         "7.json: name: a string of 2097152 bytes; strings are at most 1024"},
        {"a 2 MB unknown key", [&] { return WithMember(good, "\"" + std::string(2u << 20, 'k') + "\": 1"); },
         "7.json: a key of 2097152 bytes, \"kkkk"},
        {"an unknown key of 200 bytes",
         [&] { return WithMember(good, "\"" + std::string(200, 'k') + "\": 1"); },
         "7.json: " + std::string(37, 'k') + "...: unknown field (known: name, theme, track"},
        {"an unterminated 2 MB string", [] { return "{\"name\": \"" + std::string(2u << 20, 'x'); },
         "7.json: parse error at line 1", " ... "},
        {"a key that turns the line around", [&] { return WithMember(good, "\"evil\xe2\x80\xae\": 1"); },
         "7.json: evil\\u202e: unknown field"},
        {"bytes that are not UTF-8", [&] { return WithMember(good, "\"name\": \"ab\xff\x1b[2J\""); },
         "7.json: parse error at line 1", "\\xff"},
    };
    // Each text goes through the same reader as the other tests; `Refusal` hands the message back
    // to be compared.
    platform::testing::ExpectRefusedCheaply(
        cases, [](const std::string& text) { return Refusal([&] { ParseLevel(text, "7.json"); }); });
}

// At every budget's edge at once, with every list at its cap.
json CostliestLevel() {
    json level = GoodLevel();
    Lengthen(level);
    // 62 monsters, one CameraTrig and one Finish make 64 triggers. The last monster stands at 20 +
    // 60 * 61 = 3680, before the CameraTrig at 3850 and the Finish at 3880, and all are on the
    // 3900 units of track.
    level["triggers"] = json::array();
    for (int i = 0; i < 62; ++i)
        level["triggers"].push_back(
            {{"tag", "MouthAnim"}, {"distance", 20 + 60 * i}, {"monster", {{"scale", 5}}}});
    level["triggers"].push_back({{"tag", "CameraTrig"}, {"distance", 3850}});
    level["triggers"].push_back({{"tag", "Finish"}, {"distance", 3880}});
    // The good level's street has to go: streets, railways and lanes share one budget of 40000
    // units, and the trains below use all of it.
    level["streets"] = json::array();
    level["trains"] = json::array();
    for (int i = 0; i < 64; ++i)  // each 545 + 70 + 10 units of railway: 40000 in all
        level["trains"].push_back({{"distance", 40 + 60 * i}, {"length", 545}, {"wagons", 6}});
    json& scenery = level["scenery"];
    scenery["ground"] = {{"size", 10000}};
    scenery["town"] = {{"heights", {3, 3}}, {"street", 8}};
    scenery["windmills"] = json::array();
    for (int i = 0; i < 4000; ++i) {
        // Fifteen houses of 200 a side take up most of the wall budget, since the hostile test
        // goes over it with such houses alone at entry 16. The other 3985 are tiny, so the count
        // reaches 4000 while the walls stay within the limit.
        const double big = i < 15 ? 200 : 1;
        scenery["buildings"].push_back(
            {{"position", {-4000 + 2 * i, 0, 4000}}, {"size", {big, big, big}}, {"roof", "gable"}});
        scenery["trees"].push_back({{"position", {-4000 + 2 * i, 0, -4000}}, {"height", 30}});
    }
    for (int i = 0; i < 64; ++i)
        scenery["windmills"].push_back({{"position", {-3000 + 90 * i, 0, 3000}}, {"height", 40}});
    level["paths"] = json::array();
    // Sixteen such circles come to about 38700 units, under the paths' budget of 40000.
    for (int i = 0; i < 16; ++i) {  // circles of radius 385: about 2420 units each
        // 0.5523 times the radius is the usual handle length for drawing a quarter circle as one
        // cubic curve, here about 213. Four anchors with such handles make an almost exact circle.
        const double x = -3000 + 400 * i, r = 385, k = 0.5523 * r;
        json path = {{"closed", true}, {"followers", json::array()}};
        path["anchors"] = {
            {{"position", {x + r, 80, 0}}, {"handleA", {x + r, 80, -k}}, {"handleB", {x + r, 80, k}}},
            {{"position", {x, 80, r}}, {"handleA", {x + k, 80, r}}, {"handleB", {x - k, 80, r}}},
            {{"position", {x - r, 80, 0}}, {"handleA", {x - r, 80, k}}, {"handleB", {x - r, 80, -k}}},
            {{"position", {x, 80, -r}}, {"handleA", {x - k, 80, -r}}, {"handleB", {x + k, 80, -r}}}};
        // Every path carries 16 followers, 256 in all, with the three kinds taken in turn.
        for (int f = 0; f < 16; ++f)
            path["followers"].push_back({{"kind", f % 3 == 0   ? "plane"
                                                  : f % 3 == 1 ? "balloon"
                                                               : "bird"},
                                         {"speed", 90}});
        level["paths"].push_back(path);
    }
    return level;
}

TEST(LevelFile, TheCostliestLevelThatPassesBuildsInAFewHundredMegabytes) {
    // Everything costly happens inside the bounded run, from building the text to the first step,
    // so that its memory is what gets measured.
    const auto run = platform::testing::RunBounded([] {
        const LevelData level = ParseLevel(CostliestLevel().dump(), "7.json");
        platform::World world;
        world.Instantiate(*MakeLevelTemplate(world, level, "7"));
        // One step, so that the cost of starting the scene counts as well as that of building it.
        world.Step(0.02f);
        return std::string("built");
    });
    // If the run did not finish, its output and memory mean nothing, so the test stops here and
    // shows what was printed.
    ASSERT_TRUE(run.exited) << run.output;
    EXPECT_EQ(run.output, "built");
    // 512 MB counted in KB, with more allowed when a sanitizer adds its own memory.
    EXPECT_LE(run.grownKb, 512 * 1024 * platform::testing::kSanitizerMemoryFactor);
}

json GoodTrams() {
    // Both trams keep the rule that ties speed to acceleration: 16 / 5 is 3.2 seconds and 20 / 6
    // is about 3.3, where at most 10 are allowed. The first has to cost 0.
    return json::parse(R"({"trams": [
        {"name": "A", "price": 0, "drive": {"followSpeed": 16, "speed": 14, "acceleration": 5},
         "colors": {"body": "#e8412c"}},
        {"name": "B", "price": 900, "drive": {"followSpeed": 20, "speed": 15, "acceleration": 6},
         "colors": {"body": "#2f7fe0"}, "model": {"sections": 2}}]})");
}

TEST(TramFile, RefusesEachBadField) {
    struct Case {
        std::function<void(json&)> breakIt;
        std::string message;
    };
    const std::vector<Case> cases = {
        {[](json& j) { j["trams"][0]["price"] = 10; },
         "trams.json: trams[0].price: the first tram is every player's and is free: expected 0, got 10"},
        {[](json& j) { j["trams"][1]["name"] = "A"; },
         "trams.json: trams[1].name: \"A\" is already the name of trams[0]"},
        {[](json& j) { j["trams"][1]["drive"].erase("followSpeed"); },
         "trams.json: trams[1].drive.followSpeed: missing"},
        {[](json& j) { j["trams"][1]["drive"]["acceleration"] = -1; },
         "trams.json: trams[1].drive.acceleration: expected a number from 0.5 to 80, got -1"},
        // A tram that never moves, or never gets going, passes no level.
        {[](json& j) { j["trams"][0]["drive"]["speed"] = 0; },
         "trams.json: trams[0].drive.speed: expected a number from 4 to 80, got 0"},
        {[](json& j) { j["trams"][0]["drive"]["followSpeed"] = 1; },
         "trams.json: trams[0].drive.followSpeed: expected a number from 4 to 80, got 1"},
        {[](json& j) { j["trams"][1]["drive"]["acceleration"] = 0; },
         "trams.json: trams[1].drive.acceleration: expected a number from 0.5 to 80, got 0"},
        {[](json& j) { j["trams"][1]["drive"]["acceleration"] = -0.0; },
         "trams.json: trams[1].drive.acceleration: expected a number from 0.5 to 80, got -0.0"},
        {[](json& j) { j["trams"][1]["drive"]["acceleration"] = 1e-30; },
         "trams.json: trams[1].drive.acceleration: expected a number from 0.5 to 80, got 1e-30"},
        {[](json& j) {
             // Each value is within its own range; only together are they refused. 80 / 0.5 is 160
             // seconds to top speed, and to need no more than 10 the acceleration must be at least
             // 80 / 10 = 8.
             j["trams"][1]["drive"] = {{"followSpeed", 80}, {"speed", 15}, {"acceleration", 0.5}};
         },
         "trams.json: trams[1].drive.acceleration: reaches the top speed of 80 in 160 s, more than 10: "
         "expected at least 8"},
        {[](json& j) { j["trams"][1]["model"]["sections"] = 9; },
         "trams.json: trams[1].model.sections: expected a whole number from 1 to 4, got 9"},
        {[](json& j) { j["trams"][0]["colors"]["body"] = "red"; },
         "trams.json: trams[0].colors.body: expected a colour \"#rrggbb\", got \"red\""},
        {[](json& j) { j["trams"] = json::array(); }, "trams.json: trams: expected 1 to 8 trams, got 0"},
    };
    // The unbroken trams must be accepted first; otherwise the refusals below could come from
    // something other than the broken field.
    EXPECT_EQ(ParseTrams(GoodTrams().dump(), "trams.json").size(), 2u);
    for (const Case& c : cases) {
        json trams = GoodTrams();
        c.breakIt(trams);
        // Unlike the level cases, these messages are compared whole.
        EXPECT_EQ(Refusal([&] { ParseTrams(trams.dump(), "trams.json"); }), c.message);
    }
}

TEST(TramFile, RefusesHostileFilesCheaplyNamingTheField) {
    using platform::testing::HostileText;
    const std::string good = GoodTrams().dump();
    // Puts a member at the front of the first tram. Its dumped text opens with "colors", the first
    // key in alphabetical order, so the first match is trams[0] and the insertion point is just
    // after its brace. In the repeated price case the bad -5 therefore comes before the good 0.
    auto firstTram = [&](const std::string& member) {
        const size_t at = good.find("{\"colors\"") + 1;
        std::string text;
        text.reserve(good.size() + member.size() + 1);
        text.append(good, 0, at);
        text += member;
        text += ',';
        return text.append(good, at, std::string::npos);
    };
    auto changed = [](const std::function<void(json&)>& change) {
        json trams = GoodTrams();
        change(trams);
        return trams.dump();
    };
    // The long strings use the key "nam" because every tram already has a "name", and a second one
    // would be a repeated key. The length of the string must be refused even though the key itself
    // is unknown.
    const std::vector<HostileText> cases = {
        {"text after a NUL", [&] { return good + std::string(1, '\0') + " this is not json {{{"; },
         "trams.json: line 1, column " + std::to_string(good.size() + 1) + ": a NUL byte"},
        {"a bad price hidden behind a good one", [&] { return firstTram("\"price\": -5"); },
         "trams.json: trams[0].price: given a second time in one object; each key appears once"},
        {"nesting 100000 deep", [] { return "{\"trams\": " + Deep(100000) + "}"; }, "trams.json: trams[0][0]",
         "nested deeper than 16 levels"},
        {"a 50 MB name", [&] { return firstTram(LongString("nam", 50u << 20)); },
         "trams.json: ", "bytes, more than the 4194304 a content file may have"},
        {"a 1 MB name", [&] { return firstTram(LongString("nam", 1u << 20)); },
         "trams.json: trams[0].nam: a string of 1048576 bytes"},
        {"a 2 MB unknown key", [&] { return firstTram("\"" + std::string(2u << 20, 'k') + "\": 1"); },
         "trams.json: trams[0]: a key of 2097152 bytes, \"kkkk"},
        {"a name too long for the garage",
         [&] { return changed([](json& j) { j["trams"][1]["name"] = std::string(33, 'n'); }); },
         "trams.json: trams[1].name: expected at most 32 characters, got 33"},
        {"the largest whole number as a price",
         [&] { return changed([](json& j) { j["trams"][1]["price"] = UINT64_MAX; }); },
         "trams.json: trams[1].price: expected a whole number from 0 to 1000000, got 18446744073709551615"},
        {"a speed beyond floats",
         [&] { return changed([](json& j) { j["trams"][1]["drive"]["speed"] = 3.5e38; }); },
         "trams.json: trams[1].drive.speed: expected a number from 4 to 80, got 3.5e+38"},
    };
    platform::testing::ExpectRefusedCheaply(
        cases, [](const std::string& text) { return Refusal([&] { ParseTrams(text, "trams.json"); }); });
}

TEST(TramFile, TheShippedTramsTakeSecondsToReachTopSpeedAndOnlyTheFirstIsFree) {
    // Loaded from the source tree, so the test sees the files as they are shipped.
    const auto trams = LoadTrams(TRAM_SOURCE_DIR "/assets/trams.json");
    ASSERT_GE(trams.size(), 4u);
    ASSERT_LE(trams.size(), 5u);
    EXPECT_EQ(trams[0].price, 0);
    for (size_t i = 0; i < trams.size(); ++i) {
        // The same measure the reader limits to 10 seconds. The shipped trams are held to a
        // narrower band, from 2 to 5, so that each takes noticeable time to speed up without
        // feeling stuck.
        const float secondsToTop = trams[i].followSpeed / trams[i].acceleration;
        EXPECT_GE(secondsToTop, 2.0f) << trams[i].name;
        EXPECT_LE(secondsToTop, 5.0f) << trams[i].name;
        if (i > 0) {
            // Each price must be higher than the one before. Starting from a first price of 0,
            // this also proves that no later tram is free.
            EXPECT_GT(trams[i].price, trams[i - 1].price) << trams[i].name;
        }
    }
}

// A copy of the shipped assets, to break one file at a time.
class AssetsCopy {
public:
    // The process id keeps test programs that run at the same time apart, and the counter keeps
    // copies within one program apart.
    AssetsCopy() {
        static int made = 0;
        dir_ = std::filesystem::temp_directory_path() /
               ("tram-content-" + std::to_string(::getpid()) + "-" + std::to_string(++made));
        // A run that was killed may have left a directory under the same process id. Its files
        // must not mix with the fresh copy, above all in the tests that count level files.
        std::filesystem::remove_all(dir_);
        std::filesystem::copy(TRAM_SOURCE_DIR "/assets", dir_, std::filesystem::copy_options::recursive);
    }
    ~AssetsCopy() { std::filesystem::remove_all(dir_); }
    std::string dir() const { return dir_.string(); }
    // Replaces the whole file, or creates it when the name is new. The stream is a temporary, so
    // it is flushed and closed when the statement ends, before the checker reads the file.
    void Write(const std::string& file, const std::string& text) const { std::ofstream(dir_ / file) << text; }

private:
    std::filesystem::path dir_;
};

TEST(CheckContent, PassesTheShippedContentOneLinePerFile) {
    std::ostringstream out;
    EXPECT_TRUE(CheckContent(TRAM_SOURCE_DIR "/assets", out)) << out.str();
    const std::string root = TRAM_SOURCE_DIR "/assets";
    std::string expected;
    // The lines are expected in order of level number, not in the order the directory lists its
    // files, where 10.json could come before 2.json.
    for (int number = 1; number <= kLevelCount; ++number)
        expected += "ok " + LevelPath(root, number) + "\n";
    EXPECT_EQ(out.str(), expected + "ok " + root + "/trams.json\nok " + root + "/settings.json\n");
}

TEST(CheckContent, StopsAtTheFirstBrokenFile) {
    struct Case {
        std::string file, text, lastLine;
    };
    // Stands for the temporary directory in the expected lines, since its real name changes from
    // run to run.
    const std::string d = "ASSETS";
    std::ifstream shippedFile(TRAM_SOURCE_DIR "/assets/trams.json");
    std::string standingTram((std::istreambuf_iterator<char>(shippedFile)), std::istreambuf_iterator<char>());
    // Edits the shipped text directly, so it relies on how that file is spaced and on the first
    // match being in the first tram. If the text is not found, `replace` throws and the test fails
    // loudly. The 18 is the length of the text being replaced.
    standingTram.replace(standingTram.find("\"acceleration\": 5}"), 18, "\"acceleration\": 0}");
    // Most cases overwrite a shipped file; levels/two.json is a new one beside the good levels and
    // is refused for its name alone.
    const std::vector<Case> cases = {
        {"levels/2.json", "{\"track\": 3}", d + "/levels/2.json: track: expected an object, got 3"},
        {"trams.json", standingTram,
         d + "/trams.json: trams[0].drive.acceleration: expected a number from 0.5 to 80, got 0"},
        {"levels/two.json", "{}", d + "/levels/two.json: a level file is named by its number, like 1.json"},
        {"trams.json", "{\"trams\": []}", d + "/trams.json: trams: expected 1 to 8 trams, got 0"},
        {"settings.json", "{}", d + "/settings.json: sdkKey: missing"},
    };
    for (const Case& c : cases) {
        AssetsCopy assets;
        assets.Write(c.file, c.text);
        std::ostringstream out;
        EXPECT_FALSE(CheckContent(assets.dir(), out)) << c.file;
        std::string text = out.str(), last;
        std::istringstream lines(text);
        // Keeps the last line only: the refusal has to be the final thing printed, with no file
        // checked after it.
        for (std::string line; std::getline(lines, line);)
            last = line;
        // Swaps the leading directory for the fixed name. An "ok" line begins differently, so it
        // would come out garbled and fail the comparison.
        EXPECT_EQ(last.replace(0, assets.dir().size(), d), c.lastLine) << text;
        if (c.file == "levels/2.json") {
            // The output must begin with level 1's "ok" line: files before the broken one are
            // still reported.
            EXPECT_EQ(text.rfind("ok " + assets.dir() + "/levels/1.json\n", 0), 0u);
        }
    }
}

TEST(CheckContent, RefusesACrossingTooNearTheCruiseForTheLongestTramsTail) {
    // 27.9 and 10 make 37.9, so a crossing 30 before the cruise is refused and one 38 before it
    // passes.
    struct Case {
        int level;
        const char* crossing;
        float beforeTheCruise;
        bool refused;
    };
    // The longest shipped tram is 27.9 long bumper to bumper; the margin is 10. Level 1's cars only warn.
    for (const Case& c : std::vector<Case>{{2, "trains", 30.0f, true},
                                           {2, "trains", 38.0f, false},
                                           {3, "streets", 30.0f, true},
                                           {1, "streets", 30.0f, false}}) {
        AssetsCopy assets;
        const std::string file = "levels/" + std::to_string(c.level) + ".json";
        nlohmann::json level = nlohmann::json::parse(std::ifstream(assets.dir() + "/" + file));
        float cruise = 0.0f;
        // The cruise begins at the CameraTrig. The search goes by tag because the trigger's place
        // in the list differs from level to level.
        for (const auto& trigger : level["triggers"])
            if (trigger["tag"] == "CameraTrig") cruise = trigger["distance"];
        // Moves the last crossing of its kind and leaves the rest of the shipped level alone. The
        // expected field name below uses that same last index.
        level[c.crossing].back()["distance"] = cruise - c.beforeTheCruise;
        assets.Write(file, level.dump());
        std::ostringstream out;
        EXPECT_EQ(CheckContent(assets.dir(), out), !c.refused) << file << ": " << out.str();
        if (c.refused) {
            const std::string field =
                std::string(c.crossing) + "[" + std::to_string(level[c.crossing].size() - 1) + "].distance";
            // Searches the output for the message, as "ok" lines for other files may stand around
            // it.
            EXPECT_NE(out.str().find(assets.dir() + "/" + file + ": " + field), std::string::npos)
                << out.str();
            EXPECT_NE(out.str().find("before the CameraTrig trigger"), std::string::npos) << out.str();
        }
    }
}

TEST(CheckContent, RefusesASetThatLacksAnyLevelNamingEveryMissingFile) {
    struct Case {
        std::vector<int> removed, added;
        std::string output;
    };
    const std::string d = "ASSETS";
    // Every gap is named, not just the first. The range ends at the highest number present or at
    // 50, whichever is larger: adding level 52 makes 51 the missing one.
    const std::vector<Case> cases = {
        {{4, 17},
         {},
         d + "/levels/4.json: missing; the levels run from 1 to 50 without gaps\n" + d +
             "/levels/17.json: missing; the levels run from 1 to 50 without gaps\n"},
        {{1}, {}, d + "/levels/1.json: missing; the levels run from 1 to 50 without gaps\n"},
        {{}, {52}, d + "/levels/51.json: missing; the levels run from 1 to 52 without gaps\n"},
    };
    for (const Case& c : cases) {
        AssetsCopy assets;
        for (int number : c.removed)
            std::filesystem::remove(assets.dir() + "/levels/" + std::to_string(number) + ".json");
        for (int number : c.added)
            assets.Write("levels/" + std::to_string(number) + ".json", GoodLevel().dump());
        std::ostringstream out;
        EXPECT_FALSE(CheckContent(assets.dir(), out));
        std::string text = out.str();
        // Replaces every occurrence, since one output can name several files. The loop ends
        // because the new text does not contain the directory's path.
        for (size_t at; (at = text.find(assets.dir())) != std::string::npos;)
            text.replace(at, assets.dir().size(), d);
        // The whole output is compared, so no "ok" line may appear: a gap is reported before any
        // file is passed.
        EXPECT_EQ(text, c.output);
    }
}

// What every level promises a careful player on the first tram: room to stop between crossings from
// full speed and stand clear of both, and a train that leaves its crossing free for long enough.
TEST(ShippedLevels, LeaveRoomToStopBeforeEachCrossingAndTimeToCrossTheRails) {
    const TramData tram = LoadTrams(TRAM_SOURCE_DIR "/assets/trams.json").front();
    // The distance to stop from full speed, v * v / (2 * a). A speed of 16 with an acceleration of
    // 5 would need 256 / 10 = 25.6 units.
    const float braking = tram.followSpeed * tram.followSpeed / (2.0f * tram.acceleration);
    constexpr float kTramLength = 11.0f, kRailHalfWidth = 3.5f, kFreeSeconds = 4.0f;
    for (int number = 1; number <= kLevelCount; ++number) {
        const LevelData level = LoadLevel(LevelPath(TRAM_SOURCE_DIR "/assets", number));
        // The stretch of track a crossing covers, measured along the track.
        struct Band {
            float from, to;
        };
        std::vector<Band> bands;
        auto add = [&](float distance, float angle, float halfWidth) {
            // A road that crosses at a slant covers more of the track. A half width of 4 covers 4
            // to each side at 90 degrees, but 8 at 30 degrees, where the sine is a half.
            const float along = halfWidth / std::sin(glm::radians(angle));
            bands.push_back({distance - along, distance + along});
        };
        for (const StreetData& street : level.streets)
            add(street.distance, street.angle, street.width * 0.5f);
        for (const TrainData& train : level.trains) {
            add(train.distance, train.angle, kRailHalfWidth);
            // The part of the train's run during which the crossing is taken: the train itself and
            // 8 units more. With 40 blocked of a run of 120 at speed 20, the crossing is free for
            // 80 / 20 = 4 seconds, which just passes.
            const float blocked = TrainLength(train.wagons) + 8.0f;
            EXPECT_GE((train.length - blocked) / train.speed, kFreeSeconds)
                << level.file << " train at " << train.distance;
        }
        // Streets were added before trains, so the bands must be put in track order before
        // neighbours can be compared.
        std::sort(bands.begin(), bands.end(), [](const Band& a, const Band& b) { return a.from < b.from; });
        // The next line reads the first band, which an empty list does not have.
        ASSERT_FALSE(bands.empty()) << level.file;
        EXPECT_GE(bands.front().from, braking) << level.file;
        // From the end of one crossing to the start of the next there must be room for the whole
        // tram, 11 units, and then for its braking distance. Crossings that overlap give a
        // negative gap and fail too.
        for (size_t i = 1; i < bands.size(); ++i)
            EXPECT_GE(bands[i].from - bands[i - 1].to, braking + kTramLength)
                << level.file << " at " << bands[i].from;
        if (number == 1) {
            EXPECT_TRUE(std::any_of(level.triggers.begin(), level.triggers.end(),
                                    [](const TriggerData& t) { return t.tag == "TUT"; }));
            EXPECT_TRUE(level.trains.empty()) << "the tutorial has no train";
        }
    }
}

// Averages of the first and last ten levels, so one easy level late on does not fail it.
TEST(ShippedLevels, GrowLongerBusierAndFasterTowardsTheEnd) {
    // Holds sums over a range of levels, not averages. Both ranges have ten levels, so comparing
    // the sums is the same as comparing the averages.
    struct Measure {
        float length = 0, crossings = 0, trains = 0, laneSpeed = 0, trainSpeed = 0;
    };
    auto measure = [](int from, int to) {
        Measure m;
        for (int number = from; number <= to; ++number) {
            const LevelData level = LoadLevel(LevelPath(TRAM_SOURCE_DIR "/assets", number));
            m.length += static_cast<float>(level.trackCurve->Length());
            m.crossings += static_cast<float>(level.streets.size() + level.trains.size());
            m.trains += static_cast<float>(level.trains.size());
            // Adds the level's mean speed: streets at 4 and 6 add 2 + 3 = 5. Dividing inside the
            // loop means a level without streets adds 0 and never divides by zero.
            for (const StreetData& street : level.streets)
                m.laneSpeed += street.speed / static_cast<float>(level.streets.size());
            // The same for trains. A level without any adds 0, so this sum grows with the number
            // of levels that have trains as well as with their speed.
            for (const TrainData& train : level.trains)
                m.trainSpeed += train.speed / static_cast<float>(level.trains.size());
        }
        return m;
    };
    // Ten levels at each end, both ends included; with 50 levels the second range is 41 to 50.
    const Measure early = measure(1, 10), late = measure(kLevelCount - 9, kLevelCount);
    // Each measure must grow by its own factor. A last ten merely equal to the first ten fails,
    // while single levels within either range may still go up and down.
    EXPECT_GT(late.length, early.length * 1.2f);
    EXPECT_GT(late.crossings, early.crossings * 1.5f);
    EXPECT_GT(late.trains, early.trains * 2.0f);
    EXPECT_GT(late.laneSpeed, early.laneSpeed * 1.3f);
    EXPECT_GT(late.trainSpeed, early.trainSpeed * 1.2f);
}

}  // namespace
}  // namespace content
