/*
 * Plays the mixer's stream by letting a browser audio node call back into the compiled module. The
 * constructor opens the output, and each callback then goes through tram_audio_pull to Pull, which
 * mixes into one reused buffer that the script splits into left and right. The output's state sits
 * in Module.tramAudio, one slot for the page, so keep one WebAudio open at a time.
 */
#include "platform/backend/web/web_audio.h"

#include <emscripten/emscripten.h>

#include "platform/core/log.h"

namespace platform {

namespace {

constexpr int kBufferFrames = 2048;  // about 43 ms: what the browser's callback asks for at a time

// clang-format off
// Returns 1 when the page has an audio output, 0 without Web Audio.
EM_JS(int, tram_audio_open, (void* owner, int sampleRate, int frames), {
    var Context = window.AudioContext || window.webkitAudioContext;
    if (!Context) return 0;
    var context;
    try {
        context = new Context({sampleRate: sampleRate});
    } catch (e) {
        context = new Context();
    }
    var node = context.createScriptProcessor(frames, 0, 2);
    node.onaudioprocess = function(event) {
        var out = event.outputBuffer;
        var n = out.length;
        // Pull first, then make the view: mixing may allocate and grow the wasm memory, which
        // detaches views of the old buffer.
        var at = Module._tram_audio_pull(owner, n);
        var mixed = new Float32Array(wasmMemory.buffer, at, n * 2);
        var left = out.getChannelData(0);
        var right = out.getChannelData(1);
        for (var i = 0; i < n; ++i) {
            left[i] = mixed[2 * i];
            right[i] = mixed[2 * i + 1];
        }
    };
    node.connect(context.destination);
    var audio = {context: context, node: node, unlocked: false, paused: false};
    var gestures = ["touchend", "pointerup", "mousedown", "keydown"];
    var unlock = function() {
        // Noted even while paused, so that a later unpause knows it may resume.
        audio.unlocked = true;
        if (!audio.paused) context.resume();
        gestures.forEach(function(name) { document.removeEventListener(name, unlock, true); });
    };
    gestures.forEach(function(name) { document.addEventListener(name, unlock, true); });
    Module.tramAudio = audio;
    return 1;
});

EM_JS(void, tram_audio_pause, (int paused), {
    var audio = Module.tramAudio;
    if (!audio) return;
    audio.paused = !!paused;
    if (paused) audio.context.suspend();
    else if (audio.unlocked) audio.context.resume();
});

// The callback goes first, so nothing calls into an owner that is being destroyed.
EM_JS(void, tram_audio_close, (), {
    var audio = Module.tramAudio;
    if (!audio) return;
    audio.node.onaudioprocess = null;
    audio.node.disconnect();
    audio.context.close();
    Module.tramAudio = null;
});
// clang-format on

}  // namespace

WebAudio::WebAudio(AudioMixer& mixer)
    : stream_(mixer.stream()),
      buffer_(new float[kBufferFrames * AudioStream::kChannels]()),
      capacity_(kBufferFrames) {
    // The browser keeps this address, so the buffer must exist by now and the object must stay
    // put.
    open_ = tram_audio_open(this, AudioStream::kSampleRate, kBufferFrames) != 0;
    if (!open_) LogInfo("audio: this browser has no Web Audio; the game runs silent");
}

WebAudio::~WebAudio() {
    if (open_) tram_audio_close();
}

void WebAudio::SetPaused(bool paused) {
    if (open_) tram_audio_pause(paused ? 1 : 0);
}

// Grows the buffer but never shrinks it; the returned pointer holds until the next Pull.
const float* WebAudio::Pull(int frames) {
    if (frames > capacity_) {
        buffer_.reset(new float[static_cast<size_t>(frames) * AudioStream::kChannels]());
        capacity_ = frames;
    }
    stream_->Mix(buffer_.get(), frames);
    return buffer_.get();
}

}  // namespace platform

extern "C" EMSCRIPTEN_KEEPALIVE const float* tram_audio_pull(void* owner, int frames) {
    return static_cast<platform::WebAudio*>(owner)->Pull(frames);
}
