#include "platform/prefs/sqlite_prefs_store.h"

#include "platform/core/log.h"
#include "platform/prefs/data_folder.h"

#include <sqlite3.h>

#include <climits>
#include <ctime>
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
// Long enough for a copy of the game that is just closing, short enough not to stall start-up.
constexpr int kBusyTimeoutMs = 250;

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
        return {Outcome::Failed,
                "prefs: " + file.string() + " is in use by another running copy of the game"};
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

}  // namespace

struct SqlitePrefsStore::Db {
    fs::path path;
    DbHandle db;
    StatementHandle upsert;
    std::map<std::string, PrefsValue, std::less<>> values;
    bool writeFailing = false;  // so a full disk is reported once, not on every write

    Attempt Open();
    Attempt LoadValues();
};

Attempt SqlitePrefsStore::Db::Open() {
    sqlite3* raw = nullptr;
    int rc = sqlite3_open_v2(path.c_str(), &raw,
                             SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOMUTEX, nullptr);
    db.reset(raw);
    if (rc != SQLITE_OK) return FromSqliteError(raw, rc, path);
    sqlite3_extended_result_codes(raw, 1);
    sqlite3_busy_timeout(raw, kBusyTimeoutMs);

    // Exclusive before the first read: the lock is then held until close, and WAL keeps its index
    // in this process's memory (no -shm file).
    auto step = Exec(raw, "PRAGMA locking_mode = EXCLUSIVE", path);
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
    upsert = Prepare(raw, kUpsert, rc);
    if (rc != SQLITE_OK) return FromSqliteError(raw, rc, path);
    return {Outcome::Ready, {}};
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
    auto attempt = db->Open();
    if (attempt.outcome == Outcome::Broken) {
        db = std::make_unique<Db>();  // closes the broken file before it moves
        db->path = file;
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

SqlitePrefsStore::~SqlitePrefsStore() = default;

const fs::path& SqlitePrefsStore::Path() const {
    return db_->path;
}

std::optional<PrefsValue> SqlitePrefsStore::Read(std::string_view key) const {
    auto it = db_->values.find(key);
    if (it == db_->values.end()) return std::nullopt;
    return it->second;
}

void SqlitePrefsStore::Write(std::string_view key, PrefsValue value) {
    sqlite3_stmt* upsert = db_->upsert.get();
    sqlite3_bind_text(upsert, 1, key.data(), static_cast<int>(key.size()), SQLITE_STATIC);
    if (auto* i = std::get_if<int>(&value)) {
        sqlite3_bind_text(upsert, 2, "int", 3, SQLITE_STATIC);
        sqlite3_bind_int(upsert, 3, *i);
    } else {
        sqlite3_bind_text(upsert, 2, "float", 5, SQLITE_STATIC);
        sqlite3_bind_double(upsert, 3, std::get<float>(value));
    }
    int rc = sqlite3_step(upsert);
    sqlite3_reset(upsert);
    sqlite3_clear_bindings(upsert);

    if (rc != SQLITE_DONE) {
        if (!db_->writeFailing) {
            LogError("prefs: cannot save \"", key, "\" to ", db_->path.string(), " (", sqlite3_errstr(rc),
                     "); the game goes on, but progress from now on may not be kept");
        }
        db_->writeFailing = true;
    } else if (db_->writeFailing) {
        db_->writeFailing = false;
        LogInfo("prefs: saving to ", db_->path.string(), " works again");
    }

    auto it = db_->values.find(key);
    if (it == db_->values.end()) {
        db_->values.emplace(std::string(key), value);
    } else {
        it->second = value;
    }
}

}  // namespace platform
