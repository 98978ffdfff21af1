#include "platform/physics/collider.h"

#include <cmath>
#include <stdexcept>
#include <string>

#include "platform/physics/physics.h"
#include "platform/scene/world.h"

namespace platform {

LayerMask LayerMask::GetMask(std::initializer_list<int> layers) {
    std::uint32_t bits = 0;
    for (int layer : layers) {
        // Checked before the shift, which is undefined for a negative count or one of 32 and more.
        // {8, 9} gives 0x300, a repeated layer changes nothing, and an empty list gives the empty
        // mask.
        if (layer < 0 || layer >= kLayerCount)
            throw std::out_of_range("layer " + std::to_string(layer) + " is outside 0..31");
        bits |= 1u << layer;
    }
    return LayerMask(bits);
}

// ---------------------------------------------------------------------------------------------------
// Collider

Ref<Rigidbody> Collider::attachedRigidbody() const {
    // A disabled body does not end the search: the walk goes on to the next component and then to
    // the parent.
    for (const Transform* t = &transform(); t; t = t->parent())
        for (const auto& component : t->gameObject().components())
            if (auto* body = dynamic_cast<Rigidbody*>(component.get()); body && body->isActiveAndEnabled())
                return Ref<Rigidbody>(body->Cell(), body);
    return {};
}

bool Collider::BoxChangedSince(std::uint64_t& seen, OrientedBox& box) const {
    const std::uint64_t version = BoxVersion();
    if (version == seen) return false;
    seen = version;
    box = WorldBox();
    return true;
}

void Collider::OnEnable() {
    world().System<Physics>().Add(*this);
}

void Collider::OnDisable() {
    if (auto* physics = world().FindSystem<Physics>()) physics->Remove(*this);
}

// Remove ignores a collider that holds no slot, so a destroy after a disable changes nothing.
void Collider::OnDestroy() {
    if (auto* physics = world().FindSystem<Physics>()) physics->Remove(*this);
}

namespace {

// The rotation part of a placement as three columns, from a unit quaternion.
struct Rotation3 {
    Vec3 x, y, z;
    // The columns are where the three unit axes end up: a quarter turn about z (z = w = 0.7071)
    // gives x = (0, 1, 0).
    explicit Rotation3(const Quat& q) {
        const float xx = q.x * q.x, yy = q.y * q.y, zz = q.z * q.z;
        const float xy = q.x * q.y, xz = q.x * q.z, yz = q.y * q.z;
        const float wx = q.w * q.x, wy = q.w * q.y, wz = q.w * q.z;
        x = Vec3(1.0f - 2.0f * (yy + zz), 2.0f * (xy + wz), 2.0f * (xz - wy));
        y = Vec3(2.0f * (xy - wz), 1.0f - 2.0f * (xx + zz), 2.0f * (yz + wx));
        z = Vec3(2.0f * (xz + wy), 2.0f * (yz - wx), 1.0f - 2.0f * (xx + yy));
    }
    Vec3 operator*(Vec3 v) const { return x * v.x + y * v.y + z * v.z; }
};

bool Unplaced(const Transform& t) {
    const Vec3& p = t.localPosition();
    const Quat& q = t.localRotation();
    const Vec3& s = t.localScale();
    return p.x == 0.0f && p.y == 0.0f && p.z == 0.0f && q.w == 1.0f && q.x == 0.0f && q.y == 0.0f &&
           q.z == 0.0f && s.x == 1.0f && s.y == 1.0f && s.z == 1.0f;
}

inline float Length(Vec3 v) {
    return std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z);
}

}  // namespace

OrientedBox BoxCollider::WorldBox() const {
    Refresh();
    return cached_;
}

std::uint64_t BoxCollider::BoxVersion() const {
    Refresh();
    return boxVersion_;
}

bool BoxCollider::BoxChangedSince(std::uint64_t& seen, OrientedBox& box) const {
    // One look at the placement for both answers.
    Refresh();
    if (boxVersion_ == seen) return false;
    seen = boxVersion_;
    box = cached_;
    return true;
}

void BoxCollider::Refresh() const {
    const std::uint64_t placement = transform().PlacementVersion();
    // placementSeen_ covers the first call, when a placement version of 0 would match the initial
    // field. center and size are public and written without notice, so they are compared here too.
    if (placementSeen_ && placement == placementVersion_ && SameBits(center, cachedCenter_) &&
        SameBits(size, cachedSize_))
        return;
    Recompute(placement);
}

void BoxCollider::Recompute(std::uint64_t placement) const {
    placementSeen_ = true;
    placementVersion_ = placement;
    const Transform& own = transform();
    const Transform* parent = own.parent();
    const std::uint64_t parentVersion = parent ? parent->PlacementVersion() : 0;
    // Moved, not turned (a road car along a straight, a train): the axes and extents stand.
    const bool moved = turnSeen_ && own.TurnStamp() == turnStamp_ && parent == turnParent_ &&
                       parentVersion == turnParentVersion_ && SameBits(center, cachedCenter_) &&
                       SameBits(size, cachedSize_);
    if (moved) {
        cached_.center = Carried(turnedCenter_ + own.localPosition());
    } else {
        cached_ = Compute();
        turnSeen_ = true;
        turnStamp_ = own.TurnStamp();
        turnParent_ = parent;
        turnParentVersion_ = parentVersion;
        cachedCenter_ = center;
        cachedSize_ = size;
    }
    ++boxVersion_;
}

Vec3 BoxCollider::Carried(Vec3 point) const {
    if (ancestorsUnplaced_) return point;
    for (const Transform* t = transform().parent(); t; t = t->parent()) {
        if (Unplaced(*t)) continue;
        point = Rotation3(t->localRotation()) * (t->localScale() * point) + t->localPosition();
    }
    return point;
}

OrientedBox BoxCollider::Compute() const {
    // The box's centre and its three edge vectors, carried up through each ancestor's placement:
    // the same as the local-to-world matrix, without building one per level.
    const Transform& own = transform();
    const Rotation3 r(own.localRotation());
    turnedCenter_ = r * (own.localScale() * center);
    Vec3 point = turnedCenter_ + own.localPosition();
    Vec3 columns[3] = {r.x * own.localScale().x, r.y * own.localScale().y, r.z * own.localScale().z};
    ancestorsUnplaced_ = true;
    for (const Transform* t = own.parent(); t; t = t->parent()) {
        // Most ancestors (the level's root and its groups) stand at the origin unturned and
        // unscaled: carrying the box through them changes no bit but a zero's sign.
        if (Unplaced(*t)) continue;
        ancestorsUnplaced_ = false;
        const Rotation3 parent(t->localRotation());
        point = parent * (t->localScale() * point) + t->localPosition();
        for (auto& column : columns)
            column = parent * (t->localScale() * column);
    }
    const Vec3 lengths(Length(columns[0]), Length(columns[1]), Length(columns[2]));

    OrientedBox box;
    box.center = point;
    box.halfExtents = lengths * glm::abs(size) * 0.5f;

    // A rotated child of a non-uniformly scaled parent is sheared; straightening the axes keeps the
    // shape a box (a close fit), which the separating axis test needs.
    bool usable =
        lengths.x > kNormalizeEpsilon && lengths.y > kNormalizeEpsilon && lengths.z > kNormalizeEpsilon;
    if (usable) {
        box.axes[0] = columns[0] / lengths.x;
        const Vec3 second = columns[1] - box.axes[0] * glm::dot(columns[1], box.axes[0]);
        const float secondLength = Length(second);
        usable = secondLength > kNormalizeEpsilon;
        if (usable) {
            box.axes[1] = second / secondLength;
            box.axes[2] = glm::cross(box.axes[0], box.axes[1]);
        }
    }
    if (!usable) {
        // A scale of zero on some axis: the box is flat there, its axes come from the rotation.
        const Quat rotation = own.rotation();
        box.axes[0] = rotation * Vec3(1, 0, 0);
        box.axes[1] = rotation * Vec3(0, 1, 0);
        box.axes[2] = rotation * Vec3(0, 0, 1);
    }
    return box;
}

// ---------------------------------------------------------------------------------------------------
// Rigidbody

void Rigidbody::OnEnable() {
    world().System<Physics>().Add(*this);
}

void Rigidbody::OnDisable() {
    if (auto* physics = world().FindSystem<Physics>()) physics->Remove(*this);
}

void Rigidbody::OnDestroy() {
    if (auto* physics = world().FindSystem<Physics>()) physics->Remove(*this);
}

}  // namespace platform
