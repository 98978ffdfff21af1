#pragma once
// AudioRecorder: writes what a World's mixer plays to a 16-bit stereo WAV file, so a run without an
// audio device (headless or offscreen) can still be listened to and measured. It pulls the mixer at
// the end of every frame, as much as the frame's real time lasts; with a fixed step that is the same
// samples every run. It takes the place of an audio device: a run records or plays, not both.

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "platform/scene/world.h"

namespace platform {

class AudioRecorder final : public WorldSystem {
public:
    explicit AudioRecorder(World& world);
    ~AudioRecorder() override;
    AudioRecorder(const AudioRecorder&) = delete;
    AudioRecorder& operator=(const AudioRecorder&) = delete;

    // Starts a new file (replacing one open before); on failure returns the reason and records nothing.
    std::string Open(const std::string& path);
    // Completes the file's header and closes it; false when a write failed along the way.
    bool Close();
    bool recording() const { return file_ != nullptr; }
    long framesWritten() const { return frames_; }

    // Pulls `seconds` of sound from the mixer into the file (the end of each frame does this itself).
    void Pull(double seconds);
    void EndOfFrame() override;
    int Order() const override { return 1000; }  // after the mixer has taken the frame's changes

private:
    World& world_;
    std::FILE* file_ = nullptr;
    bool failed_ = false;
    long frames_ = 0;
    double owed_ = 0.0;  // the part of a sample frame the last pull left over
    std::vector<float> mix_;
    std::vector<std::int16_t> pcm_;
};

}  // namespace platform
