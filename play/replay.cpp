/*
 * Writes, checks and plays back recordings of a run as text: a fixed header, events by frame, an
 * end line and a checksum. A Recorder turns each frame's input into events, and WriteReplay prints
 * and seals them. On reading, Check passes lines from LineSource to Parser, which holds them to
 * the order and limits the writer keeps. ReadReplay then leaves a FileEvents that parses the file
 * a second time during play, while ParseReplay keeps the events in memory. ReplayCursor pulls from
 * either with one event of look-ahead, and ApplyInput feeds the input ones to the platform.
 */
#include "play/replay.h"

#include <cctype>
#include <cfloat>
#include <charconv>
#include <cinttypes>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <nlohmann/json.hpp>
#include <sstream>

#ifndef TRAM_BUILD_VERSION
// The name is compared whole with a replay's build line, so builds that leave the macro undefined
// accept one another's replays. A name given here has to pass the build line's own rule: letters,
// digits and ".-_+", at most 64.
#define TRAM_BUILD_VERSION "unknown"
#endif

namespace play {
namespace {

using Kind = ReplayEvent::Kind;

// The first line of a file must equal this exactly. A change to the lines or their order needs a
// new number here, or old files would be read by the wrong rules.
constexpr const char* kMagic = "tram replay 2";
// The format before content was named by a digest: it named a folder to read.
constexpr const char* kOldMagic = "tram replay 1";

// What a replay may hold. A note is a trace line of the program's own, a few hundred bytes; a line is
// a note with its frame number and room to spare.
constexpr size_t kMaxNote = 4096;
// Counts objects and arrays together, the outer object included: eight open at once pass, a ninth
// is refused.
constexpr int kMaxNoteDepth = 8;
// 4096 + 64 = 4160 bytes. A frame number takes at most 8 digits and " note " takes 6 more, so the
// longest note still fits.
constexpr size_t kMaxLine = kMaxNote + 64;
constexpr size_t kMaxPrefs = 256;
constexpr size_t kMaxPrefKey = 64;
constexpr int kMaxFrames = 100'000'000;          // as --frames
constexpr double kMaxPlaySeconds = 24 * 3600.0;  // a day of play
constexpr double kMinDt = 0.0001, kMaxDt = 1.0;  // the time steps a window or --fixed-dt gives
constexpr float kMaxScreen = 65536, kMaxPointer = 1e6f;
constexpr float kMaxAdSeconds = 60;  // as --ad-latency and the settings' latency

// Indexed by the value of platform::Key, so the order must follow the enum; the assert below
// checks the count alone. The reader goes through platform::ParseKeyName, which has to know the
// same names.
const char* const kKeyNames[] = {"up",     "down",   "left",      "right", "space",
                                 "return", "escape", "backspace", "f11"};
static_assert(std::size(kKeyNames) == static_cast<size_t>(platform::Key::Count), "a name for every key");

// Round-trips a float exactly.
std::string Float(double value) {
    char text[40];
    // Nine significant digits tell any two floats apart: 0.1f is written 0.100000001 and reads
    // back as the same float. A double that did not start as a float may lose digits.
    std::snprintf(text, sizeof text, "%.9g", value);
    return text;
}

// FNV-1a, fed as the text arrives.
struct Checksum {
    // The start value and the multiplier are part of the file format: change either and replays
    // already written no longer match their checksum line.
    std::uint64_t hash = 1469598103934665603ULL;
    void Add(const char* data, size_t size) {
        // Goes byte by byte, so the sum does not depend on how the text was cut up: "ab" then "c"
        // gives the same as "abc". LineSource relies on this when a line spans two blocks.
        for (size_t i = 0; i < size; ++i) {
            // Without the cast a byte above 0x7f would be negative where char is signed, and would
            // flip the upper bits of the hash too.
            hash ^= static_cast<unsigned char>(data[i]);
            hash *= 1099511628211ULL;
        }
    }
    void Add(char c) { Add(&c, 1); }
};

std::string Hex(std::uint64_t value) {
    char text[20];
    // Padded to 16 lowercase digits because the checksum is compared as text: 0x1f must come out
    // as 000000000000001f on both sides.
    std::snprintf(text, sizeof text, "%016" PRIx64, value);
    return text;
}

// A line as a message shows it: short, and with nothing a terminal would act on.
std::string Shown(std::string_view line) {
    // Counts bytes of the line, not of the result: a byte that needs escaping shows as four
    // characters, so 60 of them give 240.
    constexpr size_t kShown = 60;
    std::string shown = "\"";
    for (size_t i = 0; i < line.size() && i < kShown; ++i) {
        const auto c = static_cast<unsigned char>(line[i]);
        // The backslash is escaped as well, so a literal \x1b in the line cannot be mistaken for
        // an escaped control byte.
        if (c == '"' || c == '\\') {
            shown += '\\';
            shown += static_cast<char>(c);
        } else if (c >= 0x20 && c < 0x7f) {
            shown += static_cast<char>(c);
        } else {
            char escaped[8];
            std::snprintf(escaped, sizeof escaped, "\\x%02x", c);
            shown += escaped;
        }
    }
    return shown + (line.size() > kShown ? "...\"" : "\"");
}

// These words are the file format: Parser::EventLine compares against the same spellings, so a new
// kind needs both places. With no default in the switch, a compiler can warn about a kind left
// out.
const char* Word(Kind kind) {
    switch (kind) {
        case Kind::Dt:
            return "dt";
        case Kind::Size:
            return "size";
        case Kind::Pause:
            return "pause";
        case Kind::Advert:
            return "advert";
        case Kind::Note:
            return "note";
        case Kind::Demo:
            return "demo";
        case Kind::Down:
            return "down";
        case Kind::Up:
            return "up";
        case Kind::Cancel:
            return "cancel";
        case Kind::Move:
            return "move";
        case Kind::KeyDown:
            return "key-down";
        case Kind::KeyUp:
            return "key-up";
    }
    return "";
}

// Leaves frame and pre as ReplayEvent has them; the caller sets both where they matter.
ReplayEvent Event(Kind kind, float x = 0, float y = 0) {
    ReplayEvent event;
    event.kind = kind;
    event.x = x;
    event.y = y;
    return event;
}

std::string Line(const ReplayEvent& e) {
    // Builds "FRAME KIND ARGS", with " pre" last if the event came before the advert tick. A press
    // in frame 12 at (100, 200.5) becomes "12 down 100 200.5". The number of arguments must match
    // what Parser::EventLine expects for the kind.
    std::string line = std::to_string(e.frame) + " " + Word(e.kind);
    switch (e.kind) {
        case Kind::Dt:
        case Kind::Pause:
        case Kind::Demo:
            line += " " + Float(e.value);
            break;
        case Kind::Size:
        case Kind::Down:
        case Kind::Up:
        case Kind::Move:
            line += " " + Float(e.x) + " " + Float(e.y);
            break;
        case Kind::KeyDown:
        case Kind::KeyUp:
            line += std::string(" ") + kKeyNames[static_cast<size_t>(e.key)];
            break;
        case Kind::Advert:
        case Kind::Note:
            line += " " + e.text;
            break;
        case Kind::Cancel:
            break;
    }
    if (e.pre) line += " pre";
    return line;
}

// ---------------------------------------------------------------------------------------------------
// Reading: lines, then words, then values

// The file's lines, read in blocks: at most kMaxLine bytes of a line are kept, however long it is.
// A CR before a line's LF is dropped, so a copy whose line ends were changed reads as the original
// (and sums to the same checksum).
class LineSource {
public:
    // `offset` is where `in` already stands in the file, so that `start` stays a position in the
    // whole file after a seek. The stream is borrowed and must outlive this object.
    explicit LineSource(std::istream& in, std::uint64_t offset = 0) : in_(in), offset_(offset) {}

    // The next line, without its line end; false at the end of the file.
    bool Next(std::string& line) {
        line.clear();
        tooLong = false;
        newline = false;
        // Both are taken before a byte of the line is read. For the last line, `sumBefore` is
        // therefore the sum of the whole body, which is what the checksum line must match.
        start = offset_;
        sumBefore = sum_.hash;
        // heldCr means the last byte seen was a CR whose fate is still open: dropped if an LF
        // follows, kept if another byte or the end of the file does.
        bool any = false, heldCr = false;
        auto keep = [&](const char* data, size_t size) {
            sum_.Add(data, size);
            // Sums the whole line but stores at most kMaxLine + 1 bytes. The one extra byte proves
            // the line is too long, while an endless line costs no more memory and is still
            // covered by the checksum.
            const size_t room = kMaxLine + 1 - std::min(line.size(), kMaxLine + 1);
            line.append(data, std::min(size, room));
            if (line.size() > kMaxLine) tooLong = true;
        };
        while (pos_ < end_ || Fill()) {
            any = true;
            const char* from = buffer_ + pos_;
            const size_t left = end_ - pos_;
            const auto* lf = static_cast<const char*>(std::memchr(from, '\n', left));
            const size_t take = lf ? static_cast<size_t>(lf - from) : left;
            // Nothing is taken when a block starts with the LF. If the block before ended in
            // "ab\r", heldCr is still set here and the CR is neither kept nor summed.
            if (take > 0) {
                if (heldCr) keep("\r", 1);
                // Holds back one CR at most: of "\r\r\n" the first CR is kept and the second
                // dropped with the line end.
                heldCr = from[take - 1] == '\r';
                keep(from, take - (heldCr ? 1 : 0));
            }
            pos_ += take;
            offset_ += take;
            if (lf) {
                ++pos_;
                // The offset counts the raw bytes, dropped CRs included, so it can be used to
                // seek; the checksum does not count those CRs.
                ++offset_;
                newline = true;
                sum_.Add('\n');
                break;
            }
        }
        // The file ended right after a CR, so it was not part of a line end and belongs to the
        // line.
        if (heldCr && !newline) keep("\r", 1);
        // An empty line gives true with `line` empty. A last line without a line end also gives
        // true, and `newline` tells it apart.
        return any;
    }

    bool tooLong = false;
    bool newline = false;         // the line ended with a line end, not with the file
    std::uint64_t start = 0;      // where the line begins in the file
    std::uint64_t sumBefore = 0;  // the checksum of everything before it

private:
    bool Fill() {
        if (!in_) return false;
        // The last block is usually short, which sets the stream's fail bit, yet gcount still
        // gives the bytes that came. They are handed out first, and the next call stops at the
        // test above.
        in_.read(buffer_, sizeof buffer_);
        pos_ = 0;
        end_ = static_cast<size_t>(in_.gcount());
        return end_ > 0;
    }

    std::istream& in_;
    char buffer_[1 << 16];
    size_t pos_ = 0, end_ = 0;
    std::uint64_t offset_ = 0;
    Checksum sum_;
};

// The words of a line, one space apart: two spaces, a tab or a space at either end are refused.
std::vector<std::string_view> Words(std::string_view line) {
    // The views point into the caller's line and are good only as long as it is unchanged. The
    // result has at least one word, so words[0] is valid even for an empty line.
    std::vector<std::string_view> words;
    size_t from = 0;
    while (true) {
        const size_t space = line.find(' ', from);
        // Two spaces in a row give an empty word: "a  b" becomes "a", "" and "b". The word counts
        // and the number parsers of the callers then refuse it.
        words.push_back(line.substr(from, space == std::string_view::npos ? space : space - from));
        if (space == std::string_view::npos) break;
        from = space + 1;
    }
    return words;
}

// Bytes above 0x7e are refused whichever way char is signed: as negative values they fall under
// the first test, as large ones under the second.
bool Printable(std::string_view text) {
    for (char c : text)
        if (c < 0x20 || c > 0x7e) return false;
    return true;
}

template <typename Int>
bool ParseInteger(std::string_view word, Int min, Int max, Int& value) {
    // Read into a local, so `value` is untouched when the word is refused.
    Int read{};
    // from_chars takes no leading space or plus, no minus for an unsigned type, and reports a
    // number too big for Int as an error. The test on `end` refuses trailing text, such as "12x".
    const auto [end, error] = std::from_chars(word.data(), word.data() + word.size(), read);
    if (word.empty() || error != std::errc() || end != word.data() + word.size() || read < min || read > max)
        return false;
    value = read;
    return true;
}

// A number as the writer writes it: no spaces, no sign but minus, finite.
bool ParseReal(std::string_view word, double min, double max, double& value) {
    if (word.empty() || word.size() > 40 || word.front() == '+' || word.front() == ' ') return false;
    // strtod needs a terminated string, which a view does not promise. It also skips leading
    // spaces and takes a plus, so those are refused beforehand; it reads "inf" and "nan" too,
    // which isfinite turns away.
    const std::string text(word);
    char* end = nullptr;
    const double read = std::strtod(text.c_str(), &end);
    if (end != text.c_str() + text.size() || !std::isfinite(read) || read < min || read > max) return false;
    value = read;
    return true;
}

bool ParseFloat(std::string_view word, float min, float max, float& value) {
    if (word.empty() || word.size() > 40 || word.front() == '+' || word.front() == ' ') return false;
    const std::string text(word);
    char* end = nullptr;
    // strtof rounds the text once, straight to a float. Reading a double and narrowing it would
    // round twice and could land on a neighbouring value, so a written float might not come back
    // the same.
    const float read = std::strtof(text.c_str(), &end);
    if (end != text.c_str() + text.size() || !std::isfinite(read) || read < min || read > max) return false;
    value = read;
    return true;
}

// Uppercase is refused so that a value has one spelling and can be compared as text.
bool IsLowerHex(std::string_view word, size_t size) {
    if (word.size() != size) return false;
    for (char c : word)
        if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'))) return false;
    return true;
}

// A trace line of the program's own: a JSON object, shallow, named by its "event".
bool IsNote(std::string_view text) {
    // The size is tested before anything else, which bounds the work of the scan and the parse
    // below.
    if (text.size() > kMaxNote) return false;
    // The nesting first, so no reader ever goes deep.
    int depth = 0;
    // Brackets inside strings do not nest: {"event":"a","t":"[[["} has depth 1. `escaped` keeps \"
    // from ending the string.
    bool inString = false, escaped = false;
    for (char c : text) {
        if (inString) {
            if (escaped)
                escaped = false;
            else if (c == '\\')
                escaped = true;
            else if (c == '"')
                inString = false;
        } else if (c == '"') {
            inString = true;
        } else if (c == '{' || c == '[') {
            if (++depth > kMaxNoteDepth) return false;
        } else if (c == '}' || c == ']') {
            // A stray closer can take the depth below zero. That does not let deeper text through,
            // as the parse fails at that closer.
            --depth;
        }
    }
    // With exceptions off, text that is not JSON gives a discarded value, which is no object and
    // so fails the next test.
    const nlohmann::json note = nlohmann::json::parse(text.begin(), text.end(), nullptr, false);
    if (!note.is_object()) return false;
    const auto name = note.find("event");
    if (name == note.end() || !name->is_string()) return false;
    const std::string& event = name->get_ref<const std::string&>();
    // ReadNote counts on what is checked from here on: the event name exists, is a string and is
    // not empty.
    if (event.empty() || event.size() > 64) return false;
    for (char c : event)
        if (!((c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_')) return false;
    return true;
}

// The word "banner", a space and 16 lowercase hex digits make 23 characters, which is what the
// length test in the last line asks for.
bool IsAdvertAction(std::string_view text) {
    if (text == "close" || text == "click" || text == "watch" || text == "finish") return true;
    // A banner's ad unit, as the build settings give them.
    return text.size() == 7 + 16 && text.substr(0, 7) == "banner " && IsLowerHex(text.substr(7), 16);
}

// The header's lines, in their order; any number of pref lines come between ad-auto-close and frames.
const char* const kHeaderLines[] = {
    "build",       "content",      "seed",       "level",   "fixed-dt",      "device-memory", "network",
    "debug-build", "ad-fill-rate", "ad-latency", "ad-seed", "ad-auto-close", "frames",        "show-from"};
// The index of "frames" in kHeaderLines. Parser::Header switches on the same indexes, so inserting
// or moving a header line means changing this number and the case labels with it.
constexpr size_t kFramesLine = 12;

// Reads a replay's lines after its first, one at a time; the first fault is kept in `error` (the line,
// the field and why) and ends the reading.
class Parser {
public:
    // Fills the given replay as lines are accepted and keeps a reference to it, so the replay must
    // outlive the parser and stay where it is.
    explicit Parser(Replay& replay) : r_(replay) {}
    // The parser of a replay's events alone, for a second reading of a file already checked.
    static Parser ForEvents(Replay& replay) {
        Parser parser(replay);
        // Starting past the header makes the first line given an event line. The replay must
        // already hold its frame count, since events and the end line are checked against it.
        parser.stage_ = std::size(kHeaderLines);
        return parser;
    }

    enum class Read { Header, Event, End, Fault };
    // `event` is filled when the line is an event.
    Read Line(int number, const std::string& line, bool tooLong, ReplayEvent& event) {
        // The number and the line are kept for Fail's message. The pointer is to the caller's
        // string and serves during this call alone; the next call replaces it.
        number_ = number;
        line_ = &line;
        // Comes first because a line that is too long was cut, and its contents mean nothing to
        // the checks below.
        if (tooLong)
            return Fail("", "longer than the " + std::to_string(kMaxLine) + " bytes a replay line may have");
        if (!Printable(line) && !IsNoteLine(line))
            return Fail("", "expected letters, digits and spaces only");
        if (ended_) return Fail("", "more after the end line");
        const std::vector<std::string_view> words = Words(line);
        if (stage_ < std::size(kHeaderLines)) return Header(words);
        return EventLine(words, event);
    }

    std::string error;
    bool ended() const { return ended_; }
    const std::string& build() const { return build_; }

private:
    Read Fail(const std::string& field, const std::string& why) {
        error = "line " + std::to_string(number_) + ": " + (field.empty() ? "" : field + ": ") + why +
                ", got " + Shown(*line_);
        return Read::Fault;
    }

    // A note may hold any text its JSON strings hold; the reader of notes checks it.
    static bool IsNoteLine(const std::string& line) {
        // Looks for " note " right after the first word, so other lines cannot bring bytes outside
        // plain ASCII past the check in Line.
        const size_t space = line.find(' ');
        return space != std::string::npos && line.compare(space, 6, " note ") == 0 &&
               Printable(std::string_view(line).substr(0, space));
    }

    Read Header(const std::vector<std::string_view>& words) {
        ReplaySettings& s = r_.settings;
        // An empty line gives an empty key here and fails as the wrong header line.
        const std::string_view key = words[0];
        // Between ad-auto-close and frames: the saved values it began with.
        if (stage_ == kFramesLine && key == "pref") return Pref(words);
        const std::string expected = kHeaderLines[stage_];
        if (key != expected) return Fail("", "expected the " + expected + " line here");
        // Handles the lines of the form "KEY VALUE". `parse` stores the value and says whether it
        // is allowed; the stage moves on only if it is. Some parsers store before they check, so
        // the replay's fields mean something only when the read ends without an error.
        auto one = [&](const std::string& what, auto&& parse) {
            if (words.size() != 2 || !parse(words[1])) return Fail(expected, "expected " + what);
            ++stage_;
            return Read::Header;
        };
        switch (stage_) {
            case 0:
                return one("the build's name (letters, digits and \".-_+\", at most 64)",
                           [&](std::string_view v) {
                               if (v.empty() || v.size() > 64) return false;
                               for (char c : v)
                                   if (!(std::isalnum(static_cast<unsigned char>(c)) || c == '.' ||
                                         c == '-' || c == '_' || c == '+'))
                                       return false;
                               build_ = std::string(v);
                               s.build = build_;
                               return true;
                           });
            case 1:
                return one("the content's digest (16 lowercase hex digits)", [&](std::string_view v) {
                    s.content = std::string(v);
                    return IsLowerHex(v, 16);
                });
            case 2:
                return one("a whole number from 0 to " + std::to_string(INT64_MAX), [&](std::string_view v) {
                    return ParseInteger<std::uint64_t>(v, 0, INT64_MAX, s.seed);
                });
            case 3:
                return one("a level from 0 (none given) to 100000",
                           [&](std::string_view v) { return ParseInteger(v, 0, 100000, s.level); });
            case 4:
                return one(
                    "0 (the window's own frame times) or seconds from 0.0001 to 1", [&](std::string_view v) {
                        return ParseFloat(v, 0, kMaxDt, s.fixedDt) && (s.fixedDt == 0 || s.fixedDt >= kMinDt);
                    });
            case 5:
                return one("megabytes from 0 to " + std::to_string(INT32_MAX), [&](std::string_view v) {
                    return ParseInteger(v, 0, INT32_MAX, s.deviceMemoryMb);
                });
            case 6:
                return one("none, carrier or local", [&](std::string_view v) {
                    s.network = std::string(v);
                    return v == "none" || v == "carrier" || v == "local";
                });
            case 7:
                return one("0 or 1", [&](std::string_view v) {
                    s.debugBuild = v == "1";
                    return v == "0" || v == "1";
                });
            case 8:
                return one("a number from 0 to 1",
                           [&](std::string_view v) { return ParseFloat(v, 0, 1, s.adFillRate); });
            case 9:
                // MIN is read first and then serves as the lower bound for MAX, so "2 1" is
                // refused. The || keeps that order.
                if (words.size() != 3 || !ParseFloat(words[1], 0, kMaxAdSeconds, s.adLatencyMin) ||
                    !ParseFloat(words[2], s.adLatencyMin, kMaxAdSeconds, s.adLatencyMax))
                    return Fail(expected, "expected seconds MIN MAX with 0 <= MIN <= MAX <= 60");
                ++stage_;
                return Read::Header;
            case 10:
                return one("a whole number from 0 to " + std::to_string(UINT64_MAX), [&](std::string_view v) {
                    return ParseInteger<std::uint64_t>(v, 0, UINT64_MAX, s.adSeed);
                });
            case 11:
                return one("-1 (wait for the close control) or seconds from 0 to 60",
                           [&](std::string_view v) {
                               // -1 is the one negative value allowed; the range lets -0.5 through
                               // and the second test stops it.
                               return ParseFloat(v, -1, kMaxAdSeconds, s.adAutoClose) &&
                                      (s.adAutoClose == -1 || s.adAutoClose >= 0);
                           });
            case 12:
                return one("a number of frames from 0 to " + std::to_string(kMaxFrames),
                           [&](std::string_view v) { return ParseInteger(v, 0, kMaxFrames, r_.frames); });
            // The bound is the frame count just read, which is why frames has to come before
            // show-from.
            case 13:
                return one("a frame from 0 to the replay's frames",
                           [&](std::string_view v) { return ParseInteger(v, 0, r_.frames, r_.showFrom); });
        }
        return Fail("", "expected a header line");
    }

    Read Pref(const std::vector<std::string_view>& words) {
        const std::string_view line = *line_;
        // "pref int|float VALUE KEY", the key last: it may have spaces ("Privacy Policy Accepted").
        if (words.size() < 4) return Fail("pref", "expected pref int|float VALUE KEY");
        // The key is what follows three words and their three spaces. In "pref int 1 Privacy
        // Policy Accepted" that is 4 + 3 + 1 + 3 = 11, where "Privacy" begins. Four words at least
        // mean three spaces at least, so the position lies within the line.
        const std::string_view key = line.substr(words[0].size() + words[1].size() + words[2].size() + 3);
        if (key.empty() || key.size() > kMaxPrefKey || key.front() == ' ' || key.back() == ' ')
            return Fail("pref", "expected a key of at most " + std::to_string(kMaxPrefKey) + " characters");
        if (r_.settings.prefs.size() >= kMaxPrefs)
            return Fail("pref",
                        "more than the " + std::to_string(kMaxPrefs) + " saved values a replay may have");
        platform::PrefsValue value;
        if (words[1] == "int") {
            int v = 0;
            if (!ParseInteger(words[2], INT32_MIN, INT32_MAX, v))
                return Fail("pref", "expected a whole number");
            value = v;
        } else if (words[1] == "float") {
            float v = 0;
            if (!ParseFloat(words[2], -FLT_MAX, FLT_MAX, v)) return Fail("pref", "expected a finite number");
            value = v;
        } else {
            return Fail("pref", "expected pref int|float VALUE KEY");
        }
        // emplace leaves an existing entry alone and returns false, so a repeated key is a fault
        // and not a silent replacement. The stage stays where it is, and more pref lines may
        // follow.
        if (!r_.settings.prefs.emplace(std::string(key), value).second)
            return Fail("pref", "the key is given twice");
        return Read::Header;
    }

    Read EventLine(const std::vector<std::string_view>& words, ReplayEvent& e) {
        if (words[0] == "end") {
            int frames = -1;
            // The count is written twice, in the header and here, and the two must agree.
            if (words.size() != 2 || !ParseInteger(words[1], 0, kMaxFrames, frames) || frames != r_.frames)
                return Fail("end", "expected end " + std::to_string(r_.frames) + ", the frames line's count");
            // Adds the frames since the last time step, which no dt line has counted yet.
            if (!AddTime(r_.frames)) return Read::Fault;
            ended_ = true;
            return Read::End;
        }
        // Callers pass the same object again and again, perhaps with its text moved out, so
        // nothing of the line before may remain.
        e = ReplayEvent{};
        if (!ParseInteger(words[0], 0, kMaxFrames, e.frame))
            return Fail("", "expected an event (FRAME KIND ...) or the end line");
        // Frames may repeat but not go back, as ReplayCursor reads forwards only. With a frame
        // count of 0 no event is accepted.
        if (e.frame < lastFrame_ || e.frame >= r_.frames)
            return Fail("frame", "expected a frame from " + std::to_string(lastFrame_) +
                                     " (the one before) to " + std::to_string(r_.frames - 1) + " (the last)");
        // True for the first event of a frame. The second half covers frame 0, where lastFrame_
        // already has the right value before an event has come.
        if (e.frame != lastFrame_ || !anyInFrame_) {
            lastFrame_ = e.frame;
            anyInFrame_ = false;
            postInFrame_ = false;
        }
        if (words.size() < 2) return Fail("", "expected an event (FRAME KIND ...)");
        const std::string_view kind = words[1];
        const std::string field(kind);
        // The words after the kind, with a last "pre" taken off.
        std::vector<std::string_view> args(words.begin() + 2, words.end());
        // Must run before the arguments are counted: "5 down 10 20 pre" has three of them until
        // the last is taken off.
        auto pre = [&] {
            if (!args.empty() && args.back() == "pre") {
                e.pre = true;
                args.pop_back();
            }
        };
        // Calls pre() itself, so the kinds that use it do not.
        auto point = [&](float min, float max, const std::string& what) {
            pre();
            if (args.size() != 2 || !ParseFloat(args[0], min, max, e.x) ||
                !ParseFloat(args[1], min, max, e.y))
                return Fail(field, "expected " + what);
            return Read::Event;
        };
        Read read = Read::Event;
        if (kind == "dt") {
            e.kind = Kind::Dt;
            pre();
            if (args.size() != 1 || !ParseReal(args[0], kMinDt, kMaxDt, e.value))
                return Fail(field, "expected seconds from 0.0001 to 1");
            // anyInFrame_ is set at the end of this function, so this also refuses a second time
            // step in the same frame. ReplayCursor::DtFor looks for the step only at the front of
            // a frame.
            if (anyInFrame_) return Fail(field, "expected the time step first in its frame");
            // Must come before dt_ changes: the frames up to this one ran at the old step.
            if (!AddTime(e.frame)) return Read::Fault;
            dt_ = e.value;
        } else if (kind == "pause" || kind == "demo") {
            e.kind = kind == "pause" ? Kind::Pause : Kind::Demo;
            pre();
            const double most = kind == "pause" ? 1 : 2;
            if (args.size() != 1 || !ParseReal(args[0], 0, most, e.value) || e.value != std::floor(e.value))
                return Fail(field, kind == "pause" ? "expected 1 (paused) or 0 (resumed)"
                                                   : "expected 1 (starts), 2 (starts over) or 0 (ends)");
        } else if (kind == "size") {
            e.kind = Kind::Size;
            read = point(0, kMaxScreen, "a width and a height from 0 to 65536 pixels");
            // The first size in the file becomes the replay's firstSize; later ones remain plain
            // events.
            if (read == Read::Event && !sized_) {
                r_.firstSize = {e.x, e.y};
                sized_ = true;
            }
        } else if (kind == "down" || kind == "up" || kind == "move") {
            e.kind = kind == "down" ? Kind::Down : kind == "up" ? Kind::Up : Kind::Move;
            read = point(-kMaxPointer, kMaxPointer, "a position X Y in pixels, at most 1000000 either way");
        } else if (kind == "cancel") {
            e.kind = Kind::Cancel;
            pre();
            if (!args.empty()) return Fail(field, "expected nothing after cancel");
        } else if (kind == "key-down" || kind == "key-up") {
            e.kind = kind == "key-down" ? Kind::KeyDown : Kind::KeyUp;
            pre();
            if (args.size() != 1 || !platform::ParseKeyName(args[0], e.key))
                return Fail(field,
                            "expected a key: up, down, left, right, space, return, escape, backspace or f11");
        } else if (kind == "advert") {
            e.kind = Kind::Advert;
            pre();
            // Taken from the line itself because a banner action has a space in it and spans two
            // words. In "3 advert banner ..." the text starts at 1 + 6 + 2 = 9.
            const size_t from = words[0].size() + words[1].size() + 2;
            const std::string_view line = *line_;
            e.text = std::string(from < line.size() ? line.substr(from) : std::string_view());
            // Cuts the four characters of " pre". For "3 advert pre" the text is just "pre", so
            // the min empties it and the action is refused.
            if (e.pre) e.text.resize(e.text.size() - std::min<size_t>(e.text.size(), 4));
            if (!IsAdvertAction(e.text))
                return Fail(field, "expected close, click, watch, finish or banner AD-UNIT (16 hex digits)");
        } else if (kind == "note") {
            e.kind = Kind::Note;
            // pre() is not called for a note: its text runs to the end of the line, and a "pre"
            // after the JSON makes it a fault.
            const size_t from = words[0].size() + words[1].size() + 2;
            e.text = std::string(from < line_->size() ? line_->substr(from) : std::string());
            if (!IsNote(e.text))
                return Fail(field, "expected a JSON object with an \"event\" name, at most " +
                                       std::to_string(kMaxNote) + " bytes and " +
                                       std::to_string(kMaxNoteDepth) + " levels deep");
        } else {
            return Fail(
                "",
                "expected an event kind (dt, size, pause, advert, note, demo, down, up, cancel, move, "
                "key-down or key-up)");
        }
        if (read != Read::Event) return read;
        // Within a frame, events marked pre must come before the others. Recorder::BeginFrame
        // writes them in that order.
        if (e.pre && postInFrame_)
            return Fail(field, "expected what comes before the advert tick first in its frame");
        if (!e.pre) postInFrame_ = true;
        anyInFrame_ = true;
        return Read::Event;
    }

    // The play time up to `frame`, at the time steps given so far: a replay plays a day at most.
    bool AddTime(int frame) {
        // Adds the stretch of frames since the last change, at the step that held for it. Step
        // 0.02 from frame 0, 0.05 from frame 100 and an end at 200 give 100 * 0.02 + 100 * 0.05 =
        // 7 seconds.
        seconds_ += (frame - dtFrom_) * dt_;
        dtFrom_ = frame;
        if (seconds_ <= kMaxPlaySeconds) return true;
        // Called for the message it stores; the callers turn the false below into a fault.
        Fail("frames", "expected at most a day of play, and the frames come to " +
                           std::to_string(std::lround(seconds_)) + " s at their time steps");
        return false;
    }

    Replay& r_;
    size_t stage_ = 0;
    int number_ = 0;
    const std::string* line_ = nullptr;
    std::string build_;
    bool ended_ = false;
    bool sized_ = false;
    int lastFrame_ = 0;
    bool anyInFrame_ = false, postInFrame_ = false;
    double dt_ = 0.02;  // a frame before any time step plays at the cursor's
    int dtFrom_ = 0;
    double seconds_ = 0;
};

// What Check found, and where ReadReplay's second reading has to start.
struct Checked {
    ReplayRead read;
    std::uint64_t eventsAt = 0;  // where the first event's line begins
    int eventsLine = 0;          // the line before it
};

// Reads a replay from end to end. Faults are told in this order: not a replay, cut short, changed
// after it was written, another build, then the first line the program does not accept.
Checked Check(std::istream& in, const std::string& source, std::vector<ReplayEvent>* keep) {
    Checked checked;
    ReplayRead& result = checked.read;
    Replay& r = result.replay;
    // Puts the file or source name before the reason. The replay returned with it may be filled in
    // part.
    auto fail = [&](const std::string& why) {
        result.error = source + ": " + why;
        return checked;
    };
    LineSource lines(in);
    std::string line;
    if (!lines.Next(line) || lines.tooLong || line != kMagic) {
        if (line == kOldMagic)
            return fail("the replay is in an older format (\"" + std::string(kOldMagic) +
                        "\", which named a content folder); this program reads \"" + kMagic +
                        "\", which names its content by a digest: record the run again");
        return fail("not a replay (it does not begin with \"" + std::string(kMagic) + "\")");
    }
    Parser parser(r);
    // Each line is read once the next one has come: the last line is the checksum, not a replay line.
    std::string pending;
    // `pending` is the line held back, with its flags, start and sum; `any` says that there is
    // one.
    bool pendingTooLong = false, pendingNewline = true, any = false, fault = false;
    std::uint64_t pendingStart = 0, pendingSum = 0;
    int number = 1;
    ReplayEvent event;
    while (lines.Next(line)) {
        // After a fault the lines are still read to the end, unparsed, because the checksum line
        // is needed to tell a damaged file from one that holds a bad line.
        if (any && !fault) {
            const Parser::Read read = parser.Line(number, pending, pendingTooLong, event);
            if (read == Parser::Read::Fault) fault = true;
            if (read == Parser::Read::Event) {
                // Zero can stand for "not set", as an event's line comes after the first line of
                // the file and cannot begin at 0.
                if (checked.eventsAt == 0) {
                    checked.eventsAt = pendingStart;
                    checked.eventsLine = number - 1;
                }
                // The moved-from event is used again; EventLine resets it before filling it.
                if (keep) keep->push_back(std::move(event));
            }
            // A replay without events starts its second reading at the end line, so that
            // FileEvents still meets an end.
            if (read == Parser::Read::End && checked.eventsAt == 0) {
                checked.eventsAt = pendingStart;
                checked.eventsLine = number - 1;
            }
        }
        ++number;
        any = true;
        // Swapping hands each string's memory to the other, which saves an allocation for every
        // line.
        std::swap(pending, line);
        pendingTooLong = lines.tooLong;
        pendingNewline = lines.newline;
        pendingStart = lines.start;
        // Once the loop is over this is the sum of everything before the checksum line, the same
        // bytes SealReplay summed.
        pendingSum = lines.sumBefore;
    }
    // bad() means a read failed, unlike the plain end of the file; without this test the file
    // would be reported as cut short.
    if (in.bad()) return fail("cannot read the replay");
    // The trailer first: a file cut short has lost it, a file changed by hand no longer matches it.
    if (!any || pendingTooLong || !pendingNewline || pending.rfind("checksum ", 0) != 0)
        return fail("the replay was cut short: it ends without its closing checksum line");
    // 9 is the length of "checksum " with its space.
    const std::string written = pending.substr(9);
    if (written != Hex(pendingSum))
        return fail("the replay was changed after it was written: its checksum " + Shown(written) +
                    " does not match its contents (" + Hex(pendingSum) + ")");
    // The build is empty when its line was missing or refused; the fault from that line is then
    // told below. A different build goes before a fault, since it may explain why a line is not
    // accepted.
    if (!parser.build().empty() && parser.build() != BuildVersion())
        return fail("the replay was recorded by build " + parser.build() + "; this program is build " +
                    BuildVersion() + ", and another build may play the same input differently");
    if (fault) return fail(parser.error);
    if (!parser.ended()) return fail("the replay was cut short: it has no end line");
    return checked;
}

// A checked file's events, read again as they are played.
class FileEvents final : public ReplayEvents {
public:
    // `header` is copied while its own stream is still unset, so this object does not end up
    // holding a pointer to itself.
    FileEvents(std::unique_ptr<std::ifstream> in, std::string source, const Replay& header, const Checked& at)
        : in_(std::move(in)),
          source_(std::move(source)),
          replay_(header),
          parser_(Parser::ForEvents(replay_)),
          number_(at.eventsLine) {
        // The first reading ran to the end and left the stream failed; a seek would do nothing
        // until that is cleared.
        in_->clear();
        in_->seekg(static_cast<std::streamoff>(at.eventsAt));
        // Created after the seek, with the same offset, so its buffer begins at the first event.
        lines_ = std::make_unique<LineSource>(*in_, at.eventsAt);
    }

    bool Next(ReplayEvent& event) override {
        if (done_) return false;
        // A checksum line follows the end line, so a line that stops without a line end means the
        // file is no longer the one that was checked.
        if (!lines_->Next(line_) || !lines_->newline) {
            done_ = true;
            error_ = source_ + ": the replay ends before its end line: the file changed while it played";
            return false;
        }
        // number_ starts at the line before the first event, so messages give the true line number
        // of the file.
        const Parser::Read read = parser_.Line(++number_, line_, lines_->tooLong, event);
        if (read == Parser::Read::Event) return true;
        done_ = true;
        // The end line is the normal finish and leaves the error empty. The checksum is not
        // compared again.
        if (read != Parser::Read::End)
            error_ = source_ + ": " + parser_.error + ": the file changed while it played";
        return false;
    }
    // Empty after a normal end, so a false from Next has to be followed by a look here to tell the
    // end from a failure.
    std::string error() const override { return error_; }

private:
    std::unique_ptr<std::ifstream> in_;
    std::string source_;
    Replay replay_;  // the header the events are checked against
    // Holds a reference to replay_ and is built from it, so it must be declared after it, and the
    // object must not be copied or moved.
    Parser parser_;
    std::unique_ptr<LineSource> lines_;
    std::string line_;
    int number_ = 0;
    bool done_ = false;
    std::string error_;
};

// A replay's events in memory (a recording's, or a text read whole).
class VectorEvents final : public ReplayEvents {
public:
    explicit VectorEvents(const std::vector<ReplayEvent>& events) : events_(events) {}
    bool Next(ReplayEvent& event) override {
        if (next_ >= events_.size()) return false;
        event = events_[next_++];
        return true;
    }
    std::string error() const override { return {}; }

private:
    // A reference, not a copy: the vector must outlive this object, and so must the Replay a
    // cursor was made from.
    const std::vector<ReplayEvent>& events_;
    size_t next_ = 0;
};

}  // namespace

const char* BuildVersion() {
    return TRAM_BUILD_VERSION;
}

// ---------------------------------------------------------------------------------------------------
// The file

std::string WriteReplay(const Replay& replay) {
    // The lines must come in the order of kHeaderLines, since the parser accepts no other. Events
    // are taken from replay.events; a replay from ReadReplay has its events in `stream`, and that
    // is not read here.
    const ReplaySettings& s = replay.settings;
    std::ostringstream out;
    out << kMagic << "\n";
    out << "build " << s.build << "\n";
    out << "content " << s.content << "\n";
    out << "seed " << s.seed << "\n";
    out << "level " << s.level << "\n";
    out << "fixed-dt " << Float(s.fixedDt) << "\n";
    out << "device-memory " << s.deviceMemoryMb << "\n";
    out << "network " << s.network << "\n";
    out << "debug-build " << (s.debugBuild ? 1 : 0) << "\n";
    out << "ad-fill-rate " << Float(s.adFillRate) << "\n";
    out << "ad-latency " << Float(s.adLatencyMin) << " " << Float(s.adLatencyMax) << "\n";
    out << "ad-seed " << s.adSeed << "\n";
    out << "ad-auto-close " << Float(s.adAutoClose) << "\n";
    for (const auto& [key, value] : s.prefs) {
        // The key last: it may have spaces ("Privacy Policy Accepted").
        if (const int* i = std::get_if<int>(&value))
            out << "pref int " << *i << " " << key << "\n";
        else
            out << "pref float " << Float(std::get<float>(value)) << " " << key << "\n";
    }
    out << "frames " << replay.frames << "\n";
    out << "show-from " << replay.showFrom << "\n";
    for (const ReplayEvent& e : replay.events)
        out << Line(e) << "\n";
    // Repeats the frames line's count, which the parser compares.
    out << "end " << replay.frames << "\n";
    return SealReplay(out.str());
}

// The body must end with a line end, or the checksum would join its last line. Line ends must be
// plain LF, because the reader leaves out a CR before an LF when it sums.
std::string SealReplay(const std::string& body) {
    Checksum sum;
    sum.Add(body.data(), body.size());
    return body + "checksum " + Hex(sum.hash) + "\n";
}

ReplayRead ReadReplay(const std::string& path) {
    // Binary, so that the offsets LineSource counts are true positions for the later seek.
    auto in = std::make_unique<std::ifstream>(path, std::ios::binary);
    if (!*in) return {{}, path + ": cannot read the replay (no such file, or not readable)"};
    // Events are checked and dropped here; they are read again during play, so a long replay is
    // not held in memory.
    Checked checked = Check(*in, path, nullptr);
    // The file is handed on only after a clean check. On an error it closes on return and `stream`
    // stays unset.
    if (checked.read.error.empty())
        checked.read.replay.stream =
            std::make_shared<FileEvents>(std::move(in), path, checked.read.replay, checked);
    return std::move(checked.read);
}

ReplayRead ParseReplay(const std::string& text, const std::string& source) {
    std::istringstream in(text);
    std::vector<ReplayEvent> events;
    ReplayRead read = Check(in, source, &events).read;
    // `stream` stays unset, which makes ReplayCursor take the events from this vector. After an
    // error it may hold the events read before the fault.
    read.replay.events = std::move(events);
    return read;
}

void ReadNote(const std::string& text, std::string& name, nlohmann::json& fields) {
    // Throws if the text is not JSON or has no "event" string. Text that passed IsNote has both;
    // other text needs a check first.
    fields = nlohmann::json::parse(text);
    name = fields.at("event").get<std::string>();
    fields.erase("event");
}

// ---------------------------------------------------------------------------------------------------
// Recording

Recorder::Recorder(ReplaySettings settings) : keys_(static_cast<size_t>(platform::Key::Count), false) {
    replay_.settings = std::move(settings);
    replay_.events.reserve(4096);
    frameEnds_.reserve(1 << 16);
}

void Recorder::CloseFrame(const platform::Input& input, std::vector<ReplayEvent>& into) const {
    auto add = [&](ReplayEvent e) {
        e.frame = frame_;
        into.push_back(std::move(e));
    };
    // Sums up the frame's input as one pointer event at most: a press goes before a release, and a
    // release before a move. A press or release carries its position, so it needs no move beside
    // it.
    const platform::Vec2 pointer = input.mousePosition();
    bool cancelled = false;
    if (input.GetMouseButtonDown(0)) {
        add(Event(Kind::Down, pointer.x, pointer.y));
    } else if (input.GetMouseButtonUp(0)) {
        // A cancelled touch also shows as the button going up; the touch phase is what tells the
        // two apart.
        cancelled = input.touchCount() > 0 && input.GetTouch(0).phase == platform::TouchPhase::Canceled;
        add(cancelled ? Event(Kind::Cancel) : Event(Kind::Up, pointer.x, pointer.y));
    } else if (pointer != pointer_) {
        add(Event(Kind::Move, pointer.x, pointer.y));
    }
    for (size_t k = 0; k < keys_.size(); ++k) {
        const auto key = static_cast<platform::Key>(k);
        ReplayEvent e = Event(Kind::KeyDown);
        e.key = key;
        if (input.GetKeyDown(key)) {
            add(e);
        } else if (input.GetKeyUp(key) && !cancelled) {  // a cancel releases the keys itself
            e.kind = Kind::KeyUp;
            add(e);
        }
    }
}

void Recorder::BeginFrame(float dt, const platform::Input& input) {
    // Closes the frame before, under its old number. `input` must therefore still show that
    // frame's state at this call.
    if (frame_ >= 0) {
        CloseFrame(input, replay_.events);
        held_ = input.GetMouseButton(0);
        pointer_ = input.mousePosition();
    }
    ++frame_;
    // Running total of play time: entry f is the moment frame f ends. Snapshot uses it to turn
    // seconds into frames.
    frameEnds_.push_back((frameEnds_.empty() ? 0.0 : frameEnds_.back()) + dt);
    // A step is written only when it changes, and playback keeps the last one. It goes in before
    // the frame's other events, where the parser demands it.
    if (dt != lastDt_) {
        ReplayEvent e = Event(Kind::Dt);
        e.frame = frame_;
        e.value = dt;
        e.pre = true;
        replay_.events.push_back(e);
        lastDt_ = dt;
    }
    if (input.screenSize() != lastSize_) {
        ReplayEvent e = Event(Kind::Size, input.screenSize().x, input.screenSize().y);
        e.frame = frame_;
        e.pre = true;
        replay_.events.push_back(e);
        lastSize_ = input.screenSize();
    }
    // These were queued before the frame had a number, and now get it.
    for (ReplayEvent& e : pendingPre_) {
        e.frame = frame_;
        e.pre = true;
        replay_.events.push_back(std::move(e));
    }
    pendingPre_.clear();
    // Events posted before the first frame carry frame 0 and are not marked pre, so they go in
    // after the step, the size and the pre events.
    for (ReplayEvent& e : early_)
        replay_.events.push_back(std::move(e));
    early_.clear();
}

// The event belongs to the frame that begins next, and is not part of the recording until
// BeginFrame runs.
void Recorder::Pre(ReplayEvent event) {
    pendingPre_.push_back(std::move(event));
}

void Recorder::Post(ReplayEvent event) {
    // Before the first frame frame_ is negative, and the event counts as frame 0's.
    event.frame = std::max(frame_, 0);
    event.pre = false;
    // A frame's time step and what came before its advert tick come first in it.
    (frame_ < 0 ? early_ : replay_.events).push_back(std::move(event));
}

void Recorder::Finish(const platform::Input& input) {
    // Does nothing if no frame began, or if the frame was closed already, so a second call adds no
    // input twice.
    if (frame_ < 0 || replay_.frames == frame_ + 1) return;
    CloseFrame(input, replay_.events);
    replay_.frames = frame_ + 1;
}

Replay Recorder::Snapshot(const platform::Input& input, double lastSeconds) const {
    Replay copy = replay_;
    // Unequal means Finish has not closed the running frame. With frame_ at 10 the copy holds
    // frames 0 to 9 and a count of 10.
    if (copy.frames != frame_ + 1) {
        // The frame now running is left out: its input is not known yet.
        copy.frames = std::max(frame_, 0);
        (void)input;
        // Takes out what the running frame has recorded so far; the parser refuses events at or
        // past the frame count.
        std::erase_if(copy.events, [&](const ReplayEvent& e) { return e.frame >= copy.frames; });
    }
    if (lastSeconds > 0 && copy.frames > 0) {
        const double end = frameEnds_[static_cast<size_t>(copy.frames - 1)];
        int from = 0;
        // Passes over the frames that end before the wanted stretch. Ten frames of 0.5 s end at
        // 5.0; for the last 2 s those ending by 3.0 are skipped, frames 0 to 5, and showFrom is 6.
        // A stretch longer than the run gives 0.
        while (from < copy.frames && frameEnds_[static_cast<size_t>(from)] <= end - lastSeconds)
            ++from;
        copy.showFrom = from;
    }
    return copy;
}

// ---------------------------------------------------------------------------------------------------
// Playing

ReplayCursor::ReplayCursor(const Replay& replay)
    : events_(replay.stream ? replay.stream : std::make_shared<VectorEvents>(replay.events)),
      frames_(replay.frames) {
    // Loads the first event, so that next_ is the next one to play whenever has_ is true. A stream
    // is shared with the Replay and moves forwards only, so a second cursor on the same Replay
    // would go on from where the first one stopped.
    Advance();
}

void ReplayCursor::Advance() {
    has_ = events_->Next(next_);
}

void ReplayCursor::Skip(int frame) {
    // Drops events of earlier frames that were not taken, but still follows their time steps, so
    // the step is right after a jump.
    while (has_ && next_.frame < frame) {
        if (next_.kind == Kind::Dt) dt_ = static_cast<float>(next_.value);
        Advance();
    }
}

float ReplayCursor::DtFor(int frame) {
    // Frames have to be asked for in rising order, as dropped events do not come back. With steps
    // of 0.02 at frame 0 and 0.05 at frame 100, frame 40 gives 0.02 and frame 100 gives 0.05.
    Skip(frame);
    // A frame's time step is its first event.
    if (has_ && next_.frame == frame && next_.kind == Kind::Dt) {
        dt_ = static_cast<float>(next_.value);
        Advance();
    }
    return dt_;
}

void ApplyInput(const ReplayEvent& e, platform::Input& input) {
    const platform::Vec2 at{e.x, e.y};
    switch (e.kind) {
        case Kind::Down:
            input.PointerDown(at);
            break;
        case Kind::Up:
            input.PointerUp(at);
            break;
        case Kind::Move:
            input.PointerMove(at);
            break;
        case Kind::Cancel:
            // Lets go of the keys as well as the pointer, which is why the recorder writes no
            // key-up events beside a cancel.
            input.ReleaseAll();
            break;
        case Kind::KeyDown:
            input.KeyDown(e.key);
            break;
        case Kind::KeyUp:
            input.KeyUp(e.key);
            break;
        case Kind::Size:
            input.SetScreenSize(at);
            break;
        // Time steps, pauses, adverts, notes and demo marks are not input and change nothing here.
        default:
            break;
    }
}

}  // namespace play
