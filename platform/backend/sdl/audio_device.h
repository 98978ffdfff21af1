#pragma once
// AudioDevice: the default sound output, pulling a World's mix on SDL's audio thread (48 kHz, stereo,
// float; SDL converts when the hardware wants another format).
//
// With no output to open (no sound device, SDL_AUDIODRIVER=dummy, or an open that fails) the game runs
// silent: the mixer keeps working, nothing pulls it, and one log line says why. Headless runs make no
// device at all.
//
// Close it (destroy it) before SDL_Quit. It holds the mixer's stream, not the mixer, so it may outlive
// the World safely: it then plays silence.

#include <cstdint>
#include <memory>

#include "platform/audio/audio_mixer.h"

namespace platform {

class AudioDevice final {
public:
    explicit AudioDevice(AudioMixer& mixer);
    ~AudioDevice();
    AudioDevice(const AudioDevice&) = delete;
    AudioDevice& operator=(const AudioDevice&) = delete;

    bool isOpen() const { return device_ != 0; }
    static bool NoSoundHardware();
    // Holds the output still (the app in the background); the mixed sounds wait where they are.
    void SetPaused(bool paused);

private:
    std::shared_ptr<AudioStream> stream_;
    std::uint32_t device_ = 0;
    bool subsystem_ = false;
};

}  // namespace platform
