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

}  // namespace content
