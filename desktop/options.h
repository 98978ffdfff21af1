#pragma once
// The `tram` command line.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace desktop {

struct Options {
    bool help = false;
    bool headless = false;
    int frames = -1;  // headless: frames to run; -1 runs until the window closes
    float fixedDt = 0.02f;
    std::string dataDir;  // empty: the default data folder
    std::uint64_t seed = 1;
    std::string traceFile;
};

struct ParseResult {
    Options options;
    std::string error;  // empty when the command line is good
};

ParseResult ParseOptions(const std::vector<std::string>& args);
std::string Usage();

}  // namespace desktop
