#include "platform/prefs/data_folder.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <system_error>

namespace platform {

std::filesystem::path DefaultDataFolder() {
    // A relative XDG_DATA_HOME is invalid by the XDG rules and is ignored.
    const char* xdg = std::getenv("XDG_DATA_HOME");
    if (xdg && xdg[0] == '/') return std::filesystem::path(xdg) / "tram";
    const char* home = std::getenv("HOME");
    if (home && home[0] != '\0') return std::filesystem::path(home) / ".local" / "share" / "tram";
    return {};
}

FolderCheck EnsureDataFolder(const std::filesystem::path& folder) {
    if (folder.empty()) return {"no data folder: neither XDG_DATA_HOME nor HOME is set"};
    std::error_code ec;
    std::filesystem::create_directories(folder, ec);
    if (ec) return {"cannot create the data folder " + folder.string() + " (" + ec.message() + ")"};
    if (!std::filesystem::is_directory(folder, ec)) {
        return {"the data folder " + folder.string() + " is not a folder"};
    }

    // Permission bits do not tell the whole story (read-only mounts, root, ACLs): try a real file.
    auto probe = folder / (".write-probe-" + std::to_string(::getpid()));
    int fd = ::open(probe.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    if (fd < 0) {
        return {"cannot write to the data folder " + folder.string() + " (" + std::strerror(errno) + ")"};
    }
    ::close(fd);
    ::unlink(probe.c_str());
    return {};
}

}  // namespace platform
