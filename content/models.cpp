/*
 * Builds the game's models in code, from coloured boxes, quads, beams, frustums and spheres up to
 * railways, trams, cars, trains, houses, trees and props. The small helpers add to the mesh they
 * are handed; the larger Append functions add one finished object at a given place, and the Make
 * functions return a new model in its own space, with +z as the front of what has one. Bands along
 * a path take two steps: SamplesToKeep picks the samples worth a cross-section, and the ribbon
 * functions lay strips through them. Houses and trees also take two: a look is drawn from the
 * random source, then built without further draws, so the build depends on its arguments alone. No
 * state is kept here between calls.
 */
#include "content/models.h"

#include "content/level_file.h"

#include <algorithm>
#include <cmath>
#include <glm/gtc/constants.hpp>
#include <glm/gtc/matrix_transform.hpp>

namespace content {
namespace {

using platform::Mat4;
using platform::Normalize;
using platform::Vertex;

// Reads from right to left: a point is scaled about the origin, then rotated, then moved. Scaling
// last would stretch the offset too, and would skew a rotated shape when the scale is uneven.
Mat4 Placement(Vec3 position, Quat rotation, Vec3 scale = Vec3(1.0f)) {
    return glm::translate(Mat4(1.0f), position) * glm::mat4_cast(rotation) * glm::scale(Mat4(1.0f), scale);
}

Quat Yaw(float degrees) {
    return platform::AngleAxisDegrees(degrees, platform::kWorldUp);
}

// A factor below 1 darkens and one above 1 brightens; the cap at 1 keeps a bright channel in
// range, so strong brightening also shifts the hue. Alpha passes through untouched.
Color Shade(Color c, float factor) {
    return {std::min(c.r * factor, 1.0f), std::min(c.g * factor, 1.0f), std::min(c.b * factor, 1.0f), c.a};
}

Color Mix(Color a, Color b, float t) {
    return platform::Lerp(a, b, t);
}

const Color kWhite{1.0f, 1.0f, 1.0f, 1.0f};
const Color kTyre{0.12f, 0.12f, 0.13f, 1.0f};
const Color kUnderbody{0.22f, 0.22f, 0.25f, 1.0f};
const Color kHeadlight{1.0f, 0.97f, 0.82f, 1.0f};
const Color kTaillight{0.95f, 0.12f, 0.10f, 1.0f};
const Color kGlass{0.20f, 0.29f, 0.40f, 1.0f};

// The three corners are new vertices rather than shared ones, so the face keeps its own flat
// normal. That normal comes from the winding: a, b, c must run counter-clockwise seen from the
// side that should be lit.
void AddTriangle(Mesh& mesh, Vec3 a, Vec3 b, Vec3 c, Color color) {
    const Vec3 normal = Normalize(glm::cross(b - a, c - a));
    const auto base = static_cast<std::uint32_t>(mesh.vertices.size());
    mesh.vertices.push_back({a, normal, color, {0, 0}});
    mesh.vertices.push_back({b, normal, color, {1, 0}});
    mesh.vertices.push_back({c, normal, color, {0, 1}});
    for (std::uint32_t i = 0; i < 3; ++i)
        mesh.indices.push_back(base + i);
}

// Four corners in counter-clockwise order seen from the side they face.
void AddCorners(Mesh& mesh, Vec3 a, Vec3 b, Vec3 c, Vec3 d, Color color) {
    // The normal is taken from the first three corners only, so d has to lie in their plane for
    // the lighting to fit the whole quad.
    mesh.AddQuad(a, b, c, d, Normalize(glm::cross(b - a, c - a)), color);
}

// The result is horizontal even on a slope, so bands laid along a path never bank sideways. For
// direction +z it is +x. A vertical direction gives a zero cross product, which has no side to
// offer, and +x stands in for it.
Vec3 RightOf(Vec3 direction) {
    const Vec3 right = Normalize(glm::cross(platform::kWorldUp, direction));
    return right == Vec3(0.0f) ? Vec3(1.0f, 0.0f, 0.0f) : right;
}

// Windows or panels on a box's four walls: quads a hair proud of the wall.
constexpr float kProud = 0.02f;

// The quad's run along z flips with the side, which turns its normal with it: for +1, -z crossed
// with +y gives +x. Callers stack layers by passing a larger halfWidth, so a quad at halfWidth +
// kProud lies 0.04 out, in front of one at 0.02.
void SideQuad(Mesh& mesh, float side, float halfWidth, float y, float z, float length, float height,
              Color color) {
    // side +1: the right wall (+x), facing +x; -1: the left wall.
    AddQuad(mesh, Vec3(side * (halfWidth + kProud), y, z), Vec3(0.0f, 0.0f, -side * length * 0.5f),
            Vec3(0.0f, height * 0.5f, 0.0f), color);
}

// Measured from the mesh's origin, so it suits only a body centred on z = 0; a part centred
// elsewhere must place its own quads. The end flips the winding but not x: a lamp at x = 0.6 is at
// 0.6 on both ends.
void EndQuad(Mesh& mesh, float end, float halfLength, float x, float y, float width, float height,
             Color color) {
    // end +1: the front (+z), facing +z; -1: the back.
    AddQuad(mesh, Vec3(x, y, end * (halfLength + kProud)), Vec3(end * width * 0.5f, 0.0f, 0.0f),
            Vec3(0.0f, height * 0.5f, 0.0f), color);
}

}  // namespace

// ---------------------------------------------------------------------------------------------------
// The kit

void AddBox(Mesh& mesh, Vec3 center, Vec3 size, Color color, Quat rotation) {
    // The box is made around the origin, so the rotation turns it about its own centre and center
    // is where it ends up whatever the angle.
    mesh.Append(platform::MakeBox(size, color), Placement(center, rotation));
}

// The quad faces along halfRight crossed with halfUp. Negating one of the two turns it to face the
// other way without moving its corners, which is how the callers make mirrored sides.
void AddQuad(Mesh& mesh, Vec3 center, Vec3 halfRight, Vec3 halfUp, Color color) {
    AddCorners(mesh, center - halfRight - halfUp, center + halfRight - halfUp, center + halfRight + halfUp,
               center - halfRight + halfUp, color);
}

// Lays a box with its length on z and turns z onto the span. Its ends are cut square exactly at
// from and to, so beams that share a joint overlap there.
void AddBeam(Mesh& mesh, Vec3 from, Vec3 to, float thickness, Color color) {
    const Vec3 span = to - from;
    const float length = platform::Magnitude(span);
    // Coinciding ends give no direction to look along, so nothing is added.
    if (length <= 0.0f) return;
    // A vertical beam needs another up for its look rotation.
    const Vec3 up = std::abs(span.y) > 0.99f * length ? Vec3(0.0f, 0.0f, 1.0f) : platform::kWorldUp;
    AddBox(mesh, (from + to) * 0.5f, Vec3(thickness, thickness, length), color,
           platform::LookRotation(span, up));
}

// Builds a faceted cone or truncated cone standing on base. Each segment has its own vertices and
// one normal across its side, which gives flat facets; the bottom is closed, and the top too
// unless it comes to a point.
void AddFrustum(Mesh& mesh, Vec3 base, float bottomRadius, float topRadius, float height, int segments,
                Color color) {
    const Vec3 top = base + Vec3(0.0f, height, 0.0f);
    // The rise of the outward normal for each unit it goes sideways. With radii 2 and 1.2 over a
    // height of 10 it is 0.08, so the side's normal tips slightly up; equal radii give 0 and a
    // level normal. The lower bound on height keeps the division finite.
    const float slope = (bottomRadius - topRadius) / std::max(height, 1e-4f);
    for (int i = 0; i < segments; ++i) {
        const float a0 = glm::two_pi<float>() * static_cast<float>(i) / static_cast<float>(segments);
        const float a1 = glm::two_pi<float>() * static_cast<float>(i + 1) / static_cast<float>(segments);
        const Vec3 d0{std::cos(a0), 0.0f, std::sin(a0)}, d1{std::cos(a1), 0.0f, std::sin(a1)};
        const Vec3 b0 = base + d0 * bottomRadius, b1 = base + d1 * bottomRadius;
        const Vec3 t0 = top + d0 * topRadius, t1 = top + d1 * topRadius;
        // The direction halfway between the segment's two edges, tipped by the slope, is square to
        // the flat facet. It is normalised before the slope is added because the sum of d0 and d1
        // is longer than one and would weaken the tilt.
        const Vec3 n = Normalize(Normalize(d0 + d1) + Vec3(0.0f, slope, 0.0f));
        const auto at = static_cast<std::uint32_t>(mesh.vertices.size());
        mesh.vertices.push_back({b1, n, color, {0, 0}});
        mesh.vertices.push_back({t1, n, color, {0, 1}});
        if (topRadius > 0.0f) {
            mesh.vertices.push_back({t0, n, color, {1, 1}});
            mesh.vertices.push_back({b0, n, color, {1, 0}});
            for (std::uint32_t k : {0u, 1u, 2u, 0u, 2u, 3u})
                mesh.indices.push_back(at + k);
            AddTriangle(mesh, top, t1, t0, color);
        } else {
            // A cone's side is one triangle: a quad's second one would have both top corners at the apex.
            mesh.vertices.push_back({b0, n, color, {1, 0}});
            for (std::uint32_t k : {0u, 1u, 2u})
                mesh.indices.push_back(at + k);
        }
        AddTriangle(mesh, base, b0, b1, color);
    }
}

// Squeezes a unit sphere by three radii, so one call makes balls and ellipsoids alike, with center
// at the middle of the shape rather than at its foot.
void AddSphere(Mesh& mesh, Vec3 center, Vec3 radii, int segments, int rings, Color color) {
    mesh.Append(platform::MakeSphere(1.0f, segments, rings, color),
                Placement(center, platform::IdentityRotation(), radii));
}

// The cylinder stands on the y axis; the quarter turn about z lays it along x, the axle's
// direction for a vehicle that faces z.
void AddWheel(Mesh& mesh, Vec3 center, float radius, float width, Color color) {
    mesh.Append(platform::MakeCylinder(radius, width, 10, color),
                Placement(center, platform::AngleAxisDegrees(90.0f, Vec3(0.0f, 0.0f, 1.0f))));
}

// Marks the samples a band needs so that straight stretches cost few triangles. From the last kept
// sample it reaches as far ahead as one straight piece still fits all it skips. The answer holds
// for offsets up to reach on either side, so reach must cover the widest band that will use it.
// The result has one entry per sample and is empty for no samples.
std::vector<bool> SamplesToKeep(const std::vector<PathSample>& samples, float reach) {
    // A pixel of the nearest road the camera sees is several millimetres wide.
    constexpr float kTolerance = 1e-3f;
    std::vector<bool> keep(samples.size(), false);
    if (samples.empty()) return keep;
    keep.front() = keep.back() = true;
    // Distance along the path up to each sample. Skipped samples are compared with the point at
    // the same share of the distance, so uneven spacing does not count as a bend.
    std::vector<float> travelled(samples.size(), 0.0f);
    for (size_t i = 1; i < samples.size(); ++i)
        travelled[i] = travelled[i - 1] + platform::Distance(samples[i - 1].position, samples[i].position);
    const auto edge = [&](size_t i, float side) {
        return samples[i].position + RightOf(samples[i].direction) * (side * reach);
    };
    // The band's edges between two samples are straight lines, and how far a sample's edge point is
    // off them is convex across the band: checking its two edges checks every offset between.
    const auto straight = [&](size_t from, size_t to) {
        // Samples that all coincide give a length of 0; t then stays 0 rather than dividing by
        // zero.
        const float length = travelled[to] - travelled[from];
        for (size_t k = from + 1; k < to; ++k) {
            const float t = length > 0.0f ? (travelled[k] - travelled[from]) / length : 0.0f;
            for (float side : {-1.0f, 1.0f})
                if (platform::Distance(edge(k, side), platform::Lerp(edge(from, side), edge(to, side), t)) >
                    kTolerance)
                    return false;
        }
        return true;
    };
    // When the stretch from anchor to next no longer fits, the one to next - 1 was the last that
    // did, so that sample is kept and becomes the new start. If a path bends at sample 5, the
    // reach from 0 to 5 passes, 0 to 6 fails because of 5, and 5 is kept. Starting at 2 is enough:
    // neighbours have nothing between them to check.
    size_t anchor = 0;
    for (size_t next = 2; next < samples.size(); ++next) {
        if (straight(anchor, next)) continue;
        anchor = next - 1;
        keep[anchor] = true;
    }
    return keep;
}

namespace {

// The samples a band between first and last is laid at.
std::vector<size_t> LaidSamples(size_t first, size_t last, const std::vector<bool>& keep) {
    // Both ends are laid even when keep would skip them, so a partial band stops exactly where
    // asked. An index beyond the end of keep counts as kept, so an empty keep lays every sample.
    std::vector<size_t> laid;
    for (size_t i = first; i <= last; ++i)
        if (i == first || i == last || i >= keep.size() || keep[i]) laid.push_back(i);
    return laid;
}

}  // namespace

// Lays a flat strip between two offsets to the right of the path; negative offsets lie to the
// left. fromOffset has to be the smaller one for the triangles to face up. An empty or reversed
// range, or one past the samples, adds nothing.
void AddRibbon(Mesh& mesh, const std::vector<PathSample>& samples, size_t first, size_t last,
               float fromOffset, float toOffset, float height, Color color, const std::vector<bool>& keep) {
    if (last <= first || last >= samples.size()) return;
    const auto base = static_cast<std::uint32_t>(mesh.vertices.size());
    const std::vector<size_t> laid = LaidSamples(first, last, keep);
    for (size_t i : laid) {
        const Vec3 right = RightOf(samples[i].direction);
        const Vec3 p = samples[i].position + Vec3(0.0f, height, 0.0f);
        mesh.vertices.push_back({p + right * fromOffset, platform::kWorldUp, color, {0, 0}});
        mesh.vertices.push_back({p + right * toOffset, platform::kWorldUp, color, {1, 0}});
    }
    // Each laid sample gave two vertices, left then right, so step k starts at base + 2k. Three
    // laid samples make 6 vertices and 4 triangles; with base 0, the second step joins 2 and 3 to
    // 4 and 5.
    for (std::uint32_t k = 0; k + 1 < static_cast<std::uint32_t>(laid.size()); ++k) {
        const std::uint32_t l0 = base + 2 * k, r0 = l0 + 1, l1 = l0 + 2, r1 = l0 + 3;
        for (std::uint32_t index : {l0, l1, r1, l0, r1, r0})
            mesh.indices.push_back(index);
    }
}

// A ribbon at height plus a wall down to the path's level on either side. Ends and underside stay
// open. The walls must use the same first, last and keep as the top, or their upper edges would
// part from it on bends.
void AddRaisedRibbon(Mesh& mesh, const std::vector<PathSample>& samples, size_t first, size_t last,
                     float fromOffset, float toOffset, float height, Color top, Color side,
                     const std::vector<bool>& keep) {
    if (last <= first || last >= samples.size()) return;
    AddRibbon(mesh, samples, first, last, fromOffset, toOffset, height, top, keep);
    const std::vector<size_t> laid = LaidSamples(first, last, keep);
    // The two kerbs, each facing outwards.
    for (float offset : {fromOffset, toOffset}) {
        // The wall at toOffset faces right and the other left, so the two offsets must differ and
        // be passed in rising order for both walls to face outwards.
        const float facing = offset == toOffset ? 1.0f : -1.0f;
        const auto base = static_cast<std::uint32_t>(mesh.vertices.size());
        for (size_t i : laid) {
            const Vec3 right = RightOf(samples[i].direction);
            const Vec3 p = samples[i].position + right * offset;
            mesh.vertices.push_back({p, right * facing, side, {0, 0}});
            mesh.vertices.push_back({p + Vec3(0.0f, height, 0.0f), right * facing, side, {0, 1}});
        }
        for (std::uint32_t k = 0; k + 1 < static_cast<std::uint32_t>(laid.size()); ++k) {
            const std::uint32_t b0 = base + 2 * k, t0 = b0 + 1, b1 = b0 + 2, t1 = b0 + 3;
            // The two walls have their vertices in the same order but face opposite ways, so the
            // left one needs its triangles wound in reverse.
            if (facing > 0.0f) {
                for (std::uint32_t index : {b0, t0, t1, b0, t1, b1})
                    mesh.indices.push_back(index);
            } else {
                for (std::uint32_t index : {b0, t1, t0, b0, b1, t1})
                    mesh.indices.push_back(index);
            }
        }
    }
}

// Lays the ballast, then the sleepers, then two rails as raised ribbons. Ballast and rails use the
// thinned samples, while the sleepers walk every sample so that they turn smoothly with the curve.
// Fewer than two samples make no track.
void AddRailway(Mesh& mesh, const std::vector<PathSample>& samples, Color sleeper, Color rail, Color ballast,
                const std::vector<bool>& keep) {
    if (samples.size() < 2) return;
    const size_t last = samples.size() - 1;
    AddRaisedRibbon(mesh, samples, 0, last, -kBallastHalfWidth, kBallastHalfWidth, 0.12f, ballast,
                    Shade(ballast, 0.8f), keep);
    // Sleepers at their own pitch, whatever the spacing of the samples; only their top and long sides
    // show from above, so ends and bottoms are left out.
    const Color sleeperSide = Shade(sleeper, 0.75f);
    // next is the distance along the whole path of the coming sleeper and carries over from one
    // stretch to the next, so the rhythm does not restart at a sample. If the pitch were 1 and the
    // samples 2.5 apart, the first stretch would take sleepers at 0.5, 1.5 and 2.5, and the next
    // one would fall at 3.5, which is t = 0.4 of the second stretch.
    float next = kSleeperPitch * 0.5f, travelled = 0.0f;
    for (size_t i = 0; i < last; ++i) {
        const float span = platform::Distance(samples[i].position, samples[i + 1].position);
        for (; next <= travelled + span; next += kSleeperPitch) {
            const float t = span > 0.0f ? (next - travelled) / span : 0.0f;
            const Vec3 direction =
                Normalize(platform::Lerp(samples[i].direction, samples[i + 1].direction, t));
            // Half extents of a sleeper 2.5 wide and 0.26 along the track. Passing along before
            // right to AddQuad makes the top face up.
            const Vec3 right = RightOf(direction) * 1.25f;
            const Vec3 along = direction * 0.13f;
            const Vec3 top =
                platform::Lerp(samples[i].position, samples[i + 1].position, t) + Vec3(0.0f, 0.24f, 0.0f);
            // Half the height of a sleeper's side. With the top at 0.24, the sides run down to
            // 0.12, exactly the ballast's surface; a change to the ballast's height has to be
            // matched here.
            const Vec3 drop(0.0f, 0.06f, 0.0f);
            AddQuad(mesh, top, along, right, sleeper);
            AddQuad(mesh, top + along - drop, right, drop, sleeperSide);
            AddQuad(mesh, top - along - drop, -right, drop, sleeperSide);
        }
        travelled += span;
    }
    for (float side : {-1.0f, 1.0f}) {
        // Each rail is 0.14 wide, centred half the gauge from the middle. Vehicle wheels use the
        // same kRailGauge and kRailTop, which is what keeps them on the rails.
        const float centre = side * kRailGauge * 0.5f;
        AddRaisedRibbon(mesh, samples, 0, last, centre - 0.07f, centre + 0.07f, kRailTop, rail,
                        Shade(rail, 0.6f), keep);
    }
}

// ---------------------------------------------------------------------------------------------------
// The tram

namespace {
// Heights are measured from the path's level, not from the rail's top. The walls end at kTramTop
// and the roof slab fills the 0.25 from there to kTramRoof.
constexpr float kTramWidth = 2.5f;
constexpr float kTramFloor = 0.8f;
constexpr float kTramTop = 3.6f;
constexpr float kTramRoof = 3.85f;
// The gap between two sections. The length TramData reports has to include one such gap per joint,
// or the last section will not end where the rear window and lights are put.
constexpr float kTramJoint = 1.2f;
}  // namespace

// Covers the body, with 0.1 of extra width that takes in the trim and the doors. The box on the
// roof, the pantograph and the bumpers reach beyond it.
Vec3 TramSize(const TramData& tram) {
    return Vec3(kTramWidth + 0.1f, kTramRoof, tram.Length());
}

// Builds the tram centred on the origin with its front at +z, section by section from the front,
// then dresses the two ends once.
Mesh MakeTramMesh(const TramData& tram) {
    Mesh mesh;
    mesh.drawOnly = true;  // no one reads a vehicle's vertices once it is on the GPU
    mesh.name = "Tram " + tram.name;
    const float half = tram.Length() * 0.5f;
    const float sl = tram.sectionLength;
    const float hw = kTramWidth * 0.5f;
    const Color skirt = Shade(tram.body, 0.72f);
    const Color door = Shade(tram.body, 0.85f);

    for (int s = 0; s < tram.sections; ++s) {
        // Steps back one section and one gap each time. Two sections of 10 with the gap of 1.2
        // make 21.2, so half is 10.6, the centres are 5.6 and -5.6, and the last section ends at
        // -10.6.
        const float zc = half - sl * 0.5f - static_cast<float>(s) * (sl + kTramJoint);
        const float bodyHeight = kTramTop - kTramFloor;
        AddBox(mesh, Vec3(0.0f, kTramFloor + bodyHeight * 0.5f, zc), Vec3(kTramWidth, bodyHeight, sl),
               tram.body);
        // Skirt and stripe are boxes a little wider than the body, so they show as raised bands
        // instead of sharing the wall's surface, and a little shorter, so their ends stay hidden
        // inside it.
        AddBox(mesh, Vec3(0.0f, kTramFloor + 0.3f, zc), Vec3(kTramWidth + 0.04f, 0.6f, sl - 0.1f), skirt);
        AddBox(mesh, Vec3(0.0f, 1.75f, zc), Vec3(kTramWidth + 0.06f, 0.22f, sl - 0.06f), tram.stripe);
        AddBox(mesh, Vec3(0.0f, kTramRoof - 0.125f, zc), Vec3(kTramWidth - 0.3f, 0.25f, sl - 0.5f),
               tram.roof);
        AddBox(mesh, Vec3(0.0f, kTramRoof + 0.2f, zc - sl * 0.2f), Vec3(1.5f, 0.4f, 2.4f),
               Shade(tram.roof, 0.85f));

        // Windows along both sides, with a door in the second and the last-but-one slot.
        const int slots = std::max(2, static_cast<int>((sl - 1.0f) / 2.0f));
        const float pitch = (sl - 1.0f) / static_cast<float>(slots);
        for (int k = 0; k < slots; ++k) {
            const float z = zc + sl * 0.5f - 0.5f - pitch * (static_cast<float>(k) + 0.5f);
            // With 5 slots the doors take 1 and 3. Below 4 slots there would be no windows left at
            // the ends or the two doors would be one, so such a section has none.
            const bool isDoor = slots >= 4 && (k == 1 || k == slots - 2);
            for (float side : {-1.0f, 1.0f}) {
                if (isDoor) {
                    SideQuad(mesh, side, hw, 2.05f, z, pitch - 0.3f, 2.5f, door);
                    // One layer further out than the door panel, which would otherwise share its
                    // plane with this pane and flicker.
                    SideQuad(mesh, side, hw + kProud, 2.45f, z, pitch - 0.7f, 1.2f, tram.window);
                } else {
                    SideQuad(mesh, side, hw, 2.55f, z, pitch - 0.35f, 1.15f, tram.window);
                }
            }
        }
        // Bogies and wheels on the rails.
        for (float at : {-0.3f, 0.3f}) {
            const float z = zc + sl * at;
            AddBox(mesh, Vec3(0.0f, 0.6f, z), Vec3(kTramWidth - 0.5f, 0.36f, 2.4f), kUnderbody);
            for (float dz : {-0.7f, 0.7f})
                for (float x : {-kRailGauge * 0.5f, kRailGauge * 0.5f})
                    AddWheel(mesh, Vec3(x, kRailTop + 0.32f, z + dz), 0.32f, 0.18f, kTyre);
        }
        // Fills the gap behind every section but the last. It is 0.2 longer than the gap, so it
        // runs 0.1 into both neighbours and leaves no slit.
        if (s + 1 < tram.sections) {
            const float zj = zc - sl * 0.5f - kTramJoint * 0.5f;
            AddBox(mesh, Vec3(0.0f, 2.1f, zj), Vec3(kTramWidth - 0.4f, 2.5f, kTramJoint + 0.2f), kUnderbody);
        }
    }

    // Front: windscreen, destination sign, lights and bumper.
    EndQuad(mesh, 1.0f, half, 0.0f, 2.55f, kTramWidth - 0.5f, 1.35f, tram.window);
    EndQuad(mesh, 1.0f, half, 0.0f, 3.35f, 1.4f, 0.32f, Color{1.0f, 0.76f, 0.18f, 1.0f});
    for (float x : {-0.85f, 0.85f})
        EndQuad(mesh, 1.0f, half + kProud, x, 1.35f, 0.38f, 0.24f, kHeadlight);
    AddBox(mesh, Vec3(0.0f, 0.95f, half + 0.12f), Vec3(kTramWidth - 0.2f, 0.3f, 0.25f), kUnderbody);
    // Back: rear window and tail lights.
    EndQuad(mesh, -1.0f, half, 0.0f, 2.55f, kTramWidth - 0.7f, 1.2f, tram.window);
    for (float x : {-0.85f, 0.85f})
        EndQuad(mesh, -1.0f, half + kProud, x, 1.35f, 0.34f, 0.22f, kTaillight);
    AddBox(mesh, Vec3(0.0f, 0.95f, -half - 0.12f), Vec3(kTramWidth - 0.2f, 0.3f, 0.25f), kUnderbody);

    if (tram.pantograph) {
        // A folded arm on the first section's roof, pressing its bar up to the wire.
        const float z = half - sl * 0.45f;
        const float y = kTramRoof;
        const Color frame{0.30f, 0.30f, 0.34f, 1.0f};
        AddBox(mesh, Vec3(0.0f, y + 0.08f, z), Vec3(1.1f, 0.16f, 1.1f), frame);
        for (float x : {-0.35f, 0.35f}) {
            AddBeam(mesh, Vec3(x, y + 0.15f, z + 0.5f), Vec3(0.0f, y + 1.0f, z - 0.6f), 0.08f, frame);
        }
        // The two lower beams meet at the elbow and this one rises from it. It ends at y + 1.65,
        // just inside the bar, whose underside is at y + 1.64.
        AddBeam(mesh, Vec3(0.0f, y + 1.0f, z - 0.6f), Vec3(0.0f, y + 1.65f, z + 0.2f), 0.08f, frame);
        AddBox(mesh, Vec3(0.0f, y + 1.68f, z + 0.2f), Vec3(1.8f, 0.08f, 0.22f),
               Color{0.15f, 0.15f, 0.17f, 1.0f});
    }
    return mesh;
}

// ---------------------------------------------------------------------------------------------------
// Road cars

CarModel MakeCarModel(CarShape shape, Color body) {
    CarModel model;
    Mesh& mesh = model.mesh;
    mesh.drawOnly = true;  // no one reads a vehicle's vertices once it is on the GPU
    // The helpers below capture these by reference, so a shape must set its width and length
    // before calling any of them; a later change would leave lights and wheels placed for the
    // default car. The same values become the model's size at the end.
    float width = 1.85f, length = 4.3f, height = 1.5f;
    const float ground = 0.3f;  // underside

    auto lights = [&](float bodyTop) {
        // A little above the middle of the lower body. For a body top of 0.98 that is 0.3 + 0.68 *
        // 0.55, about 0.67.
        const float y = ground + (bodyTop - ground) * 0.55f;
        for (float x : {-0.6f, 0.6f}) {
            EndQuad(mesh, 1.0f, length * 0.5f, x, y, 0.36f, 0.16f, kHeadlight);
            EndQuad(mesh, -1.0f, length * 0.5f, x, y, 0.34f, 0.16f, kTaillight);
        }
        AddBox(mesh, Vec3(0.0f, ground + 0.12f, length * 0.5f), Vec3(width - 0.1f, 0.22f, 0.16f), kUnderbody);
        AddBox(mesh, Vec3(0.0f, ground + 0.12f, -length * 0.5f), Vec3(width - 0.1f, 0.22f, 0.16f),
               kUnderbody);
    };
    auto wheels = [&](float radius) {
        // A wheel's centre is as high as its radius, so it rests on y = 0. It is set in by 0.12
        // but is 0.26 wide, so it stands 0.01 proud of the body and stays visible.
        for (float x : {-(width * 0.5f - 0.12f), width * 0.5f - 0.12f})
            for (float z : {length * 0.5f - 0.85f, -(length * 0.5f - 0.85f)})
                AddWheel(mesh, Vec3(x, radius, z), radius, 0.26f, kTyre);
    };
    // A cabin with windows all round.
    auto cabin = [&](float bottom, float top, float zCentre, float cabinLength) {
        // The cabin is 0.1 narrower than the body on each side, and its panes are placed from that
        // narrower wall.
        const float hw = (width - 0.2f) * 0.5f;
        const float y = (bottom + top) * 0.5f, h = top - bottom;
        AddBox(mesh, Vec3(0.0f, y, zCentre), Vec3(width - 0.2f, h, cabinLength), body);
        for (float side : {-1.0f, 1.0f})
            SideQuad(mesh, side, hw, y, zCentre, cabinLength - 0.3f, h - 0.16f, kGlass);
        const float hl = cabinLength * 0.5f;
        // Placed directly rather than through EndQuad, because the cabin is not centred on z = 0.
        AddQuad(mesh, Vec3(0.0f, y, zCentre + hl + kProud), Vec3(hw - 0.12f, 0.0f, 0.0f),
                Vec3(0.0f, (h - 0.14f) * 0.5f, 0.0f), kGlass);
        AddQuad(mesh, Vec3(0.0f, y, zCentre - hl - kProud), Vec3(-(hw - 0.12f), 0.0f, 0.0f),
                Vec3(0.0f, (h - 0.14f) * 0.5f, 0.0f), kGlass);
    };

    switch (shape) {
        case CarShape::Sedan:
        case CarShape::Taxi: {
            const float bodyTop = 0.98f;
            AddBox(mesh, Vec3(0.0f, (ground + bodyTop) * 0.5f, 0.0f), Vec3(width, bodyTop - ground, length),
                   body);
            cabin(bodyTop, 1.48f, -0.2f, 2.2f);
            if (shape == CarShape::Taxi)
                AddBox(mesh, Vec3(0.0f, 1.6f, -0.2f), Vec3(0.7f, 0.24f, 0.32f),
                       Color{1.0f, 0.98f, 0.9f, 1.0f});
            // The taxi's sign is centred at 1.6 and 0.24 tall, so its top at 1.72 sets the height
            // instead of the cabin's.
            height = shape == CarShape::Taxi ? 1.72f : 1.48f;
            lights(bodyTop);
            wheels(0.34f);
            break;
        }
        case CarShape::Hatchback: {
            length = 3.7f;
            const float bodyTop = 0.98f;
            AddBox(mesh, Vec3(0.0f, (ground + bodyTop) * 0.5f, 0.0f), Vec3(width, bodyTop - ground, length),
                   body);
            cabin(bodyTop, 1.52f, -0.45f, 2.3f);
            height = 1.52f;
            lights(bodyTop);
            wheels(0.32f);
            break;
        }
        case CarShape::Van: {
            width = 2.0f;
            length = 4.8f;
            height = 2.3f;
            AddBox(mesh, Vec3(0.0f, (ground + height) * 0.5f, 0.0f), Vec3(width, height - ground, length),
                   body);
            const float hw = width * 0.5f;
            for (float side : {-1.0f, 1.0f})
                SideQuad(mesh, side, hw, 1.75f, length * 0.5f - 0.9f, 1.3f, 0.6f, kGlass);
            EndQuad(mesh, 1.0f, length * 0.5f, 0.0f, 1.75f, width - 0.35f, 0.65f, kGlass);
            AddBox(mesh, Vec3(0.0f, 0.95f, 0.0f), Vec3(width + 0.03f, 0.14f, length - 0.3f), kWhite);
            // The van is one tall box, so it passes a lower height than its roof to keep its
            // lights down at 0.85 rather than at windscreen level.
            lights(1.3f);
            wheels(0.36f);
            break;
        }
        case CarShape::Pickup: {
            width = 1.95f;
            length = 4.9f;
            height = 1.75f;
            const float bodyTop = 1.05f;
            AddBox(mesh, Vec3(0.0f, (ground + bodyTop) * 0.5f, 0.0f), Vec3(width, bodyTop - ground, length),
                   body);
            cabin(bodyTop, 1.75f, 0.7f, 1.7f);
            // The open bed's low walls.
            const Color wall = Shade(body, 0.85f);
            for (float side : {-1.0f, 1.0f})
                AddBox(mesh, Vec3(side * (width * 0.5f - 0.06f), bodyTop + 0.2f, -1.2f),
                       Vec3(0.12f, 0.4f, 2.3f), wall);
            AddBox(mesh, Vec3(0.0f, bodyTop + 0.2f, -length * 0.5f + 0.06f), Vec3(width, 0.4f, 0.12f), wall);
            lights(bodyTop);
            wheels(0.38f);
            break;
        }
    }
    // Read only after the switch, once the shape has settled its measures. The height counts from
    // the ground, wheels included, and not from the underside.
    model.size = Vec3(width, height, length);
    mesh.name = "Car";
    return model;
}

// ---------------------------------------------------------------------------------------------------
// Trains

Mesh MakeTrainMesh(int wagons, Color color) {
    // The origin is at the middle of the locomotive, not of the train: wagons trail behind it
    // towards -z, one kWagonLength apart. The locomotive is extra, so a count of 0 still gives a
    // train of one vehicle.
    Mesh mesh;
    mesh.drawOnly = true;  // no one reads a vehicle's vertices once it is on the GPU
    mesh.name = "Train";
    const float width = 2.9f, hw = width * 0.5f, len = kWagonLength - 0.8f, hl = len * 0.5f;
    const float floor = 0.85f, top = 3.7f;
    const Color cream{0.97f, 0.96f, 0.92f, 1.0f};
    const Color roof{0.62f, 0.64f, 0.68f, 1.0f};
    for (int k = 0; k <= wagons; ++k) {
        const float zc = -kWagonLength * static_cast<float>(k);
        const bool locomotive = k == 0;
        // Shell and stripe swap colours between locomotive and wagons: the first is painted in
        // color with a cream stripe, the others the other way round.
        const Color shell = locomotive ? color : cream;
        AddBox(mesh, Vec3(0.0f, (floor + top) * 0.5f, zc), Vec3(width, top - floor, len), shell);
        AddBox(mesh, Vec3(0.0f, top + 0.12f, zc), Vec3(width - 0.3f, 0.24f, len - 0.3f), roof);
        AddBox(mesh, Vec3(0.0f, 1.6f, zc), Vec3(width + 0.05f, 0.3f, len - 0.05f),
               locomotive ? cream : color);
        for (float at : {-0.32f, 0.32f}) {
            AddBox(mesh, Vec3(0.0f, 0.62f, zc + len * at), Vec3(width - 0.5f, 0.4f, 2.6f), kUnderbody);
            for (float dz : {-0.75f, 0.75f})
                for (float x : {-kRailGauge * 0.5f, kRailGauge * 0.5f})
                    AddWheel(mesh, Vec3(x, kRailTop + 0.36f, zc + len * at + dz), 0.36f, 0.18f, kTyre);
        }
        if (locomotive) {
            // Cab at the front: windscreen, a warning stripe, side windows, lights.
            EndQuad(mesh, 1.0f, hl, 0.0f, 2.95f, width - 0.6f, 0.95f, kGlass);
            EndQuad(mesh, 1.0f, hl, 0.0f, 1.25f, width - 0.1f, 0.5f, Color{1.0f, 0.82f, 0.1f, 1.0f});
            for (float x : {-0.9f, 0.9f})
                EndQuad(mesh, 1.0f, hl + kProud, x, 2.1f, 0.4f, 0.3f, kHeadlight);
            for (float side : {-1.0f, 1.0f})
                SideQuad(mesh, side, hw, 2.9f, zc + hl - 1.2f, 1.6f, 0.9f, kGlass);
            AddBox(mesh, Vec3(0.0f, top + 0.45f, zc - 1.0f), Vec3(1.6f, 0.5f, 3.5f), Shade(color, 0.8f));
        } else {
            const int windows = 4;
            for (int w = 0; w < windows; ++w) {
                // Spreads the windows evenly from 1.3 behind the front end to 1.3 before the back
                // end: the fourth lands at zc - hl + 1.3. The division by windows - 1 needs at
                // least two of them.
                const float z = zc + hl - 1.3f - static_cast<float>(w) * ((len - 2.6f) / (windows - 1));
                for (float side : {-1.0f, 1.0f})
                    SideQuad(mesh, side, hw, 2.6f, z, 1.4f, 1.0f, kGlass);
            }
        }
        // Couples each vehicle to the one behind, so the last gets none. Bodies are 0.8 shorter
        // than their spacing and the coupling is 1.0 long, which sinks it 0.1 into each.
        if (k < wagons)
            AddBox(mesh, Vec3(0.0f, 1.2f, zc - kWagonLength * 0.5f),
                   Vec3(0.5f, 0.4f, kWagonLength - len + 0.2f), kUnderbody);
    }
    return mesh;
}

// ---------------------------------------------------------------------------------------------------
// Town

namespace {

// Calls visit(floor, column, u, y) for each window of a wall `along` wide on a house `height` tall, in
// the order they are laid; the front wall leaves the door's place free.
template <typename Visit>
void ForEachWindow(float along, float height, bool front, Visit visit) {
    // visit receives the floor, the window's distance u from the wall's middle and the height y of
    // its centre. A front wall 9 wide and 8 tall gives 2 floors at 1.9 and 5.1, and 3 columns at
    // -3, 0 and 3; the middle one on the ground floor is passed over, which leaves 5 windows.
    const int floors = std::max(1, static_cast<int>((height - 0.6f) / 3.2f));
    const int columns = std::max(1, static_cast<int>((along - 1.2f) / 2.4f));
    const float pitch = along / static_cast<float>(columns);
    for (int f = 0; f < floors; ++f) {
        const float y = 1.9f + static_cast<float>(f) * 3.2f;
        // At least one floor is assumed even for a very low house; under 2.7 tall its windows
        // would stick out over the wall, so there are none.
        if (y + 0.8f > height) break;
        for (int c = 0; c < columns; ++c) {
            const float u = -along * 0.5f + pitch * (static_cast<float>(c) + 0.5f);
            // Only an odd number of columns puts a window in the middle, where the door goes; with
            // an even number the door fits between two and nothing is skipped.
            if (front && f == 0 && columns % 2 == 1 && c == columns / 2) continue;  // the door's place
            visit(f, u, y);
        }
    }
}

}  // namespace

// Makes all the random choices for a house. The number and order of draws decide what every later
// user of the same random source gets, so adding or moving one changes everything drawn after it.
// The size must be the one the house is built with, since it sets how many windows are drawn for.
BuildingLook DrawBuildingLook(Vec3 size, bool gable, platform::Random& random) {
    const float w = size.x, h = size.y, d = size.z;
    BuildingLook look;
    auto draw = [&](int, float, float) { look.litWindows.push_back(random.Value() < 0.12f); };
    // Front, right, left: AppendBuilding walks the walls in this same order and takes the lit
    // flags by position alone.
    ForEachWindow(w, h, true, draw);
    ForEachWindow(d, h, false, draw);
    ForEachWindow(d, h, false, draw);
    if (random.Value() < 0.4f) look.awning = random.Range(0, 3);
    if (gable) {
        look.roof = random.Range(0, 2);
    } else if (random.Value() < 0.5f) {
        look.roofBox = true;
        // The braces guarantee that x is drawn before z; as arguments of an ordinary call the two
        // draws could come in either order. At h + 0.9 the box, 1.4 tall, sits 0.2 deep in the
        // flat roof's slab.
        look.roofBoxAt = {random.Range(-w * 0.25f, w * 0.25f), h + 0.9f, random.Range(-d * 0.25f, d * 0.25f)};
    }
    return look;
}

// Builds the house around the origin with its front at +z, then turns it and sets it down, so
// position is the middle of its ground floor. Windows and door go to panes, walls, roof and awning
// to mesh; the two may be the same mesh, because each receives its own finished part in turn.
void AppendBuilding(Mesh& mesh, Mesh& panes, Vec3 position, float yawDegrees, Vec3 size, Color color,
                    bool gable, const BuildingLook& look) {
    Mesh local, localPanes;
    const float w = size.x, h = size.y, d = size.z;
    AddBox(local, Vec3(0.0f, h * 0.5f, 0.0f), size, color);
    AddBox(local, Vec3(0.0f, 0.3f, 0.0f), Vec3(w + 0.12f, 0.6f, d + 0.12f), Shade(color, 0.75f));

    const Color glass{0.30f, 0.44f, 0.60f, 1.0f};
    const Color lit{1.0f, 0.92f, 0.62f, 1.0f};
    // Counts on across all three walls, not per wall, to match the single list in the look. If the
    // list is shorter than the windows, the rest are plain glass.
    size_t window = 0;
    auto facade = [&](float along, float depthHalf, bool front, int wall) {
        ForEachWindow(along, h, front, [&](int f, float u, float y) {
            const Color pane = window < look.litWindows.size() && look.litWindows[window] ? lit : glass;
            ++window;
            const float pw = 1.1f, ph = f == 0 && front ? 1.8f : 1.5f;
            // Walls: 0 front (+z), 2 right (+x), 3 left.
            switch (wall) {
                case 0:
                    AddQuad(localPanes, Vec3(u, y, depthHalf + kProud), Vec3(pw * 0.5f, 0, 0),
                            Vec3(0, ph * 0.5f, 0), pane);
                    break;
                case 2:
                    // u runs the opposite way here from the left wall, so that it increases to the
                    // right for someone facing either wall from outside.
                    AddQuad(localPanes, Vec3(depthHalf + kProud, y, -u), Vec3(0, 0, -pw * 0.5f),
                            Vec3(0, ph * 0.5f, 0), pane);
                    break;
                default:
                    AddQuad(localPanes, Vec3(-depthHalf - kProud, y, u), Vec3(0, 0, pw * 0.5f),
                            Vec3(0, ph * 0.5f, 0), pane);
                    break;
            }
        });
    };
    facade(w, d * 0.5f, true, 0);
    // No windows on the back wall: every house faces the tram's street and its back is never seen.
    facade(d, w * 0.5f, false, 2);
    facade(d, w * 0.5f, false, 3);

    // The door, and now and then a shop's awning over it.
    AddQuad(localPanes, Vec3(0.0f, 1.2f, d * 0.5f + kProud), Vec3(0.65f, 0, 0), Vec3(0, 1.15f, 0),
            Color{0.42f, 0.26f, 0.16f, 1.0f});
    // A negative value means no awning. The modulo keeps any other value inside the table.
    if (look.awning >= 0) {
        static const Color kAwnings[] = {{0.95f, 0.35f, 0.30f, 1},
                                         {0.25f, 0.65f, 0.90f, 1},
                                         {0.98f, 0.78f, 0.20f, 1},
                                         {0.35f, 0.75f, 0.45f, 1}};
        AddBox(local, Vec3(0.0f, 2.75f, d * 0.5f + 0.55f), Vec3(std::min(w - 0.6f, 3.4f), 0.16f, 1.1f),
               kAwnings[look.awning % 4], platform::AngleAxisDegrees(-12.0f, Vec3(1, 0, 0)));
    }

    if (gable) {
        static const Color kRoofs[] = {
            {0.80f, 0.33f, 0.22f, 1}, {0.36f, 0.39f, 0.47f, 1}, {0.55f, 0.30f, 0.22f, 1}};
        const Color roof = kRoofs[look.roof % 3];
        // The roof rises by 0.42 of the shorter side, so 10 by 8 gives 3.36, and overhangs the
        // walls by 0.3 at the gable ends and 0.35 at front and back. The ridge runs along x,
        // whichever side is longer.
        const float rise = std::min(w, d) * 0.42f, ox = w * 0.5f + 0.3f, oz = d * 0.5f + 0.35f;
        const Vec3 ridgeL{-ox, h + rise, 0.0f}, ridgeR{ox, h + rise, 0.0f};
        AddCorners(local, Vec3(-ox, h, oz), Vec3(ox, h, oz), ridgeR, ridgeL, roof);
        AddCorners(local, Vec3(ox, h, -oz), Vec3(-ox, h, -oz), ridgeL, ridgeR, Shade(roof, 0.9f));
        // The wall triangles under the ridge. Their tips stop 0.2 below it so that they stay under
        // the roof's slopes and do not poke through.
        AddTriangle(local, Vec3(w * 0.5f, h, d * 0.5f), Vec3(w * 0.5f, h, -d * 0.5f),
                    Vec3(w * 0.5f, h + rise - 0.2f, 0.0f), color);
        AddTriangle(local, Vec3(-w * 0.5f, h, -d * 0.5f), Vec3(-w * 0.5f, h, d * 0.5f),
                    Vec3(-w * 0.5f, h + rise - 0.2f, 0.0f), color);
    } else {
        AddBox(local, Vec3(0.0f, h + 0.2f, 0.0f), Vec3(w + 0.3f, 0.4f, d + 0.3f), Shade(color, 0.82f));
        if (look.roofBox)
            AddBox(local, look.roofBoxAt, Vec3(std::max(1.2f, w * 0.25f), 1.4f, std::max(1.2f, d * 0.25f)),
                   Color{0.78f, 0.78f, 0.80f, 1.0f});
    }
    const Mat4 placement = Placement(position, Yaw(yawDegrees));
    mesh.Append(local, placement);
    panes.Append(localPanes, placement);
}

void AppendBuilding(Mesh& mesh, Vec3 position, float yawDegrees, Vec3 size, Color color, bool gable,
                    platform::Random& random) {
    // Handing over the same mesh twice puts the panes in with the walls, for callers that need no
    // separate glass.
    AppendBuilding(mesh, mesh, position, yawDegrees, size, color, gable,
                   DrawBuildingLook(size, gable, random));
}

// Takes exactly two draws whatever comes out, so changing one tree's kind cannot shift the draws
// of the next.
TreeLook DrawTreeLook(platform::Random& random) {
    TreeLook look;
    look.leaves = random.Range(0, 3);
    look.conifer = random.Value() < 0.3f;
    return look;
}

// Removes the triangles of part that lie hidden in solid, which must be convex: only then is a
// point behind every face plane inside, and a triangle with three inside corners inside as a
// whole. A triangle with even one corner outside stays whole; nothing is cut.
void DropInside(Mesh& part, const Mesh& solid, float margin) {
    struct Plane {
        Vec3 normal;  // outwards
        float offset;
    };
    // The mean of a convex shape's vertices lies within it, so it tells which way is out for each
    // face, whatever the winding.
    Vec3 centre(0.0f);
    for (const Vertex& v : solid.vertices)
        centre += v.position;
    centre /= static_cast<float>(std::max<size_t>(solid.vertices.size(), 1));
    std::vector<Plane> planes;
    for (size_t i = 0; i + 2 < solid.indices.size(); i += 3) {
        const Vec3 a = solid.vertices[solid.indices[i]].position,
                   b = solid.vertices[solid.indices[i + 1]].position,
                   c = solid.vertices[solid.indices[i + 2]].position;
        Vec3 n = glm::cross(b - a, c - a);
        const float area = platform::Magnitude(n);
        // Triangles without area, such as slivers at a sphere's pole, have no usable normal and
        // are skipped.
        if (area < 1e-8f) continue;
        n /= area;
        if (glm::dot(n, a - centre) < 0.0f) n = -n;
        planes.push_back({n, glm::dot(n, a)});
    }
    if (planes.empty()) return;
    std::vector<bool> inside(part.vertices.size(), true);
    // A vertex counts as inside only when it is at least margin behind every plane; one plane it
    // fails settles the matter. The margin keeps triangles that only just dip under the surface,
    // so no gap opens along the seam.
    for (size_t v = 0; v < part.vertices.size(); ++v)
        for (const Plane& plane : planes)
            if (glm::dot(plane.normal, part.vertices[v].position) > plane.offset - margin) {
                inside[v] = false;
                break;
            }
    std::vector<std::uint32_t> indices;
    std::vector<bool> used(part.vertices.size(), false);
    for (size_t i = 0; i + 2 < part.indices.size(); i += 3) {
        const std::uint32_t* t = &part.indices[i];
        if (inside[t[0]] && inside[t[1]] && inside[t[2]]) continue;
        for (int k = 0; k < 3; ++k) {
            indices.push_back(t[k]);
            used[t[k]] = true;
        }
    }
    // Nothing was hidden, so the mesh is left exactly as it was.
    if (indices.size() == part.indices.size()) return;
    // The vertices left keep their order.
    std::vector<std::uint32_t> remap(part.vertices.size(), 0);
    std::vector<Vertex> vertices;
    for (size_t v = 0; v < part.vertices.size(); ++v)
        if (used[v]) {
            remap[v] = static_cast<std::uint32_t>(vertices.size());
            vertices.push_back(part.vertices[v]);
        }
    // Only vertices that are still used are looked up here, so the zeros left in remap for dropped
    // ones are never read.
    for (std::uint32_t& index : indices)
        index = remap[index];
    part.vertices = std::move(vertices);
    part.indices = std::move(indices);
    part.Touch();
}

// Every measure scales with height, apart from a little fixed thickness on the trunk. The three
// parts are trimmed against each other as separate meshes before they are joined, since DropInside
// needs the crown's parts as whole convex shapes.
void AppendTree(Mesh& mesh, Vec3 base, float height, const TreeLook& look) {
    static const Color kLeaves[] = {{0.30f, 0.66f, 0.26f, 1},
                                    {0.22f, 0.58f, 0.32f, 1},
                                    {0.48f, 0.74f, 0.26f, 1},
                                    {0.20f, 0.50f, 0.24f, 1}};
    const Color leaves = kLeaves[look.leaves % 4];
    const Color trunk{0.48f, 0.32f, 0.19f, 1.0f};
    // The trunk's top and where the two parts of the crown overlap are inside the crown: left out.
    Mesh stem, lower, upper;
    AddFrustum(stem, base, 0.05f * height + 0.1f, 0.035f * height + 0.06f, height * 0.45f, 6, trunk);
    if (look.conifer) {
        // The lower cone spans 0.22 to 0.72 of the height and the upper one 0.48 to 1.0, so they
        // overlap and the tree ends exactly at height.
        AddFrustum(lower, base + Vec3(0, height * 0.22f, 0), height * 0.30f, 0.0f, height * 0.5f, 8, leaves);
        AddFrustum(upper, base + Vec3(0, height * 0.48f, 0), height * 0.22f, 0.0f, height * 0.52f, 8,
                   Shade(leaves, 1.1f));
    } else {
        AddSphere(lower, base + Vec3(0, height * 0.64f, 0),
                  Vec3(height * 0.30f, height * 0.34f, height * 0.30f), 8, 6, leaves);
        AddSphere(upper, base + Vec3(height * 0.12f, height * 0.8f, height * 0.05f), Vec3(height * 0.18f), 7,
                  5, Shade(leaves, 1.12f));
    }
    constexpr float kMargin = 0.05f;
    DropInside(stem, lower, kMargin);
    // The upper part has to be tested against the lower one as it was. Once trimmed, the lower
    // part lacks some of its faces, and with fewer planes to pass, points outside would count as
    // inside and visible leaves would vanish.
    const Mesh lowerWhole = lower;
    DropInside(lower, upper, kMargin);
    DropInside(upper, lowerWhole, kMargin);
    for (const Mesh* part : {&stem, &lower, &upper}) {
        // Indices in a part count from its own first vertex, so they move up by the number of
        // vertices already in the mesh.
        const auto at = static_cast<std::uint32_t>(mesh.vertices.size());
        mesh.vertices.insert(mesh.vertices.end(), part->vertices.begin(), part->vertices.end());
        for (std::uint32_t index : part->indices)
            mesh.indices.push_back(at + index);
    }
    mesh.Touch();
}

void AppendTree(Mesh& mesh, Vec3 base, float height, platform::Random& random) {
    AppendTree(mesh, base, height, DrawTreeLook(random));
}

// In the tower's own space, before its yaw: a caller that places the blades must turn this offset
// by the same yaw. At height 10 the hub is 9 up and 2.0 forward, clear of the wall, whose radius
// there is 1.28.
Vec3 WindmillHubOffset(float height) {
    return Vec3(0.0f, height * 0.9f, height * 0.16f + 0.4f);
}

// At height 10 this is 5.5, and with the hub at 9 the lowest tip passes 3.5 above the ground.
float WindmillBladeRadius(float height) {
    return height * 0.55f;
}

void AppendWindmillTower(Mesh& mesh, Vec3 base, float yawDegrees, float height) {
    Mesh local;
    const Color wall{0.97f, 0.94f, 0.86f, 1.0f};
    AddFrustum(local, Vec3(0.0f), height * 0.2f, height * 0.12f, height, 10, wall);
    AddFrustum(local, Vec3(0.0f, height, 0.0f), height * 0.15f, 0.0f, height * 0.22f, 10,
               Color{0.82f, 0.26f, 0.20f, 1.0f});
    const float r0 = height * 0.2f;
    AddQuad(local, Vec3(0.0f, 1.2f, r0 + 0.05f), Vec3(0.6f, 0, 0), Vec3(0, 1.2f, 0),
            Color{0.45f, 0.28f, 0.16f, 1.0f});
    // The tower narrows from 0.2 to 0.12 of its height, so at 0.55 of the way up its radius is
    // 0.156 of it. The window's distance follows from that and has to change along with the radii.
    AddQuad(local, Vec3(0.0f, height * 0.55f, height * 0.157f + 0.05f), Vec3(0.45f, 0, 0), Vec3(0, 0.55f, 0),
            kGlass);
    // The axle ends at the hub, so tower and separately made blades meet as long as both use
    // WindmillHubOffset.
    AddBeam(local, Vec3(0.0f, height * 0.9f, 0.0f), WindmillHubOffset(height), 0.35f,
            Color{0.40f, 0.28f, 0.18f, 1.0f});
    mesh.Append(local, Placement(base, Yaw(yawDegrees)));
}

// The blades are centred on the hub and lie across z, so turning the mesh about its own z axis
// spins them in place. The hub's cylinder is laid along that axis.
Mesh MakeWindmillBlades(float radius) {
    Mesh mesh;
    mesh.name = "Windmill blades";
    const Color arm{0.42f, 0.30f, 0.20f, 1.0f};
    const Color sail{0.99f, 0.97f, 0.92f, 1.0f};
    mesh.Append(platform::MakeCylinder(radius * 0.07f, 0.8f, 10, arm),
                Placement(Vec3(0.0f), platform::AngleAxisDegrees(90.0f, Vec3(1, 0, 0))));
    for (int k = 0; k < 4; ++k) {
        const float angle = 45.0f + 90.0f * static_cast<float>(k);
        const Quat turn = platform::AngleAxisDegrees(angle, Vec3(0, 0, 1));
        const Vec3 out = turn * Vec3(0.0f, 1.0f, 0.0f);
        const Vec3 across = turn * Vec3(1.0f, 0.0f, 0.0f);
        AddBeam(mesh, Vec3(0.0f, 0.0f, 0.25f), out * radius + Vec3(0.0f, 0.0f, 0.25f), radius * 0.04f, arm);
        // The sail sits to one side of its arm. For radius 5 it runs from 1.25 to 4.75 outwards
        // and from 0.1 to 1.1 across, starting right at the edge of the arm, which is 0.2 thick.
        AddBox(mesh, out * (radius * 0.6f) + across * (radius * 0.12f) + Vec3(0.0f, 0.0f, 0.3f),
               Vec3(radius * 0.2f, radius * 0.7f, 0.06f), sail, turn);
    }
    return mesh;
}

// center is on the ground midway between the posts, and width is the distance between the posts'
// middles.
void AppendFinishArch(Mesh& mesh, Vec3 center, Vec3 forward, float width) {
    Mesh local;
    const float hw = width * 0.5f;
    const Color post{0.95f, 0.95f, 0.97f, 1.0f};
    for (float x : {-hw, hw})
        AddBox(local, Vec3(x, 3.3f, 0.0f), Vec3(0.5f, 6.6f, 0.5f), post);
    AddBox(local, Vec3(0.0f, 6.9f, 0.0f), Vec3(width + 0.5f, 1.4f, 0.3f), post);
    // A chequered banner on both faces.
    const int columns = std::max(4, static_cast<int>(width / 0.7f));
    const float cell = (width + 0.3f) / static_cast<float>(columns);
    const Color black{0.1f, 0.1f, 0.12f, 1.0f};
    for (int row = 0; row < 2; ++row)
        for (int c = 0; c < columns; ++c) {
            const Color check = (row + c) % 2 == 0 ? black : kWhite;
            const float x = -(width + 0.3f) * 0.5f + cell * (static_cast<float>(c) + 0.5f);
            const float y = 6.55f + 0.6f * static_cast<float>(row);
            AddQuad(local, Vec3(x, y, 0.17f), Vec3(cell * 0.5f, 0, 0), Vec3(0, 0.3f, 0), check);
            // The back face is mirrored in x and turned round, so both faces show the same pattern
            // from left to right to whoever looks at them.
            AddQuad(local, Vec3(-x, y, -0.17f), Vec3(-cell * 0.5f, 0, 0), Vec3(0, 0.3f, 0), check);
        }
    mesh.Append(local, Placement(center, platform::LookRotation(forward)));
}

// The shelter opens towards facing: its back pane is on the -z side, and the sign's pole stands at
// the front, beyond the roof's end. base is at ground level under the roof's middle.
void AppendTramStop(Mesh& mesh, Vec3 base, Vec3 facing) {
    Mesh local;
    const Color frame{0.25f, 0.45f, 0.75f, 1.0f};
    const Color pane{0.70f, 0.85f, 0.95f, 1.0f};
    for (float x : {-1.9f, 1.9f})
        AddBox(local, Vec3(x, 1.3f, -0.7f), Vec3(0.14f, 2.6f, 0.14f), frame);
    AddBox(local, Vec3(0.0f, 2.65f, 0.0f), Vec3(4.2f, 0.16f, 1.9f), frame);
    AddBox(local, Vec3(0.0f, 1.4f, -0.75f), Vec3(3.7f, 2.2f, 0.06f), pane);
    AddBox(local, Vec3(0.0f, 0.5f, -0.35f), Vec3(2.6f, 0.12f, 0.5f), Color{0.55f, 0.38f, 0.22f, 1.0f});
    AddBox(local, Vec3(2.4f, 1.5f, 0.6f), Vec3(0.1f, 3.0f, 0.1f), Color{0.5f, 0.5f, 0.55f, 1.0f});
    AddBox(local, Vec3(2.4f, 3.1f, 0.6f), Vec3(0.7f, 0.7f, 0.08f), Color{1.0f, 0.80f, 0.10f, 1.0f});
    mesh.Append(local, Placement(base, platform::LookRotation(facing)));
}

void AppendCrossingSign(Mesh& mesh, Vec3 base, Vec3 facing) {
    Mesh local;
    AddBox(local, Vec3(0.0f, 1.6f, 0.0f), Vec3(0.14f, 3.2f, 0.14f), Color{0.9f, 0.9f, 0.9f, 1.0f});
    const Color red{0.9f, 0.15f, 0.15f, 1.0f};
    // The two boards cross at the same depth. Being the same red, they need no offset from each
    // other where they overlap; they only have to stay in front of the post, whose face is at
    // 0.07.
    for (float angle : {40.0f, -40.0f})
        AddBox(local, Vec3(0.0f, 3.0f, 0.1f), Vec3(1.6f, 0.24f, 0.05f), red,
               platform::AngleAxisDegrees(angle, Vec3(0, 0, 1)));
    AddBox(local, Vec3(0.0f, 2.1f, 0.12f), Vec3(0.6f, 0.3f, 0.1f), Color{0.15f, 0.15f, 0.15f, 1.0f});
    mesh.Append(local, Placement(base, platform::LookRotation(facing)));
}

// ---------------------------------------------------------------------------------------------------
// Characters and props

MonsterModel MakeMonster(Color color) {
    // Returns two meshes, as the jaw has to move on its own. The body stands with its feet on y =
    // 0 and faces +z.
    MonsterModel model;
    Mesh& body = model.body;
    body.name = "Monster";
    const Color belly = Mix(color, kWhite, 0.45f);
    const Color dark = Shade(color, 0.7f);
    const Color ivory{1.0f, 0.96f, 0.78f, 1.0f};
    AddSphere(body, Vec3(0.0f, 2.5f, 0.0f), Vec3(2.0f, 2.2f, 1.8f), 14, 10, color);
    AddSphere(body, Vec3(0.0f, 2.0f, 0.85f), Vec3(1.4f, 1.3f, 1.0f), 12, 8, belly);
    // One pass per side. The other parts take multiples of x, so they mirror by themselves: a foot
    // at x * 1.25 lands at 0.9 or -0.9.
    for (float x : {-0.72f, 0.72f}) {
        AddSphere(body, Vec3(x, 3.55f, 1.35f), Vec3(0.52f), 10, 8, kWhite);
        AddSphere(body, Vec3(x, 3.55f, 1.8f), Vec3(0.22f), 8, 6, Color{0.08f, 0.08f, 0.1f, 1.0f});
        AddBeam(body, Vec3(x * 1.2f, 4.3f, 0.0f), Vec3(x * 2.0f, 5.4f, -0.2f), 0.32f, ivory);
        AddSphere(body, Vec3(x * 1.25f, 0.35f, 0.4f), Vec3(0.7f, 0.35f, 0.9f), 8, 6, dark);
        AddSphere(body, Vec3(x * 2.8f, 2.4f, 0.3f), Vec3(0.45f, 0.95f, 0.45f), 8, 6, color);
    }
    // The mouth: a dark hollow with upper teeth, which the jaw uncovers when it drops.
    AddBox(body, Vec3(0.0f, 2.15f, 1.45f), Vec3(1.7f, 0.75f, 0.5f), Color{0.35f, 0.05f, 0.08f, 1.0f});
    for (int k = 0; k < 4; ++k)
        AddBox(body, Vec3(-0.6f + 0.4f * static_cast<float>(k), 2.42f, 1.72f), Vec3(0.22f, 0.28f, 0.12f),
               kWhite);

    // The jaw's vertices are relative to this point, its hinge, so the jaw must be placed here and
    // turned about its own origin. At rest its box then spans y 1.75 to 2.25 and z 0.675 to 2.025
    // in the body's space.
    model.jawPivot = Vec3(0.0f, 2.35f, 0.8f);
    Mesh& jaw = model.jaw;
    jaw.name = "Monster jaw";
    AddBox(jaw, Vec3(0.0f, -0.35f, 0.55f), Vec3(1.9f, 0.5f, 1.35f), dark);
    AddBox(jaw, Vec3(0.0f, -0.12f, 0.75f), Vec3(1.2f, 0.08f, 0.8f), Color{0.95f, 0.45f, 0.55f, 1.0f});
    for (int k = 0; k < 3; ++k)
        AddBox(jaw, Vec3(-0.45f + 0.45f * static_cast<float>(k), -0.02f, 1.1f), Vec3(0.2f, 0.25f, 0.12f),
               kWhite);
    return model;
}

Mesh MakeBalloon(Color color) {
    Mesh mesh;
    mesh.name = "Balloon";
    const int segments = 16, rings = 12;
    // The colouring below counts on the sphere's vertices coming ring by ring with segments + 1 in
    // each, the last repeating the first. Columns 0 and 1 stay coloured, 2 and 3 turn white, and
    // so on; column 16 comes out coloured like column 0, so the seam does not show.
    Mesh envelope = platform::MakeSphere(4.0f, segments, rings, color);
    // Gores of the envelope in turn coloured and white.
    for (size_t i = 0; i < envelope.vertices.size(); ++i)
        if ((i % static_cast<size_t>(segments + 1)) / 2 % 2 == 1) envelope.vertices[i].color = kWhite;
    mesh.Append(envelope,
                Placement(Vec3(0.0f, 0.0f, 0.0f), platform::IdentityRotation(), Vec3(1.0f, 1.15f, 1.0f)));
    const Color wicker{0.60f, 0.42f, 0.24f, 1.0f};
    // The origin is the envelope's centre, with the basket below it. The ropes start at the
    // basket's top, -5.7, and end at -3.6, inside the envelope, so their upper ends are hidden.
    AddBox(mesh, Vec3(0.0f, -6.2f, 0.0f), Vec3(1.3f, 1.0f, 1.3f), wicker);
    for (float x : {-0.6f, 0.6f})
        for (float z : {-0.6f, 0.6f})
            AddBeam(mesh, Vec3(x, -5.7f, z), Vec3(x * 2.2f, -3.6f, z * 2.2f), 0.05f, wicker);
    return mesh;
}

Mesh MakePlane(Color color) {
    Mesh mesh;
    mesh.name = "Plane";
    // The quarter turn about x lays the fuselage along z, from -3 to 3; the propeller's bar at 3.1
    // marks the nose at +z.
    mesh.Append(platform::MakeCylinder(0.55f, 6.0f, 10, color),
                Placement(Vec3(0.0f), platform::AngleAxisDegrees(90.0f, Vec3(1, 0, 0))));
    AddBox(mesh, Vec3(0.0f, 0.1f, 0.6f), Vec3(8.5f, 0.14f, 1.4f), kWhite);
    AddBox(mesh, Vec3(0.0f, 0.1f, -2.6f), Vec3(3.0f, 0.1f, 0.8f), kWhite);
    AddBox(mesh, Vec3(0.0f, 0.8f, -2.7f), Vec3(0.1f, 1.3f, 0.8f), color);
    AddBox(mesh, Vec3(0.0f, 0.45f, 1.4f), Vec3(0.7f, 0.35f, 1.2f), kGlass);
    AddBox(mesh, Vec3(0.0f, 0.0f, 3.1f), Vec3(2.2f, 0.16f, 0.06f), Color{0.2f, 0.2f, 0.2f, 1.0f});
    return mesh;
}

Mesh MakeBird(Color color) {
    Mesh mesh;
    mesh.name = "Bird";
    AddSphere(mesh, Vec3(0.0f), Vec3(0.25f, 0.22f, 0.45f), 8, 6, color);
    AddSphere(mesh, Vec3(0.0f, 0.12f, 0.4f), Vec3(0.16f), 6, 5, color);
    AddBox(mesh, Vec3(0.0f, 0.1f, 0.6f), Vec3(0.08f, 0.06f, 0.18f), Color{1.0f, 0.7f, 0.1f, 1.0f});
    // The angle's sign changes with the side, so both wings droop by 15 degrees instead of forming
    // one slanted line.
    for (float side : {-1.0f, 1.0f})
        AddBox(mesh, Vec3(side * 0.55f, 0.1f, 0.0f), Vec3(0.9f, 0.05f, 0.35f), Shade(color, 0.85f),
               platform::AngleAxisDegrees(side * -15.0f, Vec3(0, 0, 1)));
    return mesh;
}

Mesh MakeShield(Vec3 tramSize) {
    Mesh mesh = platform::MakeSphere(1.0f, 20, 14);
    Mesh placed;
    // A unit sphere stretched to the tram's proportions and centred at half its height, for a tram
    // whose origin is at its foot. For a size of 2.6 by 3.85 by 21.2 the radii are about 2.5, 3.1
    // and 13.1, each larger than half of that side.
    placed.Append(mesh, Placement(Vec3(0.0f, tramSize.y * 0.5f, 0.0f), platform::IdentityRotation(),
                                  Vec3(tramSize.x * 0.95f, tramSize.y * 0.8f, tramSize.z * 0.62f)));
    placed.name = "Shield";
    return placed;
}

}  // namespace content
