/*
 * Turns local placements into world ones and back, and keeps the links between parents and
 * children. Reads go through Composed, which brings the version stamps up to date from the root
 * down; Fill and Turn then make the matrix, or the rotation and scale, when a reader needs them.
 * World setters convert into the parent's space and end in the local setters, whose stamps make
 * later reads compose anew. Code that changes parent_ must also call Reparented.
 */
#include "platform/scene/transform.h"

#include <algorithm>
#include <glm/gtc/matrix_transform.hpp>
#include <stdexcept>

#include "platform/scene/game_object.h"

namespace platform {

std::uint64_t Transform::writes_ = 1;  // above every fresh composition's checkedAt
std::uint64_t Transform::lastVersion_ = 0;

const Transform::Composition& Transform::Composed() const {
    Composition& c = composed_;
    if (c.checkedAt == writes_) return c;
    // The common case, kept small: nothing of this chain changed since the last read.
    const Composition* parent = parent_ ? &parent_->Composed() : nullptr;
    c.checkedAt = writes_;
    // The parent was brought up to date just above, so a moved ancestor shows here as a changed
    // parentVersion even when this transform's own stamp is old.
    if (c.valid && c.localStamp == localStamp_ && c.parent == parent_ &&
        (!parent || c.parentVersion == parent->version))
        return c;
    return Restamp(parent);
}

const Transform::Composition& Transform::Restamp(const Composition* parent) const {
    Composition& c = composed_;
    c.localStamp = localStamp_;
    c.parent = parent_;
    c.parentVersion = parent ? parent->version : 0;
    // The fresh version makes each child restamp at its own next read; the flags cleared below
    // mark the old values stale without computing anything.
    c.version = ++lastVersion_;
    c.valid = true;
    c.turned = false;
    c.filled = false;
    c.inverseValid = false;
    return c;
}

void Transform::Fill() const {
    Composition& c = composed_;
    const Composition* parent = nullptr;
    if (parent_) {
        // Composed has already restamped every ancestor, so a set flag means a current matrix and
        // the recursion stops there.
        if (!parent_->composed_.filled) parent_->Fill();
        parent = &parent_->composed_;
    }
    // translate × rotate × scale, written out: the rotation's columns scaled, the position last.
    const glm::mat3 turn = glm::mat3_cast(localRotation_);
    Mat4 local(1.0f);
    for (int column = 0; column < 3; ++column)
        local[column] = Vec4(turn[column] * localScale_[column], 0.0f);
    local[3] = Vec4(localPosition_, 1.0f);
    c.matrix = parent ? parent->matrix * local : local;
    c.filled = true;
}

void Transform::Turn() const {
    Composition& c = composed_;
    const Composition* parent = nullptr;
    if (parent_) {
        if (!parent_->composed_.turned) parent_->Turn();
        parent = &parent_->composed_;
    }
    c.rotation = parent ? parent->rotation * localRotation_ : localRotation_;
    // Multiplied axis by axis, without the rotations: parent (2, 1, 1) and child (3, 1, 1) give
    // (6, 1, 1) however the child is turned.
    c.scale = parent ? parent->scale * localScale_ : localScale_;
    c.turned = true;
}

const Mat4& Transform::WorldToLocalMatrix() const {
    const Composition& c = Values();
    if (!c.inverseValid) {
        composed_.inverse = glm::inverse(c.matrix);
        composed_.inverseValid = true;
    }
    return c.inverse;
}

Vec3 Transform::position() const {
    return parent_ ? Vec3(parent_->Values().matrix * Vec4(localPosition_, 1.0f)) : localPosition_;
}

void Transform::SetPosition(Vec3 world) {
    SetLocalPosition(parent_ ? parent_->InverseTransformPoint(world) : world);
}

Quat Transform::rotation() const {
    return parent_ ? Turned().rotation : localRotation_;
}

void Transform::SetRotation(Quat world) {
    // World is parent times local, so the parent's inverse goes on the left; normalizing keeps
    // rounding errors from building up.
    SetLocalRotation(parent_ ? glm::normalize(glm::inverse(parent_->rotation()) * world) : world);
}

void Transform::SetPositionAndRotation(Vec3 world, Quat worldRotation) {
    SetPosition(world);
    SetRotation(worldRotation);
}

Vec3 Transform::lossyScale() const {
    return parent_ ? Turned().scale : localScale_;
}

void Transform::Rotate(Vec3 eulerDegrees, bool worldSpace) {
    const Quat delta = EulerDegrees(eulerDegrees);
    // A turn about the world's axes multiplies on the left, one about the object's own axes on the
    // right.
    if (worldSpace)
        SetRotation(glm::normalize(delta * rotation()));
    else
        SetLocalRotation(glm::normalize(localRotation_ * delta));
}

void Transform::LookAt(Vec3 worldTarget, Vec3 up) {
    const Vec3 direction = worldTarget - position();
    // A target at the object's own position gives no direction, so the rotation stays as it was.
    if (Magnitude(direction) > kNormalizeEpsilon) SetRotation(LookRotation(direction, up));
}

Vec3 Transform::TransformPoint(Vec3 local) const {
    return Vec3(Values().matrix * Vec4(local, 1.0f));
}

Vec3 Transform::InverseTransformPoint(Vec3 world) const {
    return Vec3(WorldToLocalMatrix() * Vec4(world, 1.0f));
}

void Transform::SetParent(Transform* newParent, bool worldPositionStays) {
    if (newParent == parent_) return;
    // Meeting this on the way up would close a loop that no upward walk could leave; the throw
    // comes before anything has changed.
    for (Transform* p = newParent; p; p = p->parent_)
        if (p == this)
            throw std::invalid_argument("cannot parent '" + owner_->name() + "' under its own child");
    // Read before parent_ changes, since these values are composed through the old parent.
    const Vec3 worldPosition = position();
    const Quat worldRotation = rotation();
    const Vec3 worldScale = lossyScale();
    if (parent_) RemoveFromSiblings();
    parent_ = newParent;
    Reparented();
    if (parent_) parent_->children_.push_back(this);
    if (worldPositionStays) {
        SetPosition(worldPosition);
        SetRotation(worldRotation);
        const Vec3 parentScale = parent_ ? parent_->lossyScale() : Vec3(1.0f);
        SetLocalScale(worldScale / glm::max(parentScale, Vec3(1e-6f)));
    }
    owner_->HierarchyChanged();
}

Transform& Transform::root() {
    Transform* t = this;
    while (t->parent_)
        t = t->parent_;
    return *t;
}

Transform& Transform::GetChild(int index) const {
    if (index < 0 || index >= childCount())
        throw std::out_of_range("'" + owner_->name() + "' has no child " + std::to_string(index) +
                                " (it has " + std::to_string(childCount()) + ")");
    return *children_[static_cast<size_t>(index)];
}

Transform* Transform::Find(std::string_view childName) const {
    for (Transform* child : children_)
        if (child->owner_->name() == childName) return child;
    return nullptr;
}

bool Transform::IsChildOf(const Transform& other) const {
    for (const Transform* t = this; t; t = t->parent_)
        if (t == &other) return true;
    return false;
}

void Transform::DetachAll() {
    if (parent_) {
        RemoveFromSiblings();
        parent_ = nullptr;
    }
    // The children become roots with their local values untouched, so their world placement may
    // jump.
    for (Transform* child : children_) {
        child->parent_ = nullptr;
        child->Reparented();
    }
    children_.clear();
    Reparented();
}

void Transform::RemoveFromSiblings() {
    // From the back: a destroyed object's children go last first, so each is found at once.
    auto& siblings = parent_->children_;
    // base() points one past the element found, hence the step back; this must be in the list.
    siblings.erase(std::find(siblings.rbegin(), siblings.rend(), this).base() - 1);
}

}  // namespace platform
