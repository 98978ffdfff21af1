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
// message that says which. Replays come with bug reports, from anyone: every line is checked against
// the range the program accepts before a frame plays, a replay never names a file to read (its
// content is named by a digest), and its events are read as they are played, so a long replay costs
// no more memory than a short one.

#include <cstdint>
#include <filesystem>
#include <map>
#include <memory>
#include <nlohmann/json_fwd.hpp>
#include <string>
#include <variant>
#include <vector>

#include "platform/core/math.h"
#include "platform/input/input.h"
#include "platform/prefs/prefs_store.h"

namespace play {

// The build this program is, as replays name it.
const char* BuildVersion();

// The content a run reads from `assets` (the levels, the trams, the settings and the fonts), as a
// digest of the files' names and bytes: a replay plays only on the content it was recorded on.
std::string ContentDigest(const std::filesystem::path& assets);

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
    std::string content;                                // ContentDigest of the content it played on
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

// A replay's events as they are played, one at a time.
class ReplayEvents {
public:
    virtual ~ReplayEvents() = default;
    // The next event; false after the last one, or when the file can no longer be read.
    virtual bool Next(ReplayEvent& event) = 0;
    // Why the events stopped before their end line; empty when they did not.
    virtual std::string error() const = 0;
};

struct Replay {
    ReplaySettings settings;
    int frames = 0;
    int showFrom = 0;  // a window plays the frames before this one without drawing them
    // In frame order; within a frame the time step first, then what came before the advert tick,
    // then the rest. A replay read from a file has them in `stream` instead.
    std::vector<ReplayEvent> events;
    std::shared_ptr<ReplayEvents> stream;
    platform::Vec2 firstSize{0.0f};  // the first screen size it names (0 when it names none)
};

std::string WriteReplay(const Replay& replay);
// A replay's text closed with the checksum line of everything before it.
std::string SealReplay(const std::string& body);

struct ReplayRead {
    Replay replay;
    std::string error;  // empty when the replay can be played
};
// Refuses a file that cannot be read, is not a replay, was cut short, was changed after it was
// written, comes from another build or holds a line the program does not accept (the message names
// the file, the line and its field); a copy whose lines end in CR LF is read as the original. Reads
// the whole file to check it, and keeps it open to read the events again as they are played.
ReplayRead ReadReplay(const std::string& path);
// The same from a text in memory, with every event in `events`.
ReplayRead ParseReplay(const std::string& text, const std::string& source);

// A note's trace line: its event name and its fields (the reader has checked that it is one).
void ReadNote(const std::string& text, std::string& name, nlohmann::json& fields);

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
    std::vector<ReplayEvent> early_;  // done before the first frame began: after its time step
    std::vector<double> frameEnds_;   // unscaled time at each frame's end
    // The input as the last closed frame left it.
    bool held_ = false;
    platform::Vec2 pointer_{0.0f};
    std::vector<bool> keys_;
};

// Plays a replay's events into the program, frame by frame, reading each once.
class ReplayCursor final {
public:
    explicit ReplayCursor(const Replay& replay);
    // The events of `frame` (after the cursor has passed the earlier frames), pre or not; the pre
    // ones are asked for first.
    template <typename F>
    void ForEach(int frame, bool pre, F&& visit) {
        Skip(frame);
        while (has_ && next_.frame == frame && (next_.pre || !pre)) {
            ReplayEvent event = std::move(next_);
            Advance();
            if (event.pre == pre) visit(event);
        }
    }
    float DtFor(int frame);
    // At its last frame, or where its file could no longer be read.
    bool Finished(int framesRun) const { return framesRun >= frames_ || (!has_ && !error().empty()); }
    std::string error() const { return events_->error(); }

private:
    void Advance();
    void Skip(int frame);

    std::shared_ptr<ReplayEvents> events_;
    int frames_ = 0;
    bool has_ = false;
    ReplayEvent next_;
    float dt_ = 0.02f;
};

// Feeds one recorded input event into Input.
void ApplyInput(const ReplayEvent& event, platform::Input& input);

}  // namespace play
