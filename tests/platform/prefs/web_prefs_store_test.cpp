// The browser's store: every write is handed to the browser's records at once, one commit per write,
// values come back exactly after the page is reloaded, and the older format's file is carried into the
// records once (a broken one is moved aside for a fresh start). Built for the web, run under Node.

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

// The page's records: each Put is one transaction that lands whole, and a reload reads them all back in
// the format the page hands to the program.
struct Browser {
    // Holds the merge of every Put so far, which is what the next Load returns, while commits
    // keeps each Put's argument apart and in order so tests can count transactions and see what
    // each one carried.
    PrefsValues stored;
    std::vector<PrefsValues> commits;
    // Set to false before opening to make Load fail; Put ignores it.
    bool readable = true;
};

class FakeRecords final : public PrefsRecords {
public:
    // Keeps only a reference, so the Browser must be declared before, and outlive, each store
    // opened on it. Several FakeRecords may share one Browser, which is how a second open sees the
    // first one's writes.
    explicit FakeRecords(Browser& browser) : browser_(browser) {}
    bool Load(std::string& body, std::string& error) override {
        if (!browser_.readable) {
            error = "the database is blocked";
            return false;
        }
        // Goes through the text format instead of handing over the map, so a value that the format
        // cannot carry exactly shows up as a failed comparison after a reload.
        body = SerializePrefsBody(browser_.stored);
        return true;
    }
    void Put(const PrefsValues& values) override {
        browser_.commits.push_back(values);
        // Merges by key: after {Coins: 100} and {MusicVolume: 0.5}, a Put of {Coins: 250} replaces
        // only Coins. Assigning the whole variant also lets a key change from int to float.
        for (const auto& [key, value] : values)
            browser_.stored.insert_or_assign(key, value);
    }

private:
    Browser& browser_;
};

// Calling this again with the same Browser stands for a page reload, since only the Browser
// carries over. The default path is meant to name no file, so tests that omit it start with
// nothing to migrate.
WebPrefsStore::OpenResult OpenOn(Browser& browser, const fs::path& oldFile = "/nowhere/prefs.json") {
    return WebPrefsStore::Open(std::make_unique<FakeRecords>(browser), oldFile);
}

std::vector<fs::path> BrokenFilesIn(const fs::path& folder) {
    std::vector<fs::path> found;
    // rfind with start position 0 can match only at the beginning of the name, which makes it a
    // prefix test; whatever follows ".broken-" is left open.
    for (const auto& entry : fs::directory_iterator(folder))
        if (entry.path().filename().string().rfind(std::string(kWebPrefsFileName) + ".broken-", 0) == 0)
            found.push_back(entry.path());
    return found;
}

// Compares bytes because == is too loose here: -0.0f == 0.0f is true although the sign bit
// differs.
bool SameBits(float a, float b) {
    return std::memcmp(&a, &b, sizeof a) == 0;
}

TEST(WebPrefsStore, EveryValueComesBackExactlyAfterAReload) {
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
    // These are the values a text format most easily loses: 0.3f has no exact binary form, the
    // smallest denormal can round to zero, negative zero can drop its sign, and JSON has no number
    // for infinity.
    const std::vector<FloatCase> floats{{"MusicVolume", 0.3f},
                                        {"Tiny", std::numeric_limits<float>::denorm_min()},
                                        {"Huge", std::numeric_limits<float>::max()},
                                        {"NegativeZero", -0.0f},
                                        {"Up", std::numeric_limits<float>::infinity()},
                                        {"Down", -std::numeric_limits<float>::infinity()}};
    Browser browser;
    auto writer = OpenOn(browser).store;
    for (const auto& c : ints)
        writer->SetInt(c.key, c.value);
    for (const auto& c : floats)
        writer->SetFloat(c.key, c.value);
    // A key keeps the type it was last written with.
    writer->SetInt("Switched", 1);
    // Replaces the int 1, so after the reload GetInt must give its fallback, -5, and not the old 1
    // or a truncated 2.
    writer->SetFloat("Switched", 2.5f);

    // The writer stays open, as a tab that is killed never closes its store.
    auto reader = OpenOn(browser).store;
    // The fallback 99 is not among the written values, so a lost key cannot pass as a match.
    for (const auto& c : ints)
        EXPECT_EQ(reader->GetInt(c.key, 99), c.value) << c.key;
    for (const auto& c : floats) {
        EXPECT_TRUE(SameBits(reader->GetFloat(c.key, 99.0f), c.value)) << c.key;
        // Reading a float key as an int gives the fallback; nothing is converted.
        EXPECT_EQ(reader->GetInt(c.key, 99), 99) << c.key;
    }
    EXPECT_EQ(reader->GetFloat("Switched"), 2.5f);
    EXPECT_EQ(reader->GetInt("Switched", -5), -5);
    EXPECT_FALSE(reader->HasKey("Never"));
}

TEST(WebPrefsStore, EachWriteIsOneCommitHandedToTheBrowserAtOnce) {
    Browser browser;
    auto store = OpenOn(browser).store;
    store->SetInt("Coins", 100);
    // ASSERT stops the test here if the count is wrong, because the next line indexes into
    // commits.
    ASSERT_EQ(browser.commits.size(), 1u);
    EXPECT_EQ(browser.commits[0], (PrefsValues{{"Coins", 100}}));
    store->SetFloat("MusicVolume", 0.5f);
    store->SetInt("Coins", 250);
    ASSERT_EQ(browser.commits.size(), 3u);
    // A commit carries just the key that was written, not the whole store, so Coins is absent
    // here.
    EXPECT_EQ(browser.commits[1], (PrefsValues{{"MusicVolume", 0.5f}}));
    EXPECT_EQ(browser.commits[2], (PrefsValues{{"Coins", 250}}));
}

TEST(WebPrefsStore, ABatchIsOneCommitHandedOverWhenItEnds) {
    Browser browser;
    auto store = OpenOn(browser).store;
    store->SetInt("coinsIndex", 100);
    {
        // The batch lasts as long as this guard, so the enclosing braces decide when the commit
        // happens.
        auto together = store->WriteTogether();
        store->SetInt("coinsIndex", 0);
        {
            auto inner = store->WriteTogether();
            store->SetInt("TramBuy3", 1);
        }
        // Reads inside a batch already see its writes: 0 here, while the records still hold 100.
        EXPECT_EQ(store->GetInt("coinsIndex"), 0);
        // The one commit is the earlier write of 100. The inner guard has ended by now, yet only
        // the end of the outermost one hands the batch over.
        EXPECT_EQ(browser.commits.size(), 1u);
    }
    ASSERT_EQ(browser.commits.size(), 2u);
    EXPECT_EQ(browser.commits[1], (PrefsValues{{"coinsIndex", 0}, {"TramBuy3", 1}}));
    { auto nothing = store->WriteTogether(); }
    EXPECT_EQ(browser.commits.size(), 2u) << "a batch without writes commits nothing";
}

TEST(WebPrefsStore, TheOldFormatsFileIsCarriedIntoEmptyRecordsInOneCommitAndThenLeftAlone) {
    TempFolder folder;
    const fs::path file = folder.Path() / kWebPrefsFileName;
    const PrefsValues saved{{"LevelIndex", 12}, {"Coins", 950}, {"MusicVolume", 0.25f}};
    WriteFile(file, SerializePrefs(saved));
    // A write of the old format that never reached its rename: the file beside it is the last save.
    WriteFile(file.string() + ".tmp", "tram-prefs 1 crc32=0000");

    Browser browser;
    {
        LogCapture log;
        auto opened = OpenOn(browser, file);
        EXPECT_TRUE(opened.migrated);
        EXPECT_EQ(opened.store->GetInt("LevelIndex"), 12);
        EXPECT_EQ(opened.store->GetFloat("MusicVolume"), 0.25f);
        // Comparing the whole list proves both that all three values arrived and that they came in
        // a single transaction.
        EXPECT_EQ(browser.commits, (std::vector<PrefsValues>{saved}));
        EXPECT_FALSE(fs::exists(file.string() + ".tmp"));
        EXPECT_TRUE(BrokenFilesIn(folder.Path()).empty());
        EXPECT_TRUE(log.Contains("carried 3 saved values from " + file.string())) << log.Text();
        // Makes the two sources differ, 13 in the records against 12 in the old file, so the
        // reopen below shows which one was read.
        opened.store->SetInt("LevelIndex", 13);
    }

    // From now on the records are the saved progress, whatever the old file says.
    auto reopened = OpenOn(browser, file);
    EXPECT_FALSE(reopened.migrated);
    EXPECT_EQ(reopened.store->GetInt("LevelIndex"), 13);
    // The two commits are the migration and the write of 13; reopening adds none.
    EXPECT_EQ(browser.commits.size(), 2u);
}

TEST(WebPrefsStore, StorageThatCannotBeReadLeavesTheGameItsValuesForThisVisit) {
    Browser browser;
    browser.readable = false;
    LogCapture log;
    auto store = OpenOn(browser).store;
    // Empty text matches every line, so this counts the whole log.
    EXPECT_EQ(log.Count(""), 1) << log.Text();
    EXPECT_TRUE(log.Contains("the database is blocked")) << log.Text();
    EXPECT_TRUE(log.Contains("progress lasts only while the page is open")) << log.Text();
    store->SetInt("Coins", 5);
    EXPECT_EQ(store->GetInt("Coins"), 5);
}

TEST(WebPrefsStore, ABrokenOldFileIsMovedAsideWithOneLogLineAndAFreshStoreStarts) {
    const std::string valid = SerializePrefs({{"LevelIndex", 3}, {"MusicVolume", 0.5f}});
    std::string flipped = valid;
    // Flips one bit and keeps the length, so the checksum is what has to notice the damage.
    flipped[flipped.size() - 5] ^= 0x01;
    struct Case {
        const char* what;
        std::string bytes;
        const char* reason;
    };
    // The SQLite case passes its length, 18, because the text contains a zero byte; without it the
    // string would end after 15 characters. The last case has a valid seal, so it gets past the
    // checksum and fails on ints being an array.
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

        Browser browser;
        LogCapture log;
        auto opened = OpenOn(browser, file);
        EXPECT_FALSE(opened.migrated) << c.what;
        EXPECT_FALSE(opened.store->HasKey("LevelIndex")) << c.what;
        const auto broken = BrokenFilesIn(folder.Path());
        ASSERT_EQ(broken.size(), 1u) << c.what;
        EXPECT_EQ(broken[0], opened.movedAside) << c.what;
        // The file is set aside byte for byte, so the player's data can still be examined.
        EXPECT_EQ(ReadFile(broken[0]), c.bytes) << c.what;
        EXPECT_EQ(log.Count(""), 1) << c.what << ": " << log.Text();  // one line in all
        EXPECT_TRUE(log.Contains("cannot read " + file.string())) << c.what << ": " << log.Text();
        EXPECT_TRUE(log.Contains(c.reason)) << c.what << ": " << log.Text();
        EXPECT_TRUE(log.Contains(broken[0].filename().string() + " and started with fresh progress"))
            << c.what << ": " << log.Text();

        // The fresh store saves, and the next start finds it whole.
        opened.store->SetInt("LevelIndex", 1);
        // The second start finds LevelIndex in the records, and the next check shows that it moved
        // no further file aside.
        EXPECT_EQ(OpenOn(browser, file).store->GetInt("LevelIndex"), 1) << c.what;
        EXPECT_EQ(BrokenFilesIn(folder.Path()).size(), 1u) << c.what;
    }
}

TEST(WebPrefsStore, ParsingRefusesSealedFilesWithValuesOfTheWrongKind) {
    struct Case {
        const char* body;
        const char* reason;
    };
    // Each body is sealed before parsing, so the contents alone cause the refusal. 4294967296 is
    // 2^32, which would wrap to 0 if cut to 32 bits, just as 1.5 would silently become 1.
    const std::vector<Case> cases{
        {"{\"ints\":{\"a\":1.5},\"floats\":{}}\n", "ints.\"a\" is not a 32-bit integer"},
        {"{\"ints\":{\"a\":4294967296},\"floats\":{}}\n", "ints.\"a\" is not a 32-bit integer"},
        {"{\"ints\":{},\"floats\":{\"b\":\"loud\"}}\n", "floats.\"b\" is not a number"},
        {"{\"ints\":{\"c\":1},\"floats\":{\"c\":1.0}}\n", "\"c\" is both an int and a float"},
    };
    for (const auto& c : cases) {
        // Starts with one entry so that the size check below catches a refused parse that clears
        // the map or leaves some of its values behind.
        std::map<std::string, PrefsValue, std::less<>> values{{"kept", 1}};
        std::string reason;
        EXPECT_FALSE(ParsePrefs(SealPrefs(c.body), values, reason)) << c.body;
        EXPECT_NE(reason.find(c.reason), std::string::npos) << c.body << ": " << reason;
        EXPECT_EQ(values.size(), 1u) << c.body;
    }
}

}  // namespace
}  // namespace platform
