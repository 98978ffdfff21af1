#pragma once
// WebAudio: the World's mix played through the browser's audio (48 kHz stereo). Browsers keep sound
// off until the player first touches the page, so the output starts suspended and the first touch,
// click or key on the page starts it. The browser's audio callback pulls the mixer on the main
// thread, between frames.
//
// Without Web Audio (an old browser) the game runs silent, with one log line.

#include <memory>

#include "platform/audio/audio_mixer.h"

namespace platform {

class WebAudio final {
public:
    explicit WebAudio(AudioMixer& mixer);
    ~WebAudio();
    WebAudio(const WebAudio&) = delete;
    WebAudio& operator=(const WebAudio&) = delete;

    bool isOpen() const { return open_; }
    // Holds the output still (the tab hidden); the mixed sounds wait where they are.
    void SetPaused(bool paused);

    // The browser's callback: mixes `frames` frames and returns where they are (interleaved stereo).
    const float* Pull(int frames);

private:
    std::shared_ptr<AudioStream> stream_;
    std::unique_ptr<float[]> buffer_;
    int capacity_ = 0;  // frames
    bool open_ = false;
};

}  // namespace platform
