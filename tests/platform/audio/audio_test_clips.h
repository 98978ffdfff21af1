#pragma once
// Clips whose every sample is known, so a mix can be checked sample by sample.

#include <memory>
#include <string>
#include <vector>

#include "platform/audio/audio_clip.h"

namespace platform::audio_test {

inline AudioClipPtr Constant(float level, long frames = 4800, std::string name = "tone") {
    return std::make_shared<const AudioClip>(std::move(name), 1, 48000, std::vector<float>(frames, level));
}

// Frame i holds i × top / frames: a rising saw, so a position in the clip reads off its value.
inline AudioClipPtr Ramp(long frames, float top = 0.5f, int rate = 48000) {
    std::vector<float> data(frames);
    for (long i = 0; i < frames; ++i)
        data[i] = top * static_cast<float>(i) / static_cast<float>(frames);
    return std::make_shared<const AudioClip>("ramp", 1, rate, std::move(data));
}

}  // namespace platform::audio_test
