#include "platform/prefs/web_prefs_store.h"

#include <fcntl.h>
#include <unistd.h>

#include <array>
#include <cerrno>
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
#include "platform/prefs/data_folder.h"

namespace platform {
namespace {

namespace fs = std::filesystem;
using Values = std::map<std::string, PrefsValue, std::less<>>;

constexpr const char* kMagic = "tram-prefs 1 crc32=";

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
    char text[9];
    std::snprintf(text, sizeof text, "%08x", value);
    return text;
}

// JSON has no infinities; they are written as these strings.
nlohmann::json FloatJson(float value) {
    if (std::isinf(value)) return value > 0 ? "inf" : "-inf";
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
    for (int n = 2; fs::exists(target, ec); ++n)
        target = base + "-" + std::to_string(n);
    fs::rename(file, target, ec);
    if (ec) error = ec.message();
    return !ec;
}

// Writes and flushes to the disk before returning; false with errno set on any failure.
bool WriteWhole(const fs::path& file, const std::string& bytes) {
    const int fd = ::open(file.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    if (fd < 0) return false;
    size_t done = 0;
    while (done < bytes.size()) {
        const ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
            const int saved = errno ? errno : EIO;
            ::close(fd);
            errno = saved;
            return false;
        }
        done += static_cast<size_t>(n);
    }
    const bool synced = ::fsync(fd) == 0;
    const int syncError = errno;
    const bool closed = ::close(fd) == 0;
    if (!synced) errno = syncError;
    return synced && closed;
}

}  // namespace

std::string SerializePrefs(const Values& values) {
    nlohmann::json ints = nlohmann::json::object();
    nlohmann::json floats = nlohmann::json::object();
    for (const auto& [key, value] : values) {
        if (const int* i = std::get_if<int>(&value))
            ints[key] = *i;
        else
            floats[key] = FloatJson(std::get<float>(value));
    }
    return SealPrefs(nlohmann::json{{"ints", ints}, {"floats", floats}}.dump() + "\n");
}

std::string SealPrefs(const std::string& body) {
    return kMagic + Hex8(Crc32(body)) + "\n" + body;
}

bool ParsePrefs(const std::string& bytes, Values& values, std::string& reason) {
    const size_t magic = std::strlen(kMagic);
    const size_t lineEnd = bytes.find('\n');
    if (bytes.compare(0, magic, kMagic) != 0 || lineEnd != magic + 8) {
        reason = bytes.empty() ? "the file is empty" : "not a saved-progress file of this game";
        return false;
    }
    const std::string body = bytes.substr(lineEnd + 1);
    if (bytes.compare(magic, 8, Hex8(Crc32(body))) != 0) {
        reason = "its checksum does not match: the file was cut short or changed";
        return false;
    }
    const nlohmann::json json = nlohmann::json::parse(body, nullptr, false);
    if (json.is_discarded() || !json.is_object() || !json.contains("ints") || !json["ints"].is_object() ||
        !json.contains("floats") || !json["floats"].is_object()) {
        reason = "its contents are not the expected \"ints\" and \"floats\" tables";
        return false;
    }
    Values read;
    for (const auto& [key, value] : json["ints"].items()) {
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
        if (read.count(key)) {
            reason = "\"" + key + "\" is both an int and a float";
            return false;
        }
        read[key] = f;
    }
    values = std::move(read);
    return true;
}

WebPrefsStore::WebPrefsStore(fs::path path, Values values)
    : path_(std::move(path)), values_(std::move(values)) {}

WebPrefsStore::OpenResult WebPrefsStore::OpenInFolder(const fs::path& folder) {
    if (auto check = EnsureDataFolder(folder); !check.Ok()) {
        OpenResult result;
        result.error = "prefs: " + check.error;
        return result;
    }
    return Open(folder / kWebPrefsFileName);
}

WebPrefsStore::OpenResult WebPrefsStore::Open(const fs::path& file) {
    OpenResult result;
    const fs::path folder = file.parent_path().empty() ? fs::path(".") : file.parent_path();
    std::error_code ec;
    if (!fs::is_directory(folder, ec)) {
        result.error = "prefs: the data folder " + folder.string() + " does not exist";
        return result;
    }
    // A temporary file is a write that never reached its rename: the file beside it is the last save.
    fs::remove(fs::path(file.string() + ".tmp"), ec);

    Values values;
    if (fs::exists(file, ec)) {
        std::ifstream in(file, std::ios::binary);
        const std::string bytes{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
        std::string reason;
        if (!in.good() && !in.eof()) reason = "cannot read it";
        if (reason.empty() && !ParsePrefs(bytes, values, reason)) values.clear();
        if (!reason.empty()) {
            std::string moveError;
            if (!MoveAside(file, result.movedAside, moveError)) {
                result.error = "prefs: cannot read " + file.string() + " (" + reason +
                               ") and cannot move it aside (" + moveError + ")";
                return result;
            }
            LogWarning("prefs: cannot read ", file.string(), " (", reason, "); moved it to ",
                       result.movedAside.filename().string(), " and started with fresh progress");
        }
    }
    result.store.reset(new WebPrefsStore(file, std::move(values)));
    return result;
}

std::optional<PrefsValue> WebPrefsStore::Read(std::string_view key) const {
    auto it = values_.find(key);
    if (it == values_.end()) return std::nullopt;
    return it->second;
}

void WebPrefsStore::Write(std::string_view key, PrefsValue value) {
    auto it = values_.find(key);
    if (it == values_.end())
        values_.emplace(std::string(key), value);
    else
        it->second = value;
    if (Batching())
        changedInBatch_ = true;
    else
        WriteFile();
}

void WebPrefsStore::CommitBatch() {
    if (!changedInBatch_) return;
    changedInBatch_ = false;
    WriteFile();
}

bool WebPrefsStore::Flush() {
    if (Batching()) return saved_ && !changedInBatch_;
    return saved_ || WriteFile();
}

bool WebPrefsStore::WriteFile() {
    const fs::path temporary(path_.string() + ".tmp");
    errno = 0;
    std::error_code failure;
    if (!WriteWhole(temporary, SerializePrefs(values_))) {
        failure = std::error_code(errno ? errno : EIO, std::generic_category());
        std::error_code ignored;
        fs::remove(temporary, ignored);
    } else {
        fs::rename(temporary, path_, failure);
    }
    const bool ok = !failure;
    if (!ok && saved_)
        LogError("prefs: cannot save to ", path_.string(), " (", failure.message(),
                 "); progress is kept in memory and saved with the next change");
    if (ok && !saved_) LogInfo("prefs: saving to ", path_.string(), " works again");
    saved_ = ok;
    if (ok && syncHook_) syncHook_();
    return ok;
}

}  // namespace platform
