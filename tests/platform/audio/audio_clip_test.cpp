/*
 * Saves and loads WAV files in a temporary folder and checks what AudioClip accepts. Good clips go
 * through SaveWav and back through LoadWav; bad files are assembled byte by byte with Wav, U32 and
 * U16, so that a single header field can be made wrong while the rest stays consistent. Load
 * failures must name the path and the reason, and the constructor must refuse shapes that do not
 * add up.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <unistd.h>

#include "platform/audio/audio_clip.h"

namespace platform {
namespace {

class SoundFolder : public ::testing::Test {
protected:
    void SetUp() override {
        // The process id keeps test processes running side by side out of each other's folder,
        // which TearDown deletes whole.
        folder_ = std::filesystem::temp_directory_path() / ("tram-audio-" + std::to_string(::getpid()));
        std::filesystem::create_directories(folder_);
    }
    void TearDown() override { std::filesystem::remove_all(folder_); }

    std::string Path(const std::string& name) const { return (folder_ / name).string(); }
    std::string Write(const std::string& name, const std::string& bytes) const {
        // The temporary stream closes at the end of this statement, so the bytes are on file
        // before the path is handed to a loader.
        std::ofstream(Path(name), std::ios::binary) << bytes;
        return Path(name);
    }

    std::filesystem::path folder_;
};

// Lowest byte first, as WAV headers need on any host: 48000 is 0xBB80 and becomes 80 BB 00 00.
std::string U32(std::uint32_t v) {
    return {char(v & 0xFF), char(v >> 8 & 0xFF), char(v >> 16 & 0xFF), char(v >> 24 & 0xFF)};
}
std::string U16(std::uint16_t v) {
    return {char(v & 0xFF), char(v >> 8)};
}

// A WAV file with the given format fields and `data` as its sound data; `declared` overrides the data
// chunk's stated size.
std::string Wav(std::uint16_t format, std::uint16_t channels, std::uint16_t bits, const std::string& data,
                long declared = -1) {
    // Byte rate and frame size follow from the other fields: 16-bit mono gives 96000 bytes a
    // second and 2 bytes a frame. The six fields add up to the 16 bytes stated for the chunk.
    const std::string fmt = U16(format) + U16(channels) + U32(48000) + U32(48000 * channels * bits / 8) +
                            U16(static_cast<std::uint16_t>(channels * bits / 8)) + U16(bits);
    const auto size = static_cast<std::uint32_t>(declared < 0 ? data.size() : declared);
    const std::string body = "WAVEfmt " + U32(16) + fmt + "data" + U32(size) + data;
    // The RIFF size leaves out its own 8-byte header: 400 bytes of sound give 36 + 400 = 436.
    return "RIFF" + U32(static_cast<std::uint32_t>(body.size())) + body;
}

TEST_F(SoundFolder, AWavFileRoundTripsMonoAndStereo) {
    for (int channels : {1, 2}) {
        // The pattern repeats after 37 values, an odd number, so the left and right of a stereo
        // frame differ and swapped channels would show. Values stay between -0.5 and about 0.47,
        // clear of clipping.
        std::vector<float> data;
        for (int i = 0; i < 200 * channels; ++i)
            data.push_back(static_cast<float>(i % 37) / 37.0f - 0.5f);
        const AudioClip clip("bell", channels, 22050, data);
        ASSERT_TRUE(SaveWav(clip, Path("bell.wav")));
        const AudioClipPtr loaded = AudioClip::LoadWav(Path("bell.wav"));
        EXPECT_EQ(loaded->name(), "bell");
        EXPECT_EQ(loaded->channels(), channels);
        EXPECT_EQ(loaded->frequency(), 22050);
        EXPECT_EQ(loaded->samples(), 200);
        ASSERT_EQ(loaded->data().size(), data.size());
        // One 16-bit step is the allowed rounding error.
        for (size_t i = 0; i < data.size(); ++i)
            ASSERT_NEAR(loaded->data()[i], data[i], 1.0f / 32767.0f) << channels << " channels, sample " << i;
    }
}

TEST_F(SoundFolder, AFileThatCannotBeUsedIsReportedByNameAndReason) {
    const std::string pcm(400, '\x10');
    struct Case {
        std::string path;
        std::string reason;
    };
    std::filesystem::create_directories(Path("sounds.wav"));
    // The whole list, with its Write calls, is built before the first load. "cut.wav" declares
    // 4000 bytes but holds 400; "empty.wav" ends right after its WAVE tag.
    for (const Case& c : std::vector<Case>{
             {Path("missing.wav"), "cannot open"},
             {Path("sounds.wav"), "folder"},
             {Write("notes.wav", "these are not sounds"), "is not a WAV file"},
             {Write("8bit.wav", Wav(1, 1, 8, pcm)), "8-bit samples, expected 16-bit PCM"},
             {Write("float.wav", Wav(3, 1, 32, pcm)), "sample format 3, expected 16-bit PCM"},
             {Write("surround.wav", Wav(1, 6, 16, pcm)), "6 channels, expected 1 or 2"},
             {Write("cut.wav", Wav(1, 1, 16, pcm, 4000)), "truncated"},
             {Write("empty.wav", "RIFF" + U32(4) + "WAVE"), "no format chunk"},
         }) {
        try {
            AudioClip::LoadWav(c.path);
            ADD_FAILURE() << c.path << " loaded";
        } catch (const AudioFileError& error) {
            const std::string message = error.what();
            EXPECT_NE(message.find("'" + c.path + "'"), std::string::npos) << message;
            EXPECT_NE(message.find(c.reason), std::string::npos) << message;
            EXPECT_EQ(error.path(), c.path);
        }
    }
}

TEST(AudioClip, RejectsShapesTheMixerCannotPlay) {
    // Six values divide evenly by 3 channels and by 1, so the channel count and the zero rate are
    // what gets refused. Five values in stereo leave half a frame.
    EXPECT_THROW(AudioClip("horn", 3, 48000, std::vector<float>(6)), std::invalid_argument);
    EXPECT_THROW(AudioClip("horn", 1, 0, std::vector<float>(6)), std::invalid_argument);
    try {
        AudioClip("horn", 2, 48000, std::vector<float>(5));
        FAIL() << "expected an error";
    } catch (const std::invalid_argument& error) {
        EXPECT_NE(std::string(error.what()).find("'horn'"), std::string::npos) << error.what();
    }
    // 48000 values in 2 channels are 24000 frames, which last one second at 24000 Hz.
    const AudioClip clip("horn", 2, 24000, std::vector<float>(48000));
    EXPECT_EQ(clip.samples(), 24000);
    EXPECT_FLOAT_EQ(clip.length(), 1.0f);
}

}  // namespace
}  // namespace platform
