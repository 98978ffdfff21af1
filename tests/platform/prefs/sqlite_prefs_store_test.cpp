// What the SQLite store does with the world outside: broken files, folders it cannot use, a second
// copy of the game, a full disk and a process killed in the middle of writing.

#include "platform/prefs/sqlite_prefs_store.h"
#include "platform/core/log.h"
#include "platform/core/random.h"
#include "platform/prefs/data_folder.h"
#include "tests/platform/prefs/temp_folder.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sqlite3.h>
#include <sys/resource.h>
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

std::unique_ptr<SqlitePrefsStore> OpenOrFail(const fs::path& file) {
    auto opened = SqlitePrefsStore::Open(file);
    EXPECT_TRUE(opened.Ok()) << opened.error;
    return std::move(opened.store);
}

// A closed store of ours with enough keys to span several pages.
std::string ValidStoreBytes(const fs::path& folder) {
    auto file = folder / "source.sqlite3";
    {
        auto store = OpenOrFail(file);
        for (int i = 0; i < 600; ++i)
            store->SetInt("TramBuy" + std::to_string(i), i);
    }
    return ReadFile(file);
}

void MakeSqliteFile(const fs::path& file, const char* schema) {
    sqlite3* db = nullptr;
    sqlite3_open(file.c_str(), &db);
    sqlite3_exec(db, schema, nullptr, nullptr, nullptr);
    sqlite3_close(db);
}

std::vector<fs::path> BrokenFilesIn(const fs::path& folder) {
    std::vector<fs::path> found;
    for (const auto& entry : fs::directory_iterator(folder)) {
        auto name = entry.path().filename().string();
        if (name.rfind("prefs.sqlite3.broken-", 0) == 0 && name.find("-wal") == std::string::npos) {
            found.push_back(entry.path());
        }
    }
    return found;
}

TEST(SqlitePrefsStore, UnreadableFileIsMovedAsideAndAFreshStoreStarts) {
    struct Case {
        const char* what;
        std::function<void(const fs::path& file, const fs::path& folder)> make;
        const char* reason;  // a fragment of the log line
    };
    const std::vector<Case> cases{
        {"truncated inside the header",
         [](const fs::path& file, const fs::path& folder) {
             WriteFile(file, ValidStoreBytes(folder).substr(0, 60));
         },
         "prefs.sqlite3 ("},
        {"truncated after the first pages",
         [](const fs::path& file, const fs::path& folder) {
             auto bytes = ValidStoreBytes(folder);
             WriteFile(file, bytes.substr(0, bytes.size() / 2));
         },
         "prefs.sqlite3 ("},
        {"random bytes",
         [](const fs::path& file, const fs::path&) {
             Random random(7);
             std::string bytes(8192, '\0');
             for (auto& b : bytes)
                 b = static_cast<char>(random.Range(0, 255));
             WriteFile(file, bytes);
         },
         "file is not a database"},
        {"another program's database",
         [](const fs::path& file, const fs::path&) {
             MakeSqliteFile(
                 file, "CREATE TABLE scores (name TEXT, points INTEGER); INSERT INTO scores VALUES ('a', 1)");
         },
         "holds no saved progress of this game"},
        {"a prefs table of another shape",
         [](const fs::path& file, const fs::path&) {
             MakeSqliteFile(file, "CREATE TABLE prefs (key TEXT PRIMARY KEY, value INTEGER)");
         },
         "unknown shape"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        TempFolder folder;
        auto file = folder.Path() / kPrefsFileName;
        c.make(file, folder.Path());
        auto original = ReadFile(file);

        LogCapture log;
        auto opened = SqlitePrefsStore::Open(file);
        ASSERT_TRUE(opened.Ok()) << opened.error;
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

        opened.store->SetInt("coinsIndex", 500);
        opened.store.reset();
        auto reopened = OpenOrFail(file);
        EXPECT_EQ(reopened->GetInt("coinsIndex"), 500);
        EXPECT_EQ(log.Count("prefs: "), 1) << log.Text();
    }
}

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
        ASSERT_TRUE(SqlitePrefsStore::Open(file).Ok());
    }
    auto broken = BrokenFilesIn(folder.Path());
    ASSERT_EQ(broken.size(), 2u);
    EXPECT_NE(ReadFile(broken[0]), ReadFile(broken[1]));
    EXPECT_EQ(log.Count("moved it to"), 2);
}

TEST(SqlitePrefsStore, ASecondCopyOfTheGameIsRefusedAndTheFileIsNotMoved) {
    TempFolder folder;
    auto file = folder.Path() / kPrefsFileName;
    OpenOrFail(file)->SetInt("coinsIndex", 10);
    // Only reading yet: the lock is taken at open, not at the first write.
    auto first = OpenOrFail(file);

    LogCapture log;
    auto second = SqlitePrefsStore::Open(file);
    EXPECT_FALSE(second.Ok());
    EXPECT_NE(second.error.find(file.string() + " is in use"), std::string::npos) << second.error;
    EXPECT_TRUE(BrokenFilesIn(folder.Path()).empty());
    EXPECT_FALSE(log.Contains("moved it"));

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
    fs::permissions(readOnly, fs::perms::owner_read | fs::perms::owner_exec);

    struct Case {
        const char* what;
        fs::path folder;
    };
    std::vector<Case> cases{{"a file where a parent folder should be", plainFile / "tram"},
                            {"a file where the folder should be", plainFile}};
    // Permission bits do not bind root, so that case only means something for other users.
    if (geteuid() != 0) cases.push_back({"a folder without write permission", readOnly});

    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        auto check = EnsureDataFolder(c.folder);
        EXPECT_FALSE(check.Ok());
        EXPECT_NE(check.error.find(c.folder.string()), std::string::npos) << check.error;

        auto opened = SqlitePrefsStore::OpenInFolder(c.folder);
        EXPECT_FALSE(opened.Ok());
        EXPECT_NE(opened.error.find(c.folder.string()), std::string::npos) << opened.error;
    }
    auto missing = SqlitePrefsStore::Open(temp.Path() / "missing" / kPrefsFileName);
    EXPECT_FALSE(missing.Ok());
    EXPECT_NE(missing.error.find((temp.Path() / "missing").string()), std::string::npos) << missing.error;
    fs::permissions(readOnly, fs::perms::owner_all);
}

TEST(SqlitePrefsStore, OpenInFolderCreatesTheFolderWithItsParents) {
    TempFolder temp;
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
    if (pid == 0) _exit(body());
    int status = 0;
    waitpid(pid, &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

TEST(SqlitePrefsStore, WritesTheDiskRefusesAreLoggedOnceAndTheGameGoesOn) {
    TempFolder folder;
    auto file = folder.Path() / kPrefsFileName;
    int code = InChild([&] {
        auto opened = SqlitePrefsStore::Open(file);
        if (!opened.Ok()) return 10;
        auto& store = *opened.store;
        store.SetInt("coinsIndex", 1);
        // A file size limit stands in for a full disk: every write that grows a file fails.
        signal(SIGXFSZ, SIG_IGN);
        rlimit limit{0, RLIM_INFINITY};
        if (setrlimit(RLIMIT_FSIZE, &limit) != 0) return 11;
        LogCapture log;
        for (int i = 0; i < 20; ++i)
            store.SetInt("TramBuy" + std::to_string(i), 1);
        store.SetInt("coinsIndex", 700);
        if (log.Count("prefs: cannot save \"TramBuy0\"") != 1 || log.Count("prefs: ") != 1) return 12;
        if (store.GetInt("coinsIndex") != 700 || store.GetInt("TramBuy19") != 1) return 13;
        return 0;
    });
    EXPECT_EQ(code, 0);
    // What was saved before the disk filled up is still there.
    EXPECT_EQ(OpenOrFail(file)->GetInt("coinsIndex"), 1);
}

// The child writes an increasing counter and, after each write has returned, reports it on the pipe.
[[noreturn]] void RunWriter(const fs::path& file, int reportFd) {
    auto opened = SqlitePrefsStore::Open(file);
    if (!opened.Ok()) _exit(3);
    auto& store = *opened.store;
    for (int i = 0; i < 10'000'000; ++i) {
        store.SetInt("counter", i);
        store.SetFloat("half", static_cast<float>(i) * 0.5f);
        store.SetInt("slot" + std::to_string(i % 7), i);
        if (write(reportFd, &i, sizeof i) != sizeof i) _exit(4);
    }
    _exit(5);
}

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
        close(fds[1]);

        // Kill after a random number of reports (some trials pass a WAL checkpoint), then a little later.
        const int killAfter = random.Range(1, 1500);
        int reports = 0;
        int last = -1;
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
        timespec pause{0, random.Range(0, 300'000)};
        nanosleep(&pause, nullptr);
        kill(pid, SIGKILL);
        while (readReport()) {
        }
        close(fds[0]);
        int status = 0;
        waitpid(pid, &status, 0);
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
        EXPECT_LE(counter, last + 1);
        EXPECT_GE(store->GetFloat("half", -1.0f), static_cast<float>(last) * 0.5f);
        for (int slot = 0; slot < 7; ++slot) {
            int latestReported = last - ((last - slot) % 7 + 7) % 7;
            if (latestReported < 0) continue;
            EXPECT_GE(store->GetInt("slot" + std::to_string(slot), -1), latestReported) << "slot " << slot;
        }
    }
}

}  // namespace
}  // namespace platform
