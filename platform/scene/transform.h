#pragma once
// Placement of a GameObject in its parent's space; world values are composed through the hierarchy.
//
// The world matrix, rotation and scale are kept from the last time they were composed, for as long as
// this transform's placement values and its parent's composed values stay the same. Every write goes
// through a setter, which stamps the transform at once (a write of the same bits changes nothing), so
// a read compares one stamp per ancestor, and none at all when no placement anywhere was written since
// this transform was last read. Main thread only, as the scene is.

#include <cstdint>
#include <string_view>
#include <vector>

#include "platform/core/math.h"

namespace platform {

class GameObject;

class Transform final {
public:
    explicit Transform(GameObject& owner) : owner_(&owner) {}
    Transform(const Transform&) = delete;
    Transform& operator=(const Transform&) = delete;

    GameObject& gameObject() const { return *owner_; }

    const Vec3& localPosition() const { return localPosition_; }
    const Quat& localRotation() const { return localRotation_; }
    const Vec3& localScale() const { return localScale_; }
    void SetLocalPosition(Vec3 position) {
        if (!SameBits(position, localPosition_)) Wrote(localPosition_, position);
    }
    void SetLocalRotation(Quat rotation) {
        if (!SameBits(rotation, localRotation_)) turnStamp_ = Wrote(localRotation_, rotation);
    }
    void SetLocalScale(Vec3 scale) {
        if (!SameBits(scale, localScale_)) turnStamp_ = Wrote(localScale_, scale);
    }
    void SetLocalPositionAndRotation(Vec3 position, Quat rotation) {
        SetLocalPosition(position);
        SetLocalRotation(rotation);
    }

    Vec3 position() const;
    void SetPosition(Vec3 world);
    Quat rotation() const;
    void SetRotation(Quat world);
    void SetPositionAndRotation(Vec3 world, Quat rotation);
    Vec3 lossyScale() const;

    Vec3 forward() const { return rotation() * Vec3(0, 0, 1); }
    Vec3 right() const { return rotation() * Vec3(1, 0, 0); }
    Vec3 up() const { return rotation() * Vec3(0, 1, 0); }

    // Degrees about the object's own axes (local) or the world's.
    void Rotate(Vec3 eulerDegrees, bool worldSpace = false);
    void LookAt(Vec3 worldTarget, Vec3 up = kWorldUp);

    Mat4 LocalToWorldMatrix() const { return Values().matrix; }
    // Changes whenever the world placement may have changed (this object's or an ancestor's values,
    // or the parent): a cheap test for whatever is computed from it.
    std::uint64_t PlacementVersion() const { return Composed().version; }
    // Changes whenever this transform's own rotation or scale is written, not its position: what
    // turns with the object alone may be kept while it only moves.
    std::uint64_t TurnStamp() const { return turnStamp_; }
    Vec3 TransformPoint(Vec3 local) const;
    Vec3 InverseTransformPoint(Vec3 world) const;
    Vec3 TransformDirection(Vec3 local) const { return rotation() * local; }

    Transform* parent() const { return parent_; }
    // Keeps the world placement by default, as a scene editor does when re-parenting.
    void SetParent(Transform* newParent, bool worldPositionStays = true);
    Transform& root();
    int childCount() const { return static_cast<int>(children_.size()); }
    Transform& GetChild(int index) const;  // throws std::out_of_range
    Transform* Find(std::string_view childName) const;
    const std::vector<Transform*>& children() const { return children_; }
    bool IsChildOf(const Transform& other) const;

private:
    friend class GameObject;
    friend class World;
    void DetachAll();
    void RemoveFromSiblings();
    template <typename T>
    std::uint64_t Wrote(T& field, const T& value) {
        field = value;
        return localStamp_ = ++writes_;
    }
    // A new parent, or none: no earlier composition may pass for the new one.
    void Reparented() {
        composed_.valid = false;
        ++writes_;
    }

    // The world values as last composed, and what they were composed from (first: every read
    // compares those stamps, and only a change reaches the matrices). A change takes a new version at
    // once and leaves the matrices until someone reads them: a physics step asks only whether a
    // moving object moved, and its box needs no matrix.
    struct Composition {
        std::uint64_t checkedAt = 0;  // writes_ when these were last found current
        std::uint64_t localStamp = 0;
        const Transform* parent = nullptr;
        std::uint64_t parentVersion = 0;
        std::uint64_t version = 0;  // changes whenever the values below are composed anew
        bool valid = false;
        bool turned = false;  // rotation and scale are those of this version
        bool filled = false;  // the matrix is that of this version
        bool inverseValid = false;
        Quat rotation = IdentityRotation();
        Vec3 scale{1.0f};
        Mat4 matrix{1.0f};
        Mat4 inverse{1.0f};  // of matrix, once asked for
    };
    // Current versions up the chain; the matrices may wait.
    const Composition& Composed() const;
    [[gnu::noinline]] const Composition& Restamp(const Composition* parent) const;
    // Current versions and matrices.
    const Composition& Values() const {
        const Composition& c = Composed();
        if (!c.filled) Fill();
        return c;
    }
    // Current versions, rotation and scale: most readers of a rotation never need the matrix.
    const Composition& Turned() const {
        const Composition& c = Composed();
        if (!c.turned) Turn();
        return c;
    }
    // After Composed(): every ancestor's stamp is current, so only the matrices are left to make.
    [[gnu::noinline]] void Fill() const;
    [[gnu::noinline]] void Turn() const;
    const Mat4& WorldToLocalMatrix() const;

    // Placement writes and re-parentings so far, in every world: while it stands still, whatever
    // was current stays current. Versions are unique across transforms, so a parent at a freed
    // one's address never passes for it. Main thread only, as the scene is.
    static std::uint64_t writes_;
    static std::uint64_t lastVersion_;

    Vec3 localPosition_{0.0f};
    Quat localRotation_ = IdentityRotation();
    Vec3 localScale_{1.0f};
    std::uint64_t localStamp_ = 0;  // writes_ at this transform's last placement write
    std::uint64_t turnStamp_ = 0;   // and at its last rotation or scale write
    Transform* parent_ = nullptr;
    mutable Composition composed_;
    GameObject* owner_;
    std::vector<Transform*> children_;
};

}  // namespace platform
