#pragma once
// Placement of a GameObject in its parent's space; world values are composed through the hierarchy.
//
// The world matrix, rotation and scale are kept from the last time they were composed, for as long as
// this transform's placement values (compared bit for bit, since anyone may write them) and its
// parent's composed values stay the same: reading a deep object's position costs a comparison per
// ancestor instead of a matrix product per ancestor. Main thread only, as the scene is.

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

    Vec3 localPosition{0.0f};
    Quat localRotation = IdentityRotation();
    Vec3 localScale{1.0f};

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

    // While one lives, no placement is written (the caller promises it): each transform's composed
    // values are checked once, however many descendants read them, as a physics step reading every
    // collider's box does.
    class ReadOnlyScope final {
    public:
        ReadOnlyScope();
        ~ReadOnlyScope();
        ReadOnlyScope(const ReadOnlyScope&) = delete;
        ReadOnlyScope& operator=(const ReadOnlyScope&) = delete;

    private:
        bool outermost_;
    };

private:
    friend class GameObject;
    friend class World;
    void DetachAll();
    void RemoveFromSiblings();

    // The world values as last composed, and what they were composed from (first: every read
    // compares those, and only a change reaches the matrices). A change stamps a new version at once
    // and leaves the matrices until someone reads them: a physics step asks only whether a moving
    // object moved, and its box needs no matrix.
    struct Composition {
        Vec3 position{0.0f};
        Quat localRotation = IdentityRotation();
        Vec3 localScale{1.0f};
        bool valid = false;
        bool turned = false;  // rotation and scale are those of this version
        bool filled = false;  // the matrix is that of this version
        bool inverseValid = false;
        const Transform* parent = nullptr;
        std::uint64_t parentVersion = 0;
        std::uint64_t version = 0;    // changes whenever the values below are composed anew
        std::uint32_t checkedIn = 0;  // the read-only scope in which these were last checked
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

    // The live read-only scope's number, 0 outside one; main thread only, as the scene is.
    static std::uint32_t readOnlyScope_;
    static std::uint32_t lastReadOnlyScope_;

    Transform* parent_ = nullptr;
    mutable Composition composed_;
    GameObject* owner_;
    std::vector<Transform*> children_;
};

}  // namespace platform
