/*
 * Checks geometry without a world or any assets: ribbons laid along a sampled path, closed round
 * shapes, and the removal of surface that overlapping shapes hide. StraightThenCurve makes the
 * paths for both ribbon tests, and the flags from SamplesToKeep feed AddRibbon, whose thinned
 * result is measured against the full one. Nearest casts rays at the meshes before and after
 * DropInside, so the last test compares what is seen, not which triangles remain.
 */
#include "content/models.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <map>
#include <tuple>

namespace content {
namespace {

using platform::Vec3;

// Samples 2 m apart: `straight` of them along +z, then `turning` on a circle of `radius` to the right.
std::vector<PathSample> StraightThenCurve(int straight, int turning, float radius) {
    std::vector<PathSample> samples;
    for (int i = 0; i < straight; ++i)
        samples.push_back({Vec3(0.0f, 0.0f, 2.0f * static_cast<float>(i)), Vec3(0.0f, 0.0f, 1.0f)});
    const float z0 = 2.0f * static_cast<float>(straight - 1);
    // Counting starts at 1 because angle 0 is the last straight sample. Each step is an arc of 2,
    // so radius 60 gives 1/30 radian, about 1.9 degrees. With no turning samples the division is
    // skipped, which lets the straight cases pass a radius of 0.
    for (int i = 1; i <= turning; ++i) {
        const float a = 2.0f * static_cast<float>(i) / radius;
        samples.push_back({Vec3(radius * (1.0f - std::cos(a)), 0.0f, z0 + radius * std::sin(a)),
                           Vec3(std::sin(a), 0.0f, std::cos(a))});
    }
    return samples;
}

std::vector<size_t> Kept(const std::vector<bool>& keep) {
    std::vector<size_t> kept;
    for (size_t i = 0; i < keep.size(); ++i)
        if (keep[i]) kept.push_back(i);
    return kept;
}

TEST(Ribbons, OnlyTheSamplesWhereThePathBendsAreKept) {
    struct Case {
        const char* what;
        std::vector<PathSample> samples;
        std::vector<size_t> kept;
    };
    // In the last case samples 1 to 8 go, while 9 stays as the point where the bend begins. On the
    // curve, leaving out one sample would put a chord of about 4 across it, some 0.03 away from
    // the missing point.
    const Case cases[] = {
        {"a straight line", StraightThenCurve(30, 0, 0.0f), {0, 29}},
        {"two samples", StraightThenCurve(2, 0, 0.0f), {0, 1}},
        // A curve the town's streets take bends more than a millimetre between any two samples.
        {"a curve", StraightThenCurve(1, 6, 60.0f), {0, 1, 2, 3, 4, 5, 6}},
        {"a straight, then a curve", StraightThenCurve(10, 3, 60.0f), {0, 9, 10, 11, 12}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Kept(SamplesToKeep(c.samples, 8.0f)), c.kept) << c.what;
    EXPECT_TRUE(SamplesToKeep({}, 8.0f).empty());
}

TEST(Ribbons, AThinnedRibbonCoversTheSameBandFacingUp) {
    const std::vector<PathSample> samples = StraightThenCurve(40, 10, 60.0f);
    const std::vector<bool> keep = SamplesToKeep(samples, 2.0f);
    auto area = [](const Mesh& mesh) {
        float total = 0.0f;
        for (size_t i = 0; i < mesh.indices.size(); i += 3) {
            const Vec3 a = mesh.vertices[mesh.indices[i]].position,
                       b = mesh.vertices[mesh.indices[i + 1]].position,
                       c = mesh.vertices[mesh.indices[i + 2]].position;
            // The cross product of two edges is twice the triangle's area in length and points up
            // when the triangle does, so one product serves both checks.
            const Vec3 n = glm::cross(b - a, c - a);
            EXPECT_GT(n.y, 0.0f) << "triangle " << i / 3 << " faces down";
            total += 0.5f * platform::Magnitude(n);
        }
        return total;
    };
    // The whole path, and a piece starting and ending between kept samples.
    for (auto [first, last] : {std::pair<size_t, size_t>{0, 49}, {5, 45}}) {
        Mesh full, thinned;
        AddRibbon(full, samples, first, last, -2.0f, 2.0f, 0.1f, Color{1, 1, 1, 1});
        AddRibbon(thinned, samples, first, last, -2.0f, 2.0f, 0.1f, Color{1, 1, 1, 1}, keep);
        // With the curve's samples all kept, the whole path shrinks from 49 steps to 11 and the
        // piece from 40 to 7, both well under half.
        EXPECT_LT(thinned.indices.size(), full.indices.size() / 2);
        EXPECT_NEAR(area(thinned), area(full), 1e-3f * area(full)) << first << " to " << last;
        EXPECT_EQ(thinned.vertices.front().position, full.vertices.front().position);
        EXPECT_EQ(thinned.vertices.back().position, full.vertices.back().position);
    }
}

// The round shapes of trees, balloons and birds are closed and every triangle of them covers some
// area: each edge has two triangles beside it. (Which way round a triangle is wound does not matter:
// the renderer turns each to face its normals.)
TEST(RoundShapes, AreClosedAndHaveNoEmptyTriangles) {
    struct Case {
        const char* what;
        Mesh mesh;
    };
    Case cases[] = {{"a sphere", {}}, {"a coarse sphere", {}}, {"a cone", {}}, {"a frustum", {}}};
    AddSphere(cases[0].mesh, Vec3(1, 2, 3), Vec3(1.5f, 2.0f, 1.5f), 8, 6, Color{});
    AddSphere(cases[1].mesh, Vec3(0.0f), Vec3(0.5f), 7, 3, Color{});
    AddFrustum(cases[2].mesh, Vec3(0.0f), 2.0f, 0.0f, 3.0f, 8, Color{});
    AddFrustum(cases[3].mesh, Vec3(0.0f), 0.4f, 0.2f, 3.0f, 6, Color{});
    for (const Case& c : cases) {
        using Point = std::tuple<long, long, long>;
        // Corners that share a place may be separate vertices, for instance to carry different
        // normals, so edges are matched by position, rounded to a ten-thousandth.
        auto point = [&](std::uint32_t index) {
            const Vec3 p = c.mesh.vertices[index].position * 1e4f;
            return Point{std::lround(p.x), std::lround(p.y), std::lround(p.z)};
        };
        std::map<std::pair<Point, Point>, int> edges;
        for (size_t i = 0; i < c.mesh.indices.size(); i += 3) {
            const std::uint32_t* t = &c.mesh.indices[i];
            const Vec3 a = c.mesh.vertices[t[0]].position, b = c.mesh.vertices[t[1]].position,
                       d = c.mesh.vertices[t[2]].position;
            EXPECT_GT(platform::Magnitude(glm::cross(b - a, d - a)), 1e-4f)
                << c.what << ", triangle " << i / 3;
            for (int k = 0; k < 3; ++k) {
                const Point from = point(t[k]), to = point(t[(k + 1) % 3]);
                // Ordering the two ends makes an edge the same key in both directions. A count of
                // 1 marks a hole, and 3 or more a surplus triangle.
                ++edges[{std::min(from, to), std::max(from, to)}];
            }
        }
        int open = 0;
        for (const auto& [edge, sides] : edges)
            open += sides != 2;
        EXPECT_EQ(open, 0) << c.what << ": edges without two triangles beside them";
    }
}

// The nearest of the meshes' triangles along a ray, either side facing; infinity if none.
float Nearest(std::initializer_list<const Mesh*> meshes, Vec3 from, Vec3 along) {
    float nearest = INFINITY;
    for (const Mesh* mesh : meshes)
        for (size_t i = 0; i < mesh->indices.size(); i += 3) {
            const Vec3 a = mesh->vertices[mesh->indices[i]].position;
            const Vec3 e1 = mesh->vertices[mesh->indices[i + 1]].position - a,
                       e2 = mesh->vertices[mesh->indices[i + 2]].position - a;
            // Solves for where the ray crosses the triangle: u and v place the hit within it and t
            // is the distance in lengths of `along`. For the triangle (0,0,0), (1,0,0), (0,1,0), a
            // ray from (0.25,0.25,-2) along +z gives det -1, u and v 0.25, and t 2. Dividing by
            // det cancels its sign, so both faces count; near zero the ray runs parallel and the
            // triangle is skipped.
            const Vec3 p = glm::cross(along, e2);
            const float det = glm::dot(e1, p);
            if (std::abs(det) < 1e-9f) continue;
            const Vec3 s = from - a;
            const float u = glm::dot(s, p) / det;
            const Vec3 q = glm::cross(s, e1);
            const float v = glm::dot(along, q) / det, t = glm::dot(e2, q) / det;
            if (u >= 0.0f && v >= 0.0f && u + v <= 1.0f && t > 0.0f) nearest = std::min(nearest, t);
        }
    return nearest;
}

TEST(RoundShapes, WhatOverlappingPartsHideOfEachOtherGoesAndNothingSeenChanges) {
    Mesh lower, upper;
    AddSphere(lower, Vec3(0.0f, 2.0f, 0.0f), Vec3(1.5f, 1.7f, 1.5f), 8, 6, Color{});
    AddSphere(upper, Vec3(0.4f, 2.8f, 0.2f), Vec3(1.0f), 7, 5, Color{});
    Mesh lowerKept = lower, upperKept = upper;
    // Each part is trimmed against the other's untouched mesh, so the result does not depend on
    // which call comes first.
    DropInside(lowerKept, upper, 0.05f);
    DropInside(upperKept, lower, 0.05f);
    EXPECT_LT(upperKept.indices.size(), upper.indices.size());
    EXPECT_LT(upperKept.vertices.size(), upper.vertices.size()) << "the vertices no triangle uses go too";
    // From all round, the first surface a ray meets is where it was.
    int rays = 0;
    for (int around = 0; around < 24; ++around)
        for (int up = -3; up <= 3; ++up)
            for (int aim = 0; aim < 9; ++aim) {
                // The loops make 24 * 7 * 9 = 1512 rays, with eyes 15 degrees apart around the
                // shapes and 12 away, aimed at a 3 by 3 grid of targets. Aim 5 gives x 0.3 and y
                // 2.1.
                const float a = 0.2618f * static_cast<float>(around), e = 0.4f * static_cast<float>(up);
                const Vec3 eye =
                    Vec3(std::cos(a) * std::cos(e), std::sin(e), std::sin(a) * std::cos(e)) * 12.0f +
                    Vec3(0.0f, 2.5f, 0.0f);
                const Vec3 target(0.3f * static_cast<float>(aim % 3 - 1),
                                  1.5f + 0.6f * static_cast<float>(aim / 3), 0.2f);
                const Vec3 along = platform::Normalize(target - eye);
                const float before = Nearest({&lower, &upper}, eye, along);
                EXPECT_NEAR(Nearest({&lowerKept, &upperKept}, eye, along), before, 1e-4f)
                    << around << " " << up;
                rays += std::isfinite(before);
            }
    // Rays that miss both spheres prove little, so more than 1000 of them have to hit.
    EXPECT_GT(rays, 1000);
    // A part not inside the other keeps every triangle.
    Mesh apart = upper;
    Mesh far;
    AddSphere(far, Vec3(20.0f, 0.0f, 0.0f), Vec3(1.0f), 8, 6, Color{});
    DropInside(apart, far, 0.05f);
    EXPECT_EQ(apart.indices, upper.indices);
}

}  // namespace
}  // namespace content
