#pragma once
// The game's sounds, made in code with the synthesiser (platform/audio/synth.h): no sound files to
// license or ship. Each clip is generated on first use, at the mixer's rate, and shared from then on.
//
//   "click"   a soft tap for buttons            "bell"    the tram's two-tone "ding ding"
//   "tick"    a wood-block tick for countdowns  "win"     a rising jingle that lands on a bright chord
//   "coin"    a two-note coin pick-up           "crash"   a thump, a clang and falling debris
//   "whoosh"  an air sweep for sliding panels   "music"   a cheerful 16 s loop (C G Am F, 120 bpm)
//   "hum"     the motor, a 0.5 s loop at 110 Hz  "squeal"  the brakes biting at speed
//   "crossing" a level crossing's ringing bell
//
// The music and hum loops are seamless: notes ringing past a loop's end are folded back onto its start.

#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "platform/audio/audio_clip.h"

namespace content {

// Throws std::invalid_argument listing the known names for any other name. Safe from any thread.
platform::AudioClipPtr SynthClip(std::string_view name);

const std::vector<std::string>& SynthClipNames();

// Makes every clip on a thread of its own while a program starts; a scene that asks for a clip
// first makes it itself, or waits for that one clip alone. Joins its thread when destroyed.
class SynthClipsAhead final {
public:
    SynthClipsAhead();
    ~SynthClipsAhead();
    SynthClipsAhead(const SynthClipsAhead&) = delete;
    SynthClipsAhead& operator=(const SynthClipsAhead&) = delete;

private:
    std::thread thread_;
};

}  // namespace content
