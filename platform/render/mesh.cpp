/*
 * Builds triangle geometry in code and joins meshes into larger ones. Box and plane come wholly
 * from AddQuad; the cylinder uses it for its side and writes its caps straight into the vectors,
 * as the sphere does with its whole grid. Added indices are offset by the vertex count taken
 * before the new vertices go in, so that count must be read first. BuiltInMesh keeps one shared,
 * read-only copy of each built-in shape for the life of the program.
 */
#include "platform/render/mesh.h"

#include <cmath>
#include <glm/gtc/constants.hpp>

namespace platform {

// Positions, normals and colours are baked into this mesh's space, so the placement is not needed
// afterwards. `other` must be a different mesh: the loops read its vectors while these grow. A
// mirroring placement reverses the winding but still turns the normals correctly; RepairWinding in
// the cooking step later turns such triangles round.
void Mesh::Append(const Mesh& other, const Mat4& placement, Color tint) {
    // Growth is left to the vectors: a batch takes thousands of small parts, and reserving the exact
    // size for each would copy the whole batch every time.
    const auto base = static_cast<std::uint32_t>(vertices.size());
    // The inverse transpose keeps normals perpendicular under uneven scale. With x scaled by 2,
    // the slope normal (1, 1, 0) becomes (0.5, 1, 0) before normalising, where the plain matrix
    // would give (2, 1, 0) and tilt it off the surface. The 3×3 part must be invertible, so no
    // axis may be scaled to zero.
    const glm::mat3 normalMatrix = glm::transpose(glm::inverse(glm::mat3(placement)));
    for (const Vertex& v : other.vertices) {
        Vertex placed = v;
        placed.position = Vec3(placement * Vec4(v.position, 1.0f));
        placed.normal = Normalize(normalMatrix * v.normal);
        // Multiplied component by component and not clamped here: 0.5 tinted by 0.5 gives 0.25,
        // and values above 1 stay until PackVertices clamps them.
        placed.color = {v.color.r * tint.r, v.color.g * tint.g, v.color.b * tint.b, v.color.a * tint.a};
        vertices.push_back(placed);
    }
    // With 8 vertices already present, index 2 of the other mesh becomes 10.
    for (std::uint32_t index : other.indices)
        indices.push_back(base + index);
    Touch();
}

void Mesh::Bounds(Vec3& min, Vec3& max) const {
    // Starting from a real vertex keeps the origin out of the bounds of a mesh that lies away from
    // it. An empty mesh gives zero for both corners.
    min = max = vertices.empty() ? Vec3(0.0f) : vertices.front().position;
    for (const Vertex& v : vertices) {
        min = glm::min(min, v.position);
        max = glm::max(max, v.position);
    }
}

// The four corners are new vertices even where they touch earlier ones, so neighbouring quads can
// have different normals and a hard edge between them. The normal is stored as given, not worked
// out from the corners.
void Mesh::AddQuad(Vec3 a, Vec3 b, Vec3 c, Vec3 d, Vec3 normal, Color color) {
    const auto base = static_cast<std::uint32_t>(vertices.size());
    vertices.push_back({a, normal, color, {0, 0}});
    vertices.push_back({b, normal, color, {1, 0}});
    vertices.push_back({c, normal, color, {1, 1}});
    vertices.push_back({d, normal, color, {0, 1}});
    // Both triangles share the diagonal a-c and keep the order of the corners: a-b-c, then a-c-d.
    for (std::uint32_t i : {0u, 1u, 2u, 0u, 2u, 3u})
        indices.push_back(base + i);
    Touch();
}

// Six separate quads give 24 vertices and 36 indices, as a corner needs a different normal on each
// of its three faces.
Mesh MakeBox(Vec3 size, Color color) {
    Mesh mesh;
    mesh.name = "Box";
    const Vec3 h = size * 0.5f;
    // +x, -x, +y, -y, +z, -z; each face wound counter-clockwise seen from outside.
    mesh.AddQuad({h.x, -h.y, -h.z}, {h.x, h.y, -h.z}, {h.x, h.y, h.z}, {h.x, -h.y, h.z}, {1, 0, 0}, color);
    mesh.AddQuad({-h.x, -h.y, h.z}, {-h.x, h.y, h.z}, {-h.x, h.y, -h.z}, {-h.x, -h.y, -h.z}, {-1, 0, 0},
                 color);
    mesh.AddQuad({-h.x, h.y, -h.z}, {-h.x, h.y, h.z}, {h.x, h.y, h.z}, {h.x, h.y, -h.z}, {0, 1, 0}, color);
    mesh.AddQuad({-h.x, -h.y, h.z}, {-h.x, -h.y, -h.z}, {h.x, -h.y, -h.z}, {h.x, -h.y, h.z}, {0, -1, 0},
                 color);
    mesh.AddQuad({h.x, -h.y, h.z}, {h.x, h.y, h.z}, {-h.x, h.y, h.z}, {-h.x, -h.y, h.z}, {0, 0, 1}, color);
    mesh.AddQuad({-h.x, -h.y, -h.z}, {-h.x, h.y, -h.z}, {h.x, h.y, -h.z}, {h.x, -h.y, -h.z}, {0, 0, -1},
                 color);
    return mesh;
}

Mesh MakePlane(float width, float depth, Color color) {
    Mesh mesh;
    mesh.name = "Plane";
    const float w = width * 0.5f, d = depth * 0.5f;
    mesh.AddQuad({-w, 0, -d}, {-w, 0, d}, {w, 0, d}, {w, 0, -d}, {0, 1, 0}, color);
    return mesh;
}

// Each segment adds a side quad and two cap triangles, 10 vertices and 12 indices, so 16 segments
// make 160 vertices and 192 indices. With zero or fewer segments the mesh comes back empty.
Mesh MakeCylinder(float radius, float height, int segments, Color color) {
    Mesh mesh;
    mesh.name = "Cylinder";
    const float h = height * 0.5f;
    for (int i = 0; i < segments; ++i) {
        const float a0 = glm::two_pi<float>() * static_cast<float>(i) / static_cast<float>(segments);
        const float a1 = glm::two_pi<float>() * static_cast<float>(i + 1) / static_cast<float>(segments);
        const Vec3 p0{std::cos(a0) * radius, 0, std::sin(a0) * radius};
        const Vec3 p1{std::cos(a1) * radius, 0, std::sin(a1) * radius};
        // One normal at the middle angle serves the whole side quad, so the side is shaded as flat
        // facets rather than a smooth curve.
        const Vec3 n = Normalize(Vec3(std::cos((a0 + a1) * 0.5f), 0, std::sin((a0 + a1) * 0.5f)));
        mesh.AddQuad(p1 + Vec3(0, -h, 0), p1 + Vec3(0, h, 0), p0 + Vec3(0, h, 0), p0 + Vec3(0, -h, 0), n,
                     color);
        // Caps as fans of triangles.
        const auto base = static_cast<std::uint32_t>(mesh.vertices.size());
        // The top cap runs centre, p1, p0 and the bottom one centre, p0, p1: seen from outside,
        // the two turn opposite ways around the axis. Cap vertices keep the default uv of zero.
        mesh.vertices.push_back({{0, h, 0}, {0, 1, 0}, color});
        mesh.vertices.push_back({p1 + Vec3(0, h, 0), {0, 1, 0}, color});
        mesh.vertices.push_back({p0 + Vec3(0, h, 0), {0, 1, 0}, color});
        mesh.vertices.push_back({{0, -h, 0}, {0, -1, 0}, color});
        mesh.vertices.push_back({p0 + Vec3(0, -h, 0), {0, -1, 0}, color});
        mesh.vertices.push_back({p1 + Vec3(0, -h, 0), {0, -1, 0}, color});
        for (std::uint32_t k = 0; k < 6; ++k)
            mesh.indices.push_back(base + k);
    }
    return mesh;
}

// Both counts divide the angles and must be at least 1. Vertices are shared between neighbouring
// triangles and their normals point straight out from the centre, which gives smooth shading.
Mesh MakeSphere(float radius, int segments, int rings, Color color) {
    Mesh mesh;
    mesh.name = "Sphere";
    for (int r = 0; r <= rings; ++r) {
        const float phi = glm::pi<float>() * static_cast<float>(r) / static_cast<float>(rings);
        // Running to `segments` inclusive repeats the first column at the seam, so u can reach 1
        // there instead of jumping back to 0. 16 segments and 12 rings give 17 × 13 = 221
        // vertices.
        for (int s = 0; s <= segments; ++s) {
            const float theta = glm::two_pi<float>() * static_cast<float>(s) / static_cast<float>(segments);
            const Vec3 n{std::sin(phi) * std::cos(theta), std::cos(phi), std::sin(phi) * std::sin(theta)};
            mesh.vertices.push_back({n * radius,
                                     n,
                                     color,
                                     {static_cast<float>(s) / static_cast<float>(segments),
                                      static_cast<float>(r) / static_cast<float>(rings)}});
        }
    }
    const auto stride = static_cast<std::uint32_t>(segments + 1);
    const auto rows = static_cast<std::uint32_t>(rings);
    for (std::uint32_t r = 0; r < rows; ++r)
        for (std::uint32_t s = 0; s < static_cast<std::uint32_t>(segments); ++s) {
            // `a` is on the upper row and `b` directly below it, one stride further on. With 16
            // segments the stride is 17, so r = 1, s = 2 gives a = 19 and b = 36.
            const std::uint32_t a = r * stride + s, b = a + stride;
            // Next to a pole one of a quad's two triangles has two corners at the pole and no area.
            if (r != 0)
                for (std::uint32_t i : {a, a + 1, b})
                    mesh.indices.push_back(i);
            if (r + 1 != rows)
                for (std::uint32_t i : {a + 1, b + 1, b})
                    mesh.indices.push_back(i);
        }
    return mesh;
}

// The first call builds all the shapes, whichever is asked for, and later calls hand out the same
// pointers. Callers share the geometry, so a changed variant needs a mesh of its own.
MeshPtr BuiltInMesh(PrimitiveShape shape) {
    static const MeshPtr cube = std::make_shared<Mesh>(MakeBox(Vec3(1.0f)));
    static const MeshPtr plane = std::make_shared<Mesh>(MakePlane(10.0f, 10.0f));
    static const MeshPtr quad = [] {
        Mesh m;
        m.name = "Quad";
        m.AddQuad({0.5f, -0.5f, 0}, {0.5f, 0.5f, 0}, {-0.5f, 0.5f, 0}, {-0.5f, -0.5f, 0}, {0, 0, -1}, {});
        return std::make_shared<Mesh>(std::move(m));
    }();
    static const MeshPtr sphere = std::make_shared<Mesh>(MakeSphere(0.5f, 16, 12));
    static const MeshPtr cylinder = std::make_shared<Mesh>(MakeCylinder(0.5f, 2.0f, 16));
    static const MeshPtr capsule = std::make_shared<Mesh>(MakeCylinder(0.5f, 2.0f, 16));
    switch (shape) {
        case PrimitiveShape::Cube:
            return cube;
        case PrimitiveShape::Plane:
            return plane;
        case PrimitiveShape::Quad:
            return quad;
        case PrimitiveShape::Sphere:
            return sphere;
        case PrimitiveShape::Cylinder:
            return cylinder;
        case PrimitiveShape::Capsule:
            return capsule;
    }
    // Reached only by a value outside the enumerators, which gets the cube rather than a null
    // pointer.
    return cube;
}

}  // namespace platform
