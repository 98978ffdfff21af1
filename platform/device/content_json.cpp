/*
 * Reads a content file, parses it as JSON under limits of size, depth and string length, and
 * renders values briefly for error messages. ReadContentText yields the raw bytes, and
 * ParseContentJson checks them before handing them to the parser. A Walk receives the parser's
 * events and keeps a stack of the open objects and lists, from which it names the place of a
 * refusal. Failures leave as ContentError. The Shown functions share one quoting and one
 * shortening helper.
 */
#include "platform/device/content_json.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <set>
#include <vector>

namespace platform {
namespace {

using nlohmann::json;

constexpr std::size_t kShownLength = 48;
constexpr std::size_t kShownKeyLength = 40;
constexpr int kShownDepth = 2;  // deeper lists and objects show as [...] and {...}

std::string Count(std::size_t bytes) {
    return std::to_string(bytes);
}

// "line 3, column 7" of the byte at `at`, counted as an editor counts them.
std::string Where(const std::string& text, std::size_t at) {
    std::size_t line = 1, lineStart = 0;
    for (std::size_t i = 0; i < at; ++i)
        if (text[i] == '\n') ++line, lineStart = i + 1;
    return "line " + Count(line) + ", column " + Count(at - lineStart + 1);
}

// Appends `text` quoted and escaped as JSON writes it, stopping once `out` reaches `most`.
void AppendQuoted(const std::string& text, std::size_t most, std::string& out) {
    out += '"';
    for (char c : text) {
        // Callers pass kShownLength + 1, so text abandoned here is already over the limit and
        // Shortened is sure to mark it with "...".
        if (out.size() >= most) return;
        switch (c) {
            case '"':
                out += "\\\"";
                break;
            case '\\':
                out += "\\\\";
                break;
            case '\n':
                out += "\\n";
                break;
            case '\r':
                out += "\\r";
                break;
            case '\t':
                out += "\\t";
                break;
            default:
                if (static_cast<unsigned char>(c) < 0x20) {
                    char escaped[8];
                    std::snprintf(escaped, sizeof escaped, "\\u%04x", static_cast<unsigned>(c));
                    out += escaped;
                } else {
                    out += c;
                }
        }
    }
    out += '"';
}

// Strings go to AppendQuoted and never to dump(), which throws on invalid UTF-8.
void Render(const json& value, int depth, std::string& out) {
    if (value.is_string()) return AppendQuoted(value.get_ref<const std::string&>(), kShownLength + 1, out);
    if (!value.is_object() && !value.is_array()) {
        out += value.dump();
        return;
    }
    const bool object = value.is_object();
    // Empty lists and objects are shown as they are at any depth. {"a":{"b":[1]}} becomes
    // {"a":{"b":[...]}}, as the list sits at depth 2.
    if (depth >= kShownDepth && !value.empty()) {
        out += object ? "{...}" : "[...]";
        return;
    }
    out += object ? '{' : '[';
    bool first = true;
    // Stops adding entries once the text is too long to be shown whole, so a huge list costs
    // little.
    for (auto it = value.begin(); it != value.end() && out.size() <= kShownLength; ++it) {
        if (!first) out += ',';
        first = false;
        if (object) {
            AppendQuoted(it.key(), kShownLength + 1, out);
            out += ':';
        }
        Render(*it, depth + 1, out);
    }
    out += object ? '}' : ']';
}

std::string Shortened(std::string text, std::size_t most = kShownLength) {
    if (text.size() <= most) return text;
    // Leaves room for the dots, then backs out of a split UTF-8 character: with a limit of 48 the
    // cut is at 45, and if byte 45 is the second of a character it moves to 44.
    std::size_t cut = most - 3;
    while (cut > 0 && (static_cast<unsigned char>(text[cut]) & 0xc0) == 0x80)
        --cut;
    return text.substr(0, cut) + "...";
}

// Follows the parser through the document, so a refusal can name the field it is in, and refuses
// what the parser itself lets through: keys given twice, nesting too deep, strings too long.
class Walk {
public:
    explicit Walk(const std::string& fileName) : fileName_(fileName) {}

    // The parser's callback. Returning true keeps the value in the result; a refusal is thrown.
    bool operator()(int, json::parse_event_t event, json& parsed) {
        using Event = json::parse_event_t;
        switch (event) {
            case Event::object_start:
            case Event::array_start:
                // Tested before the push, so exactly kMaxJsonDepth levels may be open at once.
                if (frames_.size() >= static_cast<std::size_t>(kMaxJsonDepth))
                    Fail("nested deeper than " + std::to_string(kMaxJsonDepth) + " levels");
                frames_.push_back({event == Event::object_start, 0, {}, {}});
                break;
            case Event::key: {
                const auto& key = parsed.get_ref<const std::string&>();
                Frame& frame = frames_.back();
                frame.key.clear();  // a refusal of this key names the object it is in
                if (key.size() > kMaxJsonString)
                    Fail("a key of " + Count(key.size()) + " bytes, " + ShownString(key) +
                         "; keys are at most " + Count(kMaxJsonString));
                frame.key = key;
                // The key is stored in the frame first, so the message for a repeated key includes
                // its name in the path.
                if (!frame.keys.insert(key).second)
                    Fail("given a second time in one object; each key appears once");
                break;
            }
            case Event::value:
                if (parsed.is_string() && parsed.get_ref<const std::string&>().size() > kMaxJsonString)
                    Fail("a string of " + Count(parsed.get_ref<const std::string&>().size()) +
                         " bytes; strings are at most " + Count(kMaxJsonString));
                Next();
                break;
            case Event::object_end:
            case Event::array_end:
                frames_.pop_back();
                // The container just closed was itself an entry of the one around it, so the outer
                // index advances after the pop.
                Next();
                break;
        }
        return true;
    }

private:
    struct Frame {
        bool object;
        std::size_t index;  // the next entry's, in a list
        std::string key;    // the current entry's, in an object
        std::set<std::string> keys;
    };

    // Advances only in lists; in an object the next key event moves the position. In [1, [2, x]] a
    // refusal of x reads "[1][1]".
    void Next() {
        if (!frames_.empty() && !frames_.back().object) ++frames_.back().index;
    }

    [[noreturn]] void Fail(const std::string& what) const {
        std::string path;
        // Goes from the outermost frame inwards, giving paths like "units[2].name". An object
        // whose key is not yet known adds nothing.
        for (const Frame& frame : frames_) {
            if (!frame.object) {
                path += "[" + Count(frame.index) + "]";
            } else if (!frame.key.empty()) {
                if (!path.empty()) path += '.';
                path += ShownKey(frame.key);
            }
        }
        throw ContentError(fileName_ + ": " + (path.empty() ? std::string() : path + ": ") + what);
    }

    const std::string& fileName_;
    std::vector<Frame> frames_;
};

}  // namespace

std::string ReadContentText(const std::string& path) {
    std::error_code error;
    // Opening a folder can succeed on some systems and fail only on reading, so it is tested
    // first. With the error code a missing path does not throw here; the open below reports it.
    if (std::filesystem::is_directory(path, error)) throw ContentError(path + ": is a folder, not a file");
    std::ifstream in(path, std::ios::binary);
    if (!in) throw ContentError(path + ": cannot read the file (" + std::strerror(errno) + ")");
    std::string text;
    std::vector<char> buffer(64 * 1024);
    // The last block is usually short: read() then fails, but gcount() still tells how many bytes
    // arrived.
    while (in.read(buffer.data(), static_cast<std::streamsize>(buffer.size())) || in.gcount() > 0) {
        text.append(buffer.data(), static_cast<std::size_t>(in.gcount()));
        // Checked per block, so an oversized file is given up at most one buffer past the limit.
        if (text.size() > kMaxContentBytes)
            throw ContentError(path + ": more than " + Count(kMaxContentBytes) +
                               " bytes; a content file is smaller");
    }
    if (in.bad()) throw ContentError(path + ": cannot read the file");
    return text;
}

json ParseContentJson(const std::string& text, const std::string& fileName) {
    // Repeated here because text may be passed in without going through ReadContentText.
    if (text.size() > kMaxContentBytes)
        throw ContentError(fileName + ": " + Count(text.size()) + " bytes, more than the " +
                           Count(kMaxContentBytes) + " a content file may have");
    // The parser would take a NUL for the end of the text and never look at what follows it.
    if (const std::size_t nul = text.find('\0'); nul != std::string::npos)
        throw ContentError(fileName + ": " + Where(text, nul) + ": a NUL byte; a content file is text");
    Walk walk(fileName);
    try {
        // std::ref has the parser use this walk and not a copy. A ContentError thrown by it is not
        // a json::exception, so it passes the catch below unchanged.
        return json::parse(text, std::ref(walk));
    } catch (const json::exception& error) {
        // "[json.exception.parse_error.101] parse error at line 3, column 7: ..." without the prefix.
        std::string what = error.what();
        if (auto close = what.find("] "); what.rfind("[json.", 0) == 0 && close != std::string::npos)
            what = what.substr(close + 2);
        throw ContentError(fileName + ": " + what);
    }
}

std::string ShownJson(const json& value) {
    std::string text;
    Render(value, 0, text);
    return Shortened(std::move(text));
}

std::string ShownString(const std::string& text) {
    std::string quoted;
    AppendQuoted(text, kShownLength + 1, quoted);
    return Shortened(std::move(quoted));
}

// Keys are shown without quotes, since they form parts of a dotted path.
std::string ShownKey(const std::string& key) {
    return Shortened(key, kShownKeyLength);
}

}  // namespace platform
