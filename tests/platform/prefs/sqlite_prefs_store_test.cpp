// What the SQLite store does with the world outside: broken files, folders and files it cannot use,
// a second copy of the game, a full disk, a damaged write-ahead log and a process killed in the middle
// of writing.

#include "platform/prefs/sqlite_prefs_store.h"
#include "platform/core/log.h"
#include "platform/core/random.h"
#include "platform/prefs/data_folder.h"
#include "tests/platform/prefs/temp_folder.h"
#include "tests/support/simulated_disk.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sqlite3.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <functional>
#include <string>
#include <vector>

namespace platform {
namespace {

namespace fs = std::filesystem;
using prefs_test::ReadFile;
using prefs_test::TempFolder;
using prefs_test::WriteFile;

// EXPECT is used because ASSERT cannot appear in a function that returns a value. A failed open is
// recorded but the test goes on, so a caller that must stop has to check the pointer.
std::unique_ptr<SqlitePrefsStore> OpenOrFail(const fs::path& file) {
    auto opened = SqlitePrefsStore::Open(file);
    EXPECT_TRUE(opened.Ok()) << opened.error;
    return std::move(opened.store);
}

// A closed store of ours with enough keys to span several pages.
std::string ValidStoreBytes(const fs::path& folder) {
    // The name differs from kPrefsFileName and from the broken-file pattern, so this helper file
    // neither is opened by the test nor counts as one that was moved aside.
    auto file = folder / "source.sqlite3";
    {
        // The inner block closes the store before the file is read. Until then saves may sit only
        // in the write-ahead log, and the bytes of the main file would be incomplete.
        auto store = OpenOrFail(file);
        for (int i = 0; i < 600; ++i)
            store->SetInt("TramBuy" + std::to_string(i), i);
    }
    return ReadFile(file);
}

// Goes to SQLite directly, because the store under test would create its own table and the file
// has to hold a foreign schema.
void MakeSqliteFile(const fs::path& file, const char* schema) {
    sqlite3* db = nullptr;
    sqlite3_open(file.c_str(), &db);
    sqlite3_exec(db, schema, nullptr, nullptr, nullptr);
    sqlite3_close(db);
}

// Leaves out a moved write-ahead log, so one store that was moved aside counts once. The directory
// order is unspecified, so callers must not rely on which file comes first.
std::vector<fs::path> BrokenFilesIn(const fs::path& folder) {
    std::vector<fs::path> found;
    for (const auto& entry : fs::directory_iterator(folder)) {
        auto name = entry.path().filename().string();
        // rfind with position 0 can match only at the start of the name, which makes it a prefix
        // test.
        if (name.rfind("prefs.sqlite3.broken-", 0) == 0 && name.find("-wal") == std::string::npos) {
            found.push_back(entry.path());
        }
    }
    return found;
}

// Each case makes a different bad file, opens the store on it and expects the same outcome: the
// open succeeds, the original is kept under another name, one log line tells why, and the new
// store works.
TEST(SqlitePrefsStore, UnreadableFileIsMovedAsideAndAFreshStoreStarts) {
    struct Case {
        const char* what;
        std::function<void(const fs::path& file, const fs::path& folder)> make;
        const char* reason;  // a fragment of the log line
    };
    const std::vector<Case> cases{
        {"truncated inside the header",
         [](const fs::path& file, const fs::path& folder) {
             // A SQLite header is 100 bytes long, so 60 bytes end inside it.
             WriteFile(file, ValidStoreBytes(folder).substr(0, 60));
         },
         "prefs.sqlite3 ("},
        {"truncated after the first pages",
         [](const fs::path& file, const fs::path& folder) {
             auto bytes = ValidStoreBytes(folder);
             // Half of a file of several pages keeps the header whole, so the damage only shows
             // once the size or the later pages are looked at.
             WriteFile(file, bytes.substr(0, bytes.size() / 2));
         },
         "prefs.sqlite3 ("},
        {"random bytes",
         [](const fs::path& file, const fs::path&) {
             // 8192 bytes are more than a header needs, so the file is refused for what it
             // contains and not for being short.
             Random random(7);
             std::string bytes(8192, '\0');
             for (auto& b : bytes)
                 b = static_cast<char>(random.Range(0, 255));
             WriteFile(file, bytes);
         },
         "file is not a database"},
        {"another program's database",
         [](const fs::path& file, const fs::path&) {
             // SQLite reads this file without complaint, so the refusal has to come from looking
             // at the tables.
             MakeSqliteFile(
                 file, "CREATE TABLE scores (name TEXT, points INTEGER); INSERT INTO scores VALUES ('a', 1)");
         },
         "holds no saved progress of this game"},
        {"a prefs table of another shape",
         [](const fs::path& file, const fs::path&) {
             // The table name matches but its columns do not, which is told apart from a database
             // without the table by its own reason.
             MakeSqliteFile(file, "CREATE TABLE prefs (key TEXT PRIMARY KEY, value INTEGER)");
         },
         "unknown shape"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        TempFolder folder;
        auto file = folder.Path() / kPrefsFileName;
        c.make(file, folder.Path());
        // Read before the open, since afterwards the path holds the fresh store.
        auto original = ReadFile(file);

        // Starts only now so that lines logged while the bad file was being made are not counted.
        LogCapture log;
        auto opened = SqlitePrefsStore::Open(file);
        ASSERT_TRUE(opened.Ok()) << opened.error;
        // ValidStoreBytes wrote TramBuy1, so its absence shows that nothing was carried over from
        // the truncated files.
        EXPECT_FALSE(opened.store->HasKey("TramBuy1"));

        // The moved file is the original, byte for byte, next to where it was.
        auto broken = BrokenFilesIn(folder.Path());
        ASSERT_EQ(broken.size(), 1u);
        EXPECT_EQ(opened.movedAside, broken[0]);
        EXPECT_EQ(ReadFile(broken[0]), original);

        EXPECT_EQ(log.Count("prefs: "), 1) << log.Text();
        EXPECT_TRUE(log.Contains("cannot read " + file.string() + " (")) << log.Text();
        EXPECT_TRUE(
            log.Contains("moved it to " + broken[0].filename().string() + " and started with fresh progress"))
            << log.Text();
        EXPECT_TRUE(log.Contains(c.reason)) << log.Text();

        // The fresh store must be complete enough to be closed and opened again. The log count
        // below stays at 1, because the second open finds nothing to move.
        opened.store->SetInt("coinsIndex", 500);
        opened.store.reset();
        auto reopened = OpenOrFail(file);
        EXPECT_EQ(reopened->GetInt("coinsIndex"), 500);
        EXPECT_EQ(log.Count("prefs: "), 1) << log.Text();
    }
}

// SQLite treats a file of zero bytes as an empty database. Such a file holds no progress to keep,
// so it is used in place, with nothing moved or logged.
TEST(SqlitePrefsStore, EmptyFileIsAFreshStoreNotABrokenOne) {
    TempFolder folder;
    auto file = folder.Path() / kPrefsFileName;
    WriteFile(file, "");
    LogCapture log;
    auto store = OpenOrFail(file);
    store->SetInt("stars", 3);
    EXPECT_TRUE(BrokenFilesIn(folder.Path()).empty());
    EXPECT_EQ(log.Text(), "");
}

TEST(SqlitePrefsStore, ASecondBrokenFileGetsItsOwnName) {
    TempFolder folder;
    auto file = folder.Path() / kPrefsFileName;
    LogCapture log;
    for (int i = 0; i < 2; ++i) {
        WriteFile(file, "not a database, attempt " + std::to_string(i));
        // The result is a temporary, so the store is closed at the end of this statement, before
        // the next round overwrites the file.
        ASSERT_TRUE(SqlitePrefsStore::Open(file).Ok());
    }
    auto broken = BrokenFilesIn(folder.Path());
    ASSERT_EQ(broken.size(), 2u);
    // The two files were written with different text. Different contents here mean the second move
    // did not replace the first file, though both happened moments apart.
    EXPECT_NE(ReadFile(broken[0]), ReadFile(broken[1]));
    EXPECT_EQ(log.Count("moved it to"), 2);
}

TEST(SqlitePrefsStore, ASecondCopyOfTheGameIsRefusedAndTheFileIsNotMoved) {
    TempFolder folder;
    auto file = folder.Path() / kPrefsFileName;
    // The temporary store is closed at the end of the statement, so the value is saved and the
    // lock is free for the next open.
    OpenOrFail(file)->SetInt("coinsIndex", 10);
    // Only reading yet: the lock is taken at open, not at the first write.
    auto first = OpenOrFail(file);

    LogCapture log;
    // Both stores live in one process here, and the lock must still keep them apart.
    auto second = SqlitePrefsStore::Open(file);
    EXPECT_FALSE(second.Ok());
    EXPECT_NE(second.error.find(file.string() + " is in use"), std::string::npos) << second.error;
    // A file in use is not a broken one. Moving it would take it away from the copy that is still
    // writing to it.
    EXPECT_TRUE(BrokenFilesIn(folder.Path()).empty());
    EXPECT_FALSE(log.Contains("moved it"));

    // The refused attempt must leave the first store able to save, as the 20 read back below
    // confirms.
    first->SetInt("coinsIndex", 20);
    first.reset();
    EXPECT_EQ(OpenOrFail(file)->GetInt("coinsIndex"), 20);
}

TEST(SqlitePrefsStore, FolderThatCannotHoldTheStoreIsAnErrorNamingIt) {
    TempFolder temp;
    auto plainFile = temp.Path() / "plain-file";
    WriteFile(plainFile, "x");
    auto readOnly = temp.Path() / "read-only";
    fs::create_directory(readOnly);
    // Without the write bit the folder can be listed and entered, but no file can be created in
    // it.
    fs::permissions(readOnly, fs::perms::owner_read | fs::perms::owner_exec);

    struct Case {
        const char* what;
        fs::path folder;
    };
    // Both paths run into a plain file: in the first case one level above the folder, in the
    // second at the folder itself.
    std::vector<Case> cases{{"a file where a parent folder should be", plainFile / "tram"},
                            {"a file where the folder should be", plainFile}};
    // Permission bits do not bind root, so that case only means something for other users.
    if (geteuid() != 0) cases.push_back({"a folder without write permission", readOnly});

    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // The check and the opening are separate ways to find the problem, and each must name the
        // folder in its message.
        auto check = EnsureDataFolder(c.folder);
        EXPECT_FALSE(check.Ok());
        EXPECT_NE(check.error.find(c.folder.string()), std::string::npos) << check.error;

        auto opened = SqlitePrefsStore::OpenInFolder(c.folder);
        EXPECT_FALSE(opened.Ok());
        EXPECT_NE(opened.error.find(c.folder.string()), std::string::npos) << opened.error;
    }
    // Open() does not create folders, unlike OpenInFolder(), so a missing one is an error here.
    auto missing = SqlitePrefsStore::Open(temp.Path() / "missing" / kPrefsFileName);
    EXPECT_FALSE(missing.Ok());
    EXPECT_NE(missing.error.find((temp.Path() / "missing").string()), std::string::npos) << missing.error;
    fs::permissions(readOnly, fs::perms::owner_all);
}

TEST(SqlitePrefsStore, OpenInFolderCreatesTheFolderWithItsParents) {
    TempFolder temp;
    // Neither level exists yet, so creating only the last one would fail.
    auto folder = temp.Path() / "share" / "tram";
    auto opened = SqlitePrefsStore::OpenInFolder(folder);
    ASSERT_TRUE(opened.Ok()) << opened.error;
    EXPECT_EQ(opened.store->Path(), folder / kPrefsFileName);
    opened.store->SetInt("LevelIndex", 3);
    EXPECT_TRUE(fs::exists(folder / kPrefsFileName));
}

// Runs `body` in a child process and returns its exit code (or 128 + signal).
int InChild(const std::function<int()>& body) {
    pid_t pid = fork();
    // The child leaves through _exit so that it does not return into the test runner, run its exit
    // handlers or print buffered output a second time.
    if (pid == 0) _exit(body());
    int status = 0;
    waitpid(pid, &status, 0);
    // A child killed by SIGKILL, which is signal 9, gives 137, so it cannot be taken for one of
    // the small codes the bodies return.
    return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

TEST(SqlitePrefsStore, ValuesTheFullDiskRefusedAreSavedOnceItHasRoomAgain) {
    TempFolder folder;
    auto file = folder.Path() / kPrefsFileName;
    // A failed EXPECT in a child would not reach the parent, so each check has an exit code of its
    // own, from 10 to 15. The limit set here also ends with the child and does not touch the other
    // tests.
    int code = InChild([&] {
        auto opened = SqlitePrefsStore::Open(file);
        if (!opened.Ok()) return 10;
        auto& store = *opened.store;
        store.SetInt("coinsIndex", 100);
        // A file size limit stands in for a full disk: every write that grows a file fails.
        signal(SIGXFSZ, SIG_IGN);
        // Only the soft limit is 0. The hard limit stays unlimited so that the child may raise the
        // soft one again without privileges. SIGXFSZ is ignored because it would otherwise kill
        // the process instead of letting the write fail.
        rlimit limit{0, RLIM_INFINITY};
        if (setrlimit(RLIMIT_FSIZE, &limit) != 0) return 11;
        LogCapture log;
        store.SetInt("coinsIndex", 500);
        for (int i = 0; i < 20; ++i)
            store.SetInt("TramBuy" + std::to_string(i), 1);
        // The first refused save logs a line naming its key. The 20 that follow must stay silent,
        // or a full disk would flood the log.
        if (log.Count("prefs: cannot save \"coinsIndex\"") != 1 || log.Count("prefs: ") != 1) return 12;
        // Refused values still read back from the running store.
        if (store.GetInt("coinsIndex") != 500 || store.GetInt("TramBuy19") != 1) return 13;

        limit.rlim_cur = RLIM_INFINITY;
        if (setrlimit(RLIMIT_FSIZE, &limit) != 0) return 14;
        // An ordinary write that succeeds also brings in everything that was waiting.
        store.SetInt("stars", 3);
        // 21 is coinsIndex plus TramBuy0 to TramBuy19. The stars value never waited, so it is not
        // counted.
        if (log.Count("works again; caught up 21 values") != 1 || log.Count("prefs: ") != 2) return 15;
        return 0;
    });
    EXPECT_EQ(code, 0);
    auto store = OpenOrFail(file);
    EXPECT_EQ(store->GetInt("coinsIndex"), 500);
    EXPECT_EQ(store->GetInt("TramBuy19"), 1);
    EXPECT_EQ(store->GetInt("stars"), 3);
}

// Runs the same batch twice, once with commits allowed and once refused, and then looks at the
// file from outside. It must show both writes or neither.
TEST(SqlitePrefsStore, ABatchReachesTheDiskInOneCommitOrNotAtAll) {
    struct Case {
        const char* what;
        bool failFromTheSecondWrite;
    };
    for (const Case& c : {Case{"saved", false}, Case{"refused", true}}) {
        SCOPED_TRACE(c.what);
        TempFolder folder;
        auto file = folder.Path() / kPrefsFileName;
        int code = InChild([&] {
            // Declared before the store, which reads them until it is gone.
            int commits = 0;
            bool failing = false;
            auto opened = SqlitePrefsStore::Open(file);
            if (!opened.Ok()) return 10;
            auto& store = *opened.store;
            store.SetInt("coinsIndex", 100);
            // The hook runs at each commit attempt and its result code decides whether that
            // attempt goes through, so it serves as a counter as well as a fault.
            store.SetCommitFault([&] {
                ++commits;
                return failing ? SQLITE_FULL : SQLITE_OK;
            });
            {
                auto together = store.WriteTogether();
                store.SetInt("coinsIndex", 0);
                // Switched on between the two writes. A store that committed each write at once
                // would save the first and lose the second.
                failing = c.failFromTheSecondWrite;
                store.SetInt("TramBuy3", 1);
                // A flush or a durable point in the middle of a batch would commit half of it.
                store.Flush();
                store.MakeDurable();
                // No commit may have been tried while the batch is open, although both calls above
                // ask for one.
                if (commits != 0) return 11;
                if (store.GetInt("coinsIndex") != 0 || store.GetInt("TramBuy3") != 1) return 12;
            }
            // A refused commit is tried once more, after a checkpoint has made room.
            if (commits != (c.failFromTheSecondWrite ? 2 : 1)) return 13;
            // In the refused case coinsIndex and TramBuy3 both wait. In the other case nothing
            // does.
            if (store.PendingCount() != (c.failFromTheSecondWrite ? 2u : 0u)) return 14;
            // The child dies as a killed app does, without closing the store, which would try the
            // refused values once more.
            _exit(0);
        });
        ASSERT_EQ(code, 0);
        auto store = OpenOrFail(file);
        // After a refusal the file still has the 100 from before the batch and no TramBuy3. The 0
        // without TramBuy3 would be half a batch, coins spent and nothing bought.
        EXPECT_EQ(store->GetInt("coinsIndex"), c.failFromTheSecondWrite ? 100 : 0);
        EXPECT_EQ(store->HasKey("TramBuy3"), !c.failFromTheSecondWrite);
    }
}

TEST(SqlitePrefsStore, RefusedWritesWaitOnePerKeyAndTheNewestValueWins) {
    TempFolder folder;
    auto file = folder.Path() / kPrefsFileName;
    auto store = OpenOrFail(file);
    store->SetInt("coinsIndex", 100);
    bool diskFull = true;
    // The lambda reads diskFull by reference, so flipping the variable fills or frees the disk
    // without setting the hook again.
    store->SetCommitFault([&] { return diskFull ? SQLITE_FULL : SQLITE_OK; });

    LogCapture log;
    store->SetInt("coinsIndex", 500);
    store->SetFloat("volume", 0.5f);
    store->SetInt("coinsIndex", 501);
    // Three refused writes touch two keys: 501 took the place of 500, and volume waits beside it.
    EXPECT_EQ(store->PendingCount(), 2u);
    EXPECT_EQ(store->GetInt("coinsIndex"), 501);

    diskFull = false;
    // Takes the place of the pending 501 rather than going in beside it.
    store->SetInt("coinsIndex", 600);
    EXPECT_EQ(store->PendingCount(), 0u);
    // One line when saving starts to fail and one when it works again, whatever the number of
    // writes in between.
    EXPECT_EQ(log.Count("prefs: "), 2) << log.Text();
    EXPECT_EQ(log.Count("cannot save \"coinsIndex\" to " + file.string() + " (database or disk is full)"), 1)
        << log.Text();
    EXPECT_EQ(log.Count("saving to " + file.string() + " works again; caught up 2 values"), 1) << log.Text();

    // Closed explicitly so that the file is unlocked for the reopening, and while diskFull, which
    // the hook reads, is still alive.
    store.reset();
    auto reopened = OpenOrFail(file);
    EXPECT_EQ(reopened->GetInt("coinsIndex"), 600);
    EXPECT_EQ(reopened->GetFloat("volume"), 0.5f);
}

// Covers the ways out for waiting values when no further write comes: an explicit flush, the flush
// at close, and a close that fails too and has to say how many values are lost.
TEST(SqlitePrefsStore, PendingValuesAreSavedByFlushOrAtCloseAndReportedWhenTheyCannotBe) {
    struct Case {
        const char* what;
        bool flushFirst;
        bool diskFullAtClose;
        const char* logged;
    };
    const std::vector<Case> cases{
        {"flushed", true, false, "works again; caught up 2 values"},
        {"closed", false, false, "works again; caught up 2 values"},
        {"closed while the disk is still full", false, true, "with 2 values that could not be saved"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        TempFolder folder;
        auto file = folder.Path() / kPrefsFileName;
        auto store = OpenOrFail(file);
        store->SetInt("coinsIndex", 100);
        bool diskFull = true;
        store->SetCommitFault([&] { return diskFull ? SQLITE_FULL : SQLITE_OK; });
        LogCapture log;
        store->SetInt("coinsIndex", 500);
        // Replaces the waiting 500, so two values wait in total and the logged counts say 2, not
        // 3.
        store->SetInt("coinsIndex", 501);
        store->SetInt("stars", 3);
        // The disk is still full here, so Flush() reports failure and the values keep waiting.
        EXPECT_FALSE(store->Flush());

        diskFull = c.diskFullAtClose;
        if (c.flushFirst) {
            EXPECT_TRUE(store->Flush());
            EXPECT_EQ(store->PendingCount(), 0u);
        }
        // In the cases without a flush this is the last attempt to save. The hook is still in
        // place and sees the value just given to diskFull.
        store.reset();
        EXPECT_EQ(log.Count(c.logged), 1) << log.Text();
        // The first line is the refusal. The second is either the recovery or the report at close,
        // never both.
        EXPECT_EQ(log.Count("prefs: "), 2) << log.Text();

        auto reopened = OpenOrFail(file);
        // A failed close leaves the last saved state, 100 and no stars. Otherwise the newest
        // value, 501, is there.
        EXPECT_EQ(reopened->GetInt("coinsIndex"), c.diskFullAtClose ? 100 : 501);
        EXPECT_EQ(reopened->HasKey("stars"), !c.diskFullAtClose);
    }
}

// Races two child processes for the lock. One pipe starts them together, one tells the parent that
// both have tried, and one lets them go, so the winner cannot close early and hand the store to
// the other.
TEST(SqlitePrefsStore, ExactlyOneOfTwoCopiesStartedTogetherGetsTheStore) {
    TempFolder folder;
    auto file = folder.Path() / kPrefsFileName;
    OpenOrFail(file)->SetInt("coinsIndex", 10);

    // A race may go well by chance, so it is run many times on the same file.
    for (int round = 0; round < 50; ++round) {
        SCOPED_TRACE("round " + std::to_string(round));
        int start[2], tried[2], release[2];
        ASSERT_EQ(pipe(start), 0);
        ASSERT_EQ(pipe(tried), 0);
        ASSERT_EQ(pipe(release), 0);
        pid_t copies[2];
        for (auto& copy : copies) {
            copy = fork();
            ASSERT_GE(copy, 0);
            // The parent goes on to fork the next copy. The child runs the rest of the body and
            // always leaves through _exit, so it never reaches the next fork.
            if (copy != 0) continue;
            // A pipe reports its end only when every write end is closed. Each child has to drop
            // its copies of start[1] and release[1], or the copies would wait for themselves
            // forever.
            close(start[1]);
            close(tried[0]);
            close(release[1]);
            char byte = 0;
            // Nothing is ever written to this pipe. The read returns 0 when the parent closes its
            // end, which wakes both copies at once.
            if (read(start[0], &byte, 1) != 0) _exit(20);
            auto opened = SqlitePrefsStore::Open(file);
            int code = 0;
            if (!opened.Ok()) {
                // A refusal counts only with the message that explains the way out. Code 0 means
                // the store was opened, 1 a proper refusal and 2 some other error, which fails the
                // counts in the parent.
                const bool told =
                    opened.error.find(file.string() + " is in use by another running copy") !=
                        std::string::npos &&
                    opened.error.find("close that copy, or pass --data-dir") != std::string::npos;
                if (!told) fprintf(stderr, "unexpected refusal: %s\n", opened.error.c_str());
                code = told ? 1 : 2;
            }
            if (write(tried[1], "x", 1) != 1) _exit(21);
            // The winner keeps the store until the other copy has tried.
            if (read(release[0], &byte, 1) != 0) _exit(22);
            _exit(code);
        }
        close(start[0]);
        close(tried[1]);
        close(release[0]);
        close(start[1]);  // both copies start now
        char bytes[2];
        // Each read waits for one byte, so a sum of 2 means both copies have finished their
        // attempt, whichever came first.
        EXPECT_EQ(read(tried[0], bytes, 1) + read(tried[0], bytes + 1, 1), 2);
        close(tried[0]);
        // Only now may the winner exit. Closing this end earlier would free the lock while the
        // other copy could still be trying.
        close(release[1]);

        int won = 0;
        int refused = 0;
        for (pid_t copy : copies) {
            int status = 0;
            waitpid(copy, &status, 0);
            ASSERT_TRUE(WIFEXITED(status)) << status;
            won += WEXITSTATUS(status) == 0;
            refused += WEXITSTATUS(status) == 1;
        }
        // Two winners would mean two writers on one file, and two refusals would mean that neither
        // copy of the game starts.
        ASSERT_EQ(won, 1);
        ASSERT_EQ(refused, 1);
    }
    EXPECT_EQ(OpenOrFail(file)->GetInt("coinsIndex"), 10);
}

// Writes in a child that ends without closing the store, as a killed game would: the write-ahead
// log stays beside the file with one frame per write.
void LeaveWriteAheadLog(const fs::path& file, const std::vector<std::string>& keys) {
    // The code checked below comes from the _exit(0) inside the body. It ends the process before
    // `opened` is destroyed, because a normal close would empty the log into the file and remove
    // it.
    int code = InChild([&] {
        auto opened = SqlitePrefsStore::Open(file);
        if (!opened.Ok()) return 10;
        for (std::size_t i = 0; i < keys.size(); ++i)
            opened.store->SetInt(keys[i], static_cast<int>(i) + 1);
        _exit(0);
    });
    ASSERT_EQ(code, 0);
}

TEST(SqlitePrefsStore, ReadOnlyStoreIsRefusedWithAMessageNamingTheFile) {
    struct Case {
        const char* what;
        const char* suffix;
    };
    for (auto c : std::vector<Case>{{"the store file", ""}, {"its write-ahead log", "-wal"}}) {
        SCOPED_TRACE(c.what);
        TempFolder folder;
        auto file = folder.Path() / kPrefsFileName;
        OpenOrFail(file)->SetInt("coinsIndex", 10);
        // A store that was closed leaves no log, so the second case first needs a session that
        // ended without closing.
        if (*c.suffix) LeaveWriteAheadLog(file, {"stars"});
        const fs::path readOnly = file.string() + c.suffix;
        ASSERT_TRUE(fs::exists(readOnly));
        fs::permissions(readOnly, fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);

        // Permission bits do not bind root: the attempt runs as nobody, who owns the folder.
        const bool asRoot = geteuid() == 0;
        if (asRoot) {
            // Every file goes to the unprivileged user, so that the missing write bit is the only
            // thing in the way and not the ownership.
            for (const auto& entry : fs::directory_iterator(folder.Path()))
                ASSERT_EQ(chown(entry.path().c_str(), 65534, 65534), 0);
            ASSERT_EQ(chown(folder.Path().c_str(), 65534, 65534), 0);
        }
        int code = InChild([&] {
            // The group has to change first, because after setuid the process no longer has the
            // right to call setgid. Code 77 tells the parent to skip, not to fail.
            if (asRoot && (setgid(65534) != 0 || setuid(65534) != 0)) return 77;
            auto opened = SqlitePrefsStore::Open(file);
            if (opened.Ok()) return 10;
            // The message must name the very file to repair: for the second case that is the log,
            // not the store file beside it.
            if (opened.error.find(readOnly.string() + " is read-only; make it writable") ==
                std::string::npos) {
                fprintf(stderr, "unexpected error: %s\n", opened.error.c_str());
                return 11;
            }
            return 0;
        });
        if (code == 77) GTEST_SKIP() << "cannot switch to an unprivileged user";
        EXPECT_EQ(code, 0);
        // A file that cannot be written is still intact, so it must stay where it is. With the
        // permission restored the old value reads again below.
        EXPECT_TRUE(BrokenFilesIn(folder.Path()).empty());
        fs::permissions(readOnly, fs::perms::owner_read | fs::perms::owner_write);
        EXPECT_EQ(OpenOrFail(file)->GetInt("coinsIndex"), 10);
    }
}

// Frames count from 0 and each save is one frame. Damage in frame 3 keeps saves 0 to 2 and loses 3
// to 7, which is 5 saves to report. Frame 7 is the last, just what a process killed while writing
// may leave, so losing it is not logged.
TEST(SqlitePrefsStore, DamagedWriteAheadLogIsReportedOnceAndATornLastFrameIsNot) {
    struct Case {
        int damagedFrame;  // of 8, one per save
        int savesKept;
        const char* logged;  // null when nothing may be logged
    };
    for (auto c : std::vector<Case>{{3, 3,
                                     "was damaged; went back to the last intact save in it, and the 5 saves "
                                     "after that are lost"},
                                    {7, 7, nullptr}}) {
        SCOPED_TRACE("damaged frame " + std::to_string(c.damagedFrame));
        TempFolder folder;
        auto file = folder.Path() / kPrefsFileName;
        OpenOrFail(file)->SetInt("coinsIndex", 10);
        std::vector<std::string> keys;
        for (int i = 0; i < 8; ++i)
            keys.push_back("level" + std::to_string(i));
        LeaveWriteAheadLog(file, keys);

        const fs::path wal = file.string() + "-wal";
        auto bytes = ReadFile(wal);
        ASSERT_GE(bytes.size(), 32u);
        // The log header stores the page size as a big-endian number in bytes 8 to 11, and the low
        // two are enough here. Bytes 0x10 and 0x00 give 4096.
        const std::size_t pageSize =
            (static_cast<unsigned char>(bytes[10]) << 8) | static_cast<unsigned char>(bytes[11]);
        // Each frame is a 24-byte header followed by one page, so 4120 bytes for a page of 4096.
        const std::size_t frameSize = 24 + pageSize;
        // The offset below relies on one frame per save. After the 32-byte log header there must
        // be room for exactly 8.
        ASSERT_EQ((bytes.size() - 32) / frameSize, 8u);
        // Hits the middle of the page in the chosen frame. With pages of 4096 and frame 3 that is
        // 32 + 3 * 4120 + 24 + 2048 = 14464. XOR with a non-zero value always changes the byte, so
        // the frame's checksum no longer matches.
        bytes[32 + c.damagedFrame * frameSize + 24 + pageSize / 2] ^= 0x5a;
        WriteFile(wal, bytes);

        const int expectedLines = c.logged ? 1 : 0;
        // Checks both sides of the damage: the saves before it are present and the rest absent.
        // coinsIndex was in the main file before the log began, so it must be there in either
        // case.
        auto keptAsExpected = [&](const SqlitePrefsStore& store) {
            for (int i = 0; i < 8; ++i)
                if (store.HasKey(keys[i]) != (i < c.savesKept)) return false;
            return store.GetInt("coinsIndex") == 10;
        };
        // The first open ends like a killed game, so what it left in the log is read again.
        int code = InChild([&] {
            LogCapture log;
            auto opened = SqlitePrefsStore::Open(file);
            if (!opened.Ok()) return 10;
            if (!keptAsExpected(*opened.store)) return 11;
            if (log.Count("prefs: ") != expectedLines ||
                (c.logged && log.Count("prefs: " + wal.string() + " " + c.logged) != 1)) {
                fprintf(stderr, "%s", log.Text().c_str());
                return 12;
            }
            // A save made after the recovery has to be found by the next open too, so it must not
            // end up behind the damaged frame, where reading stops.
            opened.store->SetInt("stars", 1);
            _exit(0);
        });
        EXPECT_EQ(code, 0);

        // The second open must be silent, since the damage was dealt with and reported by the
        // first.
        LogCapture log;
        auto store = OpenOrFail(file);
        EXPECT_EQ(log.Text(), "");
        EXPECT_TRUE(keptAsExpected(*store));
        EXPECT_EQ(store->GetInt("stars"), 1);
        EXPECT_TRUE(BrokenFilesIn(folder.Path()).empty());
    }
}

// The child writes an increasing counter and, after each write has returned, reports it on the pipe.
[[noreturn]] void RunWriter(const fs::path& file, int reportFd) {
    auto opened = SqlitePrefsStore::Open(file);
    if (!opened.Ok()) _exit(3);
    auto& store = *opened.store;
    // The bound only keeps a forgotten child from running forever. Reaching it ends with code 5,
    // which the parent treats as a failure.
    for (int i = 0; i < 10'000'000; ++i) {
        store.SetInt("counter", i);
        store.SetFloat("half", static_cast<float>(i) * 0.5f);
        store.SetInt("slot" + std::to_string(i % 7), i);
        // Sent only after all three writes have returned, so a report of i promises counter, half
        // and slot values up to i.
        if (write(reportFd, &i, sizeof i) != sizeof i) _exit(4);
    }
    _exit(5);
}

// SIGKILL gives the store no chance to close or flush. Whatever had returned must already be with
// the operating system, and the reports in the pipe tell the parent how far that was.
TEST(SqlitePrefsStore, KilledWriterLosesNoWriteThatHadReturned) {
    Random random(20261222);
    for (int trial = 0; trial < 5; ++trial) {
        SCOPED_TRACE("trial " + std::to_string(trial));
        TempFolder folder;
        auto file = folder.Path() / kPrefsFileName;
        int fds[2];
        ASSERT_EQ(pipe(fds), 0);
        pid_t pid = fork();
        ASSERT_GE(pid, 0);
        if (pid == 0) {
            close(fds[0]);
            RunWriter(file, fds[1]);
        }
        // Without this the parent would itself hold the pipe open, and the reading after the kill
        // would never see its end.
        close(fds[1]);

        // Kill after a random number of reports (some trials pass a WAL checkpoint), then a little later.
        const int killAfter = random.Range(1, 1500);
        int reports = 0;
        int last = -1;
        // A read may return fewer bytes than asked for, so the loop collects a whole int. It
        // returns false at the end of the pipe or on an error and then leaves `last` as it was.
        auto readReport = [&] {
            int value = 0;
            std::size_t got = 0;
            while (got < sizeof value) {
                ssize_t n = read(fds[0], reinterpret_cast<char*>(&value) + got, sizeof value - got);
                if (n <= 0) return false;
                got += static_cast<std::size_t>(n);
            }
            last = value;
            ++reports;
            return true;
        };
        while (reports < killAfter && readReport()) {
        }
        // Up to 0.3 ms, so that the kill falls at varying points within the three writes of a
        // round.
        timespec pause{0, random.Range(0, 300'000)};
        nanosleep(&pause, nullptr);
        kill(pid, SIGKILL);
        // Reports sent before the kill are still in the pipe. They have to be read as well, or
        // `last` would be too low and lost writes could go unnoticed.
        while (readReport()) {
        }
        close(fds[0]);
        int status = 0;
        waitpid(pid, &status, 0);
        // Exit codes 3, 4 and 5 mean the writer stopped for its own reasons, and then the trial
        // says nothing about being killed.
        ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL)
            << "writer ended by itself: " << status;
        ASSERT_GE(last, 0);

        LogCapture log;
        auto store = OpenOrFail(file);
        ASSERT_TRUE(store);
        EXPECT_TRUE(BrokenFilesIn(folder.Path()).empty());
        EXPECT_EQ(log.Text(), "");
        // The write after the last report may have landed too, but nothing before it may be missing.
        int counter = store->GetInt("counter", -1);
        EXPECT_GE(counter, last);
        // At most one round can be unreported, since the writer reports each round before it
        // starts the next.
        EXPECT_LE(counter, last + 1);
        EXPECT_GE(store->GetFloat("half", -1.0f), static_cast<float>(last) * 0.5f);
        for (int slot = 0; slot < 7; ++slot) {
            // The newest reported number that went to this slot. With last = 10, slot 5 gives 10 -
            // 5 = 5 and slot 3 gives 10. The added 7 keeps the remainder positive: last = 2 and
            // slot 5 give 2 - 4 = -2, a slot not yet written, which is skipped.
            int latestReported = last - ((last - slot) % 7 + 7) % 7;
            if (latestReported < 0) continue;
            EXPECT_GE(store->GetInt("slot" + std::to_string(slot), -1), latestReported) << "slot " << slot;
        }
    }
}

// A store that an earlier session closed: its pages are all in the file, so the log of this session
// is the only thing that grows.
void MakeEarlierSession(const fs::path& file) {
    // The store is closed when the function returns, which is what moves its pages into the file.
    auto store = OpenOrFail(file);
    for (int i = 0; i < 20; ++i)
        store->SetInt("TramBuy" + std::to_string(i), 1);
    store->SetInt("coinsIndex", 0);
}

TEST(SqlitePrefsStore, ADiskThatStaysFullStillTakesSavesIntoTheSpaceTheLogHas) {
    // The disk may refuse with a plain "full" or with a write error, and the store has to recover
    // from both in the same way.
    for (int refusal : {SQLITE_FULL, SQLITE_IOERR_WRITE}) {
        SCOPED_TRACE(sqlite3_errstr(refusal));
        TempFolder folder;
        auto file = folder.Path() / kPrefsFileName;
        MakeEarlierSession(file);
        {
            // Declared before the store so that it is there when the store opens its files and is
            // still there when it closes them.
            testing::SimulatedDisk disk(folder.Path());
            auto store = OpenOrFail(file);
            // These saves give the log its size while there is still room. What follows has to fit
            // into that space.
            for (int coins = 1; coins <= 30; ++coins)
                store->SetInt("coinsIndex", coins);
            disk.SetFull(true, refusal);
            LogCapture log;
            // 200 saves are far more than the space left by the 30 above can take, so the store
            // must move pages into the file and use the log again from its start.
            for (int coins = 31; coins <= 230; ++coins)
                store->SetInt("coinsIndex", coins);
            EXPECT_GT(disk.RefusedWrites(), 0u);  // the log reached its end more than once
            // The refusals stay inside the store: nothing waits, nothing is reported as failing
            // and nothing is logged.
            EXPECT_EQ(store->PendingCount(), 0u);
            EXPECT_FALSE(store->SaveFailing());
            EXPECT_EQ(log.Text(), "");
        }
        EXPECT_EQ(OpenOrFail(file)->GetInt("coinsIndex"), 230);
    }
}

TEST(SqlitePrefsStore, SavingIsReportedFailingUntilASaveWorksAgain) {
    TempFolder folder;
    auto file = folder.Path() / kPrefsFileName;
    MakeEarlierSession(file);
    testing::SimulatedDisk disk(folder.Path());
    auto store = OpenOrFail(file);
    // Full before this session's log has any room: a checkpoint cannot help.
    disk.SetFull(true);
    LogCapture log;
    store->SetInt("coinsIndex", 10);
    store->SetInt("stars", 3);
    EXPECT_TRUE(store->SaveFailing());
    // Values that are still waiting are not on the disk, so a durable point cannot be promised.
    EXPECT_FALSE(store->MakeDurable());
    EXPECT_EQ(log.Count("prefs: "), 1) << log.Text();

    disk.SetFull(false);
    // No new write is needed for recovery: this call saves the waiting values itself before it
    // syncs.
    EXPECT_TRUE(store->MakeDurable());
    EXPECT_FALSE(store->SaveFailing());
    EXPECT_EQ(store->PendingCount(), 0u);
}

// Records what the store does to the disk, then rebuilds the files as a power cut at chosen
// moments would leave them and opens each result. Saves made before the last MakeDurable() must be
// there; later ones may be lost, but must not harm the store.
TEST(SqlitePrefsStore, APowerCutKeepsEverySaveMadeBeforeTheLastDurablePoint) {
    TempFolder folder;
    auto file = folder.Path() / kPrefsFileName;
    testing::SimulatedDisk disk(folder.Path());
    struct Cut {
        // How many recorded disk events had happened at the cut, which places it in the recording.
        std::size_t events;
        int levelIndex;  // what must have survived
        int coinsAtLeast;
    };
    std::vector<Cut> cuts;
    {
        auto store = OpenOrFail(file);
        for (int level = 1; level <= 5; ++level) {
            for (int i = 0; i < 10; ++i)
                store->SetInt("coinsIndex", level * 100 + i);
            store->SetInt("LevelIndex", level);
            // LevelIndex is written but not yet durable, so only the previous level is promised.
            // At level 2 that is level 1 and at least 109 coins; at level 1 nothing is promised
            // yet.
            cuts.push_back({disk.Events().size(), level - 1, level == 1 ? 0 : (level - 1) * 100 + 9});
            ASSERT_TRUE(store->MakeDurable());
            // The same saves are now promised: at level 2 that means LevelIndex 2 and at least 209
            // coins.
            cuts.push_back({disk.Events().size(), level, level * 100 + 9});
            const std::size_t syncs = disk.Count(testing::SimulatedDisk::Kind::Sync);
            EXPECT_TRUE(store->MakeDurable());
            EXPECT_EQ(disk.Count(testing::SimulatedDisk::Kind::Sync), syncs) << "nothing new to sync";
            store->SetInt("coinsIndex", level * 100 + 50);
            // The 250 written at level 2 came after the durable point, so the promise is still
            // 209.
            cuts.push_back({disk.Events().size(), level, level * 100 + 9});
        }
    }
    std::vector<std::size_t> at;
    for (const auto& cut : cuts)
        at.push_back(cut.events);
    std::size_t next = 0;
    disk.ForEachPowerCut(at, [&](std::size_t, const testing::SimulatedDisk::Files& files) {
        // The cuts were recorded in the order the events happened, and the callback takes the next
        // one at each call. The check after the loop makes sure that none was left out.
        const Cut& cut = cuts[next++];
        SCOPED_TRACE("cut after " + std::to_string(cut.events) + " events");
        // Each cut gets its own folder, so that opening and repairing one state does not affect
        // the next.
        TempFolder after;
        testing::SimulatedDisk::PlaceIn(files, after.Path());
        LogCapture log;
        auto store = OpenOrFail(after.Path() / kPrefsFileName);
        ASSERT_TRUE(store);
        EXPECT_TRUE(BrokenFilesIn(after.Path()).empty());
        EXPECT_EQ(log.Text(), "");
        // Lower bounds are enough, because later saves may have survived as well and both values
        // only ever rise during the recording.
        EXPECT_GE(store->GetInt("LevelIndex"), cut.levelIndex);
        EXPECT_GE(store->GetInt("coinsIndex"), cut.coinsAtLeast);
    });
    EXPECT_EQ(next, cuts.size());
}

}  // namespace
}  // namespace platform
