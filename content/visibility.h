#pragma once
// What no camera on the track can see, worked out when a level is planned. The cameras of a level
// follow the tram (behind it as it drives, beside and ahead of it on the menu and at the finish,
// lagging and blending between those), so wherever the tram is, the camera is somewhere in a box of
// offsets around it. A face whose front no place in any of those boxes lies before is never drawn by
// the GPU (it culls back faces), so it need not be sent at all: the backs of houses, the undersides
// of everything, the far sides of blocks. Nor need a face beyond every camera's reach.

#include <cstddef>
#include <vector>

#include "platform/core/math.h"
#include "platform/render/mesh.h"

namespace content {

// Where a camera can be while the tram is at one place: a box with these axes and half-sizes.
struct CameraBox {
    platform::Vec3 center{0.0f};
    platform::Vec3 axes[3] = {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}};
    platform::Vec3 half{0.0f};
};

// Far enough that a point this far from a camera is beyond its far plane in every direction it can
// look (400 m at up to 66 degrees off its axis).
inline constexpr float kCameraReach = 1000.0f;

// Removes the triangles no camera in `cameras` sees the front of (front: the side their vertex
// normals point to, as the renderer draws them) or that lie beyond kCameraReach of all of them, and
// the vertices left unused. Returns how many triangles went.
std::size_t DropFacesNoCameraSees(platform::Mesh& mesh, const std::vector<CameraBox>& cameras);

// A solid that hides what is behind it: a building's walls and roof, as a box.
struct Solid {
    platform::Vec3 center{0.0f};
    platform::Vec3 axes[2] = {{1, 0, 0}, {0, 0, 1}};  // across the ground; the third is up
    platform::Vec3 half{0.0f};
};

// Beyond this (the end of the fog) a face is drawn in the fog's colour, so whether it is seen from
// there makes no difference to the picture.
inline constexpr float kOcclusionReach = 220.0f;

// A place a camera looks from, and where it can look: within `cosHalf` of `forward` (-1: anywhere).
struct Eye {
    platform::Vec3 position{0.0f};
    platform::Vec3 forward{0.0f, 0.0f, 1.0f};
    float cosHalf = -1.0f;
};

// The solids that hide a face and the places a camera looks from. Faces a camera sees only past
// solids farther than `near` from them count as seen: a cheap test, and a safe one.
class Occluders {
public:
    Occluders(std::vector<Solid> solids, std::vector<Eye> eyes, float near = 30.0f);
    // Whether every line from an eye within reach that looks towards the point (just off a face
    // whose front is `normal`) passes through a solid.
    bool Hidden(platform::Vec3 point, platform::Vec3 normal, std::size_t& hint) const;

private:
    void Near(platform::Vec3 point, std::vector<int>& out) const;

    std::vector<Solid> solids_;
    struct Chunk {
        platform::Vec3 center{0.0f};
        float radius = 0.0f;
        std::size_t begin = 0, end = 0;
    };
    std::vector<Eye> eyes_;
    std::vector<Chunk> chunks_;
    float cell_;  // the size of the grid's cells, at least 1
    std::vector<std::pair<long long, int>> grid_;  // (cell, solid), sorted by cell
    mutable std::vector<int> scratch_;
};

// Removes the triangles whose every part is hidden from every eye by the solids (the walls in the
// narrow gaps between houses, the lower floors of a row behind a row, the windows on them), and the
// vertices left unused. Returns how many triangles went.
std::size_t DropHiddenFaces(platform::Mesh& mesh, const Occluders& occluders);

// Orders the triangles nearest the path across the ground first, so that from a camera on it what is near is
// drawn before what it hides, and hidden pixels fail the depth test before they are shaded.
void OrderNearestFirst(platform::Mesh& mesh, std::vector<platform::Vec3> path);

}  // namespace content
