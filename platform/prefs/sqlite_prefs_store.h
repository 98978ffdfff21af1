#pragma once
// The saved state on disk: one SQLite row per key. Every write is its own transaction, committed
// before SetInt/SetFloat return (WAL, synchronous=NORMAL): a crash of the process loses nothing that
// was written, a power cut loses at most the writes since the last MakeDurable (or close) and never
// corrupts the file. The writes of a batch (WriteTogether) wait as pending and are committed in one
// transaction when it ends.
//
// Reads come from an in-memory copy loaded at open and updated by every write, so a failed write
// (disk full) still leaves the running game consistent. A write refused by a full disk is tried once
// more after a checkpoint lets the log start again in the space it already has. A value that could
// not be written stays pending and goes into the next transaction that is tried: the next write,
// Flush, MakeDurable, or closing the store. The log says once when saving stops working and once
// when it works again; SaveFailing tells the game in between.
// A lock file beside the store is held for as long as the store is open: a second running copy of
// the game is refused instead of silently overwriting the first one's progress.

#include "platform/prefs/prefs_store.h"

#include <cstddef>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>

namespace platform {

class SqlitePrefsStore final : public PrefsStore {
public:
    using OpenResult = OpenedStore<SqlitePrefsStore>;

    // Opens or creates the store file. A file that is not a readable store of ours is moved aside as
    // "<name>.broken-YYYYMMDD-HHMMSS" and a fresh store starts, with one log line naming both files.
    static OpenResult Open(const std::filesystem::path& file);
    // EnsureDataFolder(folder), then Open(folder / kPrefsFileName).
    static OpenResult OpenInFolder(const std::filesystem::path& folder);

    // Writes what could not be saved yet; closing does the same. True when nothing is left pending.
    // Inside a batch it leaves everything to the batch's end.
    bool Flush();
    std::size_t PendingCount() const;
    bool MakeDurable() override;
    bool SaveFailing() const override;

    // Asked before each commit; a result other than 0 (SQLITE_OK) fails that commit the way a full
    // disk would, so tests can make saving fail and work again at will.
    void SetCommitFault(std::function<int()> fault);

    ~SqlitePrefsStore() override;

    const std::filesystem::path& Path() const;

protected:
    std::optional<PrefsValue> Read(std::string_view key) const override;
    void Write(std::string_view key, PrefsValue value) override;
    void CommitBatch() override;

private:
    struct Db;
    explicit SqlitePrefsStore(std::unique_ptr<Db> db);

    std::unique_ptr<Db> db_;
};

}  // namespace platform
