#pragma once
// Replays: a run's input stream with everything that makes it come out the same — the seeds, the
// frame times, the level, the device and advert settings, the saved values it started from and the
// build that made it. Playing one back gives the same frames, so the trace of the replay equals the
// trace of the recording, event for event.
//
// The input is recorded as the game saw it: after each frame, how the pointer and the keys changed
// in it. That holds for a window, where the events come from the system, as for a script or the
// autopilot. What reaches the game by other ways is recorded as it happens: presses on an advert,
// the app being paused and resumed, the screen's size, the program's own trace lines, the demo.
//
// The file is text: a header of settings, one line per thing that happened in a frame, and a closing
// checksum, so a file that was cut short, changed by hand or made by another build is refused with a
// message that says which.

#include <cstdint>
#include <map>
#include <string>
#include <variant>
#include <vector>

#include "platform/core/math.h"
#include "platform/input/input.h"
#include "platform/prefs/prefs_store.h"

namespace desktop {

// The build this program is, as replays name it.
const char* BuildVersion();

// What a run started from.
struct ReplaySettings {
    std::string build = BuildVersion();
    std::uint64_t seed = 1;
    int level = 0;
    float fixedDt = 0;  // 0: every frame has its own (a window's real time)
    int deviceMemoryMb = 0;
    std::string network = "local";
    bool debugBuild = false;
    float adFillRate = 1;
    float adLatencyMin = 0, adLatencyMax = 0;
    std::uint64_t adSeed = 1;
    float adAutoClose = -1;
    std::string assets;
    std::map<std::string, platform::PrefsValue> prefs;  // the saved values when it began
};

struct ReplayEvent {
    enum class Kind {
        Dt,       // value: this frame's time step, and the next frames' until another
        Size,     // x, y: the screen's size in pixels
        Pause,    // value: 1 paused, 0 resumed
        Advert,   // text: close | click | finish | banner UNIT; pre: before the ad network's tick
        Note,     // text: a trace line of the program's own, {"event": ..., fields}
        Demo,     // value: 1 the demo starts, 0 it ends
        Down,     // x, y
        Up,       // x, y
        Cancel,   // every press dropped (the window lost focus)
        Move,     // x, y
        KeyDown,  // key
        KeyUp,    // key
    };
    int frame = 0;
    Kind kind = Kind::Dt;
    bool pre = false;
    double value = 0;
    float x = 0, y = 0;
    platform::Key key = platform::Key::UpArrow;
    std::string text;
};

struct Replay {
    ReplaySettings settings;
    int frames = 0;
    int showFrom = 0;                 // a window plays the frames before this one without drawing them
    std::vector<ReplayEvent> events;  // in frame order, and in order within a frame
};

std::string WriteReplay(const Replay& replay);

struct ReplayRead {
    Replay replay;
    std::string error;  // empty when the replay can be played
};
// Refuses a file that cannot be read, is not a replay, was cut short, was changed after it was
// written, or comes from another build; the message names the file and says which.
ReplayRead ReadReplay(const std::string& path);
ReplayRead ParseReplay(const std::string& text, const std::string& source);

// Records a run: call BeginFrame before each frame (it closes the previous frame with what the input
// did in it), Pre and Post as things happen, Finish after the last frame.
class Recorder final {
public:
    explicit Recorder(ReplaySettings settings);

    void BeginFrame(float dt, const platform::Input& input);
    // Things that reach the game before the frame's advert tick (the window's own events); they
    // belong to the frame about to begin.
    void Pre(ReplayEvent event);
    // Things the program does in this frame after the tick.
    void Post(ReplayEvent event);
    void Finish(const platform::Input& input);

    int frames() const { return frame_ + 1; }
    // The replay of everything so far; `lastSeconds` > 0 shows only the run's last seconds in a
    // window (the earlier frames still play, unseen).
    Replay Snapshot(const platform::Input& input, double lastSeconds = 0) const;

private:
    void CloseFrame(const platform::Input& input, std::vector<ReplayEvent>& into) const;

    Replay replay_;
    int frame_ = -1;
    float lastDt_ = -1;
    platform::Vec2 lastSize_{-1.0f};
    std::vector<ReplayEvent> pendingPre_;
    std::vector<double> frameEnds_;  // unscaled time at each frame's end
    // The input as the last closed frame left it.
    bool held_ = false;
    platform::Vec2 pointer_{0.0f};
    std::vector<bool> keys_;
};

// Plays a replay's events into the program, frame by frame.
class ReplayCursor final {
public:
    explicit ReplayCursor(const Replay& replay) : replay_(replay) {}
    // The events of `frame` (after the cursor has passed the earlier frames), pre or not.
    template <typename F>
    void ForEach(int frame, bool pre, F&& visit) {
        while (next_ < replay_.events.size() && replay_.events[next_].frame < frame)
            ++next_;
        for (size_t i = next_; i < replay_.events.size() && replay_.events[i].frame == frame; ++i)
            if (replay_.events[i].pre == pre) visit(replay_.events[i]);
    }
    float DtFor(int frame);
    bool Finished(int framesRun) const { return framesRun >= replay_.frames; }

private:
    const Replay& replay_;
    size_t next_ = 0;
    size_t dtNext_ = 0;
    float dt_ = 0.02f;
};

// Feeds one recorded input event into Input.
void ApplyInput(const ReplayEvent& event, platform::Input& input);

}  // namespace desktop
