#pragma once
// The saved state in a browser: every value in memory, and each change handed at once to the browser's
// storage as records of their own, one record per key.
//
// On the page the records live in IndexedDB (web/prefs_records.js): a write starts a readwrite
// transaction holding the changed keys and commits it at once, so it is in the browser's own storage a
// few milliseconds later and survives a reload, a closed tab or a killed browser. The values that were
// written together (one commit) land together or not at all. Writes that fail are kept by the page and
// go into the next transaction; the console says once when saving stops working and once when it works
// again.
//
// The older format kept every value in one checksummed file, "/data/prefs.json" in an IndexedDB-backed
// file system. While the records hold nothing, that file's values are carried into them in one commit;
// the file is read for nothing after that. A broken file is moved aside as
// "<name>.broken-YYYYMMDD-HHMMSS" with one log line, as the SQLite store does on the desktop.

#include <filesystem>
#include <map>
#include <memory>
#include <string>

#include "platform/prefs/prefs_store.h"

namespace platform {

inline constexpr const char* kWebPrefsFileName = "prefs.json";

using PrefsValues = std::map<std::string, PrefsValue, std::less<>>;

// Where the values are kept between visits.
class PrefsRecords {
public:
    virtual ~PrefsRecords() = default;
    // Every record as the page read it before the game started, in the body format of ParsePrefsBody.
    // False with the reason when the browser's storage cannot be read.
    virtual bool Load(std::string& body, std::string& error) = 0;
    // Keeps these values together, all of them or none. Returns at once; the browser commits them
    // within milliseconds.
    virtual void Put(const PrefsValues& values) = 0;
};

class WebPrefsStore final : public PrefsStore {
public:
    // Always holds a store.
    using OpenResult = OpenedStore<WebPrefsStore>;

    // Opens the store on `records`. `oldFile` is the older format's file, read only while the records
    // hold nothing. Nothing stops the store from opening: storage that cannot be read, or an old file
    // that cannot be moved aside, gets one log line and the game plays on.
    static OpenResult Open(std::unique_ptr<PrefsRecords> records, const std::filesystem::path& oldFile);

protected:
    std::optional<PrefsValue> Read(std::string_view key) const override;
    void Write(std::string_view key, PrefsValue value) override;
    // A batch's values go to the records as one transaction.
    void CommitBatch() override;

private:
    WebPrefsStore(std::unique_ptr<PrefsRecords> records, PrefsValues values);
    // Hands the values written since the last commit to the records as one transaction.
    void Commit();

    std::unique_ptr<PrefsRecords> records_;
    PrefsValues values_;
    PrefsValues pending_;
};

// The store's formats, exposed for tests. The body is {"ints": {...}, "floats": {...}}, with infinite
// floats as the strings "inf" and "-inf". Parsing returns false with the reason and leaves `values` as
// they were.
std::string SerializePrefsBody(const PrefsValues& values);
bool ParsePrefsBody(const std::string& body, PrefsValues& values, std::string& reason);
// The older format's file: a header line naming the format with the body's checksum, then the body.
std::string SerializePrefs(const PrefsValues& values);
std::string SealPrefs(const std::string& body);
bool ParsePrefs(const std::string& bytes, PrefsValues& values, std::string& reason);

}  // namespace platform
