#pragma once
// Count-up text: a label counts from one whole number to another over a time, with fixed text before
// and after. TextCounter waits until the labels can be shown and hands each count to a TextPlayer,
// which lives on the label's object for the length of one count.

#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "platform/render/animation_curve.h"
#include "platform/scene/component.h"
#include "platform/sequence/timed_sequence.h"
#include "platform/ui/text.h"

namespace game {

struct TextData {
    TextData(platform::Ref<platform::Text> targetText, std::string preText, std::int32_t initialAmount,
             std::int32_t finalAmount, std::string postText)
        : targetText(std::move(targetText)),
          preText(std::move(preText)),
          initialAmount(initialAmount),
          finalAmount(finalAmount),
          postText(std::move(postText)) {}
    platform::Ref<platform::Text> targetText;
    std::string preText;
    std::int32_t initialAmount;
    std::int32_t finalAmount;
    std::string postText;
};

// A curve is optional: null counts linearly. Shared, because a count outlives the call that starts it.
using CountCurve = std::shared_ptr<const platform::AnimationCurve>;

class TextPlayer final : public platform::Component {
public:
    platform::TimedSequence DisplayText(std::string preText, std::int32_t initialAmount,
                                        std::int32_t finalAmount, std::string postText, float initialDelay,
                                        float duration, CountCurve curve);
    void StartDisplaying(std::string preText, std::int32_t initialAmount, std::int32_t finalAmount,
                         std::string postText, float initialDelay, float duration, CountCurve curve);
};

// The value shown at fraction p of a count: single precision, p clamped, rounded half to even.
std::int32_t CountValue(std::int32_t initialAmount, std::int32_t finalAmount, float p);

struct TextCounter {
    // Each returns a sequence for the caller to run on itself.
    static platform::TimedSequence DisplayTextSolo(platform::Ref<platform::Text> targetText,
                                                   std::string preText, std::int32_t initialAmount,
                                                   std::int32_t finalAmount, std::string postText,
                                                   float initialDelay, float duration, CountCurve curve);
    static platform::TimedSequence DisplayTextsConcurrently(std::vector<TextData> textsData,
                                                            float initialDelay, float duration,
                                                            CountCurve curve);
    static platform::TimedSequence DisplayTextsConsecutively(std::vector<TextData> textsData,
                                                             float initialDelay, float duration,
                                                             CountCurve curve);
};

}  // namespace game
