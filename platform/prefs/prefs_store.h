#pragma once
// The game's saved state: a flat set of int and float values under case-sensitive keys.
// Main thread only. A key keeps the type it was last written with; reading it as the other type
// gives the caller's default, as does reading an absent key.

#include <functional>
#include <optional>
#include <string_view>
#include <variant>

namespace platform {

static_assert(sizeof(int) == 4, "saved ints are 32-bit");

using PrefsValue = std::variant<int, float>;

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

    // Called after each write with the value the game wrote (the program traces it).
    void SetWriteObserver(WriteObserver observer) { observer_ = std::move(observer); }

protected:
    PrefsStore() = default;
    PrefsStore(const PrefsStore&) = delete;
    PrefsStore& operator=(const PrefsStore&) = delete;

    virtual std::optional<PrefsValue> Read(std::string_view key) const = 0;
    virtual void Write(std::string_view key, PrefsValue value) = 0;

private:
    void WriteAndNotify(std::string_view key, PrefsValue value);

    WriteObserver observer_;
};

}  // namespace platform
