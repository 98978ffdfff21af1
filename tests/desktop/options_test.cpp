/*
 * Hands argument lists straight to ParseOptions without starting the program. One good list is
 * checked field by field, and eight bad ones by the error they return.
 */
#include "desktop/options.h"

#include <gtest/gtest.h>

namespace desktop {
namespace {

TEST(CommandLine, ReadsTheHeadlessRunAndRefusesWhatItCannotUse) {
    auto good = ParseOptions({"--headless", "--frames", "120", "--fixed-dt", "0.01", "--seed", "7", "--size",
                              "640x360", "--network", "carrier"});
    ASSERT_EQ(good.error, "");
    EXPECT_TRUE(good.options.headless);
    EXPECT_EQ(good.options.frames, 120);
    EXPECT_FLOAT_EQ(good.options.fixedDt, 0.01f);
    EXPECT_EQ(good.options.seed, 7u);
    EXPECT_EQ(good.options.width, 640);
    EXPECT_EQ(good.options.network, "carrier");

    struct Case {
        std::vector<std::string> args;
        std::string error;
    };
    // Each list breaks one rule. "nan" matters because common number parsers accept it, and a bare
    // --headless is refused because it needs a frame count.
    for (const auto& c : std::vector<Case>{
             {{"--bogus"}, "unknown option \"--bogus\""},
             {{"--frames"}, "--frames needs a value"},
             {{"--frames", "ten"}, "--frames: expected a whole number"},
             {{"--fixed-dt", "nan"}, "--fixed-dt: expected a number"},
             {{"--headless"}, "--headless needs --frames N"},
             {{"--size", "12,3"}, "--size: expected WIDTHxHEIGHT"},
             {{"--network", "wifi"}, "--network: expected none, carrier or local"},
             {{"--level", "0"}, "--level: expected a whole number from 1 to"},
         }) {
        const auto result = ParseOptions(c.args);
        // rfind from position 0 returns 0 only when the error starts with the expected text, so
        // the wording after it may vary.
        EXPECT_EQ(result.error.rfind(c.error, 0), 0u) << result.error;
    }
}

}  // namespace
}  // namespace desktop
