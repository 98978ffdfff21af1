#pragma once
// AudioClip: a sound as float PCM, mono or interleaved stereo, at its own sample rate. Clips are shared,
// immutable assets: the mixer's audio thread reads them while the game holds them.

#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

namespace platform {

// A sound file that cannot be opened or read; the message names the file and what was wrong.
class AudioFileError : public std::runtime_error {
public:
    AudioFileError(std::string path, const std::string& message)
        : std::runtime_error(message), path_(std::move(path)) {}
    const std::string& path() const { return path_; }

private:
    std::string path_;
};

class AudioClip final {
public:
    // `data` holds frames × channels samples, interleaved; throws std::invalid_argument naming the clip
    // for a channel count other than 1 or 2, a rate <= 0 or a partial frame.
    AudioClip(std::string name, int channels, int frequency, std::vector<float> data);

    const std::string& name() const { return name_; }
    int channels() const { return channels_; }
    int frequency() const { return frequency_; }  // frames per second
    long samples() const { return frames_; }      // frames (one sample per channel each)
    float length() const { return static_cast<float>(frames_) / static_cast<float>(frequency_); }
    const std::vector<float>& data() const { return data_; }

    // A 16-bit PCM WAV file, mono or stereo; the clip is named after the file's stem. Throws
    // AudioFileError naming the file when it is missing, unreadable, truncated or of another format.
    static std::shared_ptr<const AudioClip> LoadWav(const std::string& path);

private:
    std::string name_;
    int channels_;
    int frequency_;
    long frames_;
    std::vector<float> data_;
};

using AudioClipPtr = std::shared_ptr<const AudioClip>;

// Writes the clip as 16-bit PCM WAV (samples clamped to -1..1); false when the file cannot be written.
bool SaveWav(const AudioClip& clip, const std::string& path);

}  // namespace platform
