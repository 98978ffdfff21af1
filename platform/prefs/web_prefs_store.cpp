/*
 * Keeps int and float values in memory and turns them to JSON text and back. Opening asks the
 * records for their body first; when that gives no values, the older checksummed file is read and
 * what it holds is put into the records at once. After that reads come from values_ alone, while a
 * write changes values_ and also pending_, the set not yet handed over. Commit passes pending_ to
 * the records and empties it, straight after a write or at the end of a batch. The parsers fill a
 * map of their own first, so a refused text leaves the caller's values as they were.
 */
#include "platform/prefs/web_prefs_store.h"

#include <array>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <fstream>
#include <iterator>
#include <limits>
#include <nlohmann/json.hpp>

#include "platform/core/log.h"

namespace platform {
namespace {

namespace fs = std::filesystem;
using Values = PrefsValues;

// ParsePrefs finds the checksum by this text's length, so a change here makes it refuse files that
// were sealed before.
constexpr const char* kMagic = "tram-prefs 1 crc32=";

// Table-driven CRC-32, one lookup per byte. The table is built on the first call and kept. Empty
// input gives 0, since the start value and the final XOR cancel out.
std::uint32_t Crc32(const std::string& bytes) {
    static const std::array<std::uint32_t, 256> table = [] {
        std::array<std::uint32_t, 256> t{};
        for (std::uint32_t i = 0; i < 256; ++i) {
            std::uint32_t c = i;
            for (int k = 0; k < 8; ++k)
                c = (c & 1) ? 0xEDB88320u ^ (c >> 1) : c >> 1;
            t[i] = c;
        }
        return t;
    }();
    std::uint32_t crc = 0xFFFFFFFFu;
    for (unsigned char b : bytes)
        crc = table[(crc ^ b) & 0xFF] ^ (crc >> 8);
    return crc ^ 0xFFFFFFFFu;
}

std::string Hex8(std::uint32_t value) {
    // Eight digits and the terminator. The zero padding matters: ParsePrefs expects the line to
    // end exactly eight characters after the magic text.
    char text[9];
    std::snprintf(text, sizeof text, "%08x", value);
    return text;
}

// JSON has no infinities; they are written as these strings.
nlohmann::json FloatJson(float value) {
    if (std::isinf(value)) return value > 0 ? "inf" : "-inf";
    // Widening to double is exact, so the number read back narrows to the same float.
    return static_cast<double>(value);
}

bool FloatFromJson(const nlohmann::json& value, float& out) {
    if (value.is_string()) {
        if (value == "inf")
            out = std::numeric_limits<float>::infinity();
        else if (value == "-inf")
            out = -std::numeric_limits<float>::infinity();
        else
            return false;
        return true;
    }
    if (!value.is_number()) return false;
    const double d = value.get<double>();
    // The range is tested before the cast because converting a double beyond float's range is
    // undefined. 1e39, for one, is refused.
    if (!std::isfinite(d) || std::fabs(d) > std::numeric_limits<float>::max()) return false;
    out = static_cast<float>(d);
    return true;
}

std::string Timestamp() {
    std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    char text[32];
    std::strftime(text, sizeof text, "%Y%m%d-%H%M%S", &local);
    return text;
}

bool MoveAside(const fs::path& file, fs::path& target, std::string& error) {
    const std::string base = file.string() + ".broken-" + Timestamp();
    target = base;
    std::error_code ec;
    // Looks for a free name, since a rename may replace an existing file: the base name, then
    // "-2", "-3" and so on. If exists() itself fails it returns false, which ends the loop and
    // leaves the error to the rename.
    for (int n = 2; fs::exists(target, ec); ++n)
        target = base + "-" + std::to_string(n);
    fs::rename(file, target, ec);
    if (ec) error = ec.message();
    return !ec;
}

}  // namespace

std::string SerializePrefsBody(const Values& values) {
    // Both start as empty objects. A default json value would be written as null, which
    // ParsePrefsBody refuses when a table has no entries.
    nlohmann::json ints = nlohmann::json::object();
    nlohmann::json floats = nlohmann::json::object();
    for (const auto& [key, value] : values) {
        if (const int* i = std::get_if<int>(&value))
            ints[key] = *i;
        else
            floats[key] = FloatJson(std::get<float>(value));
    }
    return nlohmann::json{{"ints", ints}, {"floats", floats}}.dump() + "\n";
}

std::string SerializePrefs(const Values& values) {
    return SealPrefs(SerializePrefsBody(values));
}

std::string SealPrefs(const std::string& body) {
    return kMagic + Hex8(Crc32(body)) + "\n" + body;
}

bool ParsePrefsBody(const std::string& body, Values& values, std::string& reason) {
    // With exceptions turned off, malformed text comes back as a discarded value instead of a
    // throw.
    const nlohmann::json json = nlohmann::json::parse(body, nullptr, false);
    if (json.is_discarded() || !json.is_object() || !json.contains("ints") || !json["ints"].is_object() ||
        !json.contains("floats") || !json["floats"].is_object()) {
        reason = "its contents are not the expected \"ints\" and \"floats\" tables";
        return false;
    }
    Values read;
    for (const auto& [key, value] : json["ints"].items()) {
        // The range is checked in 64 bits before narrowing: 2147483648 is refused, not wrapped.
        // 3.0 is refused too, because the parser holds it as a float.
        if (!value.is_number_integer() || value.get<long long>() < std::numeric_limits<int>::min() ||
            value.get<long long>() > std::numeric_limits<int>::max()) {
            reason = "ints.\"" + key + "\" is not a 32-bit integer";
            return false;
        }
        read[key] = value.get<int>();
    }
    for (const auto& [key, value] : json["floats"].items()) {
        float f = 0.0f;
        if (!FloatFromJson(value, f)) {
            reason = "floats.\"" + key + "\" is not a number";
            return false;
        }
        // The two tables share one key space in the map, so a key in both would have no clear
        // type.
        if (read.count(key)) {
            reason = "\"" + key + "\" is both an int and a float";
            return false;
        }
        read[key] = f;
    }
    values = std::move(read);
    return true;
}

bool ParsePrefs(const std::string& bytes, Values& values, std::string& reason) {
    const size_t magic = std::strlen(kMagic);
    const size_t lineEnd = bytes.find('\n');
    // The magic text is 19 characters, so the first newline must stand at index 27 and the body
    // starts at 28. Passing this test also proves that the eight digits compared below exist.
    if (bytes.compare(0, magic, kMagic) != 0 || lineEnd != magic + 8) {
        reason = bytes.empty() ? "the file is empty" : "not a saved-progress file of this game";
        return false;
    }
    const std::string body = bytes.substr(lineEnd + 1);
    if (bytes.compare(magic, 8, Hex8(Crc32(body))) != 0) {
        reason = "its checksum does not match: the file was cut short or changed";
        return false;
    }
    return ParsePrefsBody(body, values, reason);
}

namespace {

// The older format's file, when there is one; a file that cannot be read is moved aside.
Values ReadOldFile(const fs::path& file, WebPrefsStore::OpenResult& result) {
    Values values;
    std::error_code ec;
    // A temporary file is a write that never reached its rename: the file beside it is the last save.
    fs::remove(fs::path(file.string() + ".tmp"), ec);
    if (!fs::exists(file, ec)) return values;
    std::ifstream in(file, std::ios::binary);
    const std::string bytes{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    std::string reason;
    // A file that would not open yields no bytes; setting the reason here keeps it from being
    // reported as empty.
    if (!in.good() && !in.eof()) reason = "cannot read it";
    if (reason.empty() && ParsePrefs(bytes, values, reason)) return values;
    values.clear();
    std::string moveError;
    if (MoveAside(file, result.movedAside, moveError))
        LogWarning("prefs: cannot read ", file.string(), " (", reason, "); moved it to ",
                   result.movedAside.filename().string(), " and started with fresh progress");
    else
        LogWarning("prefs: cannot read ", file.string(), " (", reason, ") and cannot move it aside (",
                   moveError, "); started with fresh progress");
    return values;
}

}  // namespace

WebPrefsStore::WebPrefsStore(std::unique_ptr<PrefsRecords> records, Values values)
    : records_(std::move(records)), values_(std::move(values)) {}

// Needs a non-null `records`. Failures on the way are logged and leave the values empty, so a
// store comes back in each case.
WebPrefsStore::OpenResult WebPrefsStore::Open(std::unique_ptr<PrefsRecords> records,
                                              const fs::path& oldFile) {
    OpenResult result;
    Values values;
    std::string body;
    std::string error;
    if (!records->Load(body, error)) {
        LogWarning("prefs: this browser's storage cannot be read (", error,
                   "); progress lasts only while the page is open");
    } else if (!body.empty() && !ParsePrefsBody(body, values, error)) {
        // Each record is checked as the page reads it, so this is a fault of the page's own.
        LogError("prefs: the browser's records cannot be read (", error, "); started with fresh progress");
        values.clear();
    }
    // Also reached with no values after a failed Load or a refused body, so the old file gets its
    // chance then too.
    if (values.empty()) {
        values = ReadOldFile(oldFile, result);
        if (!values.empty()) {
            // Must come before the move into the store below, which empties `values`.
            records->Put(values);
            result.migrated = true;
            LogInfo("prefs: carried ", values.size(), " saved values from ", oldFile.string(),
                    " into the browser's records");
        }
    }
    // The constructor is private, so std::make_unique could not call it.
    result.store.reset(new WebPrefsStore(std::move(records), std::move(values)));
    return result;
}

std::optional<PrefsValue> WebPrefsStore::Read(std::string_view key) const {
    auto it = values_.find(key);
    if (it == values_.end()) return std::nullopt;
    return it->second;
}

// Within a batch a key written twice goes out once, with its last value, while Read already sees
// each new value.
void WebPrefsStore::Write(std::string_view key, PrefsValue value) {
    values_.insert_or_assign(std::string(key), value);
    pending_.insert_or_assign(std::string(key), value);
    if (!Batching()) Commit();
}

void WebPrefsStore::CommitBatch() {
    Commit();
}

void WebPrefsStore::Commit() {
    if (pending_.empty()) return;
    // Put gets a reference to a map that is cleared on the next line, so an implementation must
    // copy what it needs before it returns.
    records_->Put(pending_);
    pending_.clear();
}

}  // namespace platform
