/*
 * Builds and samples a float curve from a key list held in strictly increasing time order. AddKey
 * and RemoveKey both end by recomputing the slopes of all keys into two arrays parallel to the key
 * list. Evaluate only reads those arrays, so it relies on that step having run after the last
 * change.
 */
#include "platform/render/animation_curve.h"

#include <algorithm>
#include <cmath>
#include <stdexcept>
#include <string>

namespace platform {

AnimationCurve::AnimationCurve(std::initializer_list<Keyframe> keys) {
    for (const Keyframe& key : keys)
        AddKey(key);
}

AnimationCurve AnimationCurve::Linear(float timeStart, float valueStart, float timeEnd, float valueEnd) {
    AnimationCurve curve;
    curve.AddKey(timeStart, valueStart, TangentMode::Linear);
    curve.AddKey(timeEnd, valueEnd, TangentMode::Linear);
    return curve;
}

AnimationCurve AnimationCurve::EaseInOut(float timeStart, float valueStart, float timeEnd, float valueEnd) {
    AnimationCurve curve;
    // Zero slopes leave only the value weights in Evaluate: from 0 to 10, a quarter of the way
    // gives 1.5625 and halfway gives 5.
    curve.AddKey({timeStart, valueStart, TangentMode::Free, 0.0f, 0.0f});
    curve.AddKey({timeEnd, valueEnd, TangentMode::Free, 0.0f, 0.0f});
    return curve;
}

AnimationCurve AnimationCurve::Constant(float timeStart, float timeEnd, float value) {
    return Linear(timeStart, value, timeEnd, value);
}

int AnimationCurve::AddKey(float time, float value, TangentMode mode) {
    return AddKey({time, value, mode, 0.0f, 0.0f});
}

int AnimationCurve::AddKey(const Keyframe& key) {
    // A NaN time would break the ordering that the binary searches rely on.
    if (!std::isfinite(key.time) || !std::isfinite(key.value) || !std::isfinite(key.inTangent) ||
        !std::isfinite(key.outTangent))
        throw std::invalid_argument("animation curve key at time " + std::to_string(key.time) +
                                    ": time, value and slopes must be finite numbers");
    auto at = std::lower_bound(keys_.begin(), keys_.end(), key.time,
                               [](const Keyframe& k, float t) { return k.time < t; });
    const int index = static_cast<int>(at - keys_.begin());
    // An equal time overwrites, so no two keys share a time and the slope division never has a
    // zero span.
    if (at != keys_.end() && at->time == key.time)
        *at = key;
    else
        keys_.insert(at, key);
    ResolveSlopes();
    return index;
}

void AnimationCurve::RemoveKey(int index) {
    if (index < 0 || index >= keyCount())
        throw std::out_of_range("animation curve: no key " + std::to_string(index) + " among " +
                                std::to_string(keyCount()));
    keys_.erase(keys_.begin() + index);
    ResolveSlopes();
}

void AnimationCurve::ResolveSlopes() {
    const size_t n = keys_.size();
    inSlopes_.assign(n, 0.0f);
    outSlopes_.assign(n, 0.0f);
    auto slope = [&](size_t a, size_t b) {
        return (keys_[b].value - keys_[a].value) / (keys_[b].time - keys_[a].time);
    };
    for (size_t i = 0; i < n; ++i) {
        const Keyframe& k = keys_[i];
        switch (k.mode) {
            case TangentMode::Free:
                inSlopes_[i] = k.inTangent;
                outSlopes_[i] = k.outTangent;
                break;
            case TangentMode::Linear:
                // Keys (0,0), (1,2), (3,2) give the middle key slope 2 in and 0 out, a corner. A
                // lone key gets 0 for both.
                inSlopes_[i] = i > 0 ? slope(i - 1, i) : 0.0f;
                outSlopes_[i] = i + 1 < n ? slope(i, i + 1) : 0.0f;
                // An end key continues its one segment's line, so two linear keys make a line.
                if (i == 0) inSlopes_[i] = outSlopes_[i];
                if (i + 1 == n) outSlopes_[i] = inSlopes_[i];
                break;
            case TangentMode::Smooth: {
                float s = 0.0f;
                if (i > 0 && i + 1 < n) {
                    // For keys (0,0), (1,1), (3,5) the differences 1 and 4 share a sign, so the
                    // middle slope is 5/3. A key level with a neighbour stays flat.
                    const float before = k.value - keys_[i - 1].value;
                    const float after = keys_[i + 1].value - k.value;
                    // A peak or a valley stays flat, so the curve does not overshoot it.
                    if (before * after > 0.0f) s = slope(i - 1, i + 1);
                }
                inSlopes_[i] = outSlopes_[i] = s;
                break;
            }
        }
    }
}

float AnimationCurve::Evaluate(float time) const {
    if (keys_.empty()) return 0.0f;
    // The negated comparison also catches NaN, for which the search below would return the end and
    // index past the last key.
    if (!(time > keys_.front().time)) return keys_.front().value;
    if (time >= keys_.back().time) return keys_.back().value;
    // The first key after `time`; keys_.front().time < time < keys_.back().time.
    auto next = std::upper_bound(keys_.begin(), keys_.end(), time,
                                 [](float t, const Keyframe& k) { return t < k.time; });
    const size_t b = static_cast<size_t>(next - keys_.begin());
    const size_t a = b - 1;
    const float span = keys_[b].time - keys_[a].time;
    const float s = (time - keys_[a].time) / span;
    const float s2 = s * s;
    const float s3 = s2 * s;
    const float h00 = 2.0f * s3 - 3.0f * s2 + 1.0f;
    const float h10 = s3 - 2.0f * s2 + s;
    const float h01 = -2.0f * s3 + 3.0f * s2;
    const float h11 = s3 - s2;
    // Slopes are per time unit while s runs from 0 to 1, hence the factor span. Linear keys (0,0)
    // and (2,10) at time 0.5 give s = 0.25 and 1.40625 + 1.5625 - 0.46875 = 2.5, which is on the
    // line.
    return h00 * keys_[a].value + h10 * span * outSlopes_[a] + h01 * keys_[b].value +
           h11 * span * inSlopes_[b];
}

}  // namespace platform
