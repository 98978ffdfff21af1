#include "platform/render/mesh_cooking.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <glm/gtc/matrix_transform.hpp>
#include <vector>

namespace platform {
namespace {

// A triangle in the ground plane facing up, its indices in the order given.
Mesh Triangle(std::vector<std::uint32_t> indices) {
    Mesh mesh;
    for (Vec3 p : {Vec3(0, 0, 0), Vec3(0, 0, 1), Vec3(1, 0, 0)})
        mesh.vertices.push_back({p, Vec3(0, 1, 0), Color{}, Vec2(0.0f)});
    mesh.indices = std::move(indices);
    return mesh;
}

TEST(MeshCooking, IndicesAreCheckedAndTurnedToFaceTheirNormals) {
    struct Case {
        const char* what;
        std::vector<std::uint32_t> indices;
        bool valid;
        std::vector<std::uint32_t> cooked;
    };
    // (0, 1, 2) is counter-clockwise seen from above, where the normals point; (0, 2, 1) is not.
    const Case cases[] = {
        {"wound along its normals", {0, 1, 2}, true, {0, 1, 2}},
        {"wound against its normals", {0, 2, 1}, true, {0, 1, 2}},
        {"a trailing part of a triangle", {0, 1, 2, 1}, true, {0, 1, 2}},
        {"an index past the vertices", {0, 1, 3}, false, {}},
    };
    for (const Case& c : cases) {
        const CookedMesh cooked = CookMesh(Triangle(c.indices));
        EXPECT_EQ(cooked.valid, c.valid) << c.what;
        EXPECT_EQ(cooked.indices, c.cooked) << c.what;
        EXPECT_TRUE(cooked.clusters.empty()) << c.what;
    }
}

TEST(MeshCooking, BoundsAndFlatness) {
    const CookedMesh plane = CookMesh(MakePlane(4.0f, 2.0f));
    EXPECT_TRUE(plane.flat);
    const CookedMesh box = CookMesh(MakeBox(Vec3(2.0f, 2.0f, 2.0f)));
    EXPECT_FALSE(box.flat);
    EXPECT_NEAR(box.radius, std::sqrt(3.0f), 1e-4f);
    EXPECT_NEAR(glm::length(box.center), 0.0f, 1e-5f);
    // A box's own winding faces its normals: cooking leaves it as it is.
    EXPECT_EQ(box.indices, MakeBox(Vec3(2.0f)).indices);
}

TEST(MeshCooking, ALargeMeshIsCutIntoClustersThatKeepEveryTriangleAndHoldTheirOwn) {
    // A grid of boxes over 200 × 200 m: well over the triangles a mesh is drawn whole with.
    Mesh town;
    for (int x = 0; x < 20; ++x)
        for (int z = 0; z < 20; ++z)
            town.Append(MakeBox(Vec3(3.0f)), glm::translate(Mat4(1.0f), Vec3(x * 10.0f, 1.5f, z * 10.0f)));
    ASSERT_GT(town.indices.size() / 3, kClusterTriangles);
    const CookedMesh cooked = CookMesh(town);
    ASSERT_GT(cooked.clusters.size(), 1u);

    // The clusters follow one another through the whole index list.
    int next = 0;
    for (const MeshCluster& cluster : cooked.clusters) {
        EXPECT_EQ(cluster.firstIndex, next);
        EXPECT_GT(cluster.indexCount, 0);
        EXPECT_EQ(cluster.indexCount % 3, 0);
        next += cluster.indexCount;
        // Every vertex of a cluster lies within its sphere.
        for (int i = cluster.firstIndex; i < cluster.firstIndex + cluster.indexCount; ++i)
            EXPECT_LE(
                glm::distance(town.vertices[cooked.indices[static_cast<size_t>(i)]].position, cluster.center),
                cluster.radius + 1e-3f);
    }
    EXPECT_EQ(static_cast<size_t>(next), cooked.indices.size());

    // The same triangles, reordered but not changed.
    auto triangles = [](const std::vector<std::uint32_t>& indices) {
        std::vector<std::array<std::uint32_t, 3>> out;
        for (size_t t = 0; t < indices.size(); t += 3)
            out.push_back({indices[t], indices[t + 1], indices[t + 2]});
        std::sort(out.begin(), out.end());
        return out;
    };
    EXPECT_EQ(triangles(cooked.indices), triangles(town.indices));
}

TEST(MeshCooking, PackedVerticesKeepWhatTheScreenShows) {
    Vertex v;
    v.position = {1.25f, -3.5f, 1e4f};
    v.normal = glm::normalize(Vec3(-0.3f, 0.9f, 0.2f));
    v.color = {0.3f, 1.0f, 0.0f, 1.5f};
    v.uv = {0.25f, 0.75f};
    const PackedVertex p = PackVertices({v})[0];
    EXPECT_EQ(p.position, v.position);
    EXPECT_EQ(p.uv, v.uv);
    // Signed 10-bit components, read as c / 511.
    for (int axis = 0; axis < 3; ++axis) {
        auto c = static_cast<int>((p.normal >> (10 * axis)) & 0x3FFu);
        if (c >= 512) c -= 1024;
        EXPECT_NEAR(static_cast<float>(c) / 511.0f, v.normal[axis], 0.5f / 511.0f) << axis;
    }
    EXPECT_EQ(p.normal >> 30, 0u);
    EXPECT_EQ(p.color[0], 77) << "0.3 of 255, rounded";
    EXPECT_EQ(p.color[1], 255);
    EXPECT_EQ(p.color[2], 0);
    EXPECT_EQ(p.color[3], 255) << "past 1 is clamped";
}

TEST(MeshCooking, TheVertexLayoutCoversAVertexWithoutOverlaps) {
    size_t covered = 0;
    for (size_t i = 0; i < std::size(kVertexLayout); ++i) {
        const VertexAttribute& a = kVertexLayout[i];
        EXPECT_LE(a.offset + a.bytes, kVertexStride);
        if (i > 0) {
            const VertexAttribute& before = kVertexLayout[i - 1];
            EXPECT_EQ(before.offset + before.bytes, a.offset);
        }
        covered += a.bytes;
    }
    EXPECT_EQ(covered, kVertexStride);

    std::vector<float> data;
    AppendInstance(data, glm::scale(Mat4(1.0f), Vec3(2.0f)));
    ASSERT_EQ(data.size(), static_cast<size_t>(kInstanceFloats));
    EXPECT_FLOAT_EQ(data[0], 2.0f);   // the model matrix first
    EXPECT_FLOAT_EQ(data[16], 0.5f);  // then its normal matrix
}

}  // namespace
}  // namespace platform
