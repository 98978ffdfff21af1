#include "platform/device/build_settings.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <functional>
#include <string>
#include <vector>

namespace platform {
namespace {

using nlohmann::json;

const std::string kShippedSettings = std::string(TRAM_SOURCE_DIR) + "/assets/settings.json";

json ValidSettings() {
    return json{
        {"sdkKey", std::string(80, 'k') + "-_AZ09"},
        {"adUnits",
         {{"interstitial", "0123456789abcdef"},
          {"rewarded", "0123456789abcde0"},
          {"banner", "0123456789abcde1"},
          {"appOpen", "0123456789abcde2"}}},
        {"storeWebAddress", "https://store.example.org"},
        {"developerPageAddress", "https://store.example.org/developer?id=Tram+Studio"},
        {"packageIdentifier", "com.example.tram_game"},
        {"adNetwork", {{"fillRate", 0.5}, {"latencySeconds", {{"min", 0.1}, {"max", 0.4}}}, {"seed", 7}}},
    };
}

TEST(BuildSettings, TheShippedFileLoads) {
    BuildSettings settings = LoadBuildSettings(kShippedSettings);
    EXPECT_EQ(settings.sdkKey.size(), 86u);
    EXPECT_EQ(settings.packageIdentifier, "com.tramstudio.tram");
    EXPECT_EQ(settings.adUnits.rewarded.size(), 16u);
}

TEST(BuildSettings, ReadsEveryField) {
    BuildSettings settings = ParseBuildSettings(ValidSettings().dump(), "settings.json");
    EXPECT_EQ(settings.adUnits.appOpen, "0123456789abcde2");
    EXPECT_EQ(settings.storeWebAddress, "https://store.example.org");
    EXPECT_FLOAT_EQ(settings.adNetwork.fillRate, 0.5f);
    EXPECT_FLOAT_EQ(settings.adNetwork.latencyMaxSeconds, 0.4f);
    EXPECT_EQ(settings.adNetwork.seed, 7u);
}

TEST(BuildSettings, ABadFieldStopsWithAMessageNamingFileAndField) {
    struct Case {
        std::function<void(json&)> spoil;
        std::string message;
    };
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
        {[](json& s) { s["storeWebAddress"] = "http://store.example.org"; },
         "storeWebAddress: expected https://"},
        {[](json& s) { s["storeWebAddress"] = "https://store.example.org/"; },
         "storeWebAddress: expected https://"},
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
         "adNetwork.latencySeconds.min: expected 0 or more"},
        {[](json& s) { s["adNetwork"]["latencySeconds"]["max"] = 0.05; },
         "adNetwork.latencySeconds.max: expected at least min (0.1), got 0.05"},
        {[](json& s) { s["adNetwork"]["seed"] = -3; },
         "adNetwork.seed: expected a whole number of 0 or more, got -3"},
        {[](json& s) { s["adNetwork"].erase("seed"); }, "adNetwork.seed: missing"},
        {[](json& s) { s["storeUrl"] = "https://x.org"; }, "assets/settings.json: storeUrl: unknown field"},
    };
    for (const auto& c : cases) {
        json settings = ValidSettings();
        c.spoil(settings);
        try {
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
        EXPECT_EQ(std::string(error.what()).rfind("no/such/settings.json: cannot read the file", 0), 0u)
            << error.what();
    }
    try {
        ParseBuildSettings("{\"sdkKey\": ", "assets/settings.json");
        ADD_FAILURE();
    } catch (const ContentError& error) {
        EXPECT_EQ(std::string(error.what()).rfind("assets/settings.json: not valid JSON", 0), 0u)
            << error.what();
    }
}

}  // namespace
}  // namespace platform
