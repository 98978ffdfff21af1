#pragma once
// Reading content files field by field. Every read names the field's path, so a refusal reads
//   assets/levels/7.json: track.anchors[2].handleB: expected 3 numbers, got "12,3"
// and nothing that passes a read is missing, of the wrong type, out of its range or not finite. The
// text itself is read strictly first (see platform/device/content_json.h).

#include <nlohmann/json.hpp>

#include <cstdint>
#include <initializer_list>
#include <optional>
#include <string>

#include "platform/core/math.h"
#include "platform/device/content_json.h"

namespace content {

using ContentError = platform::ContentError;

class JsonField final {
public:
    JsonField(const nlohmann::json& value, std::string path, const std::string& file)
        : value_(&value), path_(std::move(path)), file_(&file) {}

    const std::string& path() const { return path_; }
    const nlohmann::json& raw() const { return *value_; }

    [[noreturn]] void Fail(const std::string& what) const;

    // An object whose keys are all among `allowed`.
    const JsonField& Object(std::initializer_list<const char*> allowed) const;
    JsonField operator[](const char* key) const;  // missing: refused
    bool Has(const char* key) const;
    std::optional<JsonField> Find(const char* key) const;

    size_t ArraySize() const;             // refused unless an array
    size_t ArraySize(size_t most) const;  // and refused beyond `most` entries
    JsonField At(size_t index) const;

    double Number() const;  // finite
    float Float(float min, float max) const;
    int Int(int min, int max) const;
    std::uint64_t Seed() const;  // a whole number of 0 or more
    bool Bool() const;
    std::string String(size_t most) const;  // at most `most` characters
    // One of `choices`; its index.
    int Choice(std::initializer_list<const char*> choices) const;
    platform::Vec3 Vec3() const;
    platform::Vec2 Vec2() const;
    // "#rrggbb" or "#rrggbbaa".
    platform::Color Color() const;
    // [min, max] with min <= max, both within the bounds.
    platform::Vec2 Range(float min, float max) const;

    // Optional fields with a default.
    float FloatOr(const char* key, float fallback, float min, float max) const;
    int IntOr(const char* key, int fallback, int min, int max) const;
    bool BoolOr(const char* key, bool fallback) const;
    platform::Color ColorOr(const char* key, platform::Color fallback) const;

private:
    const nlohmann::json* value_;
    std::string path_;
    const std::string* file_;
};

// The document's root; a syntax error is refused with its line and column.
class JsonDocument final {
public:
    JsonDocument(const std::string& text, std::string file);
    JsonField Root() const { return JsonField(json_, "", file_); }

private:
    std::string file_;
    nlohmann::json json_;
};

// The whole file, or a ContentError naming it when it cannot be read or is far too big.
std::string ReadContentFile(const std::string& path);

// A short rendering of a value for messages.
inline std::string Shown(const nlohmann::json& value) {
    return platform::ShownJson(value);
}
// A number as a person writes it: 0.3, not 0.30000001192092896.
std::string ShownNumber(double value);

}  // namespace content
