#include "game/economy/text_counter.h"

#include <algorithm>
#include <cmath>
#include <stdexcept>

#include "platform/scene/game_object.h"
#include "platform/scene/world.h"
#include "platform/time/time.h"

namespace game {

std::int32_t CountValue(std::int32_t initialAmount, std::int32_t finalAmount, float p) {
    p = p >= 0.0f ? std::min(p, 1.0f) : 0.0f;  // also takes a NaN from a broken curve to the start
    const float from = static_cast<float>(initialAmount);
    const float value = from + (static_cast<float>(finalAmount) - from) * p;
    // nearbyint in the default rounding mode: halves go to the even neighbour.
    const auto rounded = static_cast<std::int64_t>(std::nearbyint(static_cast<double>(value)));
    // Large amounts lose digits in single precision; the shown number still stays between the two.
    return static_cast<std::int32_t>(std::clamp<std::int64_t>(rounded, std::min(initialAmount, finalAmount),
                                                              std::max(initialAmount, finalAmount)));
}

platform::TimedSequence TextPlayer::DisplayText(std::string preText, std::int32_t initialAmount,
                                                std::int32_t finalAmount, std::string postText,
                                                float initialDelay, float duration, CountCurve curve) {
    const platform::Ref<platform::Text> label = gameObject().GetComponent<platform::Text>();
    if (!label) throw std::logic_error("TextPlayer on '" + gameObject().name() + "' has no Text to count on");
    // Even a delay of 0 waits for the next frame, so a text set by the caller shows for a frame.
    co_await platform::WaitSeconds(initialDelay);
    float elapsed = 0.0f;
    while (elapsed < duration) {
        if (!label) co_return;
        float p = elapsed / duration;
        if (curve) p = curve->Evaluate(p);
        label->text = preText + std::to_string(CountValue(initialAmount, finalAmount, p)) + postText;
        elapsed += Time().deltaTime;
        co_await platform::NextFrame();
    }
    if (!label) co_return;
    label->text = preText + std::to_string(finalAmount) + postText;
    Destroy(*this);
}

void TextPlayer::StartDisplaying(std::string preText, std::int32_t initialAmount, std::int32_t finalAmount,
                                 std::string postText, float initialDelay, float duration, CountCurve curve) {
    StartCoroutine(DisplayText(std::move(preText), initialAmount, finalAmount, std::move(postText),
                               initialDelay, duration, std::move(curve)));
}

namespace {

bool Shown(const platform::Ref<platform::Text>& label) {
    return label->gameObject().activeInHierarchy();
}

// Hands each entry with a label to a player of its own; the k-th one started waits k × stagger longer.
void StartCounts(std::vector<TextData>& textsData, float initialDelay, float stagger, float duration,
                 const CountCurve& curve) {
    int started = 0;
    for (TextData& entry : textsData) {
        if (!entry.targetText) continue;
        auto& player = entry.targetText->gameObject().AddComponent<TextPlayer>();
        player.StartDisplaying(std::move(entry.preText), entry.initialAmount, entry.finalAmount,
                               std::move(entry.postText),
                               initialDelay + static_cast<float>(started) * stagger, duration, curve);
        ++started;
    }
}

platform::TimedSequence WhenAllShown(std::vector<TextData> textsData, float initialDelay, float stagger,
                                     float duration, CountCurve curve) {
    for (;;) {
        bool allShown = true;
        for (const TextData& entry : textsData)
            if (entry.targetText && !Shown(entry.targetText)) {
                allShown = false;
                break;
            }
        if (allShown) break;
        co_await platform::NextFrame();
    }
    StartCounts(textsData, initialDelay, stagger, duration, curve);
}

}  // namespace

platform::TimedSequence TextCounter::DisplayTextSolo(platform::Ref<platform::Text> targetText,
                                                     std::string preText, std::int32_t initialAmount,
                                                     std::int32_t finalAmount, std::string postText,
                                                     float initialDelay, float duration, CountCurve curve) {
    // The delay starts once the label is shown, so a count can be set off before its panel opens.
    while (targetText && !Shown(targetText))
        co_await platform::NextFrame();
    if (!targetText) co_return;
    targetText->gameObject().AddComponent<TextPlayer>().StartDisplaying(
        std::move(preText), initialAmount, finalAmount, std::move(postText), initialDelay, duration,
        std::move(curve));
}

platform::TimedSequence TextCounter::DisplayTextsConcurrently(std::vector<TextData> textsData,
                                                              float initialDelay, float duration,
                                                              CountCurve curve) {
    return WhenAllShown(std::move(textsData), initialDelay, 0.0f, duration, std::move(curve));
}

platform::TimedSequence TextCounter::DisplayTextsConsecutively(std::vector<TextData> textsData,
                                                               float initialDelay, float duration,
                                                               CountCurve curve) {
    return WhenAllShown(std::move(textsData), initialDelay, duration, duration, std::move(curve));
}

}  // namespace game
