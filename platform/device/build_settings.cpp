#include "platform/device/build_settings.h"

#include <nlohmann/json.hpp>

#include <cerrno>
#include <cstring>
#include <fstream>
#include <initializer_list>
#include <sstream>

namespace platform {
namespace {

using nlohmann::json;

class Checker {
public:
    explicit Checker(const std::string& fileName) : fileName_(fileName) {}

    [[noreturn]] void Fail(const std::string& field, const std::string& what) const {
        throw ContentError(fileName_ + ": " + field + ": " + what);
    }

    const json& Object(const json& parent, const std::string& key, const std::string& field,
                       std::initializer_list<const char*> allowed) const {
        const json& value = Member(parent, key, field);
        if (!value.is_object()) Fail(field, "expected an object, got " + value.dump());
        RejectUnknown(value, field, allowed);
        return value;
    }

    void RejectUnknown(const json& object, const std::string& field,
                       std::initializer_list<const char*> allowed) const {
        for (const auto& item : object.items()) {
            bool known = false;
            for (const char* name : allowed)
                known = known || item.key() == name;
            if (!known) Fail(Join(field, item.key()), "unknown field");
        }
    }

    std::string String(const json& parent, const std::string& key, const std::string& field) const {
        const json& value = Member(parent, key, field);
        if (!value.is_string()) Fail(field, "expected a string, got " + value.dump());
        return value.get<std::string>();
    }

    double Number(const json& parent, const std::string& key, const std::string& field) const {
        const json& value = Member(parent, key, field);
        if (!value.is_number()) Fail(field, "expected a number, got " + value.dump());
        return value.get<double>();
    }

    std::uint64_t WholeNumber(const json& parent, const std::string& key, const std::string& field) const {
        const json& value = Member(parent, key, field);
        if (!value.is_number_unsigned())
            Fail(field, "expected a whole number of 0 or more, got " + value.dump());
        return value.get<std::uint64_t>();
    }

    static std::string Join(const std::string& field, const std::string& key) {
        return field.empty() ? key : field + "." + key;
    }

private:
    const json& Member(const json& parent, const std::string& key, const std::string& field) const {
        auto it = parent.find(key);
        if (it == parent.end()) Fail(field, "missing");
        return *it;
    }

    const std::string& fileName_;
};

std::string Quoted(const std::string& text) {
    return json(text).dump();
}

bool IsKeyCharacter(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' || c == '_';
}

bool IsLowerHex(const std::string& text) {
    if (text.size() != 16) return false;
    for (char c : text) {
        if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'))) return false;
    }
    return true;
}

// https://host[:port], optionally with a path; the host is letters, digits, dots and hyphens.
bool IsHttpsAddress(const std::string& text, bool hostOnly) {
    const std::string scheme = "https://";
    if (text.rfind(scheme, 0) != 0) return false;
    std::size_t hostEnd = text.find_first_of("/?#", scheme.size());
    std::string host = text.substr(scheme.size(), hostEnd - scheme.size());
    if (host.empty() || host.front() == '.' || host.front() == '-') return false;
    bool port = false;
    for (char c : host) {
        bool letter = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
        bool digit = c >= '0' && c <= '9';
        if (c == ':') {
            if (port) return false;
            port = true;
        } else if (port ? !digit : !(letter || digit || c == '.' || c == '-')) {
            return false;
        }
    }
    if (hostOnly && hostEnd != std::string::npos) return false;
    for (char c : text) {
        auto byte = static_cast<unsigned char>(c);
        if (byte <= 0x20 || byte >= 0x7f) return false;
    }
    return true;
}

// Two or more dot-separated names, each a letter followed by letters, digits or "_".
bool IsPackageIdentifier(const std::string& text) {
    int parts = 0;
    std::size_t start = 0;
    while (true) {
        std::size_t end = text.find('.', start);
        std::string part = text.substr(start, end == std::string::npos ? std::string::npos : end - start);
        if (part.empty()) return false;
        char first = part.front();
        if (!((first >= 'a' && first <= 'z') || (first >= 'A' && first <= 'Z'))) return false;
        for (char c : part) {
            if (!(IsKeyCharacter(c) && c != '-')) return false;
        }
        ++parts;
        if (end == std::string::npos) break;
        start = end + 1;
    }
    return parts >= 2;
}

void CheckSdkKey(const Checker& check, const std::string& key) {
    const std::string expected = "expected 86 letters, digits, \"-\" or \"_\", got ";
    // The key is not echoed: a real one has no business in a log.
    if (key.size() != 86) check.Fail("sdkKey", expected + std::to_string(key.size()) + " characters");
    for (std::size_t i = 0; i < key.size(); ++i) {
        if (!IsKeyCharacter(key[i])) {
            check.Fail("sdkKey",
                       expected + Quoted(std::string(1, key[i])) + " at character " + std::to_string(i + 1));
        }
    }
}

}  // namespace

BuildSettings ParseBuildSettings(const std::string& text, const std::string& fileName) {
    json root;
    try {
        root = json::parse(text);
    } catch (const json::parse_error& error) {
        throw ContentError(fileName + ": not valid JSON (" + error.what() + ")");
    }
    Checker check(fileName);
    if (!root.is_object())
        throw ContentError(fileName + ": expected an object at the top, got " + root.dump());
    check.RejectUnknown(
        root, "",
        {"sdkKey", "adUnits", "storeWebAddress", "developerPageAddress", "packageIdentifier", "adNetwork"});

    BuildSettings settings;
    settings.sdkKey = check.String(root, "sdkKey", "sdkKey");
    CheckSdkKey(check, settings.sdkKey);

    const json& units =
        check.Object(root, "adUnits", "adUnits", {"interstitial", "rewarded", "banner", "appOpen"});
    struct Unit {
        const char* key;
        std::string* target;
    };
    Unit unitFields[] = {{"interstitial", &settings.adUnits.interstitial},
                         {"rewarded", &settings.adUnits.rewarded},
                         {"banner", &settings.adUnits.banner},
                         {"appOpen", &settings.adUnits.appOpen}};
    for (std::size_t i = 0; i < std::size(unitFields); ++i) {
        std::string field = std::string("adUnits.") + unitFields[i].key;
        std::string id = check.String(units, unitFields[i].key, field);
        if (!IsLowerHex(id)) check.Fail(field, "expected 16 lowercase hex digits, got " + Quoted(id));
        // The network keeps readiness per unit; two formats on one unit would take each other's adverts.
        for (std::size_t j = 0; j < i; ++j) {
            if (*unitFields[j].target == id) {
                check.Fail(field,
                           std::string("the same id as adUnits.") + unitFields[j].key + ", " + Quoted(id));
            }
        }
        *unitFields[i].target = id;
    }

    settings.storeWebAddress = check.String(root, "storeWebAddress", "storeWebAddress");
    if (!IsHttpsAddress(settings.storeWebAddress, true)) {
        check.Fail("storeWebAddress",
                   "expected https:// and a host with no path (the page's path is added), got " +
                       Quoted(settings.storeWebAddress));
    }
    settings.developerPageAddress = check.String(root, "developerPageAddress", "developerPageAddress");
    if (!IsHttpsAddress(settings.developerPageAddress, false)) {
        check.Fail("developerPageAddress",
                   "expected an https:// address with a host, got " + Quoted(settings.developerPageAddress));
    }
    settings.packageIdentifier = check.String(root, "packageIdentifier", "packageIdentifier");
    if (!IsPackageIdentifier(settings.packageIdentifier)) {
        check.Fail("packageIdentifier",
                   "expected dot-separated names like \"com.example.app\" (letters, digits and \"_\", each "
                   "starting with a letter), got " +
                       Quoted(settings.packageIdentifier));
    }

    const json& network =
        check.Object(root, "adNetwork", "adNetwork", {"fillRate", "latencySeconds", "seed"});
    double fillRate = check.Number(network, "fillRate", "adNetwork.fillRate");
    if (!(fillRate >= 0.0 && fillRate <= 1.0)) {
        check.Fail("adNetwork.fillRate", "expected a number from 0 to 1, got " + network["fillRate"].dump());
    }
    settings.adNetwork.fillRate = static_cast<float>(fillRate);
    const json& latency = check.Object(network, "latencySeconds", "adNetwork.latencySeconds", {"min", "max"});
    double minLatency = check.Number(latency, "min", "adNetwork.latencySeconds.min");
    double maxLatency = check.Number(latency, "max", "adNetwork.latencySeconds.max");
    if (!(minLatency >= 0.0)) {
        check.Fail("adNetwork.latencySeconds.min", "expected 0 or more, got " + latency["min"].dump());
    }
    if (!(maxLatency >= minLatency)) {
        check.Fail("adNetwork.latencySeconds.max",
                   "expected at least min (" + latency["min"].dump() + "), got " + latency["max"].dump());
    }
    settings.adNetwork.latencyMinSeconds = static_cast<float>(minLatency);
    settings.adNetwork.latencyMaxSeconds = static_cast<float>(maxLatency);
    settings.adNetwork.seed = check.WholeNumber(network, "seed", "adNetwork.seed");
    return settings;
}

BuildSettings LoadBuildSettings(const std::string& path) {
    std::ifstream file(path, std::ios::binary);
    if (!file) throw ContentError(path + ": cannot read the file (" + std::strerror(errno) + ")");
    std::ostringstream text;
    text << file.rdbuf();
    return ParseBuildSettings(text.str(), path);
}

}  // namespace platform
