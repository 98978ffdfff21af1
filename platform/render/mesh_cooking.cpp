/*
 * Turns a Mesh into data ready for upload without changing the mesh itself. CookMesh checks the
 * indices and measures the bounds, then copies the whole triangles, repairs their winding and, for
 * large meshes, regroups them into clusters. The index check must come first, because the later
 * steps look up vertices without checking again. PackVertices and AppendInstance are separate
 * steps that write vertices and instance matrices in the layouts declared in the header.
 */
#include "platform/render/mesh_cooking.h"

#include <algorithm>
#include <cmath>
#include <glm/gtc/type_ptr.hpp>
#include <limits>

namespace platform {

namespace {

// Scales to -511..511 and keeps the low 10 bits of the two's complement value: 1 becomes 511 and
// -1 becomes 513. Without the mask the sign bits of a negative x would overwrite y and z in the
// packed word.
std::uint32_t Signed10(float v) {
    const auto c = static_cast<int>(std::lround(std::clamp(v, -1.0f, 1.0f) * 511.0f));
    return static_cast<std::uint32_t>(c) & 0x3FFu;
}

// Rounds to the nearest step rather than cutting off, so 0.5 becomes 128. Clamping first keeps the
// value from wrapping round in the narrow type.
std::uint8_t Unsigned8(float v) {
    return static_cast<std::uint8_t>(std::lround(std::clamp(v, 0.0f, 1.0f) * 255.0f));
}

}  // namespace

std::vector<PackedVertex> PackVertices(const std::vector<Vertex>& vertices) {
    std::vector<PackedVertex> packed(vertices.size());
    for (size_t i = 0; i < vertices.size(); ++i) {
        const Vertex& v = vertices[i];
        PackedVertex& p = packed[i];
        p.position = v.position;
        // x takes bits 0 to 9, y 10 to 19 and z 20 to 29; the top two bits stay zero.
        p.normal = Signed10(v.normal.x) | Signed10(v.normal.y) << 10 | Signed10(v.normal.z) << 20;
        p.color[0] = Unsigned8(v.color.r);
        p.color[1] = Unsigned8(v.color.g);
        p.color[2] = Unsigned8(v.color.b);
        p.color[3] = Unsigned8(v.color.a);
        p.uv = v.uv;
    }
    return packed;
}

// Adds 25 floats, the count in kInstanceFloats: 16 of the model matrix, then 9 of the normal
// matrix, both column by column as glm stores them. The model's 3×3 part must be invertible.
void AppendInstance(std::vector<float>& data, const Mat4& model) {
    const float* m = glm::value_ptr(model);
    data.insert(data.end(), m, m + 16);
    const glm::mat3 normal = glm::transpose(glm::inverse(glm::mat3(model)));
    const float* n = glm::value_ptr(normal);
    data.insert(data.end(), n, n + 9);
}

namespace {

// Triangles wound against their own normals are turned round, so that the side the normals face is
// the front.
void RepairWinding(const Mesh& mesh, std::vector<std::uint32_t>& indices) {
    // Written as t + 2 < size because size - 2 would wrap to a huge number for an empty list.
    for (size_t t = 0; t + 2 < indices.size(); t += 3) {
        const Vertex& a = mesh.vertices[indices[t]];
        const Vertex& b = mesh.vertices[indices[t + 1]];
        const Vertex& c = mesh.vertices[indices[t + 2]];
        const Vec3 face = glm::cross(b.position - a.position, c.position - a.position);
        // Only the sign matters, so neither vector is normalised. A triangle with no area gives
        // zero and is left as it is.
        if (glm::dot(face, a.normal + b.normal + c.normal) < 0.0f) std::swap(indices[t + 1], indices[t + 2]);
    }
}

// Triangles bucketed by where their centre falls on a horizontal grid, bucket after bucket.
void Cluster(const Mesh& mesh, Vec3 min, Vec3 extent, CookedMesh& cooked) {
    const std::vector<std::uint32_t>& indices = cooked.indices;
    const size_t triangles = indices.size() / 3;
    // At most about 8 cells along the longer side, and none smaller than kMinClusterCell. A 400 ×
    // 100 mesh gets cells of 50 and a grid of 8 × 2; a 60 × 60 one gets cells of 20 and a grid of
    // 3 × 3.
    const float cell = std::max({extent.x / 8.0f, extent.z / 8.0f, kMinClusterCell});
    const int nx = std::max(1, static_cast<int>(std::ceil(extent.x / cell)));
    const int nz = std::max(1, static_cast<int>(std::ceil(extent.z / cell)));
    std::vector<int> bucketOf(triangles);
    // A counting sort: each count is stored one place along, so the running sum turns it into
    // start positions. Buckets of 2, 0 and 3 triangles give 0, 2, 2, 5, the last entry being the
    // total.
    std::vector<size_t> start(static_cast<size_t>(nx * nz) + 1, 0);
    for (size_t t = 0; t < triangles; ++t) {
        const Vec3 c = (mesh.vertices[indices[t * 3]].position + mesh.vertices[indices[t * 3 + 1]].position +
                        mesh.vertices[indices[t * 3 + 2]].position) /
                       3.0f;
        // A centre on the far edge would land one cell outside: 400 / 50 is 8, which is brought
        // back to 7.
        const int ix = std::clamp(static_cast<int>((c.x - min.x) / cell), 0, nx - 1);
        const int iz = std::clamp(static_cast<int>((c.z - min.z) / cell), 0, nz - 1);
        bucketOf[t] = ix * nz + iz;
        ++start[static_cast<size_t>(bucketOf[t]) + 1];
    }
    for (size_t b = 1; b < start.size(); ++b)
        start[b] += start[b - 1];
    // A separate copy moves forward as triangles are placed, since `start` is still needed below
    // to tell where each bucket begins and ends.
    std::vector<size_t> next(start.begin(), start.end() - 1);
    std::vector<std::uint32_t> sorted(triangles * 3);
    for (size_t t = 0; t < triangles; ++t) {
        const size_t at = next[static_cast<size_t>(bucketOf[t])]++ * 3;
        std::copy_n(indices.data() + t * 3, 3, sorted.data() + at);
    }
    for (size_t b = 0; b + 1 < start.size(); ++b) {
        if (start[b] == start[b + 1]) continue;
        Vec3 lo(std::numeric_limits<float>::max()), hi(-std::numeric_limits<float>::max());
        // Measured from the vertices, not the grid cell, because a triangle belongs to the cell of
        // its centre and may reach well beyond it.
        for (size_t i = start[b] * 3; i < start[b + 1] * 3; ++i) {
            lo = glm::min(lo, mesh.vertices[sorted[i]].position);
            hi = glm::max(hi, mesh.vertices[sorted[i]].position);
        }
        cooked.clusters.push_back({static_cast<int>(start[b] * 3),
                                   static_cast<int>((start[b + 1] - start[b]) * 3), (lo + hi) * 0.5f,
                                   glm::length(hi - lo) * 0.5f});
    }
    // `indices` refers to this same vector, so it must not be read after the move.
    cooked.indices = std::move(sorted);
}

}  // namespace

CookedMesh CookMesh(const Mesh& mesh) {
    CookedMesh cooked;
    // Indices past the vertices would read beyond the buffer.
    for (std::uint32_t index : mesh.indices)
        if (index >= mesh.vertices.size()) cooked.valid = false;
    Vec3 min, max;
    mesh.Bounds(min, max);
    cooked.center = (min + max) * 0.5f;
    cooked.radius = glm::length(max - min) * 0.5f;
    const Vec3 extent = max - min;
    cooked.flat = std::min({extent.x, extent.y, extent.z}) < 1e-4f;
    // An invalid mesh still gets its centre, radius and flat flag, but its indices and clusters
    // stay empty.
    if (!cooked.valid) return cooked;

    // A trailing part of a triangle is dropped.
    const size_t triangles = mesh.indices.size() / 3;
    cooked.indices.assign(mesh.indices.begin(),
                          mesh.indices.begin() + static_cast<std::ptrdiff_t>(triangles * 3));
    RepairWinding(mesh, cooked.indices);
    // Clustering replaces the index order, so it takes the list already repaired. A mesh with
    // exactly kClusterTriangles triangles is still left whole.
    if (triangles > kClusterTriangles) Cluster(mesh, min, extent, cooked);
    return cooked;
}

}  // namespace platform
