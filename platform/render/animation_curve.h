#pragma once
// AnimationCurve: a keyframed float curve. Between two keys it is a cubic Hermite segment shaped by
// the keys' slopes; before the first key and after the last it holds their values.
//
// A key's slopes come from its mode: Smooth keys take the slope through their neighbours (flat at
// the ends and at a peak or valley, so the curve never overshoots its keys), Linear keys point
// straight at their neighbours, Free keys keep the slopes they were given.

#include <initializer_list>
#include <vector>

namespace platform {

enum class TangentMode { Smooth, Linear, Free };

struct Keyframe {
    float time = 0.0f;
    float value = 0.0f;
    TangentMode mode = TangentMode::Smooth;
    float inTangent = 0.0f;  // slopes in value per time unit; read in Free mode only
    float outTangent = 0.0f;
};

class AnimationCurve final {
public:
    AnimationCurve() = default;
    AnimationCurve(std::initializer_list<Keyframe> keys);

    // A straight line between two keys.
    static AnimationCurve Linear(float timeStart, float valueStart, float timeEnd, float valueEnd);
    // Flat at both ends: slow start, slow finish.
    static AnimationCurve EaseInOut(float timeStart, float valueStart, float timeEnd, float valueEnd);
    static AnimationCurve Constant(float timeStart, float timeEnd, float value);

    // Keeps the keys sorted by time; a key at an existing time replaces it. Returns the key's index.
    // Throws std::invalid_argument for a non-finite time, value or slope.
    int AddKey(const Keyframe& key);
    int AddKey(float time, float value, TangentMode mode = TangentMode::Smooth);
    // Throws std::out_of_range for a bad index.
    void RemoveKey(int index);

    const std::vector<Keyframe>& keys() const { return keys_; }
    int keyCount() const { return static_cast<int>(keys_.size()); }
    bool empty() const { return keys_.empty(); }
    // The time of the first and the last key (0 without keys).
    float startTime() const { return keys_.empty() ? 0.0f : keys_.front().time; }
    float endTime() const { return keys_.empty() ? 0.0f : keys_.back().time; }

    // 0 without keys; a NaN time reads the first key.
    float Evaluate(float time) const;
    float operator()(float time) const { return Evaluate(time); }

private:
    void ResolveSlopes();

    std::vector<Keyframe> keys_;
    // Effective slopes per key, recomputed when the keys change so Evaluate stays cheap.
    std::vector<float> inSlopes_;
    std::vector<float> outSlopes_;
};

}  // namespace platform
