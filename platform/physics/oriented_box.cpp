/*
 * Answers whether two oriented boxes overlap and where a ray enters one, by measuring everything
 * along box axes. The axes must be of unit length and square to each other, and the half extents
 * not negative. Overlap tries 15 directions, three face normals of each box and nine edge pairs,
 * and leaves at the first one with a gap; if a contact is wanted it also remembers the direction
 * of least depth. RayEnter narrows the ray to the stretch that lies between all three pairs of
 * faces.
 */
#include "platform/physics/oriented_box.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace platform {
namespace {

// Added to the rotation terms so that nearly parallel edges (whose cross product is close to zero)
// cannot make the test report a separation that is only rounding.
constexpr float kParallelSlack = 1e-6f;

}  // namespace

// Adds up how far the three half edges reach along each world axis: a unit cube turned 45 degrees
// about z reaches 0.707 in x and y and 0.5 in z.
Vec3 OrientedBox::EnclosingHalfSize() const {
    return glm::abs(axes[0]) * halfExtents.x + glm::abs(axes[1]) * halfExtents.y +
           glm::abs(axes[2]) * halfExtents.z;
}

Vec3 OrientedBox::ClosestPoint(Vec3 p) const {
    const Vec3 d = p - center;
    Vec3 result = center;
    for (int i = 0; i < 3; ++i) {
        const float h = halfExtents[i];
        // Held to the box's range along this axis, so a point already inside comes back as itself,
        // up to rounding.
        const float t = glm::clamp(glm::dot(d, axes[i]), -h, h);
        result += axes[i] * t;
    }
    return result;
}

bool Overlap(const OrientedBox& a, const OrientedBox& b, BoxContact* contact) {
    // Rotation of b in a's frame, and the centre offset in a's frame.
    float r[3][3], absR[3][3];
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j) {
            r[i][j] = glm::dot(a.axes[i], b.axes[j]);
            absR[i][j] = std::fabs(r[i][j]) + kParallelSlack;
        }
    const Vec3 offset = b.center - a.center;
    const float t[3] = {glm::dot(offset, a.axes[0]), glm::dot(offset, a.axes[1]),
                        glm::dot(offset, a.axes[2])};
    const Vec3& ea = a.halfExtents;
    const Vec3& eb = b.halfExtents;

    float bestDepth = std::numeric_limits<float>::max();
    Vec3 bestAxis = a.axes[0];
    // depth is in units of the axis' length; axisLength normalises it.
    auto consider = [&](float depth, Vec3 axis, float axisLength) {
        // Nearly parallel edges have a cross product too short to give a direction. The gap test
        // has run by then, and face normals have length 1, so a best axis is still found.
        if (!contact || axisLength < 1e-4f) return;
        depth /= axisLength;
        // On a tie the earlier axis stays, so face normals win over edge pairs.
        if (depth < bestDepth) {
            bestDepth = depth;
            bestAxis = axis / axisLength;
        }
    };

    // a's face normals
    for (int i = 0; i < 3; ++i) {
        const float ra = ea[i];
        const float rb = eb.x * absR[i][0] + eb.y * absR[i][1] + eb.z * absR[i][2];
        const float gap = std::fabs(t[i]);
        if (gap > ra + rb) return false;
        // Two unit cubes side by side with centres 0.9 apart have reach 1.0 and gap 0.9, so the
        // depth is about 0.1.
        consider(ra + rb - gap, a.axes[i], 1.0f);
    }
    // b's face normals
    for (int j = 0; j < 3; ++j) {
        const float ra = ea.x * absR[0][j] + ea.y * absR[1][j] + ea.z * absR[2][j];
        const float rb = eb[j];
        const float gap = std::fabs(t[0] * r[0][j] + t[1] * r[1][j] + t[2] * r[2][j]);
        if (gap > ra + rb) return false;
        consider(ra + rb - gap, b.axes[j], 1.0f);
    }
    // edge-edge cross products a_i × b_j
    for (int i = 0; i < 3; ++i) {
        const int i1 = (i + 1) % 3, i2 = (i + 2) % 3;
        for (int j = 0; j < 3; ++j) {
            const int j1 = (j + 1) % 3, j2 = (j + 2) % 3;
            // Edge i of a is square to this axis and adds nothing, so the other two make up its
            // reach; b's edge j likewise. Both reaches and the gap carry the length of the
            // unnormalised axis, so they compare as they are.
            const float ra = ea[i1] * absR[i2][j] + ea[i2] * absR[i1][j];
            const float rb = eb[j1] * absR[i][j2] + eb[j2] * absR[i][j1];
            const float gap = std::fabs(t[i2] * r[i1][j] - t[i1] * r[i2][j]);
            if (gap > ra + rb) return false;
            if (contact) {
                const Vec3 axis = glm::cross(a.axes[i], b.axes[j]);
                consider(ra + rb - gap, axis, Magnitude(axis));
            }
        }
    }

    if (contact) {
        // An axis may point either way; this turns it from a towards b. With equal centres the
        // sign stays as found.
        contact->normal = glm::dot(bestAxis, offset) < 0.0f ? -bestAxis : bestAxis;
        contact->depth = bestDepth;
        contact->point = (a.ClosestPoint(b.center) + b.ClosestPoint(a.center)) * 0.5f;
    }
    return true;
}

bool RayEnter(const OrientedBox& box, Vec3 origin, Vec3 unitDirection, float maxDistance, float& distance,
              Vec3& normal) {
    const Vec3 local = origin - box.center;
    float enter = -std::numeric_limits<float>::infinity();
    float leave = std::numeric_limits<float>::infinity();
    int enterAxis = -1;
    float enterSign = 1.0f;
    for (int i = 0; i < 3; ++i) {
        const float o = glm::dot(local, box.axes[i]);
        const float d = glm::dot(unitDirection, box.axes[i]);
        const float h = box.halfExtents[i];
        // Dividing by such a small d would give useless distances; a parallel ray is between these
        // faces for its whole length or not at all.
        if (std::fabs(d) < 1e-12f) {
            if (o < -h || o > h) return false;  // parallel to this slab and outside it
            continue;
        }
        float t0 = (-h - o) / d;
        float t1 = (h - o) / d;
        float sign = -1.0f;  // entering through the negative face
        // A ray against the axis meets the positive face first: h = 1, o = 3, d = -1 gives 4 and
        // 2, swapped to enter at 2 with sign 1.
        if (t0 > t1) {
            std::swap(t0, t1);
            sign = 1.0f;
        }
        // The ray is inside once it has passed the last entry, and only until the first exit.
        if (t0 > enter) {
            enter = t0;
            enterAxis = i;
            enterSign = sign;
        }
        leave = std::min(leave, t1);
        if (enter > leave) return false;
    }
    // A negative entry means the ray starts inside or the box lies behind it. Both limits are
    // inclusive, so Raycast, which passes its best distance so far, still sees ties. On false,
    // `distance` and `normal` are left as they were.
    if (enterAxis < 0 || enter < 0.0f || enter > maxDistance) return false;
    distance = enter;
    normal = box.axes[enterAxis] * enterSign;
    return true;
}

}  // namespace platform
