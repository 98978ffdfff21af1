#include "content/visibility.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

namespace content {

using platform::Vec3;

namespace {

// The most any place in the box lies in front of the plane through `at` facing `normal`: a linear
// function is largest at a corner of a box.
float MostInFront(const CameraBox& box, Vec3 normal, Vec3 at) {
    float most = glm::dot(normal, box.center - at);
    for (int i = 0; i < 3; ++i)
        most += std::abs(glm::dot(normal, box.axes[i])) * box.half[i];
    return most;
}

// The nearest place in the box is within reach of the point (the box's bounding sphere, generously).
bool WithinReach(const CameraBox& box, Vec3 point) {
    return glm::distance(box.center, point) <= kCameraReach + glm::length(box.half);
}

}  // namespace

std::size_t DropFacesNoCameraSees(platform::Mesh& mesh, const std::vector<CameraBox>& cameras) {
    if (cameras.empty()) return 0;
    // A mesh with indices past its vertices is left for the renderer to refuse.
    for (std::uint32_t index : mesh.indices)
        if (index >= mesh.vertices.size()) return 0;
    const size_t triangles = mesh.indices.size() / 3;
    std::vector<std::uint32_t> kept;
    kept.reserve(mesh.indices.size());
    size_t hint = 0;
    for (size_t t = 0; t < triangles; ++t) {
        const std::uint32_t* index = mesh.indices.data() + t * 3;
        const platform::Vertex& a = mesh.vertices[index[0]];
        const platform::Vertex& b = mesh.vertices[index[1]];
        const platform::Vertex& c = mesh.vertices[index[2]];
        Vec3 face = glm::cross(b.position - a.position, c.position - a.position);
        const float area = glm::length(face);
        // Degenerate or unsure: kept, as the renderer would draw it.
        bool seen = area < 1e-8f;
        if (!seen) {
            face /= area;
            if (glm::dot(face, a.normal + b.normal + c.normal) < 0.0f) face = -face;
            const Vec3 centre = (a.position + b.position + c.position) / 3.0f;
            // Outwards from the camera that saw the triangle before: neighbours in a mesh are
            // mostly neighbours in the town, so a face seen at all is mostly found at once.
            const size_t count = cameras.size();
            for (size_t k = 0; k < 2 * count && !seen; ++k) {
                const size_t step = k / 2;
                const bool after = k % 2 == 0;
                if (after ? hint + step >= count : step + 1 > hint) continue;
                const size_t i = after ? hint + step : hint - step - 1;
                // A hair of slack keeps faces seen edge-on.
                if (MostInFront(cameras[i], face, a.position) > -0.05f && WithinReach(cameras[i], centre)) {
                    seen = true;
                    hint = i;
                }
            }
        }
        if (seen) kept.insert(kept.end(), index, index + 3);
    }
    const size_t dropped = triangles - kept.size() / 3;
    if (dropped == 0) return 0;

    // The vertices still used, in their order.
    std::vector<std::uint32_t> remap(mesh.vertices.size(), UINT32_MAX);
    std::vector<platform::Vertex> vertices;
    for (std::uint32_t& index : kept) {
        if (remap[index] == UINT32_MAX) {
            remap[index] = static_cast<std::uint32_t>(vertices.size());
            vertices.push_back(mesh.vertices[index]);
        }
        index = remap[index];
    }
    mesh.vertices = std::move(vertices);
    mesh.indices = std::move(kept);
    mesh.Touch();
    return dropped;
}

}  // namespace content
