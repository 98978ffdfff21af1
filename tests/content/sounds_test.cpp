#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>

#include "content/sounds.h"
#include "platform/audio/audio_mixer.h"

namespace content {
namespace {

using platform::AudioClipPtr;
using platform::AudioStream;

TEST(SynthClip, EveryClipIsShortCleanAndAtTheMixersRate) {
    for (const std::string& name : SynthClipNames()) {
        const AudioClipPtr clip = SynthClip(name);
        ASSERT_TRUE(clip) << name;
        EXPECT_EQ(clip->name(), name);
        EXPECT_EQ(clip->frequency(), AudioStream::kSampleRate) << name;
        float peak = 0.0f;
        for (float v : clip->data()) {
            ASSERT_TRUE(std::isfinite(v)) << name;
            peak = std::max(peak, std::fabs(v));
        }
        // Loud enough to hear, with room below the mixer's limiter knee.
        EXPECT_GT(peak, 0.4f) << name;
        EXPECT_LE(peak, AudioStream::kLimiterKnee) << name;
        if (name == "music") {
            EXPECT_GE(clip->length(), 8.0f);
            EXPECT_LE(clip->length(), 16.0f);
        } else if (name == "hum") {
            EXPECT_LE(clip->length(), 2.0f) << name;  // a loop: its ends meet (see below)
        } else {
            EXPECT_LE(clip->length(), 2.0f) << name;
            EXPECT_LT(std::fabs(clip->data().front()), 0.01f) << name << " starts with a click";
            EXPECT_LT(std::fabs(clip->data().back()), 0.01f) << name << " ends with a click";
        }
    }
}

TEST(SynthClip, TheLoopsJoinWithoutASeam) {
    for (const char* name : {"music", "hum"}) {
        const auto& d = SynthClip(name)->data();
        // A cut would show as one step far larger than the wave's ordinary steps.
        double typical = 0.0;
        for (size_t i = 1; i < d.size(); ++i)
            typical += std::fabs(d[i] - d[i - 1]);
        typical /= static_cast<double>(d.size() - 1);
        EXPECT_LT(std::fabs(d.front() - d.back()), 4.0 * typical) << name;
        // Nor does the loop start from silence: notes ringing past its end sound at its start.
        float start = 0.0f;
        for (size_t i = 0; i < 48; ++i)
            start = std::max(start, std::fabs(d[i]));
        EXPECT_GT(start, 0.01f) << name;
    }
}

TEST(SynthClip, IsMadeOnceAndAnUnknownNameListsTheKnownOnes) {
    EXPECT_EQ(SynthClip("bell"), SynthClip("bell"));
    try {
        SynthClip("horn");
        FAIL() << "expected an error";
    } catch (const std::invalid_argument& error) {
        const std::string message = error.what();
        EXPECT_NE(message.find("'horn'"), std::string::npos) << message;
        for (const char* name : {"click", "win", "crash", "coin", "bell", "tick", "whoosh", "music"})
            EXPECT_NE(message.find(name), std::string::npos) << message;
    }
}

}  // namespace
}  // namespace content
