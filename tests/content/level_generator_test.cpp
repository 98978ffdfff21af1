#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "content/levels.h"
#include "tools/level_generator/level_generator.h"

namespace content {
namespace {

// The committed levels are the generator's output for the committed seed, byte for byte: a level
// edited by hand or a rule changed without remaking the files fails here.
TEST(LevelGenerator, TheShippedLevelsAreItsOutputForTheCommittedSeed) {
    for (int number = levelgen::kFirstLevel; number <= levelgen::kLastLevel; ++number) {
        const std::string path = LevelPath(TRAM_SOURCE_DIR "/assets", number);
        std::ifstream in(path, std::ios::binary);
        std::stringstream text;
        text << in.rdbuf();
        EXPECT_TRUE(text.str() == levelgen::GenerateLevel(number))
            << path << " is not what build/tram_levelgen assets/levels makes; remake the levels with it";
    }
    EXPECT_EQ(levelgen::kLastLevel, kLevelCount);
}

}  // namespace
}  // namespace content
