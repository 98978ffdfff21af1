/*
 * Turns a text of timed input lines into events and plays them into an Input as the clock passes
 * their times. Load reads a file and hands its text to Parse, which checks each line and throws an
 * InputScriptError at the first bad one, so a player is never built from half a script. Parse
 * keeps the events in time order, and InputScriptPlayer relies on that: it walks them with one
 * index and stops at the first that is not yet due. Between calls it also remembers where the
 * pointer was pressed and whether a tap still needs its release.
 */
#include "platform/input/input_script.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>

namespace platform {
namespace {

// Times a frame's clock may fall short by after summing float frame times.
constexpr double kDueSlack = 1e-6;
constexpr size_t kShownWord = 24;
constexpr size_t kMaxNumberWord = 32;  // "0.000...1" as long as anyone writes a time
// Applies to the name without its bracketed argument.
constexpr size_t kMaxHandler = 64;
// For the error message only; ParseKeyName decides what is accepted and also knows aliases such as
// "enter" and "uparrow".
constexpr const char* kKeyNames = "up, down, left, right, space, return, escape, backspace, f11";

// Splits at runs of spaces and tabs, so no word is empty. The words are views into the caller's
// text and last only as long as it does.
std::vector<std::string_view> Words(std::string_view line) {
    std::vector<std::string_view> words;
    size_t i = 0;
    while (i < line.size()) {
        while (i < line.size() && (line[i] == ' ' || line[i] == '\t'))
            ++i;
        const size_t start = i;
        while (i < line.size() && line[i] != ' ' && line[i] != '\t')
            ++i;
        if (i > start) words.push_back(line.substr(start, i - start));
    }
    return words;
}

// A word as a message quotes it: shortened, and with bytes a terminal would act on escaped.
std::string Shown(std::string_view word) {
    std::string shown = "\"";
    for (size_t i = 0; i < word.size() && i < kShownWord; ++i) {
        // Unsigned, so that a byte such as 0xe9 prints as \xe9 and not as a sign-extended number
        // too long for the buffer.
        const auto c = static_cast<unsigned char>(word[i]);
        if (c >= 0x20 && c < 0x7f && c != '"' && c != '\\') {
            shown += static_cast<char>(c);
        } else {
            char escaped[8];
            std::snprintf(escaped, sizeof escaped, "\\x%02x", c);
            shown += escaped;
        }
    }
    // A word of exactly 24 bytes is shown whole; one of 25 shows its first 24 and the dots.
    return shown + (word.size() > kShownWord ? "...\"" : "\"");
}

// Plain decimal notation only: strtod's hex, "inf" and "nan" are no way to write a time or a pixel.
bool ParseNumber(std::string_view word, double& value) {
    if (word.empty() || word.size() > kMaxNumberWord) return false;
    for (char c : word)
        if (!((c >= '0' && c <= '9') || c == '.' || c == 'e' || c == 'E' || c == '+' || c == '-'))
            return false;
    const std::string text(word);
    char* end = nullptr;
    value = std::strtod(text.c_str(), &end);
    // The number must use up the whole word: "1e3" gives 1000, while "1.2.3" stops after 1.2 and
    // is refused. "1e999" passes here as infinity, so callers must check the range.
    return end == text.c_str() + text.size();
}

// Letters, digits and "_", in parts joined by single dots: "Garage", "LevelComplete.NextLevel".
bool IsHandler(std::string_view word) {
    // One argument in brackets names which of a row of buttons: "RateUs.stars(5)".
    if (!word.empty() && word.back() == ')') {
        // For "RateUs.stars(5)" the bracket is at 12 and the size is 15, so the argument is the 15
        // - 12 - 2 = 1 character from 13, "5". Without an opening bracket the argument stays empty
        // and the word is refused.
        const size_t open = word.find('(');
        const std::string_view argument = open == std::string_view::npos
                                              ? std::string_view()
                                              : word.substr(open + 1, word.size() - open - 2);
        if (argument.empty() || argument.size() > 3) return false;
        for (const char c : argument)
            if (c < '0' || c > '9') return false;
        word = word.substr(0, open);
    }
    // Refusing a leading dot here also keeps the loop below from looking at word[-1].
    if (word.empty() || word.size() > kMaxHandler || word.front() == '.' || word.back() == '.') return false;
    for (size_t i = 0; i < word.size(); ++i) {
        const char c = word[i];
        const bool letter = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_';
        const bool digit = c >= '0' && c <= '9';
        const bool partStart = i == 0 || word[i - 1] == '.';
        // A dot may not follow a dot, and a digit may not begin a part: "Level2.Next" passes,
        // "Level.2Next" does not.
        if (c == '.' ? word[i - 1] == '.' : !(letter || (digit && !partStart))) return false;
    }
    return true;
}

// The next line of `text` from `start`, whichever of LF, CRLF or CR ends it; `start` moves past
// the line's end.
std::string_view NextLine(std::string_view text, size_t& start) {
    // Without a further line end the line runs to the end of the text, and start becomes size + 1,
    // which ends the loop in Parse.
    const size_t end = std::min(text.find_first_of("\r\n", start), text.size());
    const std::string_view line = text.substr(start, end - start);
    start = end + 1;
    // CRLF counts as one line end, which keeps the line numbers in messages right. In "0 hold\r\n1
    // release" the line ends at 6 and the next starts at 8.
    if (end + 1 < text.size() && text[end] == '\r' && text[end + 1] == '\n') ++start;
    return line;
}

}  // namespace

InputScript InputScript::Parse(std::string_view text, std::string source) {
    InputScript script;
    script.source = std::move(source);
    if (text.size() > kMaxBytes)
        throw InputScriptError(script.source + ": " + std::to_string(text.size()) + " bytes, more than the " +
                               std::to_string(kMaxBytes) + " an input script may have");
    int lineNumber = 0;
    double previous = 0.0;
    std::string previousText = "0";
    size_t start = 0;
    while (start <= text.size()) {
        std::string_view line = NextLine(text, start);
        ++lineNumber;

        // Always throws, so the code after a failed check may rely on what was checked.
        auto fail = [&](const std::string& what) {
            throw InputScriptError(script.source + ":" + std::to_string(lineNumber) + ": " + what);
        };
        // Cut before splitting, so a # begins a comment even inside a word: "1 tap 5#0 7" is left
        // with three words and fails the count for tap.
        if (const size_t hash = line.find('#'); hash != std::string_view::npos) line = line.substr(0, hash);
        const auto words = Words(line);
        if (words.empty()) continue;

        InputScriptEvent event;
        event.line = lineNumber;
        if (!ParseNumber(words[0], event.seconds)) fail("expected a time in seconds, got " + Shown(words[0]));
        if (!(event.seconds >= 0.0 && event.seconds <= kMaxSeconds))
            fail("time must be seconds from 0 to 1000000, got " + Shown(words[0]));
        // Equal times are allowed and keep their order in the file.
        if (event.seconds < previous)
            fail("time " + Shown(words[0]) + " is before the previous event's " + previousText);
        if (words.size() < 2) fail("expected hold, release, tap, key, press or ad after the time");

        const std::string_view action = words[1];
        // Called before words[2] or words[3] is read, so these indexes exist.
        auto expectWords = [&](size_t count, const char* shape) {
            if (words.size() != count) fail(std::string("expected \"") + shape + "\"");
        };
        if (action == "hold") {
            expectWords(2, "<seconds> hold");
            event.kind = InputScriptEvent::Kind::Hold;
        } else if (action == "release") {
            expectWords(2, "<seconds> release");
            event.kind = InputScriptEvent::Kind::Release;
        } else if (action == "tap") {
            expectWords(4, "<seconds> tap X Y");
            double x = 0.0, y = 0.0;
            const bool numbers = ParseNumber(words[2], x) && ParseNumber(words[3], y);
            // Written as negated ranges so that anything not provably inside fails, including an
            // infinity from ParseNumber. Positions are screen pixels from the bottom-left corner
            // and are not scaled to the window.
            if (!numbers || !(x >= 0.0 && x <= kMaxPixel) || !(y >= 0.0 && y <= kMaxPixel))
                fail("tap position must be two numbers of pixels from 0 to 16384, got " + Shown(words[2]) +
                     " " + Shown(words[3]));
            event.kind = InputScriptEvent::Kind::Tap;
            event.position = Vec2(static_cast<float>(x), static_cast<float>(y));
        } else if (action == "key") {
            expectWords(4, "<seconds> key NAME down|up");
            if (!ParseKeyName(words[2], event.key))
                fail("unknown key " + Shown(words[2]) + " (known: " + kKeyNames + ")");
            if (words[3] == "down")
                event.down = true;
            else if (words[3] == "up")
                event.down = false;
            else
                fail("expected down or up after the key name, got " + Shown(words[3]));
            event.kind = InputScriptEvent::Kind::Key;
        } else if (action == "press") {
            expectWords(3, "<seconds> press HANDLER");
            // Only the form is checked; the name itself is handed to onPress when the event plays.
            if (!IsHandler(words[2]))
                fail(
                    "expected a handler like Class.Operation or Class.Operation(N) (letters, digits, \"_\" "
                    "and "
                    "\".\"), got " +
                    Shown(words[2]));
            event.kind = InputScriptEvent::Kind::Press;
            event.name = std::string(words[2]);
        } else if (action == "ad") {
            expectWords(3, "<seconds> ad close|watch");
            if (words[2] != "close" && words[2] != "watch")
                fail("expected close or watch after ad, got " + Shown(words[2]));
            event.kind = InputScriptEvent::Kind::Ad;
            event.name = std::string(words[2]);
        } else {
            fail("unknown action " + Shown(action) + " (expected hold, release, tap, key, press or ad)");
        }
        previous = event.seconds;
        previousText = std::string(words[0]);  // a number's few characters
        script.events.push_back(std::move(event));
    }
    return script;
}

InputScript InputScript::Load(const std::string& path) {
    std::error_code error;
    // The error_code form does not throw; a path that does not exist gives false here and fails at
    // the open below.
    if (std::filesystem::is_directory(path, error))
        throw InputScriptError(path + ": is a folder; --input takes an input script file");
    // Binary keeps the line ends as they are in the file; NextLine handles each kind.
    std::ifstream file(path, std::ios::binary);
    if (!file) throw InputScriptError(path + ": cannot open the input script");
    std::string text;
    std::vector<char> buffer(64 * 1024);
    // The last, short read fails but still delivers bytes, which gcount catches: a file of 100 KiB
    // comes as 65536 and then 36864 bytes.
    while (file.read(buffer.data(), static_cast<std::streamsize>(buffer.size())) || file.gcount() > 0) {
        text.append(buffer.data(), static_cast<size_t>(file.gcount()));
        // Checked after each block, so an oversized or endless file is given up at most one block
        // past the limit.
        if (text.size() > kMaxBytes)
            throw InputScriptError(path + ": more than " + std::to_string(kMaxBytes) +
                                   " bytes; an input script is smaller");
    }
    if (file.bad()) throw InputScriptError(path + ": cannot read the input script");
    return Parse(text, path);
}

InputScriptPlayer::InputScriptPlayer(InputScript script) : script_(std::move(script)) {}

// Meant to be called once per frame, before the Input applies its queue. With "1 tap 10 20"
// followed by "1 hold", the first call at time 1 presses at (10, 20), the next releases, and the
// one after presses the hold.
void InputScriptPlayer::Advance(double unscaledTime, Input& input) {
    bool released = false;
    // A tap's release comes first and whatever the time, so a tap lasts from one call to the next.
    if (tapPending_) {
        input.PointerUp(pressedAt_);
        tapPending_ = false;
        released = true;
    }
    // Plays each event that has come due, so a long frame catches up. With the slack, an event at
    // 0.5 is due at a clock of 0.4999995.
    while (next_ < script_.events.size() && script_.events[next_].seconds <= unscaledTime + kDueSlack) {
        const InputScriptEvent& event = script_.events[next_];
        const bool press =
            event.kind == InputScriptEvent::Kind::Hold || event.kind == InputScriptEvent::Kind::Tap;
        if (press && released) return;  // a press after a release in one frame would read as no release
        // Moved on before the switch because some cases return; the held-back press above returns
        // earlier and is tried again next call.
        ++next_;
        switch (event.kind) {
            case InputScriptEvent::Kind::Hold:
                // The centre at this moment, (640, 360) on a 1280 by 720 screen. The release
                // reuses the stored point even if the screen size has changed since.
                pressedAt_ = input.screenSize() * 0.5f;
                input.PointerDown(pressedAt_);
                break;
            case InputScriptEvent::Kind::Release:
                // If the hold was queued in this same call, Input shows the press this frame and
                // the release in the next.
                input.PointerUp(pressedAt_);
                released = true;
                break;
            case InputScriptEvent::Kind::Tap:
                pressedAt_ = event.position;
                input.PointerDown(pressedAt_);
                tapPending_ = true;
                return;
            case InputScriptEvent::Kind::Key:
                if (event.down)
                    input.KeyDown(event.key);
                else
                    input.KeyUp(event.key);
                break;
            case InputScriptEvent::Kind::Press:
                // Without a listener the event is dropped and the loop goes on. With one the call
                // ends here, so two presses due together are delivered in successive calls; ad
                // events work the same way.
                if (!onPress) break;
                onPress(event.name);
                return;
            case InputScriptEvent::Kind::Ad:
                if (!onAd) break;
                onAd(event.name);
                return;
        }
    }
}

}  // namespace platform
