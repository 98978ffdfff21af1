#pragma once
// Mesh cooking: what a renderer makes of a Mesh before it sends it to the GPU, as plain data. The
// indices are checked against the vertices, triangles wound against their own normals are turned
// round (so every mesh can have its back faces culled), and a large mesh is cut into clusters by
// place, each culled on its own. The vertex and instance layouts the lit programs read are here too,
// so a test can check them without a GL context.

#include <cstddef>
#include <cstdint>
#include <vector>

#include "platform/core/math.h"
#include "platform/render/mesh.h"

namespace platform {

// What a GPU holds of a vertex: the position and uv as they are, the normal in 10 bits a component
// and the colour in 8 (all the screen shows of either): 28 bytes rather than 48.
struct PackedVertex {
    Vec3 position{0.0f};
    std::uint32_t normal = 0;  // x, y, z signed and normalised, 10 bits each from the lowest
    std::uint8_t color[4] = {};
    Vec2 uv{0.0f};
};
// Colour components outside 0..1 are clamped, as the screen would.
std::vector<PackedVertex> PackVertices(const std::vector<Vertex>& vertices);

// The types a packed vertex's attributes are stored in; the last two are read normalised.
enum class AttributeType { Float, SignedPacked10, UnsignedByte };

// One vertex attribute as the lit programs read it: its location, components, type, byte offset and
// size.
struct VertexAttribute {
    int location;
    int components;
    AttributeType type;
    std::size_t offset;
    std::size_t bytes;
};
inline constexpr VertexAttribute kVertexLayout[] = {
    {0, 3, AttributeType::Float, offsetof(PackedVertex, position), sizeof(Vec3)},
    {1, 4, AttributeType::SignedPacked10, offsetof(PackedVertex, normal), sizeof(std::uint32_t)},
    {2, 4, AttributeType::UnsignedByte, offsetof(PackedVertex, color), 4},
    {3, 2, AttributeType::Float, offsetof(PackedVertex, uv), sizeof(Vec2)},
};
inline constexpr std::size_t kVertexStride = sizeof(PackedVertex);

// Per instance: the model matrix (4 × vec4 at locations 4–7) and the normal matrix (3 × vec3 at 8–10).
inline constexpr int kInstanceFloats = 16 + 9;
inline constexpr int kFirstInstanceLocation = 4, kLastInstanceLocation = 10;
void AppendInstance(std::vector<float>& data, const Mat4& model);

// Meshes with more triangles than this are cut into clusters of about a grid cell each. Low enough
// that a level's sparser cells (trees, windows) are cut too: a software rasteriser shades and sets up
// every triangle sent, even those behind the camera.
inline constexpr std::size_t kClusterTriangles = 400;
inline constexpr float kMinClusterCell = 20.0f;  // metres

struct MeshCluster {
    int firstIndex;
    int indexCount;
    Vec3 center;
    float radius;
};

struct CookedMesh {
    bool valid = true;  // false: an index points past the vertices, and the mesh draws nothing
    std::vector<std::uint32_t> indices;  // whole triangles, cluster after cluster
    // Empty for a mesh drawn whole; else the clusters in the order of their indices.
    std::vector<MeshCluster> clusters;
    Vec3 center{0.0f};  // of the bounds
    float radius = 0.0f;
    // No thickness (a ground plane): it can shade only what is under it, so it casts no shadow.
    bool flat = false;
};

CookedMesh CookMesh(const Mesh& mesh);

}  // namespace platform
