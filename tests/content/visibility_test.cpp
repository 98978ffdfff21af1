/*
 * Tests the mesh passes that drop triangles no camera or eye can see and that sort the rest by
 * distance to a path. Each test builds a small mesh, runs one pass on it in place, and checks the
 * returned triangle count or what is left in the vertex and index lists. Small helpers build
 * cameras, solids and panes from plain coordinates, so expected results can be worked out by hand.
 */
#include "content/visibility.h"

#include <gtest/gtest.h>

#include <cmath>
#include <glm/gtc/matrix_transform.hpp>
#include <set>
#include <tuple>

namespace content {
namespace {

using platform::Vec3;

// With half left at zero the camera is a single point; otherwise it may stand anywhere within
// center ± half.
CameraBox At(Vec3 center, Vec3 half = Vec3(0.0f)) {
    CameraBox box;
    box.center = center;
    box.half = half;
    return box;
}

// The outward normals of the faces a mesh keeps.
std::set<std::tuple<int, int, int>> Faces(const platform::Mesh& mesh) {
    // Rounding to ints makes normals compare exactly, and the set merges the vertices of one face.
    // It reads vertices, not indices, so a vertex left behind by a dropped face would show up as a
    // kept one.
    std::set<std::tuple<int, int, int>> faces;
    for (const platform::Vertex& v : mesh.vertices)
        faces.insert({static_cast<int>(std::lround(v.normal.x)), static_cast<int>(std::lround(v.normal.y)),
                      static_cast<int>(std::lround(v.normal.z))});
    return faces;
}

TEST(Visibility, OnlyTheFacesSomeCameraSeesTheFrontOfStay) {
    using Set = std::set<std::tuple<int, int, int>>;
    struct Case {
        const char* what;
        std::vector<CameraBox> cameras;
        Set kept;
    };
    // A 2 m box on the ground at the origin.
    const Case cases[] = {
        {"a camera in front and above", {At(Vec3(0, 5, -10))}, Set{{0, 1, 0}, {0, 0, -1}}},
        {"cameras on either side", {At(Vec3(-10, 1, 0)), At(Vec3(10, 1, 0))}, Set{{-1, 0, 0}, {1, 0, 0}}},
        // A box of places reaching past the side of the box sees that side too.
        {"a box of places",
         {At(Vec3(0, 5, -10), Vec3(3, 0, 0))},
         Set{{0, 1, 0}, {0, 0, -1}, {1, 0, 0}, {-1, 0, 0}}},
        {"a camera beyond reach", {At(Vec3(0, 5, -2 * kCameraReach))}, Set{}},
    };
    for (const Case& c : cases) {
        platform::Mesh box = platform::MakeBox(Vec3(2.0f));
        // Lifts the box to span y 0 to 2, with x and z from -1 to 1. The camera at (0, 5, -10) is
        // then above the top and in front of z = -1 but between the sides, so two faces stay.
        // Widened by 3 in x it reaches past ±1 and both sides stay too.
        for (platform::Vertex& v : box.vertices)
            v.position.y += 1.0f;
        const size_t before = box.indices.size() / 3;
        const size_t dropped = DropFacesNoCameraSees(box, c.cameras);
        EXPECT_EQ(Faces(box), c.kept) << c.what;
        EXPECT_EQ(before - dropped, box.indices.size() / 3) << c.what;
        // Every kept vertex is used, and every index points at one.
        std::set<std::uint32_t> used(box.indices.begin(), box.indices.end());
        EXPECT_EQ(used.size(), box.vertices.size()) << c.what;
    }
}

TEST(Visibility, TheFrontIsWhereTheNormalsPointWhateverTheWinding) {
    platform::Mesh quad;
    quad.AddQuad(Vec3(0, 0, 0), Vec3(1, 0, 0), Vec3(1, 0, 1), Vec3(0, 0, 1), Vec3(0, 1, 0),
                 platform::Color{});
    std::swap(quad.indices[1], quad.indices[2]);  // one triangle wound the other way round
    // The pass edits its mesh, so each camera gets a fresh copy of the quad.
    platform::Mesh seen = quad;
    EXPECT_EQ(DropFacesNoCameraSees(seen, {At(Vec3(0, 5, 0))}), 0u);
    platform::Mesh unseen = quad;
    EXPECT_EQ(DropFacesNoCameraSees(unseen, {At(Vec3(0, -5, 0))}), 2u);
    EXPECT_TRUE(unseen.vertices.empty());
    // Without cameras nothing is known, so nothing goes.
    EXPECT_EQ(DropFacesNoCameraSees(quad, {}), 0u);
}

// Turns two opposite corners into centre and half size: (-30, 0, -5) and (-0.5, 6, 5) give
// (-15.25, 3, 0) and (14.75, 3, 5).
Solid Slab(Vec3 low, Vec3 high) {
    Solid solid;
    solid.center = (low + high) * 0.5f;
    solid.half = (high - low) * 0.5f;
    return solid;
}

// A 1.1 m square facing `normal`, centred at `at`.
platform::Mesh Pane(Vec3 at, Vec3 normal) {
    // The cross product with the y axis vanishes for a normal along y, so such panes take the x
    // axis instead.
    const Vec3 right = std::abs(normal.y) > 0.5f ? Vec3(1, 0, 0) : glm::cross(Vec3(0, 1, 0), normal);
    const Vec3 up = glm::cross(normal, right);
    const Vec3 r = right * 0.55f, u = up * 0.55f;
    platform::Mesh pane;
    pane.AddQuad(at - r - u, at + r - u, at + r + u, at - r + u, normal, platform::Color{});
    return pane;
}

TEST(Visibility, FacesTheHousesHideFromEveryEyeGo) {
    // Two houses either side of a 1 m gap along a street at z = -15, a taller house behind them.
    const std::vector<Solid> houses = {Slab(Vec3(-30, 0, -5), Vec3(-0.5f, 6, 5)),
                                       Slab(Vec3(0.5f, 0, -5), Vec3(30, 6, 5)),
                                       Slab(Vec3(-10, 0, 10), Vec3(10, 20, 20))};
    std::vector<Eye> street;
    for (float x : {-20.0f, -8.0f, 8.0f, 20.0f})
        street.push_back({Vec3(x, 3, -15)});
    std::vector<Eye> abreast = street;
    abreast.push_back({Vec3(0, 3, -15)});
    // Abreast of the gap but looking along the street, 66 degrees either side of it.
    std::vector<Eye> along = street;
    // From here the deep window lies about 88 degrees off the -x direction, outside the 66 degree
    // cone, so this eye must not save it.
    along.push_back({Vec3(0, 3, -15), Vec3(-1, 0, 0), std::cos(glm::radians(66.0f))});
    struct Case {
        const char* what;
        Vec3 at, normal;
        // A reference, so the eye lists must outlive the cases.
        const std::vector<Eye>& eyes;
        bool dropped;
    };
    // Take the eye at x = 8. Its line to the deep window crosses the house fronts (z = -5) at x =
    // 3.1, inside the right-hand house; its line to the window at the mouth crosses at about x =
    // 0, in the gap. Towards the high window behind, the line is at y = 7.8 there, over the 6 m
    // roofs.
    const Case cases[] = {
        {"a window deep in the gap", Vec3(-0.49f, 3, 2.5f), Vec3(1, 0, 0), street, true},
        {"the same, with an eye looking straight into the gap", Vec3(-0.49f, 3, 2.5f), Vec3(1, 0, 0), abreast,
         false},
        {"the same, with that eye looking along the street", Vec3(-0.49f, 3, 2.5f), Vec3(1, 0, 0), along,
         true},
        {"a window at the gap's mouth", Vec3(-0.49f, 3, -4.4f), Vec3(1, 0, 0), street, false},
        {"a window on the front", Vec3(-6, 3, -5.01f), Vec3(0, 0, -1), street, false},
        {"a low window on the house behind", Vec3(0, 3, 9.99f), Vec3(0, 0, -1), street, true},
        {"a high window on the house behind", Vec3(0, 15, 9.99f), Vec3(0, 0, -1), street, false},
        {"a window past the reach of every eye", Vec3(0, 3, -15 - kOcclusionReach - 10), Vec3(0, 0, 1),
         street, false},
    };
    for (const Case& c : cases) {
        const Occluders occluders(houses, c.eyes);
        platform::Mesh pane = Pane(c.at, c.normal);
        // A pane is two triangles, which must go or stay together.
        EXPECT_EQ(DropHiddenFaces(pane, occluders), c.dropped ? 2u : 0u) << c.what;
        EXPECT_EQ(pane.vertices.empty(), c.dropped) << c.what;
    }
}

TEST(Visibility, TrianglesNearestThePathComeFirst) {
    platform::Mesh mesh;
    // Appended out of order, so a pass that left the mesh alone would fail.
    for (float z : {30.0f, 10.0f, 20.0f})
        mesh.Append(Pane(Vec3(0, 1, z), Vec3(0, 0, -1)), platform::Mat4(1.0f));
    OrderNearestFirst(mesh, {Vec3(-5, 0, 0), Vec3(0, 0, 0), Vec3(5, 0, 0)});
    ASSERT_EQ(mesh.indices.size(), 18u);
    // Triangle t starts at index t * 3, and each pane fills two triangles. A pane facing along z
    // has one z throughout, so its first corner is enough to tell which it is.
    for (size_t t = 0; t < 6; ++t)
        EXPECT_FLOAT_EQ(mesh.vertices[mesh.indices[t * 3]].position.z, t < 2 ? 10.0f : t < 4 ? 20.0f : 30.0f);
}

}  // namespace
}  // namespace content
