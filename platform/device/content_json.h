#pragma once
// Reading a content or settings file's JSON strictly, so that what a person reads in the file is what
// the program reads: the whole file is one value with nothing after it, no object names a key twice,
// and no file is big or deep enough to cost more than a glance. Every refusal is a ContentError that
// names the file and, where there is one, the field.

#include <nlohmann/json.hpp>

#include <cstddef>
#include <string>

#include "platform/device/content_error.h"

namespace platform {

inline constexpr std::size_t kMaxContentBytes = 4u << 20;  // the largest level is well under 1 MB
inline constexpr int kMaxJsonDepth = 16;                   // a level nests 6 deep
inline constexpr std::size_t kMaxJsonString = 1024;        // any key or string, in bytes

// The whole file; refuses a folder, an unreadable file and one beyond kMaxContentBytes.
std::string ReadContentText(const std::string& path);

// `fileName` only names the file in messages.
nlohmann::json ParseContentJson(const std::string& text, const std::string& fileName);

// A short rendering of a value for messages: a few dozen characters at most, nested values elided.
std::string ShownJson(const nlohmann::json& value);
// A string as a message quotes it, shortened the same way.
std::string ShownString(const std::string& text);
// A key as a field's path names it: as it is, or its first few dozen bytes.
std::string ShownKey(const std::string& key);

}  // namespace platform
