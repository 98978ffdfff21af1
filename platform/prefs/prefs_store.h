#pragma once
// The game's saved state: a flat set of int and float values under case-sensitive keys.
// Main thread only. A key keeps the type it was last written with; reading it as the other type
// gives the caller's default, as does reading an absent key.

#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

namespace platform {

static_assert(sizeof(int) == 4, "saved ints are 32-bit");

using PrefsValue = std::variant<int, float>;

// What opening a store gave: the store (null when none could be opened, with the reason naming the
// file or its folder), and what was done on the way to an old or unreadable file.
template <typename Store>
struct OpenedStore {
    std::unique_ptr<Store> store;
    std::string error;
    std::filesystem::path movedAside;  // where an unreadable file was put, when there was one
    bool migrated = false;             // an older format's values were carried into the store
    bool Ok() const { return store != nullptr; }
};

class PrefsStore {
public:
    using WriteObserver = std::function<void(std::string_view key, PrefsValue value)>;

    virtual ~PrefsStore() = default;

    int GetInt(std::string_view key, int defaultValue = 0) const;
    void SetInt(std::string_view key, int value);
    float GetFloat(std::string_view key, float defaultValue = 0.0f) const;
    // NaN is not a setting anyone can see or restore; writing it is the caller's fault and throws.
    void SetFloat(std::string_view key, float value);
    bool HasKey(std::string_view key) const;

    // Makes every write so far survive a power cut, at the moments a player expects the game to have
    // saved (a level's end, a pause, leaving the game). False when something could not be saved.
    virtual bool MakeDurable() { return true; }
    // True while the store cannot save what the game writes (a full disk): the game tells the player.
    virtual bool SaveFailing() const { return false; }

    // Called after each write with the value the game wrote (the program traces it); inside a batch,
    // once the batch is committed, for every write in it in order.
    void SetWriteObserver(WriteObserver observer) { observer_ = std::move(observer); }

    // Values that belong together (a level's advance and its reward, a price and the tram it buys) are
    // written while a batch lives and reach the disk in one transaction when it ends: a crash or a full
    // disk keeps all of them or none. Reads inside the batch see the new values. A batch opened inside
    // another joins it: only the outermost one commits.
    //     auto together = prefs.WriteTogether();
    class [[nodiscard]] Batch {
    public:
        Batch(const Batch&) = delete;
        Batch& operator=(const Batch&) = delete;
        ~Batch() { store_.EndBatch(); }

    private:
        friend class PrefsStore;
        explicit Batch(PrefsStore& store) : store_(store) { ++store_.batchDepth_; }
        PrefsStore& store_;
    };
    Batch WriteTogether() { return Batch(*this); }

protected:
    PrefsStore() = default;
    PrefsStore(const PrefsStore&) = delete;
    PrefsStore& operator=(const PrefsStore&) = delete;

    virtual std::optional<PrefsValue> Read(std::string_view key) const = 0;
    // Inside a batch Write keeps the value readable and leaves the saving to CommitBatch.
    virtual void Write(std::string_view key, PrefsValue value) = 0;
    bool Batching() const { return batchDepth_ > 0; }
    // Saves, in one transaction, what Write kept back since the outermost batch began.
    virtual void CommitBatch() {}

private:
    void WriteAndNotify(std::string_view key, PrefsValue value);
    void EndBatch() noexcept;

    WriteObserver observer_;
    int batchDepth_ = 0;
    std::vector<std::pair<std::string, PrefsValue>> unheard_;  // written in the batch, told at its end
};

}  // namespace platform
