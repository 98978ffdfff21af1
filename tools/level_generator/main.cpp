// tram_levelgen: writes the generated levels, 4.json to 50.json, into a folder. Remake the shipped set
// with the committed seed from the repository's root after building:
//
//   build/tram_levelgen assets/levels
//
// The same seed gives the same bytes on every run; --seed N makes a different set to try out.

#include <cstdint>
#include <cstdlib>
#include <exception>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <string>

#include "tools/level_generator/level_generator.h"

int main(int argc, char** argv) {
    std::uint64_t seed = levelgen::kSeed;
    std::string folder;
    bool usage = false;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg == "--seed" && i + 1 < argc) {
            char* end = nullptr;
            seed = std::strtoull(argv[++i], &end, 10);
            usage = usage || *end != '\0';
        } else if (folder.empty() && !arg.empty() && arg[0] != '-') {
            folder = arg;
        } else {
            usage = true;
        }
    }
    if (usage || folder.empty()) {
        std::cerr << "usage: tram_levelgen [--seed N] FOLDER\n";
        return 2;
    }
    try {
        std::filesystem::create_directories(folder);
        for (int number = levelgen::kFirstLevel; number <= levelgen::kLastLevel; ++number) {
            const std::string path = folder + "/" + std::to_string(number) + ".json";
            std::ofstream out(path, std::ios::binary);
            out << levelgen::GenerateLevel(number, seed);
            if (!out) {
                std::cerr << "tram_levelgen: cannot write " << path << "\n";
                return 1;
            }
        }
    } catch (const std::exception& error) {
        std::cerr << "tram_levelgen: " << error.what() << "\n";
        return 1;
    }
    return 0;
}
