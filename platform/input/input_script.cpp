#include "platform/input/input_script.h"

#include <cmath>
#include <cstdlib>
#include <fstream>
#include <sstream>

namespace platform {
namespace {

// Times a frame's clock may fall short by after summing float frame times.
constexpr double kDueSlack = 1e-6;

std::vector<std::string_view> Words(std::string_view line) {
    std::vector<std::string_view> words;
    size_t i = 0;
    while (i < line.size()) {
        while (i < line.size() && (line[i] == ' ' || line[i] == '\t' || line[i] == '\r'))
            ++i;
        const size_t start = i;
        while (i < line.size() && line[i] != ' ' && line[i] != '\t' && line[i] != '\r')
            ++i;
        if (i > start) words.push_back(line.substr(start, i - start));
    }
    return words;
}

bool ParseNumber(std::string_view word, double& value) {
    const std::string text(word);
    char* end = nullptr;
    value = std::strtod(text.c_str(), &end);
    return !text.empty() && end == text.c_str() + text.size();
}

}  // namespace

InputScript InputScript::Parse(std::string_view text, std::string source) {
    InputScript script;
    script.source = std::move(source);
    int lineNumber = 0;
    double previous = 0.0;
    std::string previousText = "0";
    size_t start = 0;
    while (start <= text.size()) {
        size_t end = text.find('\n', start);
        if (end == std::string_view::npos) end = text.size();
        std::string_view line = text.substr(start, end - start);
        start = end + 1;
        ++lineNumber;

        auto fail = [&](const std::string& what) {
            throw InputScriptError(script.source + ":" + std::to_string(lineNumber) + ": " + what);
        };
        if (const size_t hash = line.find('#'); hash != std::string_view::npos) line = line.substr(0, hash);
        const auto words = Words(line);
        if (words.empty()) continue;

        InputScriptEvent event;
        event.line = lineNumber;
        if (!ParseNumber(words[0], event.seconds))
            fail("expected a time in seconds, got \"" + std::string(words[0]) + "\"");
        if (!std::isfinite(event.seconds) || event.seconds < 0.0)
            fail("time must be a finite number of seconds, 0 or more, got " + std::string(words[0]));
        if (event.seconds < previous)
            fail("time " + std::string(words[0]) + " is before the previous event's " + previousText);
        if (words.size() < 2) fail("expected hold, release, tap or key after the time");

        const std::string_view action = words[1];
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
            if (!ParseNumber(words[2], x) || !ParseNumber(words[3], y) || !std::isfinite(x) ||
                !std::isfinite(y))
                fail("tap position must be two finite numbers of pixels, got \"" + std::string(words[2]) +
                     " " + std::string(words[3]) + "\"");
            event.kind = InputScriptEvent::Kind::Tap;
            event.position = Vec2(static_cast<float>(x), static_cast<float>(y));
        } else if (action == "key") {
            expectWords(4, "<seconds> key NAME down|up");
            if (!ParseKeyName(words[2], event.key)) fail("unknown key \"" + std::string(words[2]) + "\"");
            if (words[3] == "down")
                event.down = true;
            else if (words[3] == "up")
                event.down = false;
            else
                fail("expected down or up after the key name, got \"" + std::string(words[3]) + "\"");
            event.kind = InputScriptEvent::Kind::Key;
        } else {
            fail("unknown action \"" + std::string(action) + "\" (expected hold, release, tap or key)");
        }
        previous = event.seconds;
        previousText = std::string(words[0]);
        script.events.push_back(event);
    }
    return script;
}

InputScript InputScript::Load(const std::string& path) {
    std::ifstream file(path, std::ios::binary);
    if (!file) throw InputScriptError(path + ": cannot open the input script");
    std::ostringstream text;
    text << file.rdbuf();
    if (file.bad()) throw InputScriptError(path + ": cannot read the input script");
    return Parse(text.str(), path);
}

InputScriptPlayer::InputScriptPlayer(InputScript script) : script_(std::move(script)) {}

void InputScriptPlayer::Advance(double unscaledTime, Input& input) {
    bool released = false;
    if (tapPending_) {
        input.PointerUp(pressedAt_);
        tapPending_ = false;
        released = true;
    }
    while (next_ < script_.events.size() && script_.events[next_].seconds <= unscaledTime + kDueSlack) {
        const InputScriptEvent& event = script_.events[next_];
        const bool press =
            event.kind == InputScriptEvent::Kind::Hold || event.kind == InputScriptEvent::Kind::Tap;
        if (press && released) return;  // a press after a release in one frame would read as no release
        ++next_;
        switch (event.kind) {
            case InputScriptEvent::Kind::Hold:
                pressedAt_ = input.screenSize() * 0.5f;
                input.PointerDown(pressedAt_);
                break;
            case InputScriptEvent::Kind::Release:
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
        }
    }
}

}  // namespace platform
