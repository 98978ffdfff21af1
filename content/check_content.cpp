#include "content/check_content.h"

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "content/json_reader.h"
#include "content/level_file.h"
#include "content/levels.h"
#include "content/tram_file.h"
#include "content/trams.h"
#include "platform/device/build_settings.h"

namespace content {
namespace {

namespace fs = std::filesystem;

// The level numbers of <assets>/levels, sorted; a .json file that is not named by a number is refused.
std::vector<int> LevelNumbers(const std::string& assetsDir) {
    const std::string folder = assetsDir + "/levels";
    std::error_code error;
    if (!fs::is_directory(folder, error)) throw ContentError(folder + ": no such folder");
    std::vector<int> numbers;
    for (const auto& entry : fs::directory_iterator(folder, error)) {
        const fs::path path = entry.path();
        if (path.extension() != ".json") continue;
        const std::string stem = path.stem().string();
        // Without leading zeros a level has just one possible name, and four digits at most keep
        // stoi in range: 12.json passes, 012.json and 12345.json are refused.
        const bool number =
            !stem.empty() && stem.size() <= 4 && stem[0] != '0' &&
            std::all_of(stem.begin(), stem.end(), [](char c) { return c >= '0' && c <= '9'; });
        if (!number)
            throw ContentError(folder + "/" + path.filename().string() +
                               ": a level file is named by its number, like 1.json");
        numbers.push_back(std::stoi(stem));
    }
    // A folder that cannot be opened gives a loop of zero passes, so the error has to be checked
    // before the empty list counts as a result.
    if (error) throw ContentError(folder + ": cannot list the folder (" + error.message() + ")");
    std::sort(numbers.begin(), numbers.end());
    return numbers;
}

// Past the level-end trigger the tram cruises on by itself: a crossing must lie far enough before it
// that the longest tram's tail is clear of it (with room for the crossing's width) by then. On the
// first level road cars only warn, so only its railways count.
constexpr float kCrossingMargin = 10.0f;

void CheckCrossingsBeforeTheCruise(const LevelData& level, int number, float longestTram) {
    float cruise = -1.0f;
    for (const TriggerData& trigger : level.triggers)
        if (trigger.tag == "CameraTrig") cruise = trigger.distance;
    if (cruise < 0.0f) return;
    const float needed = longestTram + kCrossingMargin;
    const auto check = [&](const char* field, size_t index, float distance) {
        if (cruise - distance >= needed) return;
        throw ContentError(level.file + ": " + field + "[" + std::to_string(index) +
                           "].distance: " + ShownNumber(distance) + " is " + ShownNumber(cruise - distance) +
                           " before the CameraTrig trigger at " + ShownNumber(cruise) +
                           "; a crossing must be " + ShownNumber(needed) +
                           " before it (the longest tram and " + ShownNumber(kCrossingMargin) + ")");
    };
    for (size_t i = 0; number > 1 && i < level.streets.size(); ++i)
        check("streets", i, level.streets[i].distance);
    for (size_t i = 0; i < level.trains.size(); ++i)
        check("trains", i, level.trains[i].distance);
}

// Every one of the game's levels, and no gap before a level beyond them; one line per missing file.
bool ReportMissing(const std::string& assetsDir, const std::vector<int>& numbers, std::ostream& out) {
    // Were kLevelCount 10 and the highest file 12, the check would run to 12 and report a missing
    // 11 too.
    const int last = std::max(kLevelCount, numbers.empty() ? 0 : numbers.back());
    bool missing = false;
    for (int number = 1; number <= last; ++number) {
        if (std::binary_search(numbers.begin(), numbers.end(), number)) continue;
        out << LevelPath(assetsDir, number) << ": missing; the levels run from 1 to " << last
            << " without gaps\n";
        missing = true;
    }
    return missing;
}

}  // namespace

bool CheckContent(const std::string& assetsDir, std::ostream& out) {
    try {
        const std::vector<int> numbers = LevelNumbers(assetsDir);
        if (ReportMissing(assetsDir, numbers, out)) return false;
        // The levels are measured against the longest tram; a broken trams file is refused in its turn.
        float longestTram = 0.0f;
        try {
            for (const TramData& tram : LoadTrams(TramsPath(assetsDir)))
                longestTram = std::max(longestTram, tram.Length());
        } catch (const ContentError&) {
        }
        for (int number : numbers) {
            const std::string path = LevelPath(assetsDir, number);
            const LevelData level = LoadLevel(path);
            if (longestTram > 0.0f) CheckCrossingsBeforeTheCruise(level, number, longestTram);
            out << "ok " << path << "\n";
        }
        LoadTrams(TramsPath(assetsDir));
        out << "ok " << TramsPath(assetsDir) << "\n";
        const std::string settings = assetsDir + "/settings.json";
        platform::LoadBuildSettings(settings);
        out << "ok " << settings << "\n";
    } catch (const ContentError& error) {
        out << error.what() << "\n";
        return false;
    }
    return true;
}

}  // namespace content
