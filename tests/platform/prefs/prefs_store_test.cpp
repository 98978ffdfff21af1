// The value rules every store keeps, run against the in-memory, the SQLite and the web store alike.
// For the two that keep values between runs each case is checked again after the store has been
// closed and reopened.

#include "platform/prefs/data_folder.h"
#include "platform/prefs/memory_prefs_store.h"
#include "platform/prefs/overlay_prefs_store.h"
#include "platform/prefs/sqlite_prefs_store.h"
#include "platform/prefs/web_prefs_store.h"
#include "tests/platform/prefs/temp_folder.h"

#include <gtest/gtest.h>

#include <climits>
#include <limits>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

namespace platform {
namespace {

using prefs_test::TempFolder;

// Opens a store of one kind; Reopen() stands for quitting and starting the game again.
class StoreHolder {
public:
    // MakeHolder hands holders out as std::unique_ptr<StoreHolder>, so they are deleted through
    // this base and the destructor has to be virtual.
    virtual ~StoreHolder() = default;
    // For the SQLite and web holders the reference dies at the next Reopen(), which destroys the
    // store behind it. Call Store() again after reopening instead of keeping the old reference.
    virtual PrefsStore& Store() = 0;
    virtual void Reopen() = 0;
    // Tests ask this before checking values after Reopen(). Where it is false Reopen() does
    // nothing, so a second check would only repeat the first.
    virtual bool Persists() const = 0;
};

class MemoryHolder final : public StoreHolder {
public:
    PrefsStore& Store() override { return store_; }
    void Reopen() override {}
    bool Persists() const override { return false; }

private:
    MemoryPrefsStore store_;
};

// An overlay on an empty store behaves as a store of its own.
class OverlayHolder final : public StoreHolder {
public:
    PrefsStore& Store() override { return store_; }
    void Reopen() override {}
    bool Persists() const override { return false; }

private:
    // Must stay above store_: members are built in declaration order, and the overlay is
    // constructed from this store. Destruction runs the other way, so the overlay goes first.
    MemoryPrefsStore saved_;
    OverlayPrefsStore store_{saved_};
};

class SqliteHolder final : public StoreHolder {
public:
    SqliteHolder() { Reopen(); }
    PrefsStore& Store() override { return *store_; }
    void Reopen() override {
        // The old store has to be closed before the same file is opened again, because a SQLite
        // store holds its lock from open to close and a second open would be refused.
        store_.reset();
        auto opened = SqlitePrefsStore::Open(folder_.Path() / kPrefsFileName);
        // Reopen() also runs from the constructor, where gtest's ASSERT macros cannot be used. The
        // exception fails the test with the store's own message.
        if (!opened.Ok()) throw std::runtime_error(opened.error);
        store_ = std::move(opened.store);
    }
    bool Persists() const override { return true; }

private:
    // Declared before store_ so that the store is closed while its folder object still exists.
    TempFolder folder_;
    std::unique_ptr<SqlitePrefsStore> store_;
};

// The browser's records as a page keeps them: what was put comes back at the next visit.
class PageRecords final : public PrefsRecords {
public:
    // Keeps a reference only. The values live in WebHolder::stored_, which outlasts each
    // PageRecords and so carries them from one visit to the next.
    explicit PageRecords(PrefsValues& stored) : stored_(stored) {}
    bool Load(std::string& body, std::string&) override {
        body = SerializePrefsBody(stored_);
        return true;
    }
    void Put(const PrefsValues& values) override {
        // Keys not in this call keep their values. A key that is present gets the new value
        // together with its type, so an int can replace a float.
        for (const auto& [key, value] : values)
            stored_.insert_or_assign(key, value);
    }

private:
    PrefsValues& stored_;
};

class WebHolder final : public StoreHolder {
public:
    WebHolder() { Reopen(); }
    PrefsStore& Store() override { return *store_; }
    void Reopen() override {
        store_.reset();
        // Each opening gets a new PageRecords, owned by the store, but all of them share stored_.
        // The folder stays the same too, so whatever the store finds there also belongs to the
        // earlier visit.
        store_ =
            WebPrefsStore::Open(std::make_unique<PageRecords>(stored_), folder_.Path() / kWebPrefsFileName)
                .store;
    }
    bool Persists() const override { return true; }

private:
    TempFolder folder_;
    PrefsValues stored_;
    std::unique_ptr<WebPrefsStore> store_;
};

// A new kind needs a case in MakeHolder, an entry in the Values list of INSTANTIATE_TEST_SUITE_P
// and a name in the lambda beside it.
enum class Kind { Memory, Overlay, Sqlite, Web };

class PrefsStoreRules : public ::testing::TestWithParam<Kind> {
protected:
    // Each call builds a new holder with an empty store, so a test can run many cases without one
    // seeing the keys of another.
    std::unique_ptr<StoreHolder> MakeHolder() const {
        switch (GetParam()) {
            case Kind::Memory:
                return std::make_unique<MemoryHolder>();
            case Kind::Overlay:
                return std::make_unique<OverlayHolder>();
            case Kind::Sqlite:
                return std::make_unique<SqliteHolder>();
            case Kind::Web:
                return std::make_unique<WebHolder>();
        }
        return nullptr;
    }
};

struct Write {
    const char* key;
    // The literal picks the type: 1500 makes an int and 0.25f a float. Writing 0.25 without the
    // suffix would not give the float alternative plainly, so keep it.
    PrefsValue value;
};

struct Case {
    const char* rule;
    std::vector<Write> writes;
    const char* key;
    // Checked apart from the two reads, because a key can be present while one of them still gives
    // its default.
    bool present;
    int asInt;      // read with the default -7, so a default and a stored 0 differ
    float asFloat;  // read with the default -7.5
};

// A key holds one value of one type, and the getter of the other type gives its default without
// converting. After x = 3 and then x = 0.5f, GetInt returns -7 and GetFloat 0.5; the reverse order
// gives 3 and -7.5.
TEST_P(PrefsStoreRules, EachKeyReadsAsTheTypeItWasLastWrittenWith) {
    const std::vector<Case> cases{
        {"absent", {}, "LevelIndex", false, -7, -7.5f},
        {"int", {{"coinsIndex", 1500}}, "coinsIndex", true, 1500, -7.5f},
        {"stored zero is not absent", {{"VibrateCheck", 0}}, "VibrateCheck", true, 0, -7.5f},
        {"float", {{"music", 0.25f}}, "music", true, -7, 0.25f},
        {"float zero", {{"sound", 0.0f}}, "sound", true, -7, 0.0f},
        {"last write wins", {{"stars", 2}, {"stars", 5}}, "stars", true, 5, -7.5f},
        {"int rewritten as float", {{"x", 3}, {"x", 0.5f}}, "x", true, -7, 0.5f},
        {"float rewritten as int", {{"x", 0.5f}, {"x", 3}}, "x", true, 3, -7.5f},
        {"keys are case-sensitive", {{"music", 0.5f}}, "Music", false, -7, -7.5f},
        {"spaces belong to the key",
         {{"Privacy Policy Accepted", 1}},
         "Privacy Policy Accepted",
         true,
         1,
         -7.5f},
        {"int extremes", {{"a", INT_MIN}, {"b", INT_MAX}}, "b", true, INT_MAX, -7.5f},
        {"negative int", {{"a", INT_MIN}}, "a", true, INT_MIN, -7.5f},
        {"float keeps all its bits", {{"f", 0.1f}}, "f", true, -7, 0.1f},
        {"infinite float",
         {{"f", std::numeric_limits<float>::infinity()}},
         "f",
         true,
         -7,
         std::numeric_limits<float>::infinity()},
        {"empty key", {{"", 4}}, "", true, 4, -7.5f},
    };
    for (const auto& c : cases) {
        auto holder = MakeHolder();
        for (const auto& w : c.writes) {
            // The type held by the variant decides which setter runs, so exactly one of these two
            // lines writes.
            if (auto* i = std::get_if<int>(&w.value)) holder->Store().SetInt(w.key, *i);
            if (auto* f = std::get_if<float>(&w.value)) holder->Store().SetFloat(w.key, *f);
        }
        // The first pass reads from the store that took the writes, the second from one opened
        // afresh. The second pass shows that the type was saved along with the value.
        for (bool reopened : {false, true}) {
            if (reopened && !holder->Persists()) break;
            if (reopened) holder->Reopen();
            // Fetched inside the loop because Reopen() has replaced the store by the second pass.
            auto& store = holder->Store();
            SCOPED_TRACE(std::string(c.rule) + (reopened ? " (after reopening)" : ""));
            EXPECT_EQ(store.HasKey(c.key), c.present);
            EXPECT_EQ(store.GetInt(c.key, -7), c.asInt);
            // The comparison is exact on purpose: 0.1f must come back with the same bits, and a
            // store that rounds through decimal text with too few digits fails here.
            EXPECT_EQ(store.GetFloat(c.key, -7.5f), c.asFloat);
        }
    }
}

TEST_P(PrefsStoreRules, AbsentKeysReadAsZeroWithoutADefault) {
    auto holder = MakeHolder();
    holder->Store().SetFloat("music", 0.5f);
    holder->Store().SetInt("stars", 4);
    EXPECT_EQ(holder->Store().GetInt("LevelIndex"), 0);
    EXPECT_EQ(holder->Store().GetFloat("sound"), 0.0f);
    // The key exists but holds the float 0.5, so this is the default 0 and not a truncated value.
    EXPECT_EQ(holder->Store().GetInt("music"), 0);
    EXPECT_EQ(holder->Store().GetFloat("stars"), 0.0f);
    EXPECT_EQ(holder->Store().GetInt("VibrateCheck", 1), 1);
}

// The observer calls back into the store while the write is still in progress, so a store has to
// finish storing before it notifies and must allow reads from inside the callback.
TEST_P(PrefsStoreRules, ObserverSeesEveryWriteAfterItIsStored) {
    auto holder = MakeHolder();
    auto& store = holder->Store();
    std::vector<std::string> seen;
    store.SetWriteObserver([&](std::string_view key, PrefsValue value) {
        // The value is already readable when the observer runs.
        if (auto* i = std::get_if<int>(&value)) {
            EXPECT_EQ(store.GetInt(key, -1), *i);
            seen.push_back(std::string(key) + "=" + std::to_string(*i));
        } else {
            EXPECT_EQ(store.GetFloat(key, -1.0f), std::get<float>(value));
            seen.push_back(std::string(key) + "=" + std::to_string(std::get<float>(value)));
        }
    });
    store.SetInt("coinsIndex", 10);
    store.SetFloat("music", 0.5f);
    // Writing the value the key already has still counts as a write and is told again. The read
    // after it must add nothing.
    store.SetInt("coinsIndex", 10);
    store.GetInt("coinsIndex");
    // std::to_string prints a float with six decimals, hence music=0.500000.
    EXPECT_EQ(seen, (std::vector<std::string>{"coinsIndex=10", "music=0.500000", "coinsIndex=10"}));
}

TEST_P(PrefsStoreRules, ABatchIsReadAtOnceToldWhenItEndsAndNestedBatchesJoinTheOuterOne) {
    auto holder = MakeHolder();
    auto& store = holder->Store();
    store.SetInt("coinsIndex", 100);
    std::vector<std::string> seen;
    store.SetWriteObserver([&](std::string_view key, PrefsValue value) {
        // Only presence can be checked here. By the time the batch is told, coinsIndex already
        // reads 400, while the first entry handed over still says 600.
        EXPECT_TRUE(store.HasKey(key));
        seen.push_back(std::string(key) + "=" +
                       (std::holds_alternative<int>(value) ? std::to_string(std::get<int>(value))
                                                           : std::to_string(std::get<float>(value))));
    });
    {
        // The batch lasts as long as this object, so the closing brace of the block ends it and
        // lets the observer run.
        auto outer = store.WriteTogether();
        store.SetInt("coinsIndex", 600);
        EXPECT_EQ(store.GetInt("coinsIndex"), 600);
        {
            // Ending this one must neither notify nor commit, since the outer batch is still open.
            auto inner = store.WriteTogether();
            store.SetInt("TramBuy2", 1);
            store.SetFloat("music", 0.25f);
        }
        EXPECT_TRUE(seen.empty()) << "the inner batch committed on its own";
        EXPECT_EQ(store.GetInt("TramBuy2"), 1);
        store.SetInt("coinsIndex", 400);
    }
    // Writes are told in the order they were made and are not merged: coinsIndex appears twice,
    // with 600 and with 400.
    EXPECT_EQ(seen,
              (std::vector<std::string>{"coinsIndex=600", "TramBuy2=1", "music=0.250000", "coinsIndex=400"}));
    store.SetInt("stars", 5);
    EXPECT_EQ(seen.back(), "stars=5") << "a write after the batch is told at once";
    // Reopening destroys the object that `store` refers to, so the reads below go through the
    // holder again.
    if (holder->Persists()) holder->Reopen();
    EXPECT_EQ(holder->Store().GetInt("coinsIndex"), 400);
    EXPECT_EQ(holder->Store().GetInt("TramBuy2"), 1);
    EXPECT_EQ(holder->Store().GetFloat("music"), 0.25f);
    EXPECT_EQ(holder->Store().GetInt("stars"), 5);
}

TEST_P(PrefsStoreRules, NaNIsRefusedAndLeavesTheOldValue) {
    auto holder = MakeHolder();
    holder->Store().SetFloat("music", 0.5f);
    // NaN never equals itself, so the exact comparisons used in these tests could not confirm it.
    // The setter has to throw before it touches the stored 0.5.
    EXPECT_THROW(holder->Store().SetFloat("music", std::numeric_limits<float>::quiet_NaN()),
                 std::invalid_argument);
    EXPECT_EQ(holder->Store().GetFloat("music"), 0.5f);
}

INSTANTIATE_TEST_SUITE_P(EveryStore, PrefsStoreRules,
                         ::testing::Values(Kind::Memory, Kind::Overlay, Kind::Sqlite, Kind::Web),
                         [](const auto& info) {
                             // gtest builds test names from these strings, so they must be unique,
                             // non-empty and made of letters, digits or underscores.
                             switch (info.param) {
                                 case Kind::Memory:
                                     return "Memory";
                                 case Kind::Overlay:
                                     return "Overlay";
                                 case Kind::Sqlite:
                                     return "Sqlite";
                                 case Kind::Web:
                                     return "Web";
                             }
                             return "";
                         });

TEST(OverlayPrefsStore, ReadsTheSavedValuesWithTheirTypesAndKeepsEveryWriteFromThem) {
    TempFolder folder;
    auto opened = SqlitePrefsStore::Open(folder.Path() / kPrefsFileName);
    ASSERT_TRUE(opened.Ok()) << opened.error;
    // Points into `opened`, which owns the store and has to outlive both this reference and the
    // overlay.
    PrefsStore& saved = *opened.store;
    saved.SetInt("LevelIndex", 2);
    saved.SetFloat("music", 0.25f);
    saved.SetInt("coinsIndex", 700);
    std::vector<std::string> savedWrites;
    // Set after the three writes above, so the list holds only what the overlay lets through, and
    // it must stay empty.
    saved.SetWriteObserver([&](std::string_view key, PrefsValue) { savedWrites.emplace_back(key); });

    OverlayPrefsStore overlay(saved);
    EXPECT_EQ(overlay.GetInt("LevelIndex"), 2);
    EXPECT_EQ(overlay.GetFloat("music"), 0.25f);
    EXPECT_EQ(overlay.GetInt("music", -7), -7) << "a float read as an int gives the default";
    EXPECT_FALSE(overlay.HasKey("stars"));

    overlay.SetInt("LevelIndex", 9);
    overlay.SetInt("music", 1);  // the type changes in the overlay only
    overlay.SetInt("stars", 5);
    EXPECT_EQ(overlay.GetInt("LevelIndex"), 9);
    EXPECT_EQ(overlay.GetInt("music"), 1);
    // The overlay's int hides the saved float completely: the read gives the default and does not
    // fall through to 0.25 underneath.
    EXPECT_EQ(overlay.GetFloat("music", -7.5f), -7.5f);
    // A key the overlay has not written still reads from the saved store, even after other keys
    // were changed.
    EXPECT_EQ(overlay.GetInt("coinsIndex"), 700);
    EXPECT_TRUE(savedWrites.empty());
    EXPECT_EQ(saved.GetInt("LevelIndex"), 2);
    EXPECT_EQ(saved.GetFloat("music"), 0.25f);
    EXPECT_FALSE(saved.HasKey("stars"));
}

}  // namespace
}  // namespace platform
