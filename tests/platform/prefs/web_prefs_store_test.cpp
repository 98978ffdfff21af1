// The browser's store: values come back exactly after the page is reloaded, every write is on file
// before it returns, and a broken file is moved aside for a fresh start. Built for the web, run under Node.

#include "platform/prefs/web_prefs_store.h"

#include <gtest/gtest.h>

#include <cstring>
#include <limits>
#include <string>
#include <vector>

#include "platform/core/log.h"
#include "tests/platform/prefs/temp_folder.h"

namespace platform {
namespace {

namespace fs = std::filesystem;
using prefs_test::ReadFile;
using prefs_test::TempFolder;
using prefs_test::WriteFile;

std::unique_ptr<WebPrefsStore> OpenOrFail(const fs::path& file) {
    auto opened = WebPrefsStore::Open(file);
    EXPECT_TRUE(opened.Ok()) << opened.error;
    return std::move(opened.store);
}

std::vector<fs::path> BrokenFilesIn(const fs::path& folder) {
    std::vector<fs::path> found;
    for (const auto& entry : fs::directory_iterator(folder))
        if (entry.path().filename().string().rfind(std::string(kWebPrefsFileName) + ".broken-", 0) == 0)
            found.push_back(entry.path());
    return found;
}

bool SameBits(float a, float b) {
    return std::memcmp(&a, &b, sizeof a) == 0;
}

TEST(WebPrefsStore, EveryValueComesBackExactlyFromTheFileAsSoonAsItIsWritten) {
    struct IntCase {
        const char* key;
        int value;
    };
    struct FloatCase {
        const char* key;
        float value;
    };
    const std::vector<IntCase> ints{{"LevelIndex", 41},
                                    {"Coins", std::numeric_limits<int>::max()},
                                    {"Debt", std::numeric_limits<int>::min()},
                                    {"key with \"quotes\", spaces and ü", -1},
                                    {"", 7}};
    const std::vector<FloatCase> floats{{"MusicVolume", 0.3f},
                                        {"Tiny", std::numeric_limits<float>::denorm_min()},
                                        {"Huge", std::numeric_limits<float>::max()},
                                        {"NegativeZero", -0.0f},
                                        {"Up", std::numeric_limits<float>::infinity()},
                                        {"Down", -std::numeric_limits<float>::infinity()}};
    TempFolder folder;
    const fs::path file = folder.Path() / kWebPrefsFileName;
    auto writer = OpenOrFail(file);
    for (const auto& c : ints)
        writer->SetInt(c.key, c.value);
    for (const auto& c : floats)
        writer->SetFloat(c.key, c.value);
    // A key keeps the type it was last written with.
    writer->SetInt("Switched", 1);
    writer->SetFloat("Switched", 2.5f);

    // The writer stays open, as a tab that is killed never closes its store.
    auto reader = OpenOrFail(file);
    for (const auto& c : ints)
        EXPECT_EQ(reader->GetInt(c.key, 99), c.value) << c.key;
    for (const auto& c : floats) {
        EXPECT_TRUE(SameBits(reader->GetFloat(c.key, 99.0f), c.value)) << c.key;
        EXPECT_EQ(reader->GetInt(c.key, 99), 99) << c.key;
    }
    EXPECT_EQ(reader->GetFloat("Switched"), 2.5f);
    EXPECT_EQ(reader->GetInt("Switched", -5), -5);
    EXPECT_FALSE(reader->HasKey("Never"));
}

TEST(WebPrefsStore, EachWriteIsInPlaceBeforeTheSyncHookRuns) {
    TempFolder folder;
    const fs::path file = folder.Path() / kWebPrefsFileName;
    auto store = OpenOrFail(file);
    std::vector<int> seen;
    store->SetSyncHook([&] {
        std::map<std::string, PrefsValue, std::less<>> values;
        std::string reason;
        ASSERT_TRUE(ParsePrefs(ReadFile(file), values, reason)) << reason;
        seen.push_back(std::get<int>(values.at("Coins")));
    });
    store->SetInt("Coins", 100);
    store->SetInt("Coins", 250);
    EXPECT_EQ(seen, (std::vector<int>{100, 250}));
    EXPECT_FALSE(fs::exists(file.string() + ".tmp"));
}

TEST(WebPrefsStore, ABatchWritesTheFileOnceWhenItEnds) {
    TempFolder folder;
    const fs::path file = folder.Path() / kWebPrefsFileName;
    auto store = OpenOrFail(file);
    store->SetInt("coinsIndex", 100);
    int syncs = 0;
    store->SetSyncHook([&] { ++syncs; });
    const std::string before = ReadFile(file);
    {
        auto together = store->WriteTogether();
        store->SetInt("coinsIndex", 0);
        {
            auto inner = store->WriteTogether();
            store->SetInt("TramBuy3", 1);
        }
        EXPECT_EQ(store->GetInt("coinsIndex"), 0);
        EXPECT_EQ(ReadFile(file), before);
        EXPECT_EQ(syncs, 0);
    }
    EXPECT_EQ(syncs, 1);
    { auto nothing = store->WriteTogether(); }
    EXPECT_EQ(syncs, 1) << "a batch without writes writes no file";
    store.reset();
    auto reopened = OpenOrFail(file);
    EXPECT_EQ(reopened->GetInt("coinsIndex"), 0);
    EXPECT_EQ(reopened->GetInt("TramBuy3"), 1);
}

TEST(WebPrefsStore, AWriteThatNeverReachedItsRenameLeavesTheLastSave) {
    TempFolder folder;
    const fs::path file = folder.Path() / kWebPrefsFileName;
    OpenOrFail(file)->SetInt("LevelIndex", 4);
    WriteFile(file.string() + ".tmp", "tram-prefs 1 crc32=0000");

    LogCapture log;
    auto store = OpenOrFail(file);
    EXPECT_EQ(store->GetInt("LevelIndex"), 4);
    EXPECT_FALSE(fs::exists(file.string() + ".tmp"));
    EXPECT_TRUE(BrokenFilesIn(folder.Path()).empty());
    EXPECT_EQ(log.Text(), "");
}

TEST(WebPrefsStore, ABrokenFileIsMovedAsideWithOneLogLineAndAFreshStoreStarts) {
    const std::string valid = SerializePrefs({{"LevelIndex", 3}, {"MusicVolume", 0.5f}});
    std::string flipped = valid;
    flipped[flipped.size() - 5] ^= 0x01;
    struct Case {
        const char* what;
        std::string bytes;
        const char* reason;
    };
    const std::vector<Case> cases{
        {"empty", "", "the file is empty"},
        {"someone else's file", std::string("SQLite format 3\0\x10\x00", 18), "not a saved-progress file"},
        {"cut short", valid.substr(0, valid.size() - 6), "checksum does not match"},
        {"one bit changed", flipped, "checksum does not match"},
        {"sealed but of the wrong shape", SealPrefs("{\"ints\":[],\"floats\":{}}\n"), "not the expected"},
    };
    for (const auto& c : cases) {
        TempFolder folder;
        const fs::path file = folder.Path() / kWebPrefsFileName;
        WriteFile(file, c.bytes);

        LogCapture log;
        auto opened = WebPrefsStore::Open(file);
        ASSERT_TRUE(opened.Ok()) << c.what << ": " << opened.error;
        EXPECT_FALSE(opened.store->HasKey("LevelIndex")) << c.what;
        const auto broken = BrokenFilesIn(folder.Path());
        ASSERT_EQ(broken.size(), 1u) << c.what;
        EXPECT_EQ(broken[0], opened.movedAside) << c.what;
        EXPECT_EQ(ReadFile(broken[0]), c.bytes) << c.what;
        EXPECT_EQ(log.Count(""), 1) << c.what << ": " << log.Text();  // one line in all
        EXPECT_TRUE(log.Contains("cannot read " + file.string())) << c.what << ": " << log.Text();
        EXPECT_TRUE(log.Contains(c.reason)) << c.what << ": " << log.Text();
        EXPECT_TRUE(log.Contains(broken[0].filename().string() + " and started with fresh progress"))
            << c.what << ": " << log.Text();

        // The fresh store saves, and the next start finds it whole.
        opened.store->SetInt("LevelIndex", 1);
        EXPECT_EQ(OpenOrFail(file)->GetInt("LevelIndex"), 1) << c.what;
        EXPECT_EQ(BrokenFilesIn(folder.Path()).size(), 1u) << c.what;
    }
}

TEST(WebPrefsStore, ParsingRefusesSealedFilesWithValuesOfTheWrongKind) {
    struct Case {
        const char* body;
        const char* reason;
    };
    const std::vector<Case> cases{
        {"{\"ints\":{\"a\":1.5},\"floats\":{}}\n", "ints.\"a\" is not a 32-bit integer"},
        {"{\"ints\":{\"a\":4294967296},\"floats\":{}}\n", "ints.\"a\" is not a 32-bit integer"},
        {"{\"ints\":{},\"floats\":{\"b\":\"loud\"}}\n", "floats.\"b\" is not a number"},
        {"{\"ints\":{\"c\":1},\"floats\":{\"c\":1.0}}\n", "\"c\" is both an int and a float"},
    };
    for (const auto& c : cases) {
        std::map<std::string, PrefsValue, std::less<>> values{{"kept", 1}};
        std::string reason;
        EXPECT_FALSE(ParsePrefs(SealPrefs(c.body), values, reason)) << c.body;
        EXPECT_NE(reason.find(c.reason), std::string::npos) << c.body << ": " << reason;
        EXPECT_EQ(values.size(), 1u) << c.body;
    }
}

}  // namespace
}  // namespace platform
