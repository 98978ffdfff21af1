#include "platform/prefs/sqlite_prefs_store.h"

#include "platform/core/log.h"
#include "platform/prefs/data_folder.h"

#include <fcntl.h>
#include <sqlite3.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdint>
#include <cstring>
#include <ctime>
#include <fstream>
#include <iterator>
#include <map>
#include <system_error>
#include <utility>
#include <vector>

namespace platform {

namespace fs = std::filesystem;

namespace {

constexpr const char* kCreateTable =
    "CREATE TABLE prefs (key TEXT PRIMARY KEY NOT NULL, type TEXT NOT NULL, value NOT NULL) WITHOUT ROWID";
constexpr const char* kUpsert =
    "INSERT INTO prefs (key, type, value) VALUES (?1, ?2, ?3) "
    "ON CONFLICT (key) DO UPDATE SET type = excluded.type, value = excluded.value";
// Long enough for another program that has the file open for a moment, short enough not to stall
// start-up. Copies of the game do not wait for each other: the lock file decides between them.
constexpr int kBusyTimeoutMs = 250;
constexpr const char* kAnotherFolderHint = "pass --data-dir to keep this copy's progress in another folder";

struct CloseDb {
    void operator()(sqlite3* db) const { sqlite3_close(db); }
};
struct FinalizeStatement {
    void operator()(sqlite3_stmt* statement) const { sqlite3_finalize(statement); }
};
using DbHandle = std::unique_ptr<sqlite3, CloseDb>;
using StatementHandle = std::unique_ptr<sqlite3_stmt, FinalizeStatement>;

// How an attempt to open the file went: Broken files are moved aside, anything else is reported.
enum class Outcome { Ready, Broken, Failed };

struct Attempt {
    Outcome outcome = Outcome::Failed;
    std::string reason;  // for Broken and Failed
};

bool IsBrokenFileCode(int rc) {
    int primary = rc & 0xff;
    return primary == SQLITE_NOTADB || primary == SQLITE_CORRUPT;
}

Attempt FromSqliteError(sqlite3* db, int rc, const fs::path& file) {
    if (IsBrokenFileCode(rc)) return {Outcome::Broken, sqlite3_errstr(rc)};
    int primary = rc & 0xff;
    if (primary == SQLITE_BUSY || primary == SQLITE_LOCKED) {
        return {Outcome::Failed, "prefs: " + file.string() + " is in use by another program; close it, or " +
                                     kAnotherFolderHint};
    }
    if (primary == SQLITE_READONLY) {
        return {Outcome::Failed,
                "prefs: " + file.string() + " is read-only; make it writable, or " + kAnotherFolderHint};
    }
    return {Outcome::Failed, "prefs: cannot open " + file.filename().string() + " in the data folder " +
                                 file.parent_path().string() + " (" + sqlite3_errmsg(db) + ")"};
}

StatementHandle Prepare(sqlite3* db, const char* sql, int& rc) {
    sqlite3_stmt* statement = nullptr;
    rc = sqlite3_prepare_v2(db, sql, -1, &statement, nullptr);
    return StatementHandle(statement);
}

std::string ColumnText(sqlite3_stmt* statement, int column) {
    const unsigned char* text = sqlite3_column_text(statement, column);
    if (!text) return {};
    return std::string(reinterpret_cast<const char*>(text), sqlite3_column_bytes(statement, column));
}

// The whole file must pass SQLite's own structural check: a truncated file often opens and reads its
// first page fine and only fails on a later one.
Attempt CheckStructure(sqlite3* db, const fs::path& file) {
    int rc = SQLITE_OK;
    auto check = Prepare(db, "PRAGMA quick_check", rc);
    if (rc != SQLITE_OK) return FromSqliteError(db, rc, file);
    rc = sqlite3_step(check.get());
    if (rc != SQLITE_ROW) return FromSqliteError(db, rc, file);
    auto verdict = ColumnText(check.get(), 0);
    if (verdict != "ok") return {Outcome::Broken, "damaged: " + verdict};
    return {Outcome::Ready, {}};
}

// A file with no schema at all is new (or empty) and becomes ours; a file with other tables, or with
// a prefs table of another shape, belongs to someone else.
Attempt CheckSchema(sqlite3* db, const fs::path& file, bool& fresh) {
    int rc = SQLITE_OK;
    auto count = Prepare(db, "SELECT count(*) FROM sqlite_schema", rc);
    if (rc != SQLITE_OK) return FromSqliteError(db, rc, file);
    rc = sqlite3_step(count.get());
    if (rc != SQLITE_ROW) return FromSqliteError(db, rc, file);
    fresh = sqlite3_column_int(count.get(), 0) == 0;
    if (fresh) return {Outcome::Ready, {}};

    auto columns = Prepare(db, "SELECT name, pk FROM pragma_table_info('prefs') ORDER BY cid", rc);
    if (rc != SQLITE_OK) return FromSqliteError(db, rc, file);
    std::vector<std::pair<std::string, int>> shape;
    while ((rc = sqlite3_step(columns.get())) == SQLITE_ROW) {
        shape.emplace_back(ColumnText(columns.get(), 0), sqlite3_column_int(columns.get(), 1));
    }
    if (rc != SQLITE_DONE) return FromSqliteError(db, rc, file);
    if (shape.empty()) return {Outcome::Broken, "it holds no saved progress of this game"};
    const std::vector<std::pair<std::string, int>> expected{{"key", 1}, {"type", 0}, {"value", 0}};
    if (shape != expected) return {Outcome::Broken, "its prefs table has an unknown shape"};
    return {Outcome::Ready, {}};
}

Attempt Exec(sqlite3* db, const char* sql, const fs::path& file) {
    int rc = sqlite3_exec(db, sql, nullptr, nullptr, nullptr);
    if (rc != SQLITE_OK) return FromSqliteError(db, rc, file);
    return {Outcome::Ready, {}};
}

std::string Timestamp() {
    std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    char text[32];
    std::strftime(text, sizeof text, "%Y%m%d-%H%M%S", &local);
    return text;
}

fs::path WithSuffix(const fs::path& file, const char* suffix) {
    return fs::path(file.string() + suffix);
}

constexpr const char* kCompanionSuffixes[] = {"-wal", "-shm", "-journal"};

// Moves the file and its journal files next to themselves under a name that was not taken yet.
// A journal left in place would be replayed into the fresh store.
bool MoveAside(const fs::path& file, fs::path& target, std::string& error) {
    std::string base = file.string() + ".broken-" + Timestamp();
    target = base;
    std::error_code ec;
    for (int n = 2; fs::exists(target, ec) || fs::exists(WithSuffix(target, "-wal"), ec); ++n) {
        target = base + "-" + std::to_string(n);
    }
    fs::rename(file, target, ec);
    if (ec) {
        error = ec.message();
        return false;
    }
    for (const char* suffix : kCompanionSuffixes) {
        auto companion = WithSuffix(file, suffix);
        if (!fs::exists(companion, ec)) continue;
        fs::rename(companion, WithSuffix(target, suffix), ec);
        if (ec) fs::remove(companion, ec);
    }
    return true;
}

// One running copy per store, decided by the kernel: flock is atomic, is released when the process
// ends however it ends, and conflicts between two opens in the same process too. The lock file is
// never removed: a copy that unlinked it could leave two others each locking a file of its own.
class FileLock final {
public:
    FileLock() = default;
    FileLock(const FileLock&) = delete;
    FileLock& operator=(const FileLock&) = delete;
    ~FileLock() {
        if (fd_ >= 0) close(fd_);
    }

    Attempt Acquire(const fs::path& store) {
        auto lockFile = WithSuffix(store, ".lock");
        fd_ = open(lockFile.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0644);
        if (fd_ < 0) {
            return {Outcome::Failed, "prefs: cannot create the lock file " + lockFile.string() + " beside " +
                                         store.filename().string() + " (" + std::strerror(errno) + ")"};
        }
        int rc = 0;
        do {
            rc = flock(fd_, LOCK_EX | LOCK_NB);
        } while (rc != 0 && errno == EINTR);
        if (rc == 0) return {Outcome::Ready, {}};
        int error = errno;
        close(fd_);
        fd_ = -1;
        if (error == EWOULDBLOCK) {
            return {Outcome::Failed,
                    "prefs: " + store.string() +
                        " is in use by another running copy of the game; close that copy, or " +
                        kAnotherFolderHint};
        }
        return {Outcome::Failed,
                "prefs: cannot lock " + lockFile.string() + " (" + std::strerror(error) + ")"};
    }

private:
    int fd_ = -1;
};

// SQLite quietly falls back to reading a file it may not write; we would rather say so at start-up
// than fail at the first save with a disk I/O error.
Attempt CheckWritable(const fs::path& file) {
    for (const auto& candidate : {file, WithSuffix(file, "-wal")}) {
        if (access(candidate.c_str(), F_OK) != 0) continue;
        if (access(candidate.c_str(), W_OK) == 0) continue;
        if (errno != EACCES && errno != EROFS && errno != EPERM) continue;
        return {Outcome::Failed,
                "prefs: " + candidate.string() + " is read-only; make it writable, or " + kAnotherFolderHint};
    }
    return {Outcome::Ready, {}};
}

// The write-ahead log, read by its documented format. SQLite replays it up to the last commit before
// the first frame that fails its checksum and drops the rest without a word. A bad last frame is what
// a crash in the middle of a write leaves, and that write had not returned; an intact frame of the
// same log after a bad one means saves that had been committed are being dropped.
std::uint32_t BigEndian32(const unsigned char* p) {
    return (std::uint32_t{p[0]} << 24) | (std::uint32_t{p[1]} << 16) | (std::uint32_t{p[2]} << 8) | p[3];
}

struct WalChecksum {
    std::uint32_t s1 = 0;
    std::uint32_t s2 = 0;
    bool operator==(const WalChecksum&) const = default;
};

WalChecksum ChecksumWords(WalChecksum sum, const unsigned char* p, std::size_t bytes, bool bigEndian) {
    auto word = [bigEndian](const unsigned char* w) {
        return bigEndian ? BigEndian32(w)
                         : (std::uint32_t{w[3]} << 24) | (std::uint32_t{w[2]} << 16) |
                               (std::uint32_t{w[1]} << 8) | w[0];
    };
    for (std::size_t i = 0; i + 8 <= bytes; i += 8) {
        sum.s1 += word(p + i) + sum.s2;
        sum.s2 += word(p + i + 4) + sum.s1;
    }
    return sum;
}

struct WalDamage {
    bool damaged = false;
    int lostSaves = 0;  // commits after the damage that will not be replayed
};

WalDamage InspectWal(const fs::path& wal) {
    constexpr std::size_t kHeader = 32;
    constexpr std::size_t kFrameHeader = 24;
    std::ifstream in(wal, std::ios::binary);
    if (!in) return {};
    const std::vector<unsigned char> bytes{std::istreambuf_iterator<char>(in),
                                           std::istreambuf_iterator<char>()};
    if (bytes.size() < kHeader) return {};

    const unsigned char* header = bytes.data();
    const std::uint32_t magic = BigEndian32(header);
    const std::uint32_t pageSize = BigEndian32(header + 8);
    const bool bigEndian = (magic & 1) != 0;
    const bool pageSizeOk = pageSize >= 512 && pageSize <= 65536 && (pageSize & (pageSize - 1)) == 0;
    const WalChecksum headerSum = ChecksumWords({}, header, 24, bigEndian);
    const bool headerOk = (magic & ~1u) == 0x377f0682 && pageSizeOk &&
                          headerSum == WalChecksum{BigEndian32(header + 24), BigEndian32(header + 28)};
    if (!headerOk) {
        // The whole log is ignored then; only worth a word when it held at least one frame.
        return {bytes.size() >= kHeader + kFrameHeader + 512, 0};
    }

    const std::size_t frameSize = kFrameHeader + pageSize;
    const std::uint32_t salt1 = BigEndian32(header + 16);
    const std::uint32_t salt2 = BigEndian32(header + 20);
    WalChecksum previous = headerSum;  // the running sum as the last frame stored it
    WalChecksum chain = headerSum;     // the running sum of the replayable frames
    bool broken = false;
    WalDamage result;
    for (std::size_t at = kHeader; at + frameSize <= bytes.size(); at += frameSize) {
        const unsigned char* frame = bytes.data() + at;
        const bool ours = BigEndian32(frame + 8) == salt1 && BigEndian32(frame + 12) == salt2;
        const bool commit = BigEndian32(frame + 4) != 0;
        const WalChecksum stored{BigEndian32(frame + 16), BigEndian32(frame + 20)};
        auto sumFrom = [&](WalChecksum seed) {
            return ChecksumWords(ChecksumWords(seed, frame, 8, bigEndian), frame + kFrameHeader, pageSize,
                                 bigEndian);
        };
        if (!broken) {
            chain = sumFrom(chain);
            if (ours && BigEndian32(frame) != 0 && chain == stored) {
                previous = stored;
                continue;
            }
            // Frames of an earlier round of the log (other salts) are leftovers, not damage.
            broken = true;
            if (ours && commit) ++result.lostSaves;
        } else if (ours) {
            if (sumFrom(previous) == stored) result.damaged = true;
            if (commit) ++result.lostSaves;
        }
        previous = stored;
    }
    if (!result.damaged) result.lostSaves = 0;
    return result;
}

}  // namespace

struct SqlitePrefsStore::Db {
    struct Change {
        std::string_view key;
        PrefsValue value;
    };

    fs::path path;
    FileLock lock;  // before the handles: released only after the file is closed
    DbHandle db;
    StatementHandle begin;
    StatementHandle commit;
    StatementHandle rollback;
    StatementHandle upsert;
    std::map<std::string, PrefsValue, std::less<>> values;
    // Written by the game but not on disk yet, in the order of their last write, one per key.
    std::vector<std::pair<std::string, PrefsValue>> pending;
    bool writeFailing = false;       // so a full disk is reported once, not on every write
    bool unsynced = false;           // commits since the log was last made durable
    bool durableAfterBatch = false;  // asked for inside a batch: done once the batch is committed
    int failedErrno = 0;             // the system's error behind the last failed commit
    std::function<int()> commitFault;

    Attempt Open();
    void Close();
    Attempt LoadValues();
    int Upsert(std::string_view key, const PrefsValue& value);
    int Commit(const Change* latest);
    int CommitMakingRoom(const Change* latest);
    bool Save(const Change* latest);
    bool SyncLog();
};

Attempt SqlitePrefsStore::Db::Open() {
    auto step = CheckWritable(path);
    if (step.outcome != Outcome::Ready) return step;
    // Before SQLite replays the log, which is when the damaged part silently goes.
    const WalDamage walDamage = InspectWal(WithSuffix(path, "-wal"));

    sqlite3* raw = nullptr;
    int rc = sqlite3_open_v2(path.c_str(), &raw,
                             SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOMUTEX, nullptr);
    db.reset(raw);
    if (rc != SQLITE_OK) return FromSqliteError(raw, rc, path);
    if (sqlite3_db_readonly(raw, "main") == 1) return FromSqliteError(raw, SQLITE_READONLY, path);
    sqlite3_extended_result_codes(raw, 1);
    sqlite3_busy_timeout(raw, kBusyTimeoutMs);

    // Exclusive before the first read: the lock is then held until close, and WAL keeps its index
    // in this process's memory (no -shm file).
    step = Exec(raw, "PRAGMA locking_mode = EXCLUSIVE", path);
    if (step.outcome != Outcome::Ready) return step;
    // Judge the file before changing anything in it: a foreign database is handed back untouched.
    step = CheckStructure(raw, path);
    if (step.outcome != Outcome::Ready) return step;
    bool fresh = false;
    step = CheckSchema(raw, path, fresh);
    if (step.outcome != Outcome::Ready) return step;

    step = Exec(raw, "PRAGMA journal_mode = WAL", path);
    if (step.outcome != Outcome::Ready) return step;
    step = Exec(raw, "PRAGMA synchronous = NORMAL", path);
    if (step.outcome != Outcome::Ready) return step;
    if (fresh) {
        step = Exec(raw, "BEGIN IMMEDIATE", path);
        if (step.outcome != Outcome::Ready) return step;
        step = Exec(raw, kCreateTable, path);
        if (step.outcome == Outcome::Ready) step = Exec(raw, "PRAGMA user_version = 1", path);
        if (step.outcome != Outcome::Ready) {
            sqlite3_exec(raw, "ROLLBACK", nullptr, nullptr, nullptr);
            return step;
        }
        step = Exec(raw, "COMMIT", path);
        if (step.outcome != Outcome::Ready) return step;
    }

    step = LoadValues();
    if (step.outcome != Outcome::Ready) return step;
    if (walDamage.damaged) {
        auto walName = WithSuffix(path, "-wal").string();
        if (walDamage.lostSaves > 0) {
            LogWarning("prefs: ", walName, " was damaged; went back to the last intact save in it, and the ",
                       walDamage.lostSaves, walDamage.lostSaves == 1 ? " save" : " saves",
                       " after that are lost");
        } else {
            LogWarning("prefs: ", walName,
                       " was damaged; went back to the last intact save, and the saves after that are lost");
        }
        // Empties the log, so its damaged tail is neither reported again nor mistaken for a later one.
        sqlite3_exec(raw, "PRAGMA wal_checkpoint(TRUNCATE)", nullptr, nullptr, nullptr);
    }

    for (auto [statement, sql] : {std::pair{&begin, "BEGIN IMMEDIATE"}, std::pair{&commit, "COMMIT"},
                                  std::pair{&rollback, "ROLLBACK"}, std::pair{&upsert, kUpsert}}) {
        *statement = Prepare(raw, sql, rc);
        if (rc != SQLITE_OK) return FromSqliteError(raw, rc, path);
    }
    return {Outcome::Ready, {}};
}

void SqlitePrefsStore::Db::Close() {
    // Statements first: a connection with live statements does not close.
    for (auto* statement : {&upsert, &rollback, &commit, &begin})
        statement->reset();
    db.reset();
    values.clear();
}

Attempt SqlitePrefsStore::Db::LoadValues() {
    int rc = SQLITE_OK;
    auto rows = Prepare(db.get(), "SELECT key, type, value FROM prefs", rc);
    if (rc != SQLITE_OK) return FromSqliteError(db.get(), rc, path);
    while ((rc = sqlite3_step(rows.get())) == SQLITE_ROW) {
        auto key = ColumnText(rows.get(), 0);
        auto type = ColumnText(rows.get(), 1);
        int storage = sqlite3_column_type(rows.get(), 2);
        if (type == "int" && storage == SQLITE_INTEGER) {
            sqlite3_int64 value = sqlite3_column_int64(rows.get(), 2);
            if (value >= INT_MIN && value <= INT_MAX) {
                values.emplace(std::move(key), static_cast<int>(value));
                continue;
            }
        } else if (type == "float" && (storage == SQLITE_FLOAT || storage == SQLITE_INTEGER)) {
            values.emplace(std::move(key), static_cast<float>(sqlite3_column_double(rows.get(), 2)));
            continue;
        }
        // Only an outside edit makes such a row; the key reads as absent, the rest of the progress stays.
        LogWarning("prefs: ignoring the unreadable value of \"", key, "\" in ", path.string());
    }
    if (rc != SQLITE_DONE) return FromSqliteError(db.get(), rc, path);
    return {Outcome::Ready, {}};
}

int SqlitePrefsStore::Db::Upsert(std::string_view key, const PrefsValue& value) {
    sqlite3_stmt* statement = upsert.get();
    sqlite3_bind_text(statement, 1, key.data(), static_cast<int>(key.size()), SQLITE_STATIC);
    if (auto* i = std::get_if<int>(&value)) {
        sqlite3_bind_text(statement, 2, "int", 3, SQLITE_STATIC);
        sqlite3_bind_int(statement, 3, *i);
    } else {
        sqlite3_bind_text(statement, 2, "float", 5, SQLITE_STATIC);
        sqlite3_bind_double(statement, 3, std::get<float>(value));
    }
    int rc = sqlite3_step(statement);
    sqlite3_reset(statement);
    sqlite3_clear_bindings(statement);
    return rc == SQLITE_DONE ? SQLITE_OK : rc;
}

// One transaction: everything still pending in the order it was written, then the latest change.
// Any failure rolls the whole of it back, so nothing is half caught up.
int SqlitePrefsStore::Db::Commit(const Change* latest) {
    auto run = [](sqlite3_stmt* statement) {
        int rc = sqlite3_step(statement);
        sqlite3_reset(statement);
        return rc == SQLITE_DONE ? SQLITE_OK : rc;
    };
    int rc = run(begin.get());
    for (auto it = pending.begin(); rc == SQLITE_OK && it != pending.end(); ++it)
        rc = Upsert(it->first, it->second);
    if (rc == SQLITE_OK && latest) rc = Upsert(latest->key, latest->value);
    if (rc == SQLITE_OK && commitFault) rc = commitFault();
    if (rc == SQLITE_OK) rc = run(commit.get());
    failedErrno = rc == SQLITE_OK ? 0 : sqlite3_system_errno(db.get());
    if (rc == SQLITE_OK) unsynced = true;
    // SQLite ends the transaction by itself after some errors (a full disk among them).
    if (rc != SQLITE_OK && !sqlite3_get_autocommit(db.get())) run(rollback.get());
    return rc;
}

// SQLite says SQLITE_FULL when a write meets a full disk, and a write error when the disk refuses in
// another way (a quota, a file size limit); a failed commit does not always carry the system's error.
bool IsDiskFull(int rc, int systemErrno) {
    if ((rc & 0xff) == SQLITE_FULL || rc == SQLITE_IOERR_WRITE) return true;
    return (rc & 0xff) == SQLITE_IOERR &&
           (systemErrno == ENOSPC || systemErrno == EDQUOT || systemErrno == EFBIG);
}

// The log only grows until a checkpoint has copied it into the store; the write after a complete
// checkpoint starts the log again from its beginning, over space the disk gave it before. So a disk
// that stays full still takes the saves, as long as the store itself needs no new page.
int SqlitePrefsStore::Db::CommitMakingRoom(const Change* latest) {
    int rc = Commit(latest);
    if (rc == SQLITE_OK || !IsDiskFull(rc, failedErrno)) return rc;
    if (sqlite3_wal_checkpoint_v2(db.get(), "main", SQLITE_CHECKPOINT_PASSIVE, nullptr, nullptr) != SQLITE_OK)
        return rc;
    return Commit(latest);
}

bool SqlitePrefsStore::Db::Save(const Change* latest) {
    // The values that failed before: caught up if this commit works.
    const std::size_t backlog = pending.size();
    if (latest) {
        // The value being written replaces an older one of the same key that is still pending.
        for (auto it = pending.begin(); it != pending.end(); ++it) {
            if (it->first == latest->key) {
                pending.erase(it);
                break;
            }
        }
    } else if (pending.empty()) {
        return true;
    }
    int rc = CommitMakingRoom(latest);
    if (rc != SQLITE_OK) {
        std::string_view key = latest ? latest->key : std::string_view(pending.back().first);
        if (!writeFailing) {
            LogError("prefs: cannot save \"", key, "\" to ", path.string(), " (", sqlite3_errstr(rc),
                     "); the game goes on and saves what it could not as soon as saving works again");
        }
        writeFailing = true;
        if (latest) pending.emplace_back(std::string(latest->key), latest->value);
        return false;
    }
    if (writeFailing) {
        writeFailing = false;
        LogInfo("prefs: saving to ", path.string(), " works again; caught up ", backlog,
                backlog == 1 ? " value" : " values", " that could not be saved before");
    }
    pending.clear();
    return true;
}

// A commit is durable once its frames of the log are on the disk: synchronous=NORMAL leaves that to
// checkpoints, FULL would pay it at every commit. Syncing the log file itself at a durable point is
// what FULL would have done at the last commit, once for all commits before it, and nothing more: a
// checkpoint would also copy every page into the store and sync that file too, and a commit needs a
// change to commit. The log's header is synced by SQLite whenever the log starts again.
bool SqlitePrefsStore::Db::SyncLog() {
    if (!unsynced) return true;
    sqlite3_file* log = nullptr;
    int rc = sqlite3_file_control(db.get(), "main", SQLITE_FCNTL_JOURNAL_POINTER, &log);
    if (rc == SQLITE_OK && log && log->pMethods) rc = log->pMethods->xSync(log, SQLITE_SYNC_NORMAL);
    if (rc != SQLITE_OK) {
        LogError("prefs: cannot make the saves in ", path.string(), " durable (", sqlite3_errstr(rc),
                 "); a power cut may lose them");
        return false;
    }
    unsynced = false;
    return true;
}

SqlitePrefsStore::OpenResult SqlitePrefsStore::Open(const fs::path& file) {
    OpenResult result;
    auto folder = file.parent_path().empty() ? fs::path(".") : file.parent_path();
    std::error_code ec;
    if (!fs::is_directory(folder, ec)) {
        result.error = "prefs: the data folder " + folder.string() + " does not exist";
        return result;
    }

    auto db = std::make_unique<Db>();
    db->path = file;
    // Held from before the first look at the file, through moving a broken one aside, until close.
    auto attempt = db->lock.Acquire(file);
    if (attempt.outcome == Outcome::Ready) attempt = db->Open();
    if (attempt.outcome == Outcome::Broken) {
        db->Close();  // the broken file is closed before it moves
        std::string moveError;
        if (!MoveAside(file, result.movedAside, moveError)) {
            result.error = "prefs: cannot read " + file.string() + " (" + attempt.reason +
                           ") and cannot move it aside (" + moveError + ")";
            return result;
        }
        LogWarning("prefs: cannot read ", file.string(), " (", attempt.reason, "); moved it to ",
                   result.movedAside.filename().string(), " and started with fresh progress");
        attempt = db->Open();
    }
    if (attempt.outcome != Outcome::Ready) {
        result.error = attempt.outcome == Outcome::Broken ? "prefs: cannot start a fresh store at " +
                                                                file.string() + " (" + attempt.reason + ")"
                                                          : attempt.reason;
        return result;
    }
    result.store.reset(new SqlitePrefsStore(std::move(db)));
    return result;
}

SqlitePrefsStore::OpenResult SqlitePrefsStore::OpenInFolder(const fs::path& folder) {
    auto check = EnsureDataFolder(folder);
    if (!check.Ok()) {
        OpenResult result;
        result.error = "prefs: " + check.error;
        return result;
    }
    return Open(folder / kPrefsFileName);
}

SqlitePrefsStore::SqlitePrefsStore(std::unique_ptr<Db> db) : db_(std::move(db)) {}

SqlitePrefsStore::~SqlitePrefsStore() {
    // Closing is the last chance for values a full disk refused earlier.
    const bool saved = db_->Save(nullptr);
    db_->SyncLog();
    if (!saved) {
        LogError("prefs: closing ", db_->path.string(), " with ", db_->pending.size(),
                 db_->pending.size() == 1 ? " value" : " values", " that could not be saved; they are lost");
    }
}

bool SqlitePrefsStore::Flush() {
    if (Batching()) return db_->pending.empty();
    return db_->Save(nullptr);
}

bool SqlitePrefsStore::MakeDurable() {
    // Inside a batch its values are not committed yet: syncing now would make durable only half of it.
    if (Batching()) {
        db_->durableAfterBatch = true;
        return !db_->writeFailing;
    }
    // What a full disk refused before gets its chance first, so it is made durable too.
    const bool saved = db_->Save(nullptr);
    return db_->SyncLog() && saved;
}

bool SqlitePrefsStore::SaveFailing() const {
    return db_->writeFailing;
}

std::size_t SqlitePrefsStore::PendingCount() const {
    return db_->pending.size();
}

void SqlitePrefsStore::SetCommitFault(std::function<int()> fault) {
    db_->commitFault = std::move(fault);
}

const fs::path& SqlitePrefsStore::Path() const {
    return db_->path;
}

std::optional<PrefsValue> SqlitePrefsStore::Read(std::string_view key) const {
    auto it = db_->values.find(key);
    if (it == db_->values.end()) return std::nullopt;
    return it->second;
}

void SqlitePrefsStore::Write(std::string_view key, PrefsValue value) {
    auto it = db_->values.find(key);
    if (it == db_->values.end()) {
        db_->values.emplace(std::string(key), value);
    } else {
        it->second = value;
    }
    if (!Batching()) {
        const Db::Change change{key, value};
        db_->Save(&change);
        return;
    }
    // Kept back with any values a failed commit left, one per key, for the batch's one transaction.
    auto& pending = db_->pending;
    for (auto p = pending.begin(); p != pending.end(); ++p) {
        if (p->first == key) {
            pending.erase(p);
            break;
        }
    }
    pending.emplace_back(std::string(key), value);
}

void SqlitePrefsStore::CommitBatch() {
    const bool saved = db_->Save(nullptr);
    if (std::exchange(db_->durableAfterBatch, false) && saved) db_->SyncLog();
}

}  // namespace platform
