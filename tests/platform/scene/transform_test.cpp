#include <gtest/gtest.h>

#include <glm/gtc/matrix_transform.hpp>

#include "platform/scene/world.h"

namespace platform {
namespace {

// The world matrix composed from scratch through every ancestor, as a reference.
Mat4 Composed(const Transform& t) {
    const Mat4 local = glm::translate(Mat4(1.0f), t.localPosition) * glm::mat4_cast(t.localRotation) *
                       glm::scale(Mat4(1.0f), t.localScale);
    return t.parent() ? Composed(*t.parent()) * local : local;
}

void ExpectPlacedAsComposed(const Transform& t, const char* after) {
    const Mat4 expected = Composed(t);
    EXPECT_EQ(t.LocalToWorldMatrix(), expected) << after;
    const Vec4 local(t.localPosition, 1.0f);
    EXPECT_EQ(t.position(), t.parent() ? Vec3(Composed(*t.parent()) * local) : t.localPosition) << after;
    EXPECT_EQ(t.InverseTransformPoint(t.TransformPoint(Vec3(1, 2, 3))),
              Vec3(glm::inverse(expected) * (expected * Vec4(1, 2, 3, 1))))
        << after;
}

TEST(Placement, WorldValuesFollowEveryWriteToTheObjectOrAnAncestor) {
    World world;
    auto& root = world.CreateObject("root");
    auto& middle = world.CreateObject("middle", &root.transform());
    auto& leaf = world.CreateObject("leaf", &middle.transform());
    Transform& t = leaf.transform();
    t.localPosition = {1, 2, 3};
    ExpectPlacedAsComposed(t, "built");

    root.transform().localPosition.x = 5.0f;
    ExpectPlacedAsComposed(t, "the root moved");
    middle.transform().localRotation = AngleAxisDegrees(30, {0, 1, 0});
    ExpectPlacedAsComposed(t, "the parent turned");
    EXPECT_EQ(t.rotation(), root.transform().localRotation * middle.transform().localRotation);
    root.transform().localScale = {2, 1, 1};
    EXPECT_EQ(t.lossyScale(), Vec3(2, 1, 1));
    ExpectPlacedAsComposed(t, "the root scaled");
    t.localRotation = AngleAxisDegrees(-45, {1, 0, 0});
    ExpectPlacedAsComposed(t, "the leaf turned");
    // A rotation read first is composed without the matrices, which still follow afterwards.
    middle.transform().localRotation = AngleAxisDegrees(50, {0, 0, 1});
    EXPECT_EQ(t.rotation(),
              root.transform().localRotation * middle.transform().localRotation * t.localRotation);
    ExpectPlacedAsComposed(t, "the parent turned again, its rotation read first");

    // Another parent, keeping the world placement or not, then none.
    auto& other = world.CreateObject("other");
    other.transform().localPosition = {0, 7, 0};
    t.SetParent(&other.transform(), false);
    ExpectPlacedAsComposed(t, "re-parented");
    other.transform().localPosition.y = 8.0f;
    ExpectPlacedAsComposed(t, "the new parent moved");
    const Vec3 before = t.position();
    t.SetParent(&middle.transform());
    ExpectPlacedAsComposed(t, "re-parented, keeping its place");
    EXPECT_LT(glm::distance(t.position(), before), 1e-5f);
    t.SetParent(nullptr, false);
    ExpectPlacedAsComposed(t, "a root");
}

// A read-only scope checks each ancestor once; what it saw must not outlive it, nested or not.
TEST(Placement, AReadOnlyScopeNeverHidesAWriteMadeAfterIt) {
    World world;
    auto& root = world.CreateObject("root");
    auto& leaf = world.CreateObject("leaf", &root.transform());
    leaf.transform().localPosition = {1, 0, 0};
    for (int round = 0; round < 3; ++round) {
        {
            const Transform::ReadOnlyScope reading;
            const Transform::ReadOnlyScope nested;
            ExpectPlacedAsComposed(leaf.transform(), "in a scope");
        }
        root.transform().localPosition.z += 1.0f;
        ExpectPlacedAsComposed(leaf.transform(), "the root moved after a scope");
        {
            const Transform::ReadOnlyScope reading;
            ExpectPlacedAsComposed(leaf.transform(), "in the next scope");
        }
        leaf.transform().localRotation = AngleAxisDegrees(10.0f * float(round + 1), {0, 1, 0});
        ExpectPlacedAsComposed(leaf.transform(), "the leaf turned after a scope");
    }
}

}  // namespace
}  // namespace platform
