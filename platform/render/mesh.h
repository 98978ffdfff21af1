#pragma once
// Meshes as plain data: positions, normals, per-vertex colours and triangle indices. Built-in shapes
// and generated models share this form; the renderer uploads each Mesh once and draws it by handle.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/core/math.h"

namespace platform {

struct Vertex {
    Vec3 position{0.0f};
    Vec3 normal{0.0f, 1.0f, 0.0f};
    Color color{};  // multiplied with the material's main colour
    Vec2 uv{0.0f};
};

class Mesh final {
public:
    std::string name;
    std::vector<Vertex> vertices;
    std::vector<std::uint32_t> indices;  // triangles, counter-clockwise seen from outside

    // Bumped on every edit so a renderer knows to upload again.
    std::uint64_t version = 1;
    void Touch() { ++version; }
    // Only ever drawn, by one renderer: it lets go of the vertices and indices once it holds its own
    // copy, and keeps that copy as long as the mesh lives (a level's merged scenery, megabytes that
    // nothing on the CPU reads again).
    bool drawOnly = false;
    // Lies on another surface and is seen only against it (a road on the ground, a window on its
    // wall), never against the sky: where the fog is full both are the fog's colour, so the renderer
    // leaves out the parts of the mesh that lie wholly beyond the fog.
    bool onSurface = false;
    // A level rectangle filling its bounds, drawn opaque (a level's ground): the sky is not drawn
    // where it is hidden behind it.
    bool groundPlane = false;

    // Appends a quad a-b-c-d (counter-clockwise seen from the side it faces) as two triangles.
    void AddQuad(Vec3 a, Vec3 b, Vec3 c, Vec3 d, Vec3 normal, Color color);
    // Appends another mesh placed by `placement`, tinted by `tint`.
    void Append(const Mesh& other, const Mat4& placement, Color tint = {});
    // Axis-aligned bounds in the mesh's own space.
    void Bounds(Vec3& min, Vec3& max) const;
};

using MeshPtr = std::shared_ptr<const Mesh>;

enum class PrimitiveShape { Cube, Plane, Quad, Sphere, Cylinder, Capsule };

// The shared built-in shapes: unit size, centred on the origin (the plane is 10×10 in XZ, facing up;
// the quad is 1×1 in XY facing -z, as a scene editor's are).
MeshPtr BuiltInMesh(PrimitiveShape shape);

// Builders for generated models.
Mesh MakeBox(Vec3 size, Color color = {});
Mesh MakeCylinder(float radius, float height, int segments, Color color = {});
Mesh MakeSphere(float radius, int segments, int rings, Color color = {});
Mesh MakePlane(float width, float depth, Color color = {});

}  // namespace platform
