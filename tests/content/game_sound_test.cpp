// What the game plays while the tram drives, heard from the mixer's output as a device would pull it.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include "content/game_scene/audio.h"
#include "game/drive/tram_sound.h"
#include "game/saved/keys.h"
#include "platform/audio/audio_mixer.h"
#include "tests/support/game_harness.h"

namespace {

using platform::AudioStream;
using play::testing::GameHarness;

constexpr int kFramesPerStep = 960;  // 0.02 s at 48 kHz
constexpr int kWindow = 4800;        // 0.1 s

struct Heard {
    float share = 0.0f;  // of top speed
    double rms = 0.0;
    double hertz = 0.0;  // the fundamental, between 50 and 250 Hz
};

// The left channel of the last 0.1 s: its level and, by autocorrelation, its fundamental.
Heard Measure(const std::vector<float>& left, float share) {
    Heard heard{share};
    const size_t from = left.size() - kWindow;
    double sum = 0.0;
    for (size_t i = from; i < left.size(); ++i)
        sum += left[i] * left[i];
    heard.rms = std::sqrt(sum / kWindow);
    // The shortest period that correlates nearly as well as the best: multiples of it match as well.
    std::vector<double> correlation(AudioStream::kSampleRate / 50 + 2, 0.0);
    double best = 0.0;
    for (int lag = AudioStream::kSampleRate / 250; lag <= AudioStream::kSampleRate / 50 + 1; ++lag) {
        double c = 0.0;
        for (size_t i = from + lag; i < left.size(); ++i)
            c += left[i] * left[i - lag];
        correlation[lag] = c / static_cast<double>(kWindow - lag);
        best = std::max(best, correlation[lag]);
    }
    int bestLag = 0;
    for (int lag = AudioStream::kSampleRate / 250 + 1; lag <= AudioStream::kSampleRate / 50 && !bestLag;
         ++lag)
        if (correlation[lag] >= 0.9 * best && correlation[lag] >= correlation[lag - 1] &&
            correlation[lag] >= correlation[lag + 1])
            bestLag = lag;
    if (bestLag > 0) heard.hertz = static_cast<double>(AudioStream::kSampleRate) / bestLag;
    return heard;
}

// Drives level 2 from its start, holding all along, and listens at the given seconds of holding.
std::vector<Heard> ListenWhileDriving(bool soundMuted, const std::vector<float>& at) {
    GameHarness game({.saved = {{std::string(game::key::LevelIndex), 1},
                                {std::string(game::key::musicmuted), 1},
                                {std::string(game::key::soundmuted), soundMuted ? 1 : 0}}});
    EXPECT_TRUE(game.RunToMainMenu());
    auto& mixer = game.world().System<platform::AudioMixer>();
    std::vector<float> step(kFramesPerStep * AudioStream::kChannels);
    std::vector<float> left;
    std::vector<Heard> heard;
    game.Hold();
    for (int frame = 0; heard.size() < at.size(); ++frame) {
        game.Frame();
        mixer.Mix(step.data(), kFramesPerStep);
        for (int i = 0; i < kFramesPerStep; ++i)
            left.push_back(step[2 * i]);
        if ((frame + 1) * GameHarness::kDt >= at[heard.size()] - 1e-4f) {
            const auto tram = game.world().FindObjectOfType<game::TramSound>();
            heard.push_back(Measure(left, tram ? tram->speedShare() : -1.0f));
        }
    }
    return heard;
}

TEST(GameSound, TheMotorHumRisesInLevelAndPitchWithTheSpeedAndIsSilentMuted) {
    // The start's bell has rung out by the first of these.
    const std::vector<float> at = {1.9f, 2.6f, 4.5f};
    const std::vector<Heard> heard = ListenWhileDriving(false, at);
    ASSERT_EQ(heard.size(), at.size());
    EXPECT_GT(heard[0].share, 0.3f);
    EXPECT_GT(heard[0].rms, 0.01);
    for (size_t i = 1; i < heard.size(); ++i) {
        EXPECT_GT(heard[i].share, heard[i - 1].share);
        EXPECT_GT(heard[i].rms, heard[i - 1].rms * 1.05) << "at " << at[i] << " s";
        EXPECT_GT(heard[i].hertz, heard[i - 1].hertz * 1.05) << "at " << at[i] << " s";
    }

    for (const Heard& muted : ListenWhileDriving(true, at)) {
        EXPECT_GT(muted.share, 0.3f);
        EXPECT_LT(muted.rms, 1e-4);
    }
}

}  // namespace

namespace {

// Holds on level 2 for `seconds`, lets go, and returns the squeal's loudness (0: none) and the share
// of top speed the tram had when the finger lifted.
std::pair<double, float> SquealAfterHolding(float seconds) {
    GameHarness game({.saved = {{std::string(game::key::LevelIndex), 1}}});
    EXPECT_TRUE(game.RunToMainMenu());
    game.Hold();
    game.Run(seconds);
    const auto tram = game.world().FindObjectOfType<game::TramSound>();
    const float share = tram ? tram->speedShare() : -1.0f;
    const size_t from = game.Trace().size();
    game.Release();
    game.Run(0.2f);
    for (const auto& event : game.TraceSince(from))
        if (event.value("event", "") == "sound" &&
            event.value("placement", -1) == content::game_scene::audio::kSquealSound)
            return {event.value("volume", 1.0), share};
    return {0.0, share};
}

TEST(GameSound, TheBrakesSquealLouderTheFasterTheFingerLifts) {
    const auto slow = SquealAfterHolding(0.3f);
    const auto middling = SquealAfterHolding(2.2f);
    const auto fast = SquealAfterHolding(4.5f);
    EXPECT_EQ(slow.first, 0.0) << "no squeal lifting at " << slow.second << " of top speed";
    EXPECT_GT(middling.first, 0.0) << "at " << middling.second;
    EXPECT_GT(fast.first, middling.first * 1.3)
        << middling.second << " then " << fast.second << " of top speed";
    EXPECT_LE(fast.first, 1.0);
}

}  // namespace
