/*
 * Turns the settings text into a BuildSettings, or throws ContentError at the first field that
 * breaks a rule. ParseBuildSettings walks the JSON from the top; Checker fetches each member,
 * checks its type and range and words the failure, and the free functions below it judge the form
 * of keys, ids, addresses and identifiers. Objects have their key names checked before their
 * members are read, so later steps can rely on the shape.
 */
#include "platform/device/build_settings.h"

#include <nlohmann/json.hpp>

#include <cstdio>
#include <initializer_list>

#include "platform/device/content_json.h"

namespace platform {
namespace {

using nlohmann::json;

// An ad network that takes longer than this to answer has failed; beyond it a wait would never end.
constexpr double kMaxLatencySeconds = 60.0;
constexpr std::size_t kMaxAddress = 512;
constexpr std::size_t kMaxPackageIdentifier = 255;

// Formats a limit for a message: %g gives "60" where std::to_string would give "60.000000".
std::string Plain(double number) {
    char text[32];
    std::snprintf(text, sizeof text, "%g", number);
    return text;
}

// Reads typed members out of parsed JSON. In its methods `key` is the name looked up in the
// parent, while `field` is the dotted path shown in messages, such as "latency" style nesting
// under "adNetwork". It holds a reference to the file name, so that string must outlive it.
class Checker {
public:
    explicit Checker(const std::string& fileName) : fileName_(fileName) {}

    [[noreturn]] void Fail(const std::string& field, const std::string& what) const {
        throw ContentError(fileName_ + ": " + field + ": " + what);
    }

    // The result refers into `parent` and is not a copy, so the parsed document must stay alive
    // while it is used.
    const json& Object(const json& parent, const std::string& key, const std::string& field,
                       std::initializer_list<const char*> allowed) const {
        const json& value = Member(parent, key, field);
        if (!value.is_object()) Fail(field, "expected an object, got " + ShownJson(value));
        RejectUnknown(value, field, allowed);
        return value;
    }

    // Called before the members are read, so a misspelt key is reported as unknown, with the
    // accepted names beside it, rather than as the right key missing.
    void RejectUnknown(const json& object, const std::string& field,
                       std::initializer_list<const char*> allowed) const {
        for (const auto& item : object.items()) {
            bool known = false;
            for (const char* name : allowed)
                known = known || item.key() == name;
            // At the top level `field` is empty and Join gives the key alone; deeper down it gives
            // a path such as "adUnits.banner".
            if (!known)
                Fail(Join(field, ShownKey(item.key())), "unknown field (known: " + Listed(allowed) + ")");
        }
    }

    std::string String(const json& parent, const std::string& key, const std::string& field,
                       std::size_t most) const {
        const json& value = Member(parent, key, field);
        if (!value.is_string()) Fail(field, "expected a string, got " + ShownJson(value));
        // A reference, so the length is checked before the text is copied for the caller.
        const std::string& text = value.get_ref<const std::string&>();
        if (text.size() > most)
            Fail(field, "expected at most " + std::to_string(most) + " characters, got " +
                            std::to_string(text.size()));
        return text;
    }

    // From `min` to `max`.
    double Number(const json& parent, const std::string& key, const std::string& field, double min,
                  double max) const {
        const json& value = Member(parent, key, field);
        if (!value.is_number()) Fail(field, "expected a number, got " + ShownJson(value));
        const double number = value.get<double>();
        // Written as a negation so that NaN, which fails both comparisons, would be refused as
        // well. Both ends are accepted.
        if (!(number >= min && number <= max))
            Fail(field,
                 "expected a number from " + Plain(min) + " to " + Plain(max) + ", got " + ShownJson(value));
        return number;
    }

    std::uint64_t WholeNumber(const json& parent, const std::string& key, const std::string& field) const {
        const json& value = Member(parent, key, field);
        // The library's parser stores an integer without a minus sign as unsigned, so 3 passes
        // while -3 and 3.0 are refused.
        if (!value.is_number_unsigned())
            Fail(field, "expected a whole number of 0 or more, got " + ShownJson(value));
        return value.get<std::uint64_t>();
    }

    static std::string Join(const std::string& field, const std::string& key) {
        return field.empty() ? key : field + "." + key;
    }

    static std::string Listed(std::initializer_list<const char*> names) {
        std::string listed;
        for (const char* name : names)
            listed += (listed.empty() ? "" : ", ") + std::string(name);
        return listed;
    }

private:
    const json& Member(const json& parent, const std::string& key, const std::string& field) const {
        // find is used because operator[] on a const object requires the key to exist.
        auto it = parent.find(key);
        if (it == parent.end()) Fail(field, "missing");
        return *it;
    }

    const std::string& fileName_;
};

std::string Quoted(const std::string& text) {
    return ShownString(text);
}

bool IsKeyCharacter(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' || c == '_';
}

// Uppercase digits are refused, so an id has one spelling and the later comparison for duplicates
// can be a plain string compare.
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
        // The first colon switches the loop from host characters to port digits; a second colon is
        // refused.
        if (c == ':') {
            if (port) return false;
            port = true;
        } else if (port ? !digit : !(letter || digit || c == '.' || c == '-')) {
            return false;
        }
    }
    // Even a lone trailing "/" counts as a path here.
    if (hostOnly && hostEnd != std::string::npos) return false;
    // The loop above looked at the host alone. This one covers the path and query too, refusing
    // spaces, control bytes and anything outside ASCII.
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
        // Catches an empty text, a leading dot and two dots in a row. It also catches a trailing
        // dot: for "com." the second pass starts at 4, the length of the text, where substr is
        // still valid and gives an empty part.
        if (part.empty()) return false;
        char first = part.front();
        if (!((first >= 'a' && first <= 'z') || (first >= 'A' && first <= 'Z'))) return false;
        for (char c : part) {
            // Uses the key's character set without the hyphen.
            if (!(IsKeyCharacter(c) && c != '-')) return false;
        }
        ++parts;
        if (end == std::string::npos) break;
        start = end + 1;
    }
    // "com.example.app" counts 3 parts and passes; "app" counts 1 and does not.
    return parts >= 2;
}

// Checks the length first, then stops at the first character outside the set. The message gives a
// position counted from 1 and shows that one character.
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
    const json root = ParseContentJson(text, fileName);
    Checker check(fileName);
    // The root has no parent to look it up in, so this check is made here rather than through
    // Checker::Object.
    if (!root.is_object())
        throw ContentError(fileName + ": expected an object at the top, got " + ShownJson(root));
    check.RejectUnknown(
        root, "",
        {"sdkKey", "adUnits", "appStoreAddress", "developerPageAddress", "packageIdentifier", "adNetwork"});

    BuildSettings settings;
    settings.sdkKey = check.String(root, "sdkKey", "sdkKey", kMaxJsonString);
    CheckSdkKey(check, settings.sdkKey);

    const json& units =
        check.Object(root, "adUnits", "adUnits", {"interstitial", "rewarded", "banner", "appOpen"});
    struct Unit {
        const char* key;
        std::string* target;
    };
    // Pairs each JSON key with the string it fills, so one loop can check and store the four ids.
    // The pointers lead into `settings`, which must stay in place until the loop ends. The order
    // decides which field is blamed for a duplicate: if banner repeats interstitial, the error is
    // reported at adUnits.banner and names adUnits.interstitial.
    Unit unitFields[] = {{"interstitial", &settings.adUnits.interstitial},
                         {"rewarded", &settings.adUnits.rewarded},
                         {"banner", &settings.adUnits.banner},
                         {"appOpen", &settings.adUnits.appOpen}};
    for (std::size_t i = 0; i < std::size(unitFields); ++i) {
        std::string field = std::string("adUnits.") + unitFields[i].key;
        std::string id = check.String(units, unitFields[i].key, field, kMaxJsonString);
        if (!IsLowerHex(id)) check.Fail(field, "expected 16 lowercase hex digits, got " + Quoted(id));
        // The network keeps readiness per unit; two formats on one unit would take each other's adverts.
        for (std::size_t j = 0; j < i; ++j) {
            // Entries before `i` have been stored by now, and the current id is stored after this
            // loop, so it is never compared with itself.
            if (*unitFields[j].target == id) {
                check.Fail(field,
                           std::string("the same id as adUnits.") + unitFields[j].key + ", " + Quoted(id));
            }
        }
        *unitFields[i].target = id;
    }

    settings.appStoreAddress = check.String(root, "appStoreAddress", "appStoreAddress", kMaxAddress);
    if (!IsHttpsAddress(settings.appStoreAddress, true)) {
        check.Fail("appStoreAddress",
                   "expected https:// and a host with no path (the page's path is added), got " +
                       Quoted(settings.appStoreAddress));
    }
    settings.developerPageAddress =
        check.String(root, "developerPageAddress", "developerPageAddress", kMaxAddress);
    if (!IsHttpsAddress(settings.developerPageAddress, false)) {
        check.Fail("developerPageAddress",
                   "expected an https:// address with a host, got " + Quoted(settings.developerPageAddress));
    }
    settings.packageIdentifier =
        check.String(root, "packageIdentifier", "packageIdentifier", kMaxPackageIdentifier);
    if (!IsPackageIdentifier(settings.packageIdentifier)) {
        check.Fail("packageIdentifier",
                   "expected dot-separated names like \"com.example.app\" (letters, digits and \"_\", each "
                   "starting with a letter), got " +
                       Quoted(settings.packageIdentifier));
    }

    const json& network =
        check.Object(root, "adNetwork", "adNetwork", {"fillRate", "latencySeconds", "seed"});
    settings.adNetwork.fillRate =
        static_cast<float>(check.Number(network, "fillRate", "adNetwork.fillRate", 0.0, 1.0));
    const json& latency = check.Object(network, "latencySeconds", "adNetwork.latencySeconds", {"min", "max"});
    // Kept as double until the two are compared, so the order is judged on the values as read and
    // not after rounding to float.
    const double minLatency =
        check.Number(latency, "min", "adNetwork.latencySeconds.min", 0.0, kMaxLatencySeconds);
    const double maxLatency =
        check.Number(latency, "max", "adNetwork.latencySeconds.max", 0.0, kMaxLatencySeconds);
    // Equal values pass, while min 2 with max 1 fails. Reading latency["min"] and latency["max"]
    // on a const object is valid because Number has already found both.
    if (maxLatency < minLatency) {
        check.Fail("adNetwork.latencySeconds.max", "expected at least min (" + ShownJson(latency["min"]) +
                                                       "), got " + ShownJson(latency["max"]));
    }
    // Narrowing cannot reverse the order: rounding to float may make two close values equal, but
    // it does not put min above max.
    settings.adNetwork.latencyMinSeconds = static_cast<float>(minLatency);
    settings.adNetwork.latencyMaxSeconds = static_cast<float>(maxLatency);
    // Read as an integer and not through Number, since a double cannot hold each whole number
    // above 2^53 exactly.
    settings.adNetwork.seed = check.WholeNumber(network, "seed", "adNetwork.seed");
    return settings;
}

// The path doubles as the file name in messages.
BuildSettings LoadBuildSettings(const std::string& path) {
    return ParseBuildSettings(ReadContentText(path), path);
}

}  // namespace platform
