#pragma once
// A disk for SQLite's files in one folder, as tests need to see it: a file layer over SQLite's own,
// installed as the default one while the object lives. It can be full (a write that would make a file
// longer fails with SQLITE_FULL, while overwriting what a file already holds still works, as on a
// real full disk), and it records every write, truncation, sync and deletion, so a test can rebuild
// what a power cut at any moment would leave: each file as it was at its own last sync.
// Recording starts from an empty folder. Main thread only.

#include <sqlite3.h>

#include <cstddef>
#include <filesystem>
#include <functional>
#include <map>
#include <string>
#include <vector>

namespace platform::testing {

class SimulatedDisk final {
public:
    enum class Kind { Write, Truncate, Sync, Delete };
    struct Event {
        Kind kind = Kind::Write;
        std::string file;
        sqlite3_int64 offset = 0;  // a write's place, a truncation's new size
        std::string bytes;         // a write's
    };
    // File path → bytes: what the disk holds for the folder's files.
    using Files = std::map<std::string, std::string>;

    // The files of `folder` (and only those) are recorded and can run out of space.
    explicit SimulatedDisk(std::filesystem::path folder);
    ~SimulatedDisk();
    SimulatedDisk(const SimulatedDisk&) = delete;
    SimulatedDisk& operator=(const SimulatedDisk&) = delete;

    struct File;  // an open file as SQLite holds it

    // While full, a write that would grow a file fails with `code`.
    void SetFull(bool full, int code = SQLITE_FULL) {
        full_ = full;
        refusal_ = code;
    }
    std::size_t RefusedWrites() const { return refused_; }

    const std::vector<Event>& Events() const { return events_; }
    std::size_t Count(Kind kind, std::string_view fileEnding = {}) const;

    // For each cut (an event count, ascending), the files a power cut after that many events leaves:
    // everything written to a file since its last sync is gone.
    void ForEachPowerCut(const std::vector<std::size_t>& cuts,
                         const std::function<void(std::size_t cut, const Files& files)>& visit) const;

    // Writes the files, by their names, into another folder, as a program starting after the cut
    // would find them.
    static void PlaceIn(const Files& files, const std::filesystem::path& folder);

private:
    static SimulatedDisk& Of(sqlite3_vfs* vfs) { return *static_cast<SimulatedDisk*>(vfs->pAppData); }
    static int Open(sqlite3_vfs* vfs, const char* name, sqlite3_file* file, int flags, int* outFlags);
    static int Delete(sqlite3_vfs* vfs, const char* name, int syncDir);
    static int Write(sqlite3_file* file, const void* data, int amount, sqlite3_int64 offset);
    static int Truncate(sqlite3_file* file, sqlite3_int64 size);
    static int Sync(sqlite3_file* file, int flags);
    bool Watched(const char* name) const;

    std::string folder_;
    sqlite3_vfs* real_ = nullptr;
    sqlite3_vfs vfs_{};
    bool full_ = false;
    int refusal_ = SQLITE_FULL;
    std::size_t refused_ = 0;
    std::vector<Event> events_;
};

}  // namespace platform::testing
