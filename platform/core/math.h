#pragma once
// Vectors, rotations and colours on glm, with the game's single-precision rules as named helpers.

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <glm/glm.hpp>
#include <glm/gtc/quaternion.hpp>
#include <type_traits>

namespace platform {

using Vec2 = glm::vec2;
using Vec3 = glm::vec3;
using Vec4 = glm::vec4;
using Quat = glm::quat;
using Mat4 = glm::mat4;

struct Color {
    float r = 1, g = 1, b = 1, a = 1;
    friend bool operator==(const Color&, const Color&) = default;
};

inline constexpr Vec3 kWorldUp{0.0f, 1.0f, 0.0f};
inline constexpr Vec3 kForward{0.0f, 0.0f, 1.0f};
inline constexpr float kNormalizeEpsilon = 0.00001f;

inline Quat IdentityRotation() {
    return Quat(1.0f, 0.0f, 0.0f, 0.0f);
}

float Distance(Vec3 a, Vec3 b);
float Magnitude(Vec3 v);

// The fraction is clamped to 0..1.
Vec3 Lerp(Vec3 a, Vec3 b, float t);
float Lerp(float a, float b, float t);
Color Lerp(Color a, Color b, float t);

// The zero vector when the length is 0.00001 or less.
Vec3 Normalize(Vec3 v);

// Moves at most maxDistance towards target and stops exactly on it.
Vec3 MoveTowards(Vec3 current, Vec3 target, float maxDistance);

// The rotation whose forward (+z) axis points along direction, with world up as up. A zero
// direction gives the identity.
Quat LookRotation(Vec3 direction, Vec3 up = kWorldUp);

// Turns from towards to by at most maxDegrees; a negative angle turns away from `to`.
Quat RotateTowards(Quat from, Quat to, float maxDegrees);

// The angle in degrees between two rotations (0..180).
float Angle(Quat a, Quat b);

Quat EulerDegrees(Vec3 degrees);
Quat AngleAxisDegrees(float degrees, Vec3 axis);

// Equal to the bit, as a cache compares what it was computed from: NaN equals itself and -0 differs
// from 0, so equal inputs always give equal results. For plain float aggregates (vectors, boxes).
template <typename T>
bool SameBits(const T& a, const T& b) {
    static_assert(sizeof(T) % sizeof(std::uint32_t) == 0 && std::is_trivially_copyable_v<T>);
    if constexpr (sizeof(T) <= 16) {
        // A vector or a quaternion: the compiler turns this into two loads and compares, where the
        // word arrays below would go through the stack.
        return std::memcmp(&a, &b, sizeof(T)) == 0;
    } else {
        // Word arrays of a known length: the compiler unrolls this into a few loads and no branches.
        constexpr std::size_t kWords = sizeof(T) / sizeof(std::uint32_t);
        std::uint32_t x[kWords], y[kWords];
        std::memcpy(x, &a, sizeof(T));
        std::memcpy(y, &b, sizeof(T));
        std::uint32_t difference = 0;
        for (std::size_t i = 0; i < kWords; ++i)
            difference |= x[i] ^ y[i];
        return difference == 0;
    }
}

}  // namespace platform
