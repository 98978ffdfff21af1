#pragma once
// What a run of the game is asked to do: the `tram` command line's settings, as the headless session,
// the proof and the soak read them (the program parses them in desktop/options.cpp).

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace play {

struct Options {
    bool help = false;
    bool headless = false;
    int frames = -1;  // headless: frames to run; -1 runs until the window closes
    float fixedDt = 0.02f;
    std::string dataDir;  // empty: the default data folder
    std::uint64_t seed = 1;
    std::string traceFile;
    std::string recordAudioFile;  // the mixed sound of a run without an audio device, as WAV

    // The game, the world viewer and content.
    int level = 0;        // 0: where the saved progress stands; N: start on level content N
    bool viewer = false;  // the world viewer of --level N instead of the game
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
    bool screenshotAtGiven = false;
    float benchSeconds = 0.0f;  // > 0: measure frames per second for this long, then exit
    bool fullQuality = false;   // keep MSAA and shadows on a software rasteriser

    // The device and the ad network, for play and tests.
    int deviceMemoryMb = -1;  // -1: the machine's
    std::string network;      // "", "none", "carrier" or "local"
    bool debugBuild = false;
    float adFillRate = -1.0f;  // -1: from the settings
    float adLatency = -1.0f;
    long long adSeed = -1;

    // The autopilot and the tools built on it.
    bool autopilot = false;
    std::string autopilotPlan;  // a plan file (implies autopilot)
    bool proveLevels = false;
    int proveFrom = 1, proveTo = 0;  // the levels to prove; 0: to the last shipped
    int proveOne = 0;                // one level of a proof, reported as a JSON line
    bool holdOnly = false;           // that run played by a player who only holds
    int tram = 0;                    // the tram a proof drives
    int seeds = 5;                   // traffic seeds per level of a proof
    int jobs = 0;                    // processes a proof runs at once; 0: one per available core
    int soak = 0;                    // levels of a soak
    std::string recordFile;
    std::string replayFile;
    bool attract = false;     // the demo a machine without a display plays
    float demoAfter = -1.0f;  // seconds the main menu waits untouched before its demo; -1: 30 in a window
};

}  // namespace play
