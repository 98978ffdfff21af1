/*
 * Pins down the edge cases of the vector and rotation helpers: fractions outside 0 to 1, near-zero
 * vectors, negative steps and turns that would overshoot. Results that involve rounding are
 * compared within a tolerance.
 */
#include "platform/core/math.h"

#include <gtest/gtest.h>

namespace platform {
namespace {

TEST(VectorRules, LerpClampsItsFractionAndNormalizeGivesZeroForTinyVectors) {
    const Vec3 a{0, 0, 0}, b{10, 0, 0};
    EXPECT_EQ(Lerp(a, b, -1.0f), a);
    EXPECT_EQ(Lerp(a, b, 0.25f), Vec3(2.5f, 0, 0));
    EXPECT_EQ(Lerp(a, b, 7.0f), b);
    // The cutoff for a zero result lies between these two lengths, 0.00001 and 0.00002.
    EXPECT_EQ(Normalize(Vec3(0.00001f, 0, 0)), Vec3(0.0f));
    EXPECT_NEAR(Normalize(Vec3(0.00002f, 0, 0)).x, 1.0f, 1e-6f);
    EXPECT_FLOAT_EQ(Distance({1, 2, 3}, {4, 6, 3}), 5.0f);
}

TEST(VectorRules, MoveTowardsStopsExactlyOnTheTargetAndANegativeStepMovesAway) {
    struct Case {
        Vec3 from;
        float step;
        Vec3 expected;
    };
    const Vec3 target{10, 0, 0};
    // From 9, a step of 4 would reach 13 but stops at 10. Starting on the target leaves no
    // direction to back away in, so -2 stays put.
    for (const auto& c :
         {Case{{0, 0, 0}, 4.0f, {4, 0, 0}}, Case{{9, 0, 0}, 4.0f, target}, Case{{0, 0, 0}, -2.0f, {-2, 0, 0}},
          Case{target, -2.0f, target}, Case{{0, 0, 0}, 0.0f, {0, 0, 0}}}) {
        const Vec3 got = MoveTowards(c.from, target, c.step);
        EXPECT_NEAR(got.x, c.expected.x, 1e-5f) << c.from.x << " by " << c.step;
    }
}

TEST(RotationRules, LookRotationFacesTheDirectionAndRotateTowardsStepsByAtMostTheAngle) {
    const Quat east = LookRotation({1, 0, 0});
    const Vec3 forward = east * Vec3(0, 0, 1);
    EXPECT_NEAR(forward.x, 1.0f, 1e-5f);
    EXPECT_NEAR((east * Vec3(0, 1, 0)).y, 1.0f, 1e-5f) << "world up stays up";
    // A zero vector has no direction to face, so the result is the identity.
    EXPECT_EQ(LookRotation(Vec3(0.0f)), IdentityRotation());

    const Quat north = IdentityRotation();
    EXPECT_NEAR(Angle(RotateTowards(north, east, 30.0f), north), 30.0f, 1e-3f);
    EXPECT_NEAR(Angle(RotateTowards(north, east, 500.0f), east), 0.0f, 1e-3f) << "does not overshoot";
    const Quat away = RotateTowards(north, east, -30.0f);
    // East is 90 degrees from north, and turning 30 the other way makes 120.
    EXPECT_NEAR(Angle(away, east), 120.0f, 1e-2f) << "a negative angle turns away";
}

}  // namespace
}  // namespace platform
