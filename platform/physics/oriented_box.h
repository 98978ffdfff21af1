#pragma once
// An oriented box in world space and the two geometric questions physics asks of it: do two boxes
// overlap (separating axis test), and where does a ray enter one.

#include "platform/core/math.h"

namespace platform {

struct OrientedBox {
    Vec3 center{0.0f};
    Vec3 axes[3]{{1.0f, 0.0f, 0.0f}, {0.0f, 1.0f, 0.0f}, {0.0f, 0.0f, 1.0f}};  // orthonormal
    Vec3 halfExtents{0.5f};

    // Half the size of the axis-aligned box that encloses this one.
    Vec3 EnclosingHalfSize() const;
    // The point of the box (surface or inside) nearest to p.
    Vec3 ClosestPoint(Vec3 p) const;
};

struct BoxContact {
    Vec3 normal{0.0f};   // unit, pointing from the first box towards the second
    float depth = 0.0f;  // along the normal; the least that would separate them
    Vec3 point{0.0f};    // a point inside both, roughly the middle of the overlap
};

// Touching boxes count as overlapping. `contact`, when given, is filled on overlap.
bool Overlap(const OrientedBox& a, const OrientedBox& b, BoxContact* contact = nullptr);

// Where a ray (unit direction) enters the box, within maxDistance. A ray that starts inside the box
// does not hit it, so a cast from inside a volume sees what lies beyond.
bool RayEnter(const OrientedBox& box, Vec3 origin, Vec3 unitDirection, float maxDistance, float& distance,
              Vec3& normal);

}  // namespace platform
