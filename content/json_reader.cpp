/*
 * Checks parsed JSON one value at a time and throws a ContentError as soon as a value does not
 * fit. A JsonField is a small view: it points at a value and a file name held elsewhere, such as
 * in a JsonDocument, which must therefore outlive it, and it carries its own copy of the path.
 * Indexing makes child views with a longer path. Fail does not return, so the lines after a check
 * can rely on it.
 */
#include "content/json_reader.h"

#include <cmath>
#include <cstdio>

namespace content {
namespace {

using nlohmann::json;

std::string Join(const std::string& path, const std::string& key) {
    const std::string shown = platform::ShownKey(key);
    return path.empty() ? shown : path + "." + shown;
}

// Counts UTF-8 code points by skipping the continuation bytes, which have the form 10xxxxxx: an
// accented letter stored in two bytes counts once.
size_t Characters(const std::string& text) {
    size_t count = 0;
    for (char c : text)
        count += (static_cast<unsigned char>(c) & 0xc0) != 0x80;
    return count;
}

int HexDigit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

}  // namespace

std::string ShownNumber(double value) {
    char text[32];
    // %g keeps six significant digits, which hides the tail a float gains when widened to double;
    // 1234567 comes out as 1.23457e+06.
    std::snprintf(text, sizeof text, "%g", value);
    return text;
}

void JsonField::Fail(const std::string& what) const {
    throw ContentError(*file_ + ": " + (path_.empty() ? std::string() : path_ + ": ") + what);
}

// Refuses keys outside the list but does not ask for the listed ones to be present; operator[]
// does that when they are read. Returns the field itself so that calls can be chained.
const JsonField& JsonField::Object(std::initializer_list<const char*> allowed) const {
    if (!value_->is_object()) Fail("expected an object, got " + Shown(*value_));
    for (const auto& item : value_->items()) {
        bool known = false;
        std::string listed;
        for (const char* name : allowed) {
            known = known || item.key() == name;
            listed += (listed.empty() ? "" : ", ") + std::string(name);
        }
        // Raised through a field made for the unknown key, so that the message names the key and
        // not the object around it.
        if (!known)
            JsonField(item.value(), Join(path_, item.key()), *file_)
                .Fail("unknown field (known: " + listed + ")");
    }
    return *this;
}

JsonField JsonField::operator[](const char* key) const {
    if (!value_->is_object()) Fail("expected an object, got " + Shown(*value_));
    auto it = value_->find(key);
    if (it == value_->end()) JsonField(*value_, Join(path_, key), *file_).Fail("missing");
    return JsonField(*it, Join(path_, key), *file_);
}

// Answers false for a value that is no object, so Find and the defaulted reads do not refuse one;
// Object does. A key holding null counts as present and is then refused by the typed read.
bool JsonField::Has(const char* key) const {
    return value_->is_object() && value_->contains(key);
}

std::optional<JsonField> JsonField::Find(const char* key) const {
    if (!Has(key)) return std::nullopt;
    return (*this)[key];
}

size_t JsonField::ArraySize() const {
    if (!value_->is_array()) Fail("expected a list, got " + Shown(*value_));
    return value_->size();
}

size_t JsonField::ArraySize(size_t most) const {
    const size_t size = ArraySize();
    if (size > most)
        Fail("expected at most " + std::to_string(most) + " entries, got " + std::to_string(size));
    return size;
}

JsonField JsonField::At(size_t index) const {
    if (index >= ArraySize()) Fail("has no entry " + std::to_string(index));
    return JsonField((*value_)[index], path_ + "[" + std::to_string(index) + "]", *file_);
}

double JsonField::Number() const {
    if (!value_->is_number()) Fail("expected a number, got " + Shown(*value_));
    const double number = value_->get<double>();
    if (!std::isfinite(number)) Fail("expected a finite number, got " + Shown(*value_));
    return number;
}

// Compares in double before narrowing, so a number too big for a float is refused instead of
// turning infinite.
float JsonField::Float(float min, float max) const {
    const double number = Number();
    if (number < min || number > max)
        Fail("expected a number from " + ShownNumber(min) + " to " + ShownNumber(max) + ", got " +
             Shown(*value_));
    return static_cast<float>(number);
}

int JsonField::Int(int min, int max) const {
    if (!value_->is_number_integer()) Fail("expected a whole number, got " + Shown(*value_));
    // Beyond the signed range a whole number reads as unsigned; it is out of range either way.
    const bool huge = value_->is_number_unsigned() && value_->get<std::uint64_t>() > 0x7fffffffu;
    // One past max is sure to fail the range check and fits in 64 bits: with max 9, 3000000000
    // becomes 10 and is refused, while the message still shows the value itself.
    const auto number = huge ? std::int64_t{max} + 1 : value_->get<std::int64_t>();
    if (number < min || number > max)
        Fail("expected a whole number from " + std::to_string(min) + " to " + std::to_string(max) + ", got " +
             Shown(*value_));
    return static_cast<int>(number);
}

std::uint64_t JsonField::Seed() const {
    // The parser stores whole numbers from 0 up as unsigned, so this turns away negatives and
    // fractions alike and keeps the full 64-bit range.
    if (!value_->is_number_unsigned()) Fail("expected a whole number of 0 or more, got " + Shown(*value_));
    return value_->get<std::uint64_t>();
}

bool JsonField::Bool() const {
    if (!value_->is_boolean()) Fail("expected true or false, got " + Shown(*value_));
    return value_->get<bool>();
}

std::string JsonField::String(size_t most) const {
    if (!value_->is_string()) Fail("expected a string, got " + Shown(*value_));
    const std::string& text = value_->get_ref<const std::string&>();
    if (const size_t length = Characters(text); length > most)
        Fail("expected at most " + std::to_string(most) + " characters, got " + std::to_string(length) +
             ", " + Shown(*value_));
    return text;
}

// The result is the position in the list, and callers use it as an index or enum value, so the
// order of the choices matters. Matching is exact, including case.
int JsonField::Choice(std::initializer_list<const char*> choices) const {
    if (!value_->is_string()) Fail("expected a string, got " + Shown(*value_));
    const std::string& text = value_->get_ref<const std::string&>();
    int index = 0;
    std::string listed;
    for (const char* choice : choices) {
        if (text == choice) return index;
        listed += (index++ ? ", " : "") + json(choice).dump();
    }
    Fail("expected one of " + listed + ", got " + Shown(*value_));
}

platform::Vec3 JsonField::Vec3() const {
    const bool shaped = value_->is_array() && value_->size() == 3 && (*value_)[0].is_number() &&
                        (*value_)[1].is_number() && (*value_)[2].is_number();
    if (!shaped) Fail("expected 3 numbers, got " + Shown(*value_));
    platform::Vec3 v;
    for (int i = 0; i < 3; ++i)
        v[i] = static_cast<float>(At(static_cast<size_t>(i)).Number());
    // Number has checked the doubles; this catches values such as 1e39, which are finite as a
    // double but not as a float.
    if (!std::isfinite(v.x) || !std::isfinite(v.y) || !std::isfinite(v.z))
        Fail("expected 3 finite numbers, got " + Shown(*value_));
    return v;
}

platform::Vec2 JsonField::Vec2() const {
    const bool shaped =
        value_->is_array() && value_->size() == 2 && (*value_)[0].is_number() && (*value_)[1].is_number();
    if (!shaped) Fail("expected 2 numbers, got " + Shown(*value_));
    platform::Vec2 v;
    for (int i = 0; i < 2; ++i)
        v[i] = static_cast<float>(At(static_cast<size_t>(i)).Number());
    if (!std::isfinite(v.x) || !std::isfinite(v.y)) Fail("expected 2 finite numbers, got " + Shown(*value_));
    return v;
}

platform::Vec2 JsonField::Range(float min, float max) const {
    const platform::Vec2 range = Vec2();
    if (range.x > range.y) Fail("expected [low, high] with low <= high, got " + Shown(*value_));
    // With low <= high already known, testing low against min and high against max covers both
    // ends. Equal ends, such as [5, 5], are in order.
    if (range.x < min || range.y > max)
        Fail("expected numbers from " + ShownNumber(min) + " to " + ShownNumber(max) + ", got " +
             Shown(*value_));
    return range;
}

platform::Color JsonField::Color() const {
    const bool text = value_->is_string();
    const std::string hex = text ? value_->get<std::string>() : std::string();
    bool shaped = text && (hex.size() == 7 || hex.size() == 9) && hex[0] == '#';
    for (size_t i = 1; shaped && i < hex.size(); ++i)
        shaped = HexDigit(hex[i]) >= 0;
    if (!shaped) Fail("expected a colour \"#rrggbb\", got " + Shown(*value_));
    // Two digits make one byte: in #ff8000 the green pair 80 gives 8 * 16 + 0 = 128, and 128 / 255
    // is about 0.502.
    auto channel = [&](size_t at) {
        return static_cast<float>(HexDigit(hex[at]) * 16 + HexDigit(hex[at + 1])) / 255.0f;
    };
    return {channel(1), channel(3), channel(5), hex.size() == 9 ? channel(7) : 1.0f};
}

// The bounds apply to a value from the file; the fallback is returned unchecked.
float JsonField::FloatOr(const char* key, float fallback, float min, float max) const {
    auto field = Find(key);
    return field ? field->Float(min, max) : fallback;
}

int JsonField::IntOr(const char* key, int fallback, int min, int max) const {
    auto field = Find(key);
    return field ? field->Int(min, max) : fallback;
}

bool JsonField::BoolOr(const char* key, bool fallback) const {
    auto field = Find(key);
    return field ? field->Bool() : fallback;
}

platform::Color JsonField::ColorOr(const char* key, platform::Color fallback) const {
    auto field = Find(key);
    return field ? field->Color() : fallback;
}

// file_ is declared before json_ and so is set first; the parser is given file_ because file has
// been moved from by then.
JsonDocument::JsonDocument(const std::string& text, std::string file)
    : file_(std::move(file)), json_(platform::ParseContentJson(text, file_)) {}

std::string ReadContentFile(const std::string& path) {
    return platform::ReadContentText(path);
}

}  // namespace content
