/*
 * Vector, colour and rotation helpers that hold no state and take their arguments by value. The
 * Lerp overloads clamp their fraction, and length and angle tests stand before the divisions that
 * a zero would break. LookRotation builds its axes on Normalize and Magnitude, while RotateTowards
 * measures the turn with Angle first and then interpolates along it.
 */
#include "platform/core/math.h"

#include <algorithm>
#include <cmath>

namespace platform {

float Magnitude(Vec3 v) {
    return std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z);
}

float Distance(Vec3 a, Vec3 b) {
    return Magnitude(a - b);
}

Vec3 Lerp(Vec3 a, Vec3 b, float t) {
    t = std::clamp(t, 0.0f, 1.0f);
    return a + (b - a) * t;
}

float Lerp(float a, float b, float t) {
    return a + (b - a) * std::clamp(t, 0.0f, 1.0f);
}

Color Lerp(Color a, Color b, float t) {
    t = std::clamp(t, 0.0f, 1.0f);
    return {a.r + (b.r - a.r) * t, a.g + (b.g - a.g) * t, a.b + (b.b - a.b) * t, a.a + (b.a - a.a) * t};
}

Vec3 Normalize(Vec3 v) {
    const float length = Magnitude(v);
    if (length <= kNormalizeEpsilon) return Vec3(0.0f);
    return v / length;
}

Vec3 MoveTowards(Vec3 current, Vec3 target, float maxDistance) {
    const Vec3 delta = target - current;
    const float distance = Magnitude(delta);
    // The zero test matters for a negative maxDistance: the first test then fails, and the
    // division below would be by zero.
    if (distance <= maxDistance || distance == 0.0f) return target;
    return current + delta / distance * maxDistance;
}

Quat LookRotation(Vec3 direction, Vec3 up) {
    const Vec3 forward = Normalize(direction);
    if (forward == Vec3(0.0f)) return IdentityRotation();
    Vec3 right = glm::cross(up, forward);
    if (Magnitude(right) <= kNormalizeEpsilon) {
        // Looking straight up or down: any right axis perpendicular to forward will do.
        right = glm::cross(Vec3(0.0f, 0.0f, 1.0f), forward);
        // Reached when up and forward both lie along z, so both cross products vanish.
        if (Magnitude(right) <= kNormalizeEpsilon) right = Vec3(1.0f, 0.0f, 0.0f);
    }
    right = glm::normalize(right);
    const Vec3 trueUp = glm::cross(forward, right);
    glm::mat3 basis(right, trueUp, forward);
    return glm::normalize(glm::quat_cast(basis));
}

float Angle(Quat a, Quat b) {
    // q and -q are the same rotation, hence the absolute value; the cap keeps rounding from
    // handing acos more than 1, which gives NaN.
    const float dot = std::min(std::fabs(glm::dot(a, b)), 1.0f);
    return glm::degrees(2.0f * std::acos(dot));
}

Quat RotateTowards(Quat from, Quat to, float maxDegrees) {
    const float angle = Angle(from, to);
    if (angle == 0.0f) return to;
    const float t = maxDegrees / angle;
    if (t >= 1.0f) return to;
    // A negative step extrapolates backwards: the rotation turns away from the target.
    if (glm::dot(from, to) < 0.0f) to = -to;
    // Spherical interpolation, with theta half the turn. For rotations 90 degrees apart and a step
    // of 30, t is 1/3, theta is 45 degrees, and the weights are sin 30 / sin 45 and sin 15 / sin
    // 45.
    const float theta = std::acos(std::min(glm::dot(from, to), 1.0f));
    const float s = std::sin(theta);
    if (s < 1e-6f) return to;
    const float wa = std::sin((1.0f - t) * theta) / s;
    const float wb = std::sin(t * theta) / s;
    return glm::normalize(Quat(from.w * wa + to.w * wb, from.x * wa + to.x * wb, from.y * wa + to.y * wb,
                               from.z * wa + to.z * wb));
}

Quat EulerDegrees(Vec3 degrees) {
    // Applied z, then x, then y, as a scene editor's Euler angles are.
    const Quat qx = glm::angleAxis(glm::radians(degrees.x), Vec3(1, 0, 0));
    const Quat qy = glm::angleAxis(glm::radians(degrees.y), Vec3(0, 1, 0));
    const Quat qz = glm::angleAxis(glm::radians(degrees.z), Vec3(0, 0, 1));
    return qy * qx * qz;
}

Quat AngleAxisDegrees(float degrees, Vec3 axis) {
    return glm::angleAxis(glm::radians(degrees), Normalize(axis));
}

}  // namespace platform
