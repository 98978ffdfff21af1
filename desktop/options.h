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

    // The world viewer and content.
    int level = 0;  // 0: the game; N: a viewer of level N
    std::string inputFile;
    float followSpeed = 12.0f;
    bool checkContent = false;
    std::string assetsDir;  // empty: the assets folder beside the program's sources

    // The window.
    bool offscreen = false;
    int width = 1280;
    int height = 720;
    std::string screenshotFile;
    float screenshotAt = 0.0f;
    float benchSeconds = 0.0f;  // > 0: measure frames per second for this long, then exit

    // The device and the ad network, for play and tests.
    int deviceMemoryMb = -1;  // -1: the machine's
    std::string network;      // "", "none", "carrier" or "local"
    bool debugBuild = false;
    float adFillRate = -1.0f;  // -1: from the settings
    float adLatency = -1.0f;
    long long adSeed = -1;
};

struct ParseResult {
    Options options;
    std::string error;  // empty when the command line is good
};

ParseResult ParseOptions(const std::vector<std::string>& args);
std::string Usage();

}  // namespace desktop
