// The digest a replay names its content by: every file a run may read from the content folder, in a
// fixed order, each as its name, its size and its bytes. A missing file counts too, since the game
// plays another in its place.

#include <algorithm>
#include <cinttypes>
#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

#include "content/levels.h"
#include "content/ui_kit.h"
#include "play/replay.h"

namespace play {
namespace {

namespace fs = std::filesystem;

// FNV-1a: the content is a couple of megabytes, read once at a recorded run's start.
class Digest {
public:
    void Add(const char* data, size_t size) {
        for (size_t i = 0; i < size; ++i) {
            hash_ ^= static_cast<unsigned char>(data[i]);
            hash_ *= 1099511628211ULL;
        }
    }
    void Add(const std::string& text) { Add(text.c_str(), text.size() + 1); }
    void AddSize(std::uint64_t size) {
        char bytes[8];
        for (int i = 0; i < 8; ++i)
            bytes[i] = static_cast<char>(size >> (8 * i));
        Add(bytes, sizeof bytes);
    }
    std::string Hex() const {
        char text[20];
        std::snprintf(text, sizeof text, "%016" PRIx64, hash_);
        return text;
    }

private:
    std::uint64_t hash_ = 1469598103934665603ULL;
};

void AddFile(Digest& digest, const fs::path& assets, const std::string& name) {
    digest.Add(name);
    std::ifstream in(assets / name, std::ios::binary);
    std::error_code error;
    if (!in || !fs::is_regular_file(assets / name, error)) {
        digest.Add("missing");
        return;
    }
    digest.AddSize(fs::file_size(assets / name, error));
    char buffer[1 << 16];
    while (in.read(buffer, sizeof buffer) || in.gcount() > 0)
        digest.Add(buffer, static_cast<size_t>(in.gcount()));
}

// The level numbers a run may ask for (a name of up to four digits), of the files there are.
std::vector<int> LevelFiles(const fs::path& assets) {
    std::vector<int> numbers;
    std::error_code error;
    for (const auto& entry : fs::directory_iterator(assets / "levels", error)) {
        const std::string name = entry.path().filename().string();
        if (name.size() < 6 || name.size() > 9 || name.compare(name.size() - 5, 5, ".json") != 0) continue;
        const std::string stem = name.substr(0, name.size() - 5);
        if (stem[0] == '0' ||
            !std::all_of(stem.begin(), stem.end(), [](char c) { return c >= '0' && c <= '9'; }))
            continue;
        numbers.push_back(std::stoi(stem));
    }
    std::sort(numbers.begin(), numbers.end());
    return numbers;
}

}  // namespace

std::string ContentDigest(const fs::path& assets) {
    Digest digest;
    for (const std::string name :
         {"settings.json", "trams.json", content::kRegularFontFile, content::kBoldFontFile})
        AddFile(digest, assets, name);
    std::vector<int> levels = LevelFiles(assets);
    // The shipped levels are read whether there or not; a missing one plays level 1 in its place.
    for (int number = 1; number <= content::kLevelCount; ++number)
        if (!std::binary_search(levels.begin(), levels.end(), number)) levels.push_back(number);
    std::sort(levels.begin(), levels.end());
    for (int number : levels)
        AddFile(digest, assets, "levels/" + std::to_string(number) + ".json");
    return digest.Hex();
}

}  // namespace play
