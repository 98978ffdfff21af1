#pragma once
// Where the game keeps what it remembers between runs.

#include <filesystem>
#include <string>

namespace platform {

inline constexpr const char* kPrefsFileName = "prefs.sqlite3";

// $XDG_DATA_HOME/tram (when set and absolute), else $HOME/.local/share/tram; empty when neither is set.
std::filesystem::path DefaultDataFolder();

struct FolderCheck {
    std::string error;  // empty when the folder is ready; otherwise a message naming the folder
    bool Ok() const { return error.empty(); }
};

// Creates the folder with its parents when missing and proves it can be written.
FolderCheck EnsureDataFolder(const std::filesystem::path& folder);

}  // namespace platform
