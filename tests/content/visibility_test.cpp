#include "content/visibility.h"

#include <gtest/gtest.h>

#include <glm/gtc/matrix_transform.hpp>
#include <cmath>
#include <set>
#include <tuple>

namespace content {
namespace {

using platform::Vec3;

CameraBox At(Vec3 center, Vec3 half = Vec3(0.0f)) {
    CameraBox box;
    box.center = center;
    box.half = half;
    return box;
}

// The outward normals of the faces a mesh keeps.
std::set<std::tuple<int, int, int>> Faces(const platform::Mesh& mesh) {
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
    platform::Mesh seen = quad;
    EXPECT_EQ(DropFacesNoCameraSees(seen, {At(Vec3(0, 5, 0))}), 0u);
    platform::Mesh unseen = quad;
    EXPECT_EQ(DropFacesNoCameraSees(unseen, {At(Vec3(0, -5, 0))}), 2u);
    EXPECT_TRUE(unseen.vertices.empty());
    // Without cameras nothing is known, so nothing goes.
    EXPECT_EQ(DropFacesNoCameraSees(quad, {}), 0u);
}

}  // namespace
}  // namespace content
