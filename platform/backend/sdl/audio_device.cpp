#include "platform/backend/sdl/audio_device.h"

#include <sys/stat.h>

#include <cstdlib>
#include <fstream>
#include <string>

#include <SDL2/SDL.h>

#include <string>

#include "platform/core/log.h"

namespace platform {

namespace {

constexpr int kBufferFrames = 512;  // about 11 ms: short enough for a button's click to feel at once

void Pull(void* user, Uint8* bytes, int length) {
    static_cast<AudioStream*>(user)->Mix(reinterpret_cast<float*>(bytes),
                                         length / static_cast<int>(sizeof(float) * AudioStream::kChannels));
}

}  // namespace

namespace {

bool Exists(const std::string& path) {
    struct stat info {};
    return !path.empty() && stat(path.c_str(), &info) == 0;
}

}  // namespace

// No card in the kernel's list and no sound server to talk to, and nobody chose a driver.
bool AudioDevice::NoSoundHardware() {
    if (std::getenv("SDL_AUDIODRIVER") || std::getenv("PULSE_SERVER")) return false;
    if (!Exists("/proc/self")) return false;  // not Linux: let SDL find out
    // Without the kernel's sound list there is no ALSA card at all.
    std::ifstream cards("/proc/asound/cards");
    std::string first;
    if (cards) std::getline(cards, first);
    if (cards && first.find("no soundcards") == std::string::npos) return false;
    const char* runtime = std::getenv("XDG_RUNTIME_DIR");
    const std::string dir = runtime ? runtime : "";
    return dir.empty() || (!Exists(dir + "/pulse/native") && !Exists(dir + "/pipewire-0"));
}

AudioDevice::AudioDevice(AudioMixer& mixer) : stream_(mixer.stream()) {
    if (NoSoundHardware()) {
        // Asking ALSA anyway would only fill the terminal with its own complaints.
        LogInfo("audio: this machine has no sound card and no sound server; the game runs silent");
        return;
    }
    if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
        LogInfo("audio: no sound output (", SDL_GetError(), "); the game runs silent");
        return;
    }
    subsystem_ = true;
    const std::string driver = SDL_GetCurrentAudioDriver() ? SDL_GetCurrentAudioDriver() : "";
    if (driver == "dummy" || driver == "disk") {
        LogInfo("audio: the '", driver, "' sound driver has no output; the game runs silent");
        return;
    }
    SDL_AudioSpec want{};
    want.freq = AudioStream::kSampleRate;
    want.format = AUDIO_F32SYS;
    want.channels = AudioStream::kChannels;
    want.samples = kBufferFrames;
    want.callback = Pull;
    want.userdata = stream_.get();
    SDL_AudioSpec have{};
    device_ = SDL_OpenAudioDevice(nullptr, 0, &want, &have, 0);
    if (device_ == 0) {
        LogInfo("audio: cannot open the sound output on '", driver, "' (", SDL_GetError(),
                "); the game runs silent");
        return;
    }
    SDL_PauseAudioDevice(device_, 0);
    LogInfo("audio: playing through '", driver, "' at ", have.freq, " Hz");
}

AudioDevice::~AudioDevice() {
    // SDL_CloseAudioDevice waits for a running callback to return, so the stream is never pulled after.
    if (device_ != 0) SDL_CloseAudioDevice(device_);
    if (subsystem_) SDL_QuitSubSystem(SDL_INIT_AUDIO);
}

void AudioDevice::SetPaused(bool paused) {
    if (device_ != 0) SDL_PauseAudioDevice(device_, paused ? 1 : 0);
}

}  // namespace platform
