/*
 * Gives a test a uniquely named folder that lives as long as one object, with helpers that write
 * and read whole files as raw bytes, so contents compare exactly.
 */
#pragma once
// A fresh folder under the system's temporary folder, removed with everything in it afterwards.

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <stdexcept>
#include <string>

namespace platform::prefs_test {

class TempFolder final {
public:
    TempFolder() {
        auto pattern = (std::filesystem::temp_directory_path() / "tram-prefs-XXXXXX").string();
        // mkdtemp replaces the six X characters inside the buffer, so the pattern holds the real
        // name only after this call.
        if (!mkdtemp(pattern.data())) throw std::runtime_error("cannot create a temporary folder " + pattern);
        path_ = pattern;
    }
    ~TempFolder() {
        std::error_code ec;
        // With an error_code, a failed removal is not thrown, which a destructor must avoid.
        std::filesystem::remove_all(path_, ec);
    }
    TempFolder(const TempFolder&) = delete;
    TempFolder& operator=(const TempFolder&) = delete;

    const std::filesystem::path& Path() const { return path_; }

private:
    std::filesystem::path path_;
};

inline void WriteFile(const std::filesystem::path& file, const std::string& bytes) {
    std::ofstream out(file, std::ios::binary | std::ios::trunc);
    out << bytes;
}

inline std::string ReadFile(const std::filesystem::path& file) {
    std::ifstream in(file, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

}  // namespace platform::prefs_test
