#pragma once
// Input scripts for headless runs: a text file of timed presses that a player feeds into Input.
//
//   # comments and blank lines are allowed
//   0.5   hold              press at the centre of the screen
//   2.0   release
//   3.0   tap 640 360       press at x, y (pixels, origin bottom-left), release the next frame
//   4.0   key up down       key NAME down|up, NAME as ParseKeyName knows it
//   5.0   press Class.Operation   click the shown button wired to that handler
//   6.0   ad close          close the advert on screen, waiting a few seconds for its close box;
//                           "ad watch" watches it to the end
//
// Times are seconds of unscaled time since the run began; they never go backwards. Lines end in LF,
// CRLF or CR.

#include <cstddef>
#include <functional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "platform/input/input.h"

namespace platform {

// A malformed script or one that cannot be read; the message names the file and the line.
class InputScriptError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

struct InputScriptEvent {
    enum class Kind { Hold, Release, Tap, Key, Press, Ad };
    double seconds = 0.0;
    Kind kind = Kind::Hold;
    Vec2 position{0.0f};  // tap
    Key key = Key::UpArrow;
    bool down = true;  // key
    std::string name;  // press: the handler; ad: "close" or "watch"
    int line = 0;
};

struct InputScript {
    static constexpr double kMaxSeconds = 1e6;
    static constexpr float kMaxPixel = 16384.0f;
    static constexpr std::size_t kMaxBytes = 4u << 20;

    std::string source;  // the file name, for messages
    std::vector<InputScriptEvent> events;

    // Throws InputScriptError "<source>:<line>: <what is wrong>".
    static InputScript Parse(std::string_view text, std::string source);
    // Throws InputScriptError when the file cannot be read, or as Parse does.
    static InputScript Load(const std::string& path);
};

// Feeds a script's events into Input as their time comes.
class InputScriptPlayer final {
public:
    explicit InputScriptPlayer(InputScript script);

    // What the program does for a press or an ad line; with none installed the line is skipped.
    std::function<void(const std::string& handler)> onPress;
    std::function<void(const std::string& action)> onAd;

    // Call before each frame with the unscaled time that has passed before it
    // (World::time().unscaledTimeAsDouble); feeds every event due by then. A tap's release goes out
    // on the next call; events after a tap, a press or an ad line wait for that call, and a press
    // after a release waits for the call after, so every press and release shows in a frame of its
    // own and what a button opens has a frame to show before the next line acts on it.
    void Advance(double unscaledTime, Input& input);

    bool finished() const { return next_ >= script_.events.size() && !tapPending_; }

private:
    InputScript script_;
    size_t next_ = 0;
    bool tapPending_ = false;
    Vec2 pressedAt_{0.0f};
};

}  // namespace platform
