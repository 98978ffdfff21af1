/*
 * Checks that build settings are read correctly from JSON and that a bad file is refused with a
 * message naming the file and the field. The test of bad fields spoils a fresh copy of one valid
 * document, turns it back into text and hands that to ParseBuildSettings; LoadBuildSettings is
 * used where a file on disk matters. A refusal arrives as a ContentError whose text is compared
 * with the expected one. The last test feeds huge, deeply nested or misleading text through
 * Refusal, which turns the exception into a string for the shared helper.
 */
#include "platform/device/build_settings.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <functional>
#include <string>
#include <vector>

#include "tests/support/bounded_run.h"

namespace platform {
namespace {

using nlohmann::json;

// The build has to supply TRAM_SOURCE_DIR as a string. The test then reads the asset in the source
// tree itself, not a copy made for testing.
const std::string kShippedSettings = std::string(TRAM_SOURCE_DIR) + "/assets/settings.json";

// Returns a new document on each call, so what one case spoils cannot reach the next. The sdkKey
// is 80 letters plus the 6 characters of "-_AZ09", 86 in all. The four ad unit ids differ in their
// last digit because a repeated id is refused.
json ValidSettings() {
    return json{
        {"sdkKey", std::string(80, 'k') + "-_AZ09"},
        {"adUnits",
         {{"interstitial", "0123456789abcdef"},
          {"rewarded", "0123456789abcde0"},
          {"banner", "0123456789abcde1"},
          {"appOpen", "0123456789abcde2"}}},
        {"appStoreAddress", "https://store.example.org"},
        {"developerPageAddress", "https://store.example.org/developer?id=Tram+Studio"},
        {"packageIdentifier", "com.example.tram_game"},
        {"adNetwork", {{"fillRate", 0.5}, {"latencySeconds", {{"min", 0.1}, {"max", 0.4}}}, {"seed", 7}}},
    };
}

TEST(BuildSettings, TheShippedFileLoads) {
    BuildSettings settings = LoadBuildSettings(kShippedSettings);
    // The key and the ad unit id are checked by length only, so their values can change in the
    // asset without a change here; the package identifier has to match exactly.
    EXPECT_EQ(settings.sdkKey.size(), 86u);
    EXPECT_EQ(settings.packageIdentifier, "com.tramstudio.tram");
    EXPECT_EQ(settings.adUnits.rewarded.size(), 16u);
}

TEST(BuildSettings, ReadsEveryField) {
    BuildSettings settings = ParseBuildSettings(ValidSettings().dump(), "settings.json");
    EXPECT_EQ(settings.adUnits.appOpen, "0123456789abcde2");
    EXPECT_EQ(settings.appStoreAddress, "https://store.example.org");
    EXPECT_FLOAT_EQ(settings.adNetwork.fillRate, 0.5f);
    // 0.4 has no exact binary form, so the comparison allows a tiny rounding difference.
    EXPECT_FLOAT_EQ(settings.adNetwork.latencyMaxSeconds, 0.4f);
    EXPECT_EQ(settings.adNetwork.seed, 7u);
}

TEST(BuildSettings, ABadFieldStopsWithAMessageNamingFileAndField) {
    struct Case {
        // Edits a valid document in place. Each case changes one field, so the refusal can only
        // come from that change.
        std::function<void(json&)> spoil;
        // A piece of the message, looked for anywhere in it, so a case may leave out the file name
        // or stop before the end.
        std::string message;
    };
    // An 85 letter key fails on its length, while 40 letters, "!" and 45 more make the right 86,
    // so the check on characters is reached; it counts from 1 and finds "!" at 41. Likewise the
    // long store address is 25 + 600 = 625 characters, and a maximum latency of 0.05 lies within 0
    // to 60 but below the minimum of 0.1.
    std::vector<Case> cases{
        {[](json& s) { s["sdkKey"] = std::string(85, 'k'); },
         R"(assets/settings.json: sdkKey: expected 86 letters, digits, "-" or "_", got 85 characters)"},
        {[](json& s) { s["sdkKey"] = std::string(40, 'k') + "!" + std::string(45, 'k'); },
         R"(sdkKey: expected 86 letters, digits, "-" or "_", got "!" at character 41)"},
        {[](json& s) { s.erase("sdkKey"); }, "assets/settings.json: sdkKey: missing"},
        {[](json& s) { s["sdkKey"] = 12; }, "sdkKey: expected a string, got 12"},
        {[](json& s) { s["adUnits"]["rewarded"] = "0123456789ABCDEF"; },
         R"(assets/settings.json: adUnits.rewarded: expected 16 lowercase hex digits, got "0123456789ABCDEF")"},
        {[](json& s) { s["adUnits"]["banner"] = "0123456789abcde"; },
         R"(adUnits.banner: expected 16 lowercase hex digits, got "0123456789abcde")"},
        {[](json& s) { s["adUnits"]["appOpen"] = "0123456789abcdef"; },
         R"(adUnits.appOpen: the same id as adUnits.interstitial, "0123456789abcdef")"},
        {[](json& s) { s["adUnits"].erase("appOpen"); }, "adUnits.appOpen: missing"},
        {[](json& s) { s["adUnits"]["rewardd"] = "0123456789abcdef"; }, "adUnits.rewardd: unknown field"},
        {[](json& s) { s["adUnits"] = "0123456789abcdef"; }, "adUnits: expected an object"},
        {[](json& s) { s["appStoreAddress"] = "http://store.example.org"; },
         "appStoreAddress: expected https://"},
        {[](json& s) { s["appStoreAddress"] = "https://store.example.org/"; },
         "appStoreAddress: expected https://"},
        {[](json& s) { s["developerPageAddress"] = "javascript:alert(1)"; },
         R"~(developerPageAddress: expected an https:// address with a host, got "javascript:alert(1)")~"},
        {[](json& s) { s["developerPageAddress"] = "https://exa mple.org/dev"; },
         "developerPageAddress: expected"},
        {[](json& s) { s["packageIdentifier"] = "tram"; },
         R"(packageIdentifier: expected dot-separated names)"},
        {[](json& s) { s["packageIdentifier"] = "com.1tram"; }, "packageIdentifier: expected"},
        {[](json& s) { s["packageIdentifier"] = "com..tram"; }, "packageIdentifier: expected"},
        {[](json& s) { s["adNetwork"]["fillRate"] = 1.5; },
         "adNetwork.fillRate: expected a number from 0 to 1, got 1.5"},
        {[](json& s) { s["adNetwork"]["latencySeconds"]["min"] = -1; },
         "adNetwork.latencySeconds.min: expected a number from 0 to 60, got -1"},
        // Each of these would make the network's start due at infinity.
        {[](json& s) { s["adNetwork"]["latencySeconds"]["max"] = 3.5e38; },
         "adNetwork.latencySeconds.max: expected a number from 0 to 60, got 3.5e+38"},
        {[](json& s) { s["adNetwork"]["latencySeconds"]["max"] = 1e308; },
         "adNetwork.latencySeconds.max: expected a number from 0 to 60, got 1e+308"},
        {[](json& s) { s["adNetwork"]["latencySeconds"]["max"] = UINT64_MAX; },
         "adNetwork.latencySeconds.max: expected a number from 0 to 60, got 18446744073709551615"},
        {[](json& s) { s["appStoreAddress"] = "https://store.example.org" + std::string(600, 'g'); },
         "appStoreAddress: expected at most 512 characters, got 625"},
        {[](json& s) { s["adNetwork"]["latencySeconds"]["max"] = 0.05; },
         "adNetwork.latencySeconds.max: expected at least min (0.1), got 0.05"},
        {[](json& s) { s["adNetwork"]["seed"] = -3; },
         "adNetwork.seed: expected a whole number of 0 or more, got -3"},
        {[](json& s) { s["adNetwork"].erase("seed"); }, "adNetwork.seed: missing"},
        {[](json& s) { s["storeUrl"] = "https://x.org"; },
         "assets/settings.json: storeUrl: unknown field (known: sdkKey, adUnits, appStoreAddress"},
    };
    for (const auto& c : cases) {
        json settings = ValidSettings();
        c.spoil(settings);
        try {
            // If this call returns, the bad document was accepted, and the next statement records
            // that as a failure. An exception of another type is not caught here and ends the
            // whole test.
            ParseBuildSettings(settings.dump(), "assets/settings.json");
            ADD_FAILURE() << "accepted: " << c.message;
        } catch (const ContentError& error) {
            EXPECT_NE(std::string(error.what()).find(c.message), std::string::npos)
                << "got:      " << error.what() << "\nexpected: " << c.message;
        }
    }
}

TEST(BuildSettings, AnUnreadableOrMalformedFileNamesTheFile) {
    try {
        LoadBuildSettings("no/such/settings.json");
        ADD_FAILURE();
    } catch (const ContentError& error) {
        // rfind with start 0 can match only at the beginning, so this is a prefix test: the path
        // must come first, and what follows the given words is left open.
        EXPECT_EQ(std::string(error.what()).rfind("no/such/settings.json: cannot read the file", 0), 0u)
            << error.what();
    }
    try {
        // The text breaks off after 11 characters, where a value should begin, so the error is at
        // column 12, one past the last character.
        ParseBuildSettings("{\"sdkKey\": ", "assets/settings.json");
        ADD_FAILURE();
    } catch (const ContentError& error) {
        EXPECT_EQ(
            std::string(error.what()).rfind("assets/settings.json: parse error at line 1, column 12", 0), 0u)
            << error.what();
    }
}

// Gives the text of the refusal, or "(accepted)" when nothing was thrown, so a file wrongly let
// through shows up as a wrong message.
std::string Refusal(const std::string& text) {
    try {
        ParseBuildSettings(text, "settings.json");
    } catch (const ContentError& error) {
        return error.what();
    }
    return "(accepted)";
}

TEST(BuildSettings, RefusesHostileFilesCheaplyNamingTheField) {
    using testing::HostileText;
    // dump() writes one line with the keys in sorted order. The column in the NUL case and the
    // search in inNetwork both rest on that.
    const std::string good = ValidSettings().dump();
    auto inNetwork = [&](const std::string& member) {
        std::string text = good;
        // fillRate sorts first inside adNetwork, so this finds that object's opening brace, and +
        // 1 puts the new member just behind it. The good fillRate is then the second one.
        return text.insert(text.find("{\"fillRate\"") + 1, member + ",");
    };
    // substr(1) drops the old opening brace, so the added member is read before everything else. A
    // nested sdkKey is therefore refused for its depth before the good sdkKey is met.
    auto withMember = [&](const std::string& member) { return "{" + member + "," + good.substr(1); };
    // Functions make the texts, so filling this list builds none of the huge ones. The size picks
    // the rule that answers: 50u << 20 is 52428800 bytes, over the 4194304 allowed, while 2u << 20
    // is 2097152, which passes that limit and fails on the length of its key.
    const std::vector<HostileText> cases = {
        {"text after a NUL", [&] { return good + std::string(1, '\0') + " this is not json {{{"; },
         "settings.json: line 1, column " + std::to_string(good.size() + 1) + ": a NUL byte"},
        {"a bad fill rate hidden behind a good one", [&] { return inNetwork("\"fillRate\": 7"); },
         "settings.json: adNetwork.fillRate: given a second time in one object; each key appears once"},
        {"nesting 100000 deep",
         [&] { return withMember("\"sdkKey\": " + std::string(100000, '[') + std::string(100000, ']')); },
         "settings.json: sdkKey[0][0]", "nested deeper than 16 levels"},
        {"a deep value where the key belongs",
         [] {
             json settings = ValidSettings();
             // 15 arrays inside the root object make 16 levels, just within the limit, so the
             // wrong type is reported and not the depth.
             settings["sdkKey"] = json::parse(std::string(15, '[') + std::string(15, ']'));
             return settings.dump();
         },
         "settings.json: sdkKey: expected a string, got [[[...]]]"},
        {"a 50 MB unknown key", [&] { return withMember("\"" + std::string(50u << 20, 'k') + "\": 1"); },
         "settings.json: ", "bytes, more than the 4194304 a content file may have"},
        {"a 2 MB unknown key", [&] { return withMember("\"" + std::string(2u << 20, 'k') + "\": 1"); },
         "settings.json: a key of 2097152 bytes, \"kkkk"},
        {"an unknown key of 200 bytes", [&] { return inNetwork("\"" + std::string(200, 'k') + "\": 1"); },
         "settings.json: adNetwork." + std::string(37, 'k') + "...: unknown field (known: fillRate"},
    };
    testing::ExpectRefusedCheaply(cases, Refusal);
}

}  // namespace
}  // namespace platform
