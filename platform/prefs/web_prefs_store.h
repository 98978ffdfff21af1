#pragma once
// The saved state in a browser: one small file holding every value, replaced whole on each write.
//
// A write serialises all values, writes them to "<file>.tmp", and renames that over the file before
// SetInt/SetFloat return, so the file on disk is always one complete save: the old one or the new one.
// Inside a batch (WriteTogether) the file is written once, when the batch ends.
// The file starts with a line naming the format and a CRC-32 of the rest; a file that fails to parse or
// whose checksum does not match is moved aside as "<name>.broken-YYYYMMDD-HHMMSS" and a fresh store
// starts, with one log line naming both files (as the SQLite store does on the desktop).
//
// In the browser the data folder is an IndexedDB-backed file system kept in memory: the sync hook runs
// after every replaced file and carries it to IndexedDB, whose transactions land whole or not at all.
// A value that could not be written stays in memory and goes into the next file written (each file
// holds everything); the log says once when saving stops working and once when it works again.

#include "platform/prefs/prefs_store.h"

#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <string>

namespace platform {

inline constexpr const char* kWebPrefsFileName = "prefs.json";

class WebPrefsStore final : public PrefsStore {
public:
    struct OpenResult {
        std::unique_ptr<WebPrefsStore> store;  // null when no store could be opened
        std::string error;                     // why not, naming the file or its folder
        std::filesystem::path movedAside;      // where an unreadable file was put, when there was one
        bool Ok() const { return store != nullptr; }
    };

    static OpenResult Open(const std::filesystem::path& file);
    // EnsureDataFolder(folder), then Open(folder / kWebPrefsFileName).
    static OpenResult OpenInFolder(const std::filesystem::path& folder);

    // Runs after each file that was written and renamed into place.
    void SetSyncHook(std::function<void()> hook) { syncHook_ = std::move(hook); }

    // Writes the file again if the last write failed. True when the file holds every value.
    // Inside a batch it leaves the writing to the batch's end.
    bool Flush();
    bool Saved() const { return saved_; }
    const std::filesystem::path& Path() const { return path_; }

protected:
    std::optional<PrefsValue> Read(std::string_view key) const override;
    void Write(std::string_view key, PrefsValue value) override;
    void CommitBatch() override;

private:
    using Values = std::map<std::string, PrefsValue, std::less<>>;
    WebPrefsStore(std::filesystem::path path, Values values);
    bool WriteFile();

    std::filesystem::path path_;
    Values values_;
    std::function<void()> syncHook_;
    bool saved_ = true;
    bool changedInBatch_ = false;
};

// The file's bytes for a set of values, and back; exposed for tests. Parse returns false with the reason
// and leaves `values` as they were.
std::string SerializePrefs(const std::map<std::string, PrefsValue, std::less<>>& values);
// The header line with the body's checksum, followed by the body.
std::string SealPrefs(const std::string& body);
bool ParsePrefs(const std::string& bytes, std::map<std::string, PrefsValue, std::less<>>& values,
                std::string& reason);

}  // namespace platform
