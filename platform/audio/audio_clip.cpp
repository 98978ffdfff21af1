/*
 * Reads 16-bit PCM WAV files into float samples and writes clips back out. LoadWav takes the whole
 * file into memory, walks its chunks while noting the format and where the sound data lies, checks
 * those values once the walk is over, then converts and hands the samples to the constructor. The
 * constructor repeats the channel, rate and whole-frame checks, so clips built directly from
 * samples meet the same rules. SaveWav builds the complete file in a string before it opens the
 * target.
 */
#include "platform/audio/audio_clip.h"

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>

namespace platform {

AudioClip::AudioClip(std::string name, int channels, int frequency, std::vector<float> data)
    : name_(std::move(name)), channels_(channels), frequency_(frequency), frames_(0), data_(std::move(data)) {
    // This check must come before the modulo and the division below, which would divide by zero
    // for 0 channels.
    if (channels_ != 1 && channels_ != 2)
        throw std::invalid_argument("audio clip '" + name_ + "': " + std::to_string(channels_) +
                                    " channels, expected 1 or 2");
    if (frequency_ <= 0)
        throw std::invalid_argument("audio clip '" + name_ + "': sample rate " + std::to_string(frequency_) +
                                    ", expected a positive rate");
    // Five samples on two channels leave a remainder of 1 and throw; mono data always passes.
    if (data_.size() % static_cast<size_t>(channels_) != 0)
        throw std::invalid_argument("audio clip '" + name_ + "': " + std::to_string(data_.size()) +
                                    " samples do not make whole stereo frames");
    frames_ = static_cast<long>(data_.size() / static_cast<size_t>(channels_));
}

// ---------------------------------------------------------------------------------------------------
// WAV files: a RIFF container with a "fmt " chunk and a "data" chunk, little-endian.

namespace {

// Each byte is widened to unsigned before its shift, so a top byte of 0x80 or more cannot run into
// the sign bit of an int.
std::uint32_t U32(const unsigned char* p) {
    return std::uint32_t(p[0]) | std::uint32_t(p[1]) << 8 | std::uint32_t(p[2]) << 16 |
           std::uint32_t(p[3]) << 24;
}
std::uint16_t U16(const unsigned char* p) {
    return static_cast<std::uint16_t>(p[0] | p[1] << 8);
}

void PutU32(std::string& out, std::uint32_t v) {
    for (int i = 0; i < 4; ++i)
        out.push_back(static_cast<char>((v >> (8 * i)) & 0xFF));
}
void PutU16(std::string& out, std::uint16_t v) {
    out.push_back(static_cast<char>(v & 0xFF));
    out.push_back(static_cast<char>(v >> 8));
}

constexpr std::uint16_t kFormatPcm = 1;
constexpr std::uint16_t kFormatExtensible = 0xFFFE;

}  // namespace

AudioClipPtr AudioClip::LoadWav(const std::string& path) {
    const std::string file = "sound file '" + path + "'";
    std::error_code ec;
    // With an error code this call does not throw: a missing path gives false and falls through to
    // the open below, which reports the reason.
    if (std::filesystem::is_directory(path, ec))
        throw AudioFileError(path, "cannot read " + file + ": it is a folder");
    std::ifstream in(path, std::ios::binary);
    if (!in) throw AudioFileError(path, "cannot open " + file + ": " + std::strerror(errno));
    const std::string bytes{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    if (in.bad()) throw AudioFileError(path, "cannot read " + file);

    const auto* p = reinterpret_cast<const unsigned char*>(bytes.data());
    const size_t size = bytes.size();
    if (size < 12 || std::memcmp(p, "RIFF", 4) != 0 || std::memcmp(p + 8, "WAVE", 4) != 0)
        throw AudioFileError(path, file + " is not a WAV file (no RIFF/WAVE header)");

    int channels = 0, rate = 0, bits = 0;
    bool haveFormat = false;
    const unsigned char* samples = nullptr;
    size_t sampleBytes = 0;
    // The loop needs a full 8-byte chunk header, so size - body below cannot wrap under zero.
    // Chunks of other kinds are skipped by their length.
    for (size_t at = 12; at + 8 <= size;) {
        const unsigned char* chunk = p + at;
        const size_t length = U32(chunk + 4);
        const size_t body = at + 8;
        const size_t available = std::min(length, size - body);
        if (std::memcmp(chunk, "fmt ", 4) == 0) {
            // The fields read below end at body byte 16, so a shorter chunk would send the reads
            // past its end.
            if (available < 16) throw AudioFileError(path, file + " has a truncated format chunk");
            std::uint16_t format = U16(chunk + 8);
            channels = U16(chunk + 10);
            // A rate above the int range turns negative here and is refused by the check after the
            // loop.
            rate = static_cast<int>(U32(chunk + 12));
            bits = U16(chunk + 22);
            // The extensible form keeps the real format code at body offset 24, which takes 26
            // bytes to read. In a shorter chunk the code stays 0xFFFE and is refused.
            if (format == kFormatExtensible && available >= 26) format = U16(chunk + 8 + 24);
            if (format != kFormatPcm)
                throw AudioFileError(
                    path, file + " has sample format " + std::to_string(format) + ", expected 16-bit PCM");
            haveFormat = true;
        } else if (std::memcmp(chunk, "data", 4) == 0) {
            if (available < length)
                throw AudioFileError(path, file + " is truncated (its sound data is cut short)");
            samples = chunk + 8;
            sampleBytes = length;
        }
        at = body + length + (length & 1);  // chunks are padded to an even size
    }
    // The checks wait until the walk is over, so the format chunk may come before or after the
    // sound data.
    if (!haveFormat) throw AudioFileError(path, file + " has no format chunk");
    if (!samples) throw AudioFileError(path, file + " has no sound data");
    if (bits != 16)
        throw AudioFileError(path,
                             file + " has " + std::to_string(bits) + "-bit samples, expected 16-bit PCM");
    // Apart from the format rule, this keeps the division by channels below from meeting zero.
    if (channels != 1 && channels != 2)
        throw AudioFileError(path, file + " has " + std::to_string(channels) + " channels, expected 1 or 2");
    if (rate <= 0) throw AudioFileError(path, file + " has no sample rate");

    // Bytes that do not fill a whole frame are dropped: 10 stereo bytes give 5 samples, then 2
    // frames, so 4 samples are kept.
    const size_t count = sampleBytes / 2 / static_cast<size_t>(channels) * static_cast<size_t>(channels);
    std::vector<float> data(count);
    // The cast through int16 restores the sign: 0x8000 becomes -32768 and so exactly -1, while
    // 32767 gives just under 1.
    for (size_t i = 0; i < count; ++i)
        data[i] = static_cast<float>(static_cast<std::int16_t>(U16(samples + 2 * i))) / 32768.0f;
    return std::make_shared<const AudioClip>(std::filesystem::path(path).stem().string(), channels, rate,
                                             std::move(data));
}

bool SaveWav(const AudioClip& clip, const std::string& path) {
    const auto dataBytes = static_cast<std::uint32_t>(clip.data().size() * 2);
    const auto channels = static_cast<std::uint16_t>(clip.channels());
    const auto rate = static_cast<std::uint32_t>(clip.frequency());
    std::string out;
    out.reserve(44 + dataBytes);
    out += "RIFF";
    // The RIFF size leaves out its own 8 leading bytes: three stereo frames take 12 data bytes, so
    // 48 is written for a 56-byte file.
    PutU32(out, 36 + dataBytes);
    out += "WAVEfmt ";
    PutU32(out, 16);
    PutU16(out, kFormatPcm);
    PutU16(out, channels);
    PutU32(out, rate);
    PutU32(out, rate * channels * 2);
    PutU16(out, static_cast<std::uint16_t>(channels * 2));
    PutU16(out, 16);
    out += "data";
    PutU32(out, dataBytes);
    for (float sample : clip.data()) {
        const float clamped = std::clamp(sample, -1.0f, 1.0f);
        // Scaling by 32767 keeps both ends within int16: 1 becomes 32767 and -1 becomes -32767.
        PutU16(out, static_cast<std::uint16_t>(static_cast<std::int16_t>(std::lround(clamped * 32767.0f))));
    }
    std::ofstream file(path, std::ios::binary | std::ios::trunc);
    file.write(out.data(), static_cast<std::streamsize>(out.size()));
    return static_cast<bool>(file);
}

}  // namespace platform
