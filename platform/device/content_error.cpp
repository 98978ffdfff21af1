#include "platform/device/content_error.h"

#include <cstdint>
#include <cstdio>

namespace platform {
namespace {

// The length of the well-formed UTF-8 sequence at `at`, and its code point; 0 when it is not one.
std::size_t Utf8At(std::string_view text, std::size_t at, std::uint32_t& point) {
    const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(text[i]); };
    const unsigned char lead = byte(at);
    std::size_t length = 0;
    if (lead >= 0xc2 && lead <= 0xdf) {
        length = 2, point = lead & 0x1fu;
    } else if (lead >= 0xe0 && lead <= 0xef) {
        length = 3, point = lead & 0x0fu;
    } else if (lead >= 0xf0 && lead <= 0xf4) {
        length = 4, point = lead & 0x07u;
    } else {
        return 0;
    }
    if (at + length > text.size()) return 0;
    for (std::size_t i = 1; i < length; ++i) {
        if ((byte(at + i) & 0xc0) != 0x80) return 0;
        point = (point << 6) | (byte(at + i) & 0x3fu);
    }
    // Overlong forms, surrogates and points beyond Unicode are not text.
    const std::uint32_t least[] = {0, 0, 0x80, 0x800, 0x10000};
    if (point < least[length] || (point >= 0xd800 && point <= 0xdfff) || point > 0x10ffff) return 0;
    return length;
}

// C1 controls, zero-width and direction marks, line and paragraph separators, the byte-order mark.
bool Hidden(std::uint32_t point) {
    return (point >= 0x80 && point <= 0x9f) || (point >= 0x200b && point <= 0x200f) ||
           (point >= 0x2028 && point <= 0x202e) || (point >= 0x2060 && point <= 0x206f) || point == 0xfeff;
}

// Where a cut may fall: not inside a character. Broken text has no characters to keep whole, so a
// run of continuation bytes longer than a character's is cut anywhere.
std::size_t Before(std::string_view text, std::size_t at) {
    for (int step = 0; step < 3 && at > 0 && at < text.size(); ++step) {
        if ((static_cast<unsigned char>(text[at]) & 0xc0) != 0x80) break;
        --at;
    }
    return at;
}

std::size_t After(std::string_view text, std::size_t at) {
    for (int step = 0; step < 3 && at < text.size(); ++step) {
        if ((static_cast<unsigned char>(text[at]) & 0xc0) != 0x80) break;
        ++at;
    }
    return at;
}

std::string Escaped(std::string_view text) {
    std::string line;
    line.reserve(text.size());
    for (std::size_t i = 0; i < text.size();) {
        const auto c = static_cast<unsigned char>(text[i]);
        if (c >= 0x20 && c < 0x7f) {
            line += static_cast<char>(c);
            ++i;
            continue;
        }
        char escaped[12];
        std::uint32_t point = 0;
        const std::size_t length = c >= 0x80 ? Utf8At(text, i, point) : 0;
        if (length > 0 && !Hidden(point)) {
            line.append(text.substr(i, length));
        } else if (length > 0) {
            std::snprintf(escaped, sizeof escaped, "\\u%04x", static_cast<unsigned>(point));
            line += escaped;
        } else {
            std::snprintf(escaped, sizeof escaped, "\\x%02x", c);
            line += escaped;
        }
        i += length > 0 ? length : 1;
    }
    return line;
}

}  // namespace

std::string ReadableLine(std::string_view text, std::size_t most) {
    // Only the two ends of a long text can show, so only they are escaped.
    std::string line;
    if (text.size() > 4 * most) {
        const std::size_t head = Before(text, 2 * most), tail = After(text, text.size() - 2 * most);
        line = Escaped(text.substr(0, head)) + " ... " + Escaped(text.substr(tail));
    } else {
        line = Escaped(text);
    }
    if (line.size() <= most) return line;
    const std::size_t head = Before(line, most * 2 / 3);
    const std::size_t tail = After(line, line.size() - (most - head - 5));
    return line.substr(0, head) + " ... " + line.substr(tail);
}

}  // namespace platform
