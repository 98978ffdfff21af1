/*
 * Records play as a list of events tied to frame numbers, stores it as text and feeds it back.
 * Recorder notes what changed in the input and the time step on each frame, WriteReplay turns the
 * result into lines closed by a checksum, and ParseReplay checks and rebuilds it. For playing,
 * ReplayCursor gives the time step of a frame and ApplyInput passes an event to the input. Events
 * stay in frame order throughout, which the reader checks and the cursor depends on. The writer
 * and the reader share one set of words, so a new kind of event must be added to both.
 */
#include "desktop/replay.h"

#include <cinttypes>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <nlohmann/json.hpp>
#include <sstream>

#ifndef TRAM_BUILD_VERSION
// Stands in when the build defines no version. ParseReplay compares this text with the replay's
// build line.
#define TRAM_BUILD_VERSION "unknown"
#endif

namespace desktop {
namespace {

using Kind = ReplayEvent::Kind;

// Must open the text, or ParseReplay refuses it before looking at anything else.
constexpr const char* kMagic = "tram replay 1";

// Indexed by the value of platform::Key, so the order must follow that enum; the assertion below
// checks only the count. The reader passes these names to platform::ParseKeyName, which has to
// know them.
const char* const kKeyNames[] = {"up",     "down",   "left",      "right", "space",
                                 "return", "escape", "backspace", "f11"};
static_assert(std::size(kKeyNames) == static_cast<size_t>(platform::Key::Count), "a name for every key");

// Round-trips a float exactly.
std::string Float(double value) {
    // Nine significant digits are enough to get any float back, though not any double: 0.02f is
    // written as 0.0199999996 and reads back as the same float.
    char text[40];
    std::snprintf(text, sizeof text, "%.9g", value);
    return text;
}

// Mixes in each byte with an exclusive or, then multiplies, wrapping at 64 bits. Bytes are taken
// as unsigned, so the result does not depend on whether char is signed. Changing either constant
// would make existing replays fail their check.
std::uint64_t Checksum(std::string_view text) {
    std::uint64_t hash = 1469598103934665603ULL;
    for (unsigned char c : text) {
        hash ^= c;
        hash *= 1099511628211ULL;
    }
    return hash;
}

// Padded to 16 lower-case digits, so 255 becomes 00000000000000ff. ParseReplay compares checksums
// as text, so the padding and the case count.
std::string Hex(std::uint64_t value) {
    char text[20];
    std::snprintf(text, sizeof text, "%016" PRIx64, value);
    return text;
}

// These are the words ParseReplay looks for; renaming one makes replays that use it unreadable.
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

ReplayEvent Event(Kind kind, float x = 0, float y = 0) {
    ReplayEvent event;
    event.kind = kind;
    event.x = x;
    event.y = y;
    return event;
}

// Writes the frame, the word, the values of that kind and, for an event due before its frame, a
// closing "pre". A press on frame 12 at (100, 200.5) gives "12 down 100 200.5". Text must not hold
// a newline, as the reader takes one line per event.
std::string Line(const ReplayEvent& e) {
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

}  // namespace

const char* BuildVersion() {
    return TRAM_BUILD_VERSION;
}

// ---------------------------------------------------------------------------------------------------
// The file

std::string WriteReplay(const Replay& replay) {
    const ReplaySettings& s = replay.settings;
    std::ostringstream out;
    out << kMagic << "\n";
    out << "build " << s.build << "\n";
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
    out << "assets " << s.assets << "\n";
    for (const auto& [key, value] : s.prefs) {
        // The key last: it may have spaces ("Privacy Policy Accepted").
        if (const int* i = std::get_if<int>(&value))
            out << "pref int " << *i << " " << key << "\n";
        else
            out << "pref float " << Float(std::get<float>(value)) << " " << key << "\n";
    }
    // Has to come before the events, because the reader checks each event's frame against this
    // count.
    out << "frames " << replay.frames << "\n";
    out << "show-from " << replay.showFrom << "\n";
    for (const ReplayEvent& e : replay.events)
        out << Line(e) << "\n";
    // Repeats the frame count, so that the reader can compare the two and knows that nothing may
    // follow.
    out << "end " << replay.frames << "\n";
    const std::string body = out.str();
    return body + "checksum " + Hex(Checksum(body)) + "\n";
}

ReplayRead ReadReplay(const std::string& path) {
    // Binary mode keeps the bytes as they were written; a translated newline would change the
    // checksum.
    std::ifstream in(path, std::ios::binary);
    if (!in) return {{}, path + ": cannot read the replay (no such file, or not readable)"};
    std::stringstream text;
    text << in.rdbuf();
    return ParseReplay(text.str(), path);
}

// Checks the opening line, the checksum, each line, the end line and last the build. On failure,
// error is set and the replay may be partly filled, so callers must look at error first.
ReplayRead ParseReplay(const std::string& text, const std::string& source) {
    ReplayRead result;
    auto fail = [&](const std::string& why) {
        result.error = source + ": " + why;
        return result;
    };
    if (text.rfind(kMagic, 0) != 0)
        return fail("not a replay (it does not begin with \"" + std::string(kMagic) + "\")");
    // The trailer first: a file cut short has lost it, a file changed by hand no longer matches it.
    const size_t trailer = text.rfind("\nchecksum ");
    if (trailer == std::string::npos || text.back() != '\n')
        return fail("the replay was cut short: it ends without its closing checksum line");
    // The body keeps its last newline, as it had when WriteReplay computed the checksum.
    const std::string body = text.substr(0, trailer + 1);
    // The marker "\nchecksum " is 10 characters long and the final newline is one more. With the
    // marker at 100 and 16 digits the text has 127 characters, and 127 - 100 - 11 gives 16. The
    // final newline checked above keeps this from going below zero.
    const std::string written = text.substr(trailer + 10, text.size() - trailer - 11);
    if (written != Hex(Checksum(body)))
        return fail("the replay was changed after it was written: its checksum " + written +
                    " does not match its contents (" + Hex(Checksum(body)) + ")");

    Replay& r = result.replay;
    ReplaySettings& s = r.settings;
    std::istringstream lines(body);
    std::string line;
    int number = 0;
    bool ended = false;
    int lastFrame = 0;
    while (std::getline(lines, line)) {
        ++number;
        // The opening line was checked above.
        if (number == 1) continue;
        const std::string at = "line " + std::to_string(number) + ": ";
        std::istringstream words(line);
        std::string word;
        words >> word;
        if (ended) return fail(at + "more after the end line");
        // Takes all that is left of the line, inner spaces included, and drops just the one space
        // that separates it from the word before. Values that may hold spaces therefore stand last
        // on their line.
        auto rest = [&] {
            std::string value;
            std::getline(words, value);
            if (!value.empty() && value.front() == ' ') value.erase(0, 1);
            return value;
        };
        bool ok = true;
        if (word == "build") {
            s.build = rest();
        } else if (word == "seed") {
            ok = static_cast<bool>(words >> s.seed);
        } else if (word == "level") {
            ok = static_cast<bool>(words >> s.level);
        } else if (word == "fixed-dt") {
            ok = static_cast<bool>(words >> s.fixedDt);
        } else if (word == "device-memory") {
            ok = static_cast<bool>(words >> s.deviceMemoryMb);
        } else if (word == "network") {
            // Read as a single word, so the network must not be empty or contain a space.
            ok = static_cast<bool>(words >> s.network);
        } else if (word == "debug-build") {
            int flag = 0;
            ok = static_cast<bool>(words >> flag);
            s.debugBuild = flag != 0;
        } else if (word == "ad-fill-rate") {
            ok = static_cast<bool>(words >> s.adFillRate);
        } else if (word == "ad-latency") {
            ok = static_cast<bool>(words >> s.adLatencyMin >> s.adLatencyMax);
        } else if (word == "ad-seed") {
            ok = static_cast<bool>(words >> s.adSeed);
        } else if (word == "ad-auto-close") {
            ok = static_cast<bool>(words >> s.adAutoClose);
        } else if (word == "assets") {
            s.assets = rest();
        } else if (word == "pref") {
            // The type is spelled out because the numbers alone do not show it: the int 1 and the
            // float 1 are both written as "1", yet are stored as different types.
            std::string type;
            words >> type;
            if (type == "int") {
                int v = 0;
                ok = static_cast<bool>(words >> v);
                if (ok) s.prefs[rest()] = v;
            } else if (type == "float") {
                float v = 0;
                ok = static_cast<bool>(words >> v);
                if (ok) s.prefs[rest()] = v;
            } else {
                ok = false;
            }
        } else if (word == "frames") {
            ok = static_cast<bool>(words >> r.frames);
        } else if (word == "show-from") {
            ok = static_cast<bool>(words >> r.showFrom);
        } else if (word == "end") {
            int frames = -1;
            // The count must equal the one on the frames line, which has to come earlier.
            ok = static_cast<bool>(words >> frames) && frames == r.frames;
            ended = true;
        } else {
            // An event: "<frame> <kind> ...".
            ReplayEvent e;
            // Any other first word must be a frame number. For "12x" stoi uses two of three
            // characters, so the line is refused; for a plain word it throws. Frames may repeat
            // but not go back, and with 100 frames the last valid one is 99.
            try {
                size_t used = 0;
                e.frame = std::stoi(word, &used);
                ok = used == word.size() && e.frame >= lastFrame && e.frame < r.frames;
            } catch (const std::exception&) {
                ok = false;
            }
            std::string kind;
            ok = ok && static_cast<bool>(words >> kind);
            lastFrame = e.frame;
            std::string tail;
            // The flag is optional, but any other word in its place makes the line invalid.
            auto pre = [&] {
                std::string flag;
                if (words >> flag) e.pre = flag == "pre";
                return flag.empty() || flag == "pre";
            };
            // A line that has already failed skips the kinds and goes on to the common error
            // report below.
            if (!ok) {
            } else if (kind == "dt" || kind == "pause" || kind == "demo") {
                e.kind = kind == "dt" ? Kind::Dt : kind == "pause" ? Kind::Pause : Kind::Demo;
                ok = static_cast<bool>(words >> e.value) && pre();
            } else if (kind == "size" || kind == "down" || kind == "up" || kind == "move") {
                e.kind = kind == "size"   ? Kind::Size
                         : kind == "down" ? Kind::Down
                         : kind == "up"   ? Kind::Up
                                          : Kind::Move;
                ok = static_cast<bool>(words >> e.x >> e.y) && pre();
            } else if (kind == "cancel") {
                e.kind = Kind::Cancel;
                ok = pre();
            } else if (kind == "key-down" || kind == "key-up") {
                e.kind = kind == "key-down" ? Kind::KeyDown : Kind::KeyUp;
                std::string name;
                ok = static_cast<bool>(words >> name) && platform::ParseKeyName(name, e.key) && pre();
            } else if (kind == "advert") {
                e.kind = Kind::Advert;
                std::string value = rest();
                // The text may have spaces, so the flag is cut from the end and not read as a
                // word: "closed pre" becomes "closed" with pre set.
                if (value.size() >= 4 && value.compare(value.size() - 4, 4, " pre") == 0) {
                    e.pre = true;
                    value.erase(value.size() - 4);
                }
                e.text = value;
                ok = !value.empty();
            } else if (kind == "note") {
                e.kind = Kind::Note;
                e.text = rest();
                // A note takes the whole rest of the line as JSON. It has no room for a "pre"
                // flag, which would make the JSON invalid, so notes belong in Post and not in Pre.
                ok = nlohmann::json::accept(e.text);
            } else {
                ok = false;
            }
            if (ok) r.events.push_back(std::move(e));
        }
        if (!ok) return fail(at + "cannot read \"" + line + "\"");
    }
    if (!ended) return fail("the replay was cut short: it has no end line");
    // Comes last, so a damaged file is reported as damaged and not as the work of another build.
    if (s.build != BuildVersion())
        return fail("the replay was recorded by build " + s.build + "; this program is build " +
                    BuildVersion() + ", and another build may play the same input differently");
    return result;
}

// ---------------------------------------------------------------------------------------------------
// Recording

Recorder::Recorder(ReplaySettings settings) : keys_(static_cast<size_t>(platform::Key::Count), false) {
    // The reserved room is no limit. 65536 frames are about 18 minutes at 60 frames a second;
    // after that the lists grow as usual.
    replay_.settings = std::move(settings);
    replay_.events.reserve(4096);
    frameEnds_.reserve(1 << 16);
}

// Turns the presses and releases still visible in the input into events of the current frame. It
// must run after that frame's input is complete and before the input forgets it.
void Recorder::CloseFrame(const platform::Input& input, std::vector<ReplayEvent>& into) const {
    auto add = [&](ReplayEvent e) {
        e.frame = frame_;
        into.push_back(std::move(e));
    };
    const platform::Vec2 pointer = input.mousePosition();
    bool cancelled = false;
    // At most one pointer event is noted per frame. A press or release carries its own position,
    // so a move is needed only when there was neither.
    if (input.GetMouseButtonDown(0)) {
        add(Event(Kind::Down, pointer.x, pointer.y));
    } else if (input.GetMouseButtonUp(0)) {
        // A cancelled touch also shows up as a released button; only the phase of the first touch
        // tells them apart.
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

// Closes the frame before and opens the next, so input must still show the old frame's presses.
// The new frame's events start with the time step, then the screen size, then what Pre has queued.
void Recorder::BeginFrame(float dt, const platform::Input& input) {
    if (frame_ >= 0) {
        CloseFrame(input, replay_.events);
        held_ = input.GetMouseButton(0);
        // Updated only after CloseFrame, which compares the pointer with this older position to
        // find a move.
        pointer_ = input.mousePosition();
    }
    ++frame_;
    // Entry i is the time at which frame i ends: steps of 0.02, 0.02 and 0.03 give 0.02, 0.04 and
    // 0.07. Snapshot searches these sums.
    frameEnds_.push_back((frameEnds_.empty() ? 0.0 : frameEnds_.back()) + dt);
    // A step is noted only when it changes; ReplayCursor::DtFor carries the last one forward.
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
    for (ReplayEvent& e : pendingPre_) {
        e.frame = frame_;
        e.pre = true;
        replay_.events.push_back(std::move(e));
    }
    // The events were moved out, so what is left must go, or it would be noted again on the next
    // frame.
    pendingPre_.clear();
}

// The event gets its frame number when the next BeginFrame runs. If no frame follows, it never
// enters the replay.
void Recorder::Pre(ReplayEvent event) {
    pendingPre_.push_back(std::move(event));
}

void Recorder::Post(ReplayEvent event) {
    // Before the first frame frame_ is negative, and the event is put on frame 0.
    event.frame = std::max(frame_, 0);
    event.pre = false;
    replay_.events.push_back(std::move(event));
}

// BeginFrame closes only the frame before it, so the last one has to be closed here. A second call
// does nothing; without that test the last frame's input would be noted twice.
void Recorder::Finish(const platform::Input& input) {
    if (frame_ < 0 || replay_.frames == frame_ + 1) return;
    CloseFrame(input, replay_.events);
    replay_.frames = frame_ + 1;
}

// Works on a copy, so recording can go on afterwards. After Finish the copy holds all frames.
Replay Recorder::Snapshot(const platform::Input& input, double lastSeconds) const {
    Replay copy = replay_;
    if (copy.frames != frame_ + 1) {
        // The frame now running is left out: its input is not known yet.
        copy.frames = std::max(frame_, 0);
        (void)input;
        // Events already noted for the running frame, such as its time step, go too: ParseReplay
        // refuses a frame at or past the count. With frame_ at 10, frames 0 to 9 remain.
        std::erase_if(copy.events, [&](const ReplayEvent& e) { return e.frame >= copy.frames; });
    }
    // Finds the first frame that ends within the last lastSeconds. With ten frames of 0.5 s and 2
    // s wanted, the limit is 3.0; frame 5 ends exactly there and is passed over, so showFrom is 6.
    // Earlier frames stay in the replay, and a span longer than the recording gives 0.
    if (lastSeconds > 0 && copy.frames > 0) {
        const double end = frameEnds_[static_cast<size_t>(copy.frames - 1)];
        int from = 0;
        while (from < copy.frames && frameEnds_[static_cast<size_t>(from)] <= end - lastSeconds)
            ++from;
        copy.showFrom = from;
    }
    return copy;
}

// ---------------------------------------------------------------------------------------------------
// Playing

float ReplayCursor::DtFor(int frame) {
    while (dtNext_ < replay_.events.size() && replay_.events[dtNext_].frame <= frame) {
        if (replay_.events[dtNext_].kind == Kind::Dt) dt_ = static_cast<float>(replay_.events[dtNext_].value);
        ++dtNext_;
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
            // Releases the keys as well as the pointer, which is why CloseFrame notes no key
            // releases beside a cancel.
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
        // Time steps, pauses, adverts, notes and demos are not input, so they change nothing here
        // and the caller has to deal with them.
        default:
            break;
    }
}

}  // namespace desktop
