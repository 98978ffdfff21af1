#include "content/visibility.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>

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

// Keeps only the triangles `kept` and the vertices they use, in their order.
void KeepOnly(platform::Mesh& mesh, std::vector<std::uint32_t> kept) {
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
}

int CellOf(float at, float cell) {
    return static_cast<int>(std::floor(at / cell));
}

long long Key(int x, int z) {
    return (static_cast<long long>(x) << 32) ^ static_cast<long long>(static_cast<std::uint32_t>(z));
}

// Whether the segment from a to b passes through the box (slabs along its axes).
bool SegmentHits(const Solid& solid, Vec3 a, Vec3 b) {
    const Vec3 axes[3] = {solid.axes[0], platform::Vec3(0, 1, 0), solid.axes[1]};
    float enter = 0.0f, leave = 1.0f;
    for (int i = 0; i < 3; ++i) {
        const float from = glm::dot(a - solid.center, axes[i]);
        const float along = glm::dot(b - a, axes[i]);
        const float half = solid.half[i];
        if (std::abs(along) < 1e-9f) {
            if (std::abs(from) > half) return false;
            continue;
        }
        float t0 = (-half - from) / along, t1 = (half - from) / along;
        if (t0 > t1) std::swap(t0, t1);
        enter = std::max(enter, t0);
        leave = std::min(leave, t1);
        if (enter > leave) return false;
    }
    return true;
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
    KeepOnly(mesh, std::move(kept));
    return dropped;
}

Occluders::Occluders(std::vector<Solid> solids, std::vector<Eye> eyes, float near)
    : solids_(std::move(solids)), eyes_(std::move(eyes)), cell_(std::max(near, 1.0f)) {
    // Each solid is listed in every cell its footprint's bounding square touches.
    for (size_t i = 0; i < solids_.size(); ++i) {
        const Solid& s = solids_[i];
        const float r = std::abs(s.axes[0].x) * s.half.x + std::abs(s.axes[1].x) * s.half.z;
        const float q = std::abs(s.axes[0].z) * s.half.x + std::abs(s.axes[1].z) * s.half.z;
        const int x0 = CellOf(s.center.x - r, cell_), x1 = CellOf(s.center.x + r, cell_);
        const int z0 = CellOf(s.center.z - q, cell_), z1 = CellOf(s.center.z + q, cell_);
        for (int x = x0; x <= x1; ++x)
            for (int z = z0; z <= z1; ++z)
                grid_.push_back({Key(x, z), static_cast<int>(i)});
    }
    std::sort(grid_.begin(), grid_.end());
    // Eyes in runs of neighbours, each run within a sphere, so that runs out of reach are passed.
    constexpr size_t kRun = 32;
    for (size_t begin = 0; begin < eyes_.size(); begin += kRun) {
        Chunk chunk;
        chunk.begin = begin;
        chunk.end = std::min(begin + kRun, eyes_.size());
        Vec3 low(std::numeric_limits<float>::max()), high(-std::numeric_limits<float>::max());
        for (size_t i = chunk.begin; i < chunk.end; ++i) {
            low = glm::min(low, eyes_[i].position);
            high = glm::max(high, eyes_[i].position);
        }
        chunk.center = (low + high) * 0.5f;
        chunk.radius = glm::distance(low, high) * 0.5f;
        chunks_.push_back(chunk);
    }
}

void Occluders::Near(Vec3 point, std::vector<int>& out) const {
    out.clear();
    const int cx = CellOf(point.x, cell_), cz = CellOf(point.z, cell_);
    for (int x = cx - 1; x <= cx + 1; ++x)
        for (int z = cz - 1; z <= cz + 1; ++z) {
            auto at = std::lower_bound(grid_.begin(), grid_.end(), std::make_pair(Key(x, z), -1));
            for (; at != grid_.end() && at->first == Key(x, z); ++at)
                out.push_back(at->second);
        }
    std::sort(out.begin(), out.end());
    out.erase(std::unique(out.begin(), out.end()), out.end());
}

bool Occluders::Hidden(Vec3 point, Vec3 normal, size_t& hint) const {
    Near(point, scratch_);
    if (scratch_.empty() || eyes_.empty()) return false;
    const size_t count = chunks_.size();
    if (hint >= count) hint = 0;
    // Outwards from the run of eyes that saw the last face (neighbouring faces are mostly seen
    // alike), past runs wholly out of reach.
    for (size_t k = 0; k < 2 * count; ++k) {
        const size_t step = k / 2;
        const bool after = k % 2 == 0;
        if (after ? hint + step >= count : step + 1 > hint) continue;
        const size_t c = after ? hint + step : hint - step - 1;
        const Chunk& chunk = chunks_[c];
        if (glm::distance(chunk.center, point) > kOcclusionReach + chunk.radius) continue;
        if (glm::dot(chunk.center - point, normal) < -chunk.radius) continue;  // wholly behind the face
        for (size_t i = chunk.begin; i < chunk.end; ++i) {
            const Eye& look = eyes_[i];
            const Vec3 eye = look.position;
            const Vec3 toEye = eye - point;
            if (glm::dot(toEye, normal) <= 0.0f) continue;
            const float distance = glm::length(toEye);
            if (distance > kOcclusionReach) continue;
            if (-glm::dot(toEye, look.forward) < look.cosHalf * distance) continue;
            // The solid that blocked the last line first: it mostly blocks the next one too.
            bool blocked = false;
            for (size_t s = 0; s < scratch_.size() && !blocked; ++s) {
                blocked = SegmentHits(solids_[static_cast<size_t>(scratch_[s])], point, eye);
                if (blocked) std::swap(scratch_[0], scratch_[s]);
            }
            if (!blocked) {
                hint = c;
                return false;
            }
        }
    }
    return true;
}

std::size_t DropHiddenFaces(platform::Mesh& mesh, const Occluders& occluders) {
    for (std::uint32_t index : mesh.indices)
        if (index >= mesh.vertices.size()) return 0;
    const size_t triangles = mesh.indices.size() / 3;
    std::vector<std::uint32_t> kept;
    kept.reserve(mesh.indices.size());
    size_t hint = 0;
    for (size_t t = 0; t < triangles; ++t) {
        const std::uint32_t* index = mesh.indices.data() + t * 3;
        const Vec3 p[3] = {mesh.vertices[index[0]].position, mesh.vertices[index[1]].position,
                           mesh.vertices[index[2]].position};
        Vec3 face = glm::cross(p[1] - p[0], p[2] - p[0]);
        const float area = glm::length(face);
        bool hidden = area >= 1e-8f;
        if (hidden) {
            face /= area;
            const Vec3 n = mesh.vertices[index[0]].normal + mesh.vertices[index[1]].normal +
                           mesh.vertices[index[2]].normal;
            if (glm::dot(face, n) < 0.0f) face = -face;
            const Vec3 centre = (p[0] + p[1] + p[2]) / 3.0f;
            // The corners (a hair inside) and the middle, a hair in front: a face seen at all is
            // mostly seen at one of them.
            hidden = occluders.Hidden(centre + face * 0.02f, face, hint);
            for (int c = 0; c < 3 && hidden; ++c)
                hidden = occluders.Hidden(platform::Lerp(p[c], centre, 0.02f) + face * 0.02f, face, hint);
        }
        if (!hidden) kept.insert(kept.end(), index, index + 3);
    }
    const size_t dropped = triangles - kept.size() / 3;
    if (dropped == 0) return 0;
    KeepOnly(mesh, std::move(kept));
    return dropped;
}

void OrderNearestFirst(platform::Mesh& mesh, std::vector<Vec3> path) {
    if (path.empty()) return;
    for (Vec3& p : path)
        p.y = 0.0f;
    for (std::uint32_t index : mesh.indices)
        if (index >= mesh.vertices.size()) return;
    const size_t triangles = mesh.indices.size() / 3;
    std::vector<std::pair<float, std::uint32_t>> order(triangles);
    size_t hint = 0;
    for (size_t t = 0; t < triangles; ++t) {
        const std::uint32_t* index = mesh.indices.data() + t * 3;
        // Across the ground only: a window high on a wall is as near as the wall around it.
        Vec3 centre = (mesh.vertices[index[0]].position + mesh.vertices[index[1]].position +
                       mesh.vertices[index[2]].position) /
                      3.0f;
        centre.y = 0.0f;
        // Walks from the last nearest point while the path comes nearer, then measures to the
        // segments either side of it: exact enough that a window just proud of its wall comes first.
        auto distance = [&](size_t i) { return glm::distance(path[i], centre); };
        float nearest = distance(hint);
        for (bool moved = true; moved;) {
            moved = false;
            for (size_t i : {hint + 1, hint - 1}) {
                if (i >= path.size() || distance(i) >= nearest) continue;
                nearest = distance(i);
                hint = i;
                moved = true;
            }
        }
        float best = nearest;
        for (size_t i : {hint - 1, hint}) {
            // hint - 1 wraps round at the path's start: it is then no segment at all.
            if (i >= path.size() || i + 1 >= path.size()) continue;
            const Vec3 along = path[i + 1] - path[i];
            const float length2 = glm::dot(along, along);
            if (length2 < 1e-12f) continue;
            const float u = std::clamp(glm::dot(centre - path[i], along) / length2, 0.0f, 1.0f);
            best = std::min(best, glm::distance(path[i] + along * u, centre));
        }
        order[t] = {best, static_cast<std::uint32_t>(t)};
    }
    std::stable_sort(order.begin(), order.end(),
                     [](const auto& a, const auto& b) { return a.first < b.first; });
    std::vector<std::uint32_t> indices;
    indices.reserve(mesh.indices.size());
    for (const auto& [distance, t] : order)
        indices.insert(indices.end(), mesh.indices.begin() + t * 3, mesh.indices.begin() + t * 3 + 3);
    mesh.indices = std::move(indices);
    mesh.Touch();
}

}  // namespace content
