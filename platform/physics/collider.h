#pragma once
// Colliders, bodies, layers and the contact report the physics step hands to components.
//
// Who meets whom:
//  - two solid colliders report a contact (OnCollisionEnter) when at least one of them has a body;
//  - a collider that meets a trigger reports a trigger entry (OnTriggerEnter), body or not, so a
//    train moved by its transform alone still reaches the volume at the end of its run;
//  - colliders of one object, or of one body, never meet each other.
// Each is reported once, when the overlap begins, to the components of both objects (and of a
// body's object when the collider sits on a child of it).

#include <cstdint>
#include <initializer_list>

#include "platform/core/math.h"
#include "platform/physics/oriented_box.h"
#include "platform/scene/component.h"
#include "platform/scene/ref.h"

namespace platform {

class Physics;
class Rigidbody;

inline constexpr int kLayerCount = 32;

// A set of layers (GameObject::layer(), 0..31) as a bit mask.
struct LayerMask {
    std::uint32_t value = 0;

    constexpr LayerMask() = default;
    constexpr explicit LayerMask(std::uint32_t bits) : value(bits) {}

    static constexpr LayerMask Everything() { return LayerMask(0xffffffffu); }
    // GetMask({8, 9}): throws std::out_of_range naming a layer outside 0..31.
    static LayerMask GetMask(std::initializer_list<int> layers);

    // An object on a layer outside 0..31 is on no layer: no mask contains it.
    constexpr bool Contains(int layer) const {
        return layer >= 0 && layer < kLayerCount && (value >> layer & 1u) != 0;
    }
    friend constexpr bool operator==(LayerMask, LayerMask) = default;
};

class Collider : public Component {
public:
    bool isTrigger = false;

    // The enabled body on this object or the nearest ancestor that has one; empty when none.
    Ref<Rigidbody> attachedRigidbody() const;
    // The collider's shape in world space as its object stands now.
    virtual OrientedBox WorldBox() const = 0;

protected:
    // Changes whenever WorldBox may give another box; physics re-reads the box only then. A collider
    // that does not keep track gives a new number on every call.
    virtual std::uint64_t BoxVersion() const { return ++untrackedVersion_; }
    // When BoxVersion() differs from `seen`: stores it there and the box in `box`, and says so.
    virtual bool BoxChangedSince(std::uint64_t& seen, OrientedBox& box) const;

    void OnEnable() override;
    void OnDisable() override;
    void OnDestroy() override;

private:
    friend class Physics;
    int proxy_ = -1;        // slot in the physics registry while enabled on an active object
    std::uint32_t id_ = 0;  // new at each registration, so re-enabling starts fresh overlaps
    mutable std::uint64_t untrackedVersion_ = 0;
};

// A box in the object's local space: the object's rotation and lossy scale turn it into an oriented
// box in the world.
class BoxCollider final : public Collider {
public:
    Vec3 center{0.0f};
    Vec3 size{1.0f};

    OrientedBox WorldBox() const override;

protected:
    std::uint64_t BoxVersion() const override;
    bool BoxChangedSince(std::uint64_t& seen, OrientedBox& box) const override;

private:
    // Most colliders are scenery that never moves: the last box is reused while the transform's
    // placement version (which a write of the same value leaves alone) and the box's own values stay.
    // A collider that moves without turning (nor its ancestors changing) keeps its axes and extents
    // and carries only its centre anew.
    void Refresh() const;
    [[gnu::noinline]] void Recompute(std::uint64_t placement) const;
    OrientedBox Compute() const;
    Vec3 Carried(Vec3 point) const;  // from the parent's space to the world's
    // What every step reads first, beside center and size.
    mutable Vec3 cachedCenter_{0.0f}, cachedSize_{0.0f};
    mutable bool placementSeen_ = false;
    mutable bool turnSeen_ = false;
    mutable bool ancestorsUnplaced_ = false;      // every ancestor at the origin, unturned, unscaled
    mutable std::uint64_t placementVersion_ = 0;  // of the transform, when the box was last checked
    mutable std::uint64_t boxVersion_ = 0;        // counts recomputations of cached_
    // What the axes and extents were worked out from: the transform's turn stamp and parent.
    mutable std::uint64_t turnStamp_ = 0;
    mutable const Transform* turnParent_ = nullptr;
    mutable std::uint64_t turnParentVersion_ = 0;
    mutable Vec3 turnedCenter_{0.0f};  // center, scaled and turned by the transform's own values
    mutable OrientedBox cached_;
};

// Makes its object's colliders take part in contacts. Bodies are moved by their transforms (the game
// drives every one of them): there is no gravity and no collision response. The velocity is measured
// from how far the body moved over the last physics step.
class Rigidbody final : public Component {
public:
    bool isKinematic = true;
    float mass = 1.0f;  // weighs the impulse a contact reports

    Vec3 velocity() const { return velocity_; }

protected:
    void OnEnable() override;
    void OnDisable() override;
    void OnDestroy() override;

private:
    friend class Physics;
    int slot_ = -1;
    Vec3 velocity_{0.0f};
};

// What a component's OnCollisionEnter receives: the other side of the contact, as seen from the
// receiver's object.
struct Collision {
    Ref<Collider> collider;       // the other collider
    Ref<GameObject> gameObject;   // the other collider's object
    Ref<Rigidbody> rigidbody;     // the other collider's body; empty when it has none
    Vec3 point{0.0f};             // roughly the middle of the overlap
    Vec3 normal{0.0f};            // unit, from the other collider towards the receiver's
    Vec3 relativeVelocity{0.0f};  // the other's velocity minus the receiver's
    // Mass-weighted closing speed along the normal, pointing from the other towards the receiver.
    Vec3 impulse{0.0f};

    float ImpulseMagnitude() const { return Magnitude(impulse); }
};

}  // namespace platform
