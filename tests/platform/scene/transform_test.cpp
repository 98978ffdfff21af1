/*
 * Checks that a Transform's world values agree with a plain recomputation through its ancestors,
 * whatever was written last and in whichever object of the chain. Each test changes a small
 * hierarchy step by step and compares after each change, so a stale value shows up next to the
 * write that caused it. The second test also checks that PlacementVersion changes exactly when
 * something in the chain did.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <glm/gtc/matrix_transform.hpp>

#include "platform/scene/world.h"

namespace platform {
namespace {

// The world matrix composed from scratch through every ancestor, as a reference.
Mat4 Composed(const Transform& t) {
    // Scale applies first, then rotation, then translation; the parent's matrix goes on the left.
    const Mat4 local = glm::translate(Mat4(1.0f), t.localPosition()) * glm::mat4_cast(t.localRotation()) *
                       glm::scale(Mat4(1.0f), t.localScale());
    return t.parent() ? Composed(*t.parent()) * local : local;
}

// The comparisons are exact, not within a tolerance: world values must come from the same
// operations in the same order as here. A formula that is equal on paper but rounds differently
// fails.
void ExpectPlacedAsComposed(const Transform& t, const char* after) {
    const Mat4 expected = Composed(t);
    EXPECT_EQ(t.LocalToWorldMatrix(), expected) << after;
    const Vec4 local(t.localPosition(), 1.0f);
    EXPECT_EQ(t.position(), t.parent() ? Vec3(Composed(*t.parent()) * local) : t.localPosition()) << after;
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
    t.SetLocalPosition({1, 2, 3});
    ExpectPlacedAsComposed(t, "built");

    // Only x is meant to change; the setter takes a whole vector, so y and z are read back.
    root.transform().SetLocalPosition(
        {5.0f, root.transform().localPosition().y, root.transform().localPosition().z});
    ExpectPlacedAsComposed(t, "the root moved");
    middle.transform().SetLocalRotation(AngleAxisDegrees(30, {0, 1, 0}));
    ExpectPlacedAsComposed(t, "the parent turned");
    EXPECT_EQ(t.rotation(), root.transform().localRotation() * middle.transform().localRotation());
    root.transform().SetLocalScale({2, 1, 1});
    // This is not the length of the matrix columns: with the parent turned 30 degrees about y, the
    // first column is about (1.73, 0, -0.5), of length 1.80 and not 2.
    EXPECT_EQ(t.lossyScale(), Vec3(2, 1, 1));
    ExpectPlacedAsComposed(t, "the root scaled");
    t.SetLocalRotation(AngleAxisDegrees(-45, {1, 0, 0}));
    ExpectPlacedAsComposed(t, "the leaf turned");
    // A rotation read first is composed without the matrices, which still follow afterwards.
    middle.transform().SetLocalRotation(AngleAxisDegrees(50, {0, 0, 1}));
    EXPECT_EQ(t.rotation(),
              root.transform().localRotation() * middle.transform().localRotation() * t.localRotation());
    ExpectPlacedAsComposed(t, "the parent turned again, its rotation read first");

    // Another parent, keeping the world placement or not, then none.
    auto& other = world.CreateObject("other");
    other.transform().SetLocalPosition({0, 7, 0});
    t.SetParent(&other.transform(), false);
    ExpectPlacedAsComposed(t, "re-parented");
    other.transform().SetLocalPosition(
        {other.transform().localPosition().x, 8.0f, other.transform().localPosition().z});
    ExpectPlacedAsComposed(t, "the new parent moved");
    const Vec3 before = t.position();
    t.SetParent(&middle.transform());
    ExpectPlacedAsComposed(t, "re-parented, keeping its place");
    // Keeping the place means working out new local values, which rounds, hence the tolerance
    // here.
    EXPECT_LT(glm::distance(t.position(), before), 1e-5f);
    t.SetParent(nullptr, false);
    ExpectPlacedAsComposed(t, "a root");
}

// Reads skip the chain while nothing anywhere was written; a write must still reach every reader, and
// only a changed bit is a change.
TEST(Placement, TheVersionChangesWithEveryChangedBitUpTheChainAndOnlyThen) {
    World world;
    auto& root = world.CreateObject("root");
    auto& leaf = world.CreateObject("leaf", &root.transform());
    auto& elsewhere = world.CreateObject("elsewhere");
    leaf.transform().SetLocalPosition({1, 0, 0});
    for (int round = 0; round < 3; ++round) {
        const std::uint64_t version = leaf.transform().PlacementVersion();
        ExpectPlacedAsComposed(leaf.transform(), "read twice");
        // None of these three writes may change the leaf's version: the first two repeat values
        // already held, and the third, which does move its object in later rounds, is outside the
        // leaf's chain.
        root.transform().SetLocalPosition(root.transform().localPosition());
        leaf.transform().SetLocalScale(Vec3(1.0f));
        elsewhere.transform().SetLocalPosition({float(round), 0, 0});
        EXPECT_EQ(leaf.transform().PlacementVersion(), version) << "the same values written";

        root.transform().SetLocalPosition(root.transform().localPosition() + Vec3(0.0f, 0.0f, 1.0f));
        EXPECT_NE(leaf.transform().PlacementVersion(), version) << "the root moved";
        ExpectPlacedAsComposed(leaf.transform(), "the root moved");
        // The angle is 10, 20, then 30 degrees, so each round writes a rotation that really
        // differs.
        leaf.transform().SetLocalRotation(AngleAxisDegrees(10.0f * float(round + 1), {0, 1, 0}));
        ExpectPlacedAsComposed(leaf.transform(), "the leaf turned");
    }
    const std::uint64_t before = leaf.transform().PlacementVersion();
    // -0.0f == 0.0f is true, so a setter that compared with == would miss this change; the bits
    // must be compared.
    leaf.transform().SetLocalPosition({1, -0.0f, 0});
    const std::uint64_t negativeZero = leaf.transform().PlacementVersion();
    EXPECT_NE(negativeZero, before) << "a zero's sign is a bit";
    leaf.transform().SetLocalPosition({1, -0.0f, 0});
    EXPECT_EQ(leaf.transform().PlacementVersion(), negativeZero);
}

}  // namespace
}  // namespace platform
