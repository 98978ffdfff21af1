#pragma once
// Generated models, built from boxes, cylinders and spheres with per-vertex colours (the materials stay
// white, so one material serves many colours and static scenery merges into a few meshes). Every
// model stands on y = 0 with its front towards +z, the way the chase camera sees the tram's street.

#include <cstdint>
#include <vector>

#include "content/tram_file.h"
#include "platform/core/math.h"
#include "platform/core/random.h"
#include "platform/render/mesh.h"

namespace content {

using platform::Color;
using platform::Mesh;
using platform::Quat;
using platform::Vec3;

// ---- the kit: shapes appended to a mesh under construction

// Another mesh placed into this one (as Mesh::Append, without its tint).
void AddBox(Mesh& mesh, Vec3 center, Vec3 size, Color color, Quat rotation = platform::IdentityRotation());
// A flat rectangle facing cross(halfRight, halfUp), counter-clockwise seen from that side.
void AddQuad(Mesh& mesh, Vec3 center, Vec3 halfRight, Vec3 halfUp, Color color);
// A box of square section from one point to another (arms, posts, blades).
void AddBeam(Mesh& mesh, Vec3 from, Vec3 to, float thickness, Color color);
// A cylinder or cone standing on `base`, along +y.
void AddFrustum(Mesh& mesh, Vec3 base, float bottomRadius, float topRadius, float height, int segments,
                Color color);
void AddSphere(Mesh& mesh, Vec3 center, Vec3 radii, int segments, int rings, Color color);
// Removes the triangles of `part` whose corners all lie more than `margin` inside the closed convex
// `solid`, and the vertices left unused: from outside, the solid's faces are always nearer. The margin
// keeps the depth test's precision far away from letting one show through.
void DropInside(Mesh& part, const Mesh& solid, float margin);
// A wheel: a cylinder lying along x.
void AddWheel(Mesh& mesh, Vec3 center, float radius, float width, Color color);

// A place along a path and its forward direction (unit, horizontal for roads).
struct PathSample {
    Vec3 position{0.0f};
    Vec3 direction{0.0f, 0.0f, 1.0f};
};
// Which samples of a path a band reaching `reach` either side of it needs. Where the path runs
// straight, a sample whose band edges lie within a millimetre of the straight band between the kept
// samples around it adds triangles and no pixel, so it is left out; the first and the last are kept.
std::vector<bool> SamplesToKeep(const std::vector<PathSample>& samples, float reach);

// A flat band along the samples between two offsets to the right of the path (negative: left), at a
// height above the path. Given `keep` (one flag per sample, as SamplesToKeep makes it), only the
// flagged samples between first and last are laid, and those two always.
void AddRibbon(Mesh& mesh, const std::vector<PathSample>& samples, size_t first, size_t last,
               float fromOffset, float toOffset, float height, Color color,
               const std::vector<bool>& keep = {});
// A kerbed band: the top of the ribbon and the two sides down to the road.
void AddRaisedRibbon(Mesh& mesh, const std::vector<PathSample>& samples, size_t first, size_t last,
                     float fromOffset, float toOffset, float height, Color top, Color side,
                     const std::vector<bool>& keep = {});
// Two rails on sleepers over a ballast bed, along the samples (a couple of units apart is smooth
// enough: the sleepers keep their own pitch). `keep` thins the rails and the bed as for a ribbon; the
// sleepers follow every sample.
void AddRailway(Mesh& mesh, const std::vector<PathSample>& samples, Color sleeper, Color rail, Color ballast,
                const std::vector<bool>& keep = {});

inline constexpr float kRailGauge = 1.435f;
inline constexpr float kBallastHalfWidth = 1.7f;
inline constexpr float kRailTop = 0.38f;
inline constexpr float kSleeperPitch = 0.8f;

// ---- vehicles

// The player's tram: sections with windows, doors and a stripe, a roof with its gear and a
// pantograph, lights front and back. Centred on its length, on the rails' top.
Mesh MakeTramMesh(const TramData& tram);
// The tram's box: width, height, length.
Vec3 TramSize(const TramData& tram);

enum class CarShape { Sedan, Hatchback, Van, Taxi, Pickup };
inline constexpr int kCarShapeCount = 5;
struct CarModel {
    Mesh mesh;
    Vec3 size;  // width, height, length
};
CarModel MakeCarModel(CarShape shape, Color body);

// A locomotive at the origin and its wagons trailing behind it (towards -z).
Mesh MakeTrainMesh(int wagons, Color color);

// ---- town

// What chance decides of a house's look, drawn apart from its mesh so that a level can be planned
// without making any. Appending with a Random draws the look first, the same way.
struct BuildingLook {
    std::vector<bool> litWindows;  // per window: the front wall's, then the right's, then the left's
    int awning = -1;               // the awning over the door, -1 for none
    int roof = 0;                  // a gabled roof's colour
    bool roofBox = false;          // a flat roof's plant room, and where it stands
    Vec3 roofBoxAt{0.0f};
};
BuildingLook DrawBuildingLook(Vec3 size, bool gable, platform::Random& random);

struct TreeLook {
    int leaves = 0;
    bool conifer = false;
};
TreeLook DrawTreeLook(platform::Random& random);

// A house or block appended at its placement: front along +z turned by yaw; windows on every floor,
// a door at the front, a flat roof with a parapet or a gabled one. The windows and the door, which
// lie on the walls, go to `panes` (it may be `mesh`).
void AppendBuilding(Mesh& mesh, Mesh& panes, Vec3 position, float yawDegrees, Vec3 size, Color color,
                    bool gable, const BuildingLook& look);
void AppendBuilding(Mesh& mesh, Vec3 position, float yawDegrees, Vec3 size, Color color, bool gable,
                    platform::Random& random);
void AppendTree(Mesh& mesh, Vec3 base, float height, const TreeLook& look);
void AppendTree(Mesh& mesh, Vec3 base, float height, platform::Random& random);
// The tower of a windmill (static) and, separately, its blades, which turn about their local z axis.
void AppendWindmillTower(Mesh& mesh, Vec3 base, float yawDegrees, float height);
Mesh MakeWindmillBlades(float radius);
// Where the blades' hub sits on a tower of that height, in the tower's frame.
Vec3 WindmillHubOffset(float height);
float WindmillBladeRadius(float height);

// The finish arch over the track, a tram stop's shelter, a railway crossing sign.
void AppendFinishArch(Mesh& mesh, Vec3 center, Vec3 forward, float width);
void AppendTramStop(Mesh& mesh, Vec3 base, Vec3 facing);
void AppendCrossingSign(Mesh& mesh, Vec3 base, Vec3 facing);

// ---- characters and props

// The monster beside the track: its body, and its jaw as a separate part hinged at `jawPivot` (in the
// body's frame), which opens by turning about +x.
struct MonsterModel {
    Mesh body;
    Mesh jaw;  // in the hinge's frame
    Vec3 jawPivot;
};
MonsterModel MakeMonster(Color color);

Mesh MakeBalloon(Color color);
Mesh MakePlane(Color color);
Mesh MakeBird(Color color);

// The shield drawn round the tram after a second chance.
Mesh MakeShield(Vec3 tramSize);

}  // namespace content
