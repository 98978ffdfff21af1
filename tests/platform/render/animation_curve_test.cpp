/*
 * Checks how a keyed curve turns a time into a value: between keys, outside them, and after keys
 * are added, replaced or removed. Curves come from the factory functions, a list of keys or
 * AddKey, and are judged by what Evaluate returns. Slopes are measured as the difference between
 * two close samples divided by their distance, so those checks allow an error of 0.01.
 */
#include "platform/render/animation_curve.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <stdexcept>
#include <vector>

namespace platform {
namespace {

TEST(AnimationCurve, EvaluatesBetweenKeysAndHoldsTheEndsOutside) {
    struct Case {
        const char* name;
        AnimationCurve curve;
        float time;
        float expected;
    };
    // Linear takes a start time and value, then an end time and value. From (1, 10) to (3, 0),
    // time 2.5 is 0.75 of the way, which gives 10 - 7.5 = 2.5. A single key holds its value at
    // every time, and a curve without keys reads 0.
    const std::vector<Case> cases{
        {"linear before", AnimationCurve::Linear(0, 0, 1, 1), -1.0f, 0.0f},
        {"linear inside", AnimationCurve::Linear(0, 0, 1, 1), 0.25f, 0.25f},
        {"linear after", AnimationCurve::Linear(0, 0, 1, 1), 2.0f, 1.0f},
        {"linear falling", AnimationCurve::Linear(1, 10, 3, 0), 2.5f, 2.5f},
        // Flat ends: h01(0.25) = -2/64 + 3/16, a slow start.
        {"ease in-out quarter", AnimationCurve::EaseInOut(0, 0, 1, 1), 0.25f, 0.15625f},
        {"ease in-out middle", AnimationCurve::EaseInOut(0, 0, 1, 1), 0.5f, 0.5f},
        {"ease in-out after", AnimationCurve::EaseInOut(0, 0, 1, 1), 5.0f, 1.0f},
        {"constant", AnimationCurve::Constant(0, 2, 7), 1.3f, 7.0f},
        {"one key", AnimationCurve{{2.0f, 4.0f}}, -3.0f, 4.0f},
        {"no keys", AnimationCurve{}, 0.5f, 0.0f},
        {"NaN time reads the first key", AnimationCurve::Linear(0, 3, 1, 5),
         std::numeric_limits<float>::quiet_NaN(), 3.0f},
    };
    for (const auto& c : cases)
        EXPECT_NEAR(c.curve.Evaluate(c.time), c.expected, 1e-5f) << c.name;
}

TEST(AnimationCurve, SmoothKeysPassThroughTheirValuesWithoutOvershooting) {
    AnimationCurve peak;
    peak.AddKey(0.0f, 0.0f);
    peak.AddKey(1.0f, 1.0f);
    peak.AddKey(2.0f, 0.0f);
    AnimationCurve rising;
    rising.AddKey(2.0f, 3.0f);  // out of order on purpose: keys are kept sorted
    rising.AddKey(0.0f, 0.0f);
    rising.AddKey(1.0f, 1.0f);
    EXPECT_FLOAT_EQ(peak.Evaluate(1.0f), 1.0f);
    EXPECT_FLOAT_EQ(rising.Evaluate(1.0f), 1.0f);
    float previous = rising.Evaluate(0.0f);
    for (float t = 0.0f; t <= 2.0f; t += 0.01f) {
        // Single precision may land one step above the key; an overshoot would be far larger.
        EXPECT_LE(peak.Evaluate(t), 1.0f + 1e-6f) << t;
        EXPECT_GE(peak.Evaluate(t), -1e-6f) << t;
        // A dip between keys would show as a sample below the previous one; the allowance covers
        // rounding only.
        const float value = rising.Evaluate(t);
        EXPECT_GE(value, previous - 1e-6f) << t;
        previous = value;
    }
    // The middle key of the rising curve takes the slope through its neighbours: 1.5.
    EXPECT_NEAR((rising.Evaluate(1.001f) - rising.Evaluate(0.999f)) / 0.002f, 1.5f, 1e-2f);
}

TEST(AnimationCurve, FreeKeysKeepTheirSlopes) {
    // The last two numbers are the slopes arriving at and leaving the key, so the curve starts at
    // slope 2 and ends at slope 0.
    AnimationCurve curve{{0.0f, 0.0f, TangentMode::Free, 0.0f, 2.0f},
                         {1.0f, 1.0f, TangentMode::Free, 0.0f, 0.0f}};
    EXPECT_NEAR(curve.Evaluate(0.001f) / 0.001f, 2.0f, 1e-2f);
    EXPECT_NEAR((curve.Evaluate(1.0f) - curve.Evaluate(0.999f)) / 0.001f, 0.0f, 1e-2f);
}

TEST(AnimationCurve, AKeyAtAnExistingTimeReplacesItAndBadKeysAreRefused) {
    AnimationCurve curve = AnimationCurve::Linear(0, 0, 1, 1);
    EXPECT_EQ(curve.AddKey(1.0f, 5.0f, TangentMode::Linear), 1);
    EXPECT_EQ(curve.keyCount(), 2);
    // The replaced key makes the line run from (0, 0) to (1, 5), so halfway reads 2.5.
    EXPECT_FLOAT_EQ(curve.Evaluate(0.5f), 2.5f);
    curve.RemoveKey(0);
    EXPECT_FLOAT_EQ(curve.Evaluate(0.0f), 5.0f);
    EXPECT_THROW(curve.RemoveKey(3), std::out_of_range);
    EXPECT_THROW(curve.AddKey(std::numeric_limits<float>::infinity(), 0.0f), std::invalid_argument);
    EXPECT_THROW(curve.AddKey(0.5f, std::nanf("")), std::invalid_argument);
    // The refused calls leave the curve as it was, with the one key at time 1.
    EXPECT_EQ(curve.keyCount(), 1);
}

}  // namespace
}  // namespace platform
