/*
 * Turns the mixer's float output into a 16-bit PCM WAV file, one pull at a time. Opening writes a
 * header that claims zero frames, each pull appends samples and adds to the frame count, and
 * closing goes back to the start to write the header again with the final count. A failed write is
 * only remembered in the meantime; Close is what reports it.
 */
#include "platform/audio/audio_recorder.h"

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstring>

#include "platform/audio/audio_mixer.h"

namespace platform {

namespace {

constexpr int kChunkFrames = 4800;  // 0.1 s: a long frame is pulled in pieces of this size
constexpr long kHeaderBytes = 44;

// WAV fields are little-endian, so the bytes are placed by shifting, whatever the host's order:
// 48000 (0xBB80) becomes 80 BB 00 00.
void PutU32(unsigned char* at, std::uint32_t v) {
    for (int i = 0; i < 4; ++i)
        at[i] = static_cast<unsigned char>(v >> (8 * i));
}
void PutU16(unsigned char* at, std::uint16_t v) {
    at[0] = static_cast<unsigned char>(v);
    at[1] = static_cast<unsigned char>(v >> 8);
}

// A canonical PCM header for `frames` of 16-bit stereo at the mixer's rate.
void Header(unsigned char (&h)[kHeaderBytes], long frames) {
    constexpr int channels = AudioStream::kChannels;
    constexpr int rate = AudioStream::kSampleRate;
    const auto data = static_cast<std::uint32_t>(frames * channels * 2);
    std::memcpy(h, "RIFF", 4);
    // The RIFF size leaves out its own first 8 bytes: 44 − 8 = 36, plus the samples. One second is
    // 48000 × 2 × 2 = 192000 bytes of data.
    PutU32(h + 4, 36 + data);
    std::memcpy(h + 8, "WAVEfmt ", 8);
    PutU32(h + 16, 16);
    PutU16(h + 20, 1);
    PutU16(h + 22, channels);
    PutU32(h + 24, rate);
    PutU32(h + 28, rate * channels * 2);
    PutU16(h + 32, channels * 2);
    PutU16(h + 34, 16);
    std::memcpy(h + 36, "data", 4);
    PutU32(h + 40, data);
}

}  // namespace

AudioRecorder::AudioRecorder(World& world)
    : world_(world),
      mix_(static_cast<size_t>(kChunkFrames) * AudioStream::kChannels),
      pcm_(static_cast<size_t>(kChunkFrames) * AudioStream::kChannels) {}

AudioRecorder::~AudioRecorder() {
    Close();
}

std::string AudioRecorder::Open(const std::string& path) {
    Close();
    // Cleared first so that an error left by an earlier call is not reported as this one's.
    errno = 0;
    file_ = std::fopen(path.c_str(), "wb");
    if (!file_) return errno ? std::strerror(errno) : "cannot open it";
    unsigned char header[kHeaderBytes];
    Header(header, 0);
    failed_ = std::fwrite(header, 1, kHeaderBytes, file_) != static_cast<size_t>(kHeaderBytes);
    frames_ = 0;
    owed_ = 0.0;
    return {};
}

bool AudioRecorder::Close() {
    if (!file_) return true;
    unsigned char header[kHeaderBytes];
    Header(header, frames_);
    // After a failed write the header is left claiming zero frames.
    bool ok = !failed_ && std::fseek(file_, 0, SEEK_SET) == 0 &&
              std::fwrite(header, 1, kHeaderBytes, file_) == static_cast<size_t>(kHeaderBytes);
    // fclose stands first so that it runs even when ok is already false; it also flushes, so its
    // own failure counts.
    ok = std::fclose(file_) == 0 && ok;
    file_ = nullptr;
    return ok;
}

void AudioRecorder::Pull(double seconds) {
    // The negated test turns away NaN as well as zero and negative times.
    if (!file_ || !(seconds > 0.0)) return;
    AudioMixer& mixer = world_.System<AudioMixer>();
    owed_ += seconds * AudioStream::kSampleRate;
    // Only whole frames can be pulled, and the fraction is carried over so rounding never adds up
    // to drift. Pulls of 0.48 frames take 0, 0 and then 1, leaving 0.44.
    auto frames = static_cast<long>(std::floor(owed_));
    owed_ -= static_cast<double>(frames);
    while (frames > 0) {
        const int chunk = static_cast<int>(std::min<long>(frames, kChunkFrames));
        mixer.Mix(mix_.data(), chunk);
        const size_t samples = static_cast<size_t>(chunk) * AudioStream::kChannels;
        for (size_t i = 0; i < samples; ++i)
            pcm_[i] = static_cast<std::int16_t>(std::lround(std::clamp(mix_[i], -1.0f, 1.0f) * 32767.0f));
        if (std::fwrite(pcm_.data(), sizeof(std::int16_t), samples, file_) != samples) failed_ = true;
        frames_ += chunk;
        frames -= chunk;
    }
}

void AudioRecorder::EndOfFrame() {
    Pull(world_.time().unscaledDeltaTime);
}

}  // namespace platform
