#pragma once
// A content or settings file that cannot be used. The message names the file and the field, so the
// program can print it as it is and stop: it is made one readable line on the way in, whatever bytes
// the file held.

#include <cstddef>
#include <stdexcept>
#include <string>
#include <string_view>

namespace platform {

inline constexpr std::size_t kMaxMessageLength = 400;

// `text` as a terminal may show it: control bytes, broken UTF-8 and characters that reorder or hide
// text are escaped (\x07, \u202e), and beyond `most` bytes the middle gives way to " ... ".
std::string ReadableLine(std::string_view text, std::size_t most = kMaxMessageLength);

class ContentError : public std::runtime_error {
public:
    explicit ContentError(std::string_view message) : std::runtime_error(ReadableLine(message)) {}
};

}  // namespace platform
