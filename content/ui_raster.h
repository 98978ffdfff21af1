#pragma once
// Pictures drawn in code for the UI kit: a raster of premultiplied texels, the signed-distance shapes
// painted into it, and the icons made of them.

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <functional>
#include <vector>

#include "content/ui_kit.h"
#include "platform/ui/font.h"

namespace content::ui_raster {

// The characters of the bold font drawn as icons: a star, a gear, a pair of notes.
inline constexpr std::uint32_t kGlyphIcons[] = {0x2605, 0x2699, 0x266B};

using platform::Color;
using platform::Vec2;
using platform::Vec3;
using platform::Vec4;

constexpr Color kWhite{1.0f, 1.0f, 1.0f, 1.0f};

// ---- pictures drawn in code
//
// A Raster is a picture in units (y up, origin bottom-left) sampled at `scale` texels per unit. Shapes
// are signed distances (negative inside, in units): functions of a point, passed as they are so the
// per-texel loop inlines them. Painting one blends its colour over the picture with a one-texel soft
// edge, so shapes stay smooth at any size the texture is drawn.

inline float Clamp01(float v) {
    return std::clamp(v, 0.0f, 1.0f);
}

inline auto RoundedBox(Vec2 center, Vec2 half, float radius) {
    return [=](Vec2 p) {
        const Vec2 q = glm::abs(p - center) - half + Vec2(radius);
        return glm::length(glm::max(q, Vec2(0.0f))) + std::min(std::max(q.x, q.y), 0.0f) - radius;
    };
}

inline auto Disc(Vec2 center, float radius) {
    return [=](Vec2 p) { return glm::length(p - center) - radius; };
}

inline auto Ring(Vec2 center, float radius, float halfThickness) {
    return [=](Vec2 p) { return std::abs(glm::length(p - center) - radius) - halfThickness; };
}

// A stroke with round ends from a to b.
inline auto Stroke(Vec2 a, Vec2 b, float halfThickness) {
    return [=](Vec2 p) {
        const Vec2 ab = b - a;
        const float t = Clamp01(glm::dot(p - a, ab) / glm::dot(ab, ab));
        return glm::length(p - (a + ab * t)) - halfThickness;
    };
}

// A convex polygon, corners counter-clockwise (y up); close to a true distance near the edges, which is
// all the soft edge needs.
inline auto Polygon(std::vector<Vec2> corners) {
    return [corners = std::move(corners)](Vec2 p) {
        float d = -1e9f;
        for (size_t i = 0; i < corners.size(); ++i) {
            const Vec2 a = corners[i], b = corners[(i + 1) % corners.size()];
            const Vec2 edge = glm::normalize(b - a);
            const Vec2 outward{edge.y, -edge.x};
            d = std::max(d, glm::dot(p - a, outward));
        }
        return d;
    };
}

template <typename A, typename B>
inline auto Intersect(A a, B b) {
    return [=](Vec2 p) { return std::max(a(p), b(p)); };
}

template <typename A, typename B>
inline auto Union(A a, B b) {
    return [=](Vec2 p) { return std::min(a(p), b(p)); };
}

// The half-plane on the side of `normal` from the line through `point`.
inline auto HalfPlane(Vec2 point, Vec2 normal) {
    return [=](Vec2 p) { return -glm::dot(p - point, glm::normalize(normal)); };
}

class Raster final {
public:
    Raster(Vec2 size, float scale)
        : size_(size),
          scale_(scale),
          width_(Texels(size.x, scale)),
          height_(Texels(size.y, scale)),
          pixels_(size_t(width_) * size_t(height_), Vec4(0.0f)) {}

    // Texels along a side of `units` at `scale` texels a unit.
    static int Texels(float units, float scale) { return std::max(1, int(std::ceil(units * scale))); }

    Vec2 size() const { return size_; }

    template <typename Shape>
    void Paint(const Shape& shape, Color color) {
        ForEachCoverage(shape, [&](Vec4& out, float coverage) { Over(out, color, coverage); });
    }
    // White at an opacity that follows the height (units from the bottom).
    void PaintVertical(const std::function<float(float)>& alpha) {
        ForEach([&](Vec2 p, Vec4& out) { Over(out, kWhite, alpha(p.y)); });
    }
    // Clears what lies inside the shape (a gap, a hole).
    template <typename Shape>
    void Erase(const Shape& shape) {
        ForEachCoverage(shape, [](Vec4& out, float coverage) { out *= 1.0f - coverage; });
    }
    // A glyph of the font, centred on `center`, its larger side `extent` units.
    void PaintGlyph(const platform::Font& font, int codepoint, Vec2 center, float extent, Color color) {
        const platform::GlyphBitmap glyph = font.RasterizeGlyph(std::uint32_t(codepoint), extent * scale_);
        const int w = glyph.width, h = glyph.height;
        if (glyph.coverage.empty()) return;
        const int left = int(std::lround(center.x * scale_ - float(w) * 0.5f));
        const int top = int(std::lround(center.y * scale_ + float(h) * 0.5f));
        for (int gy = 0; gy < h; ++gy)
            for (int gx = 0; gx < w; ++gx) {
                const int x = left + gx, y = top - 1 - gy;  // the bitmap's rows run downwards
                if (x < 0 || y < 0 || x >= width_ || y >= height_) continue;
                Over(pixels_[size_t(y) * size_t(width_) + size_t(x)], color,
                     glyph.coverage[size_t(gy * w + gx)] / 255.0f);
            }
    }

    std::vector<std::uint8_t> ToRgba() const {
        std::vector<std::uint8_t> rgba(pixels_.size() * 4);
        for (size_t i = 0; i < pixels_.size(); ++i) {
            const Vec4& c = pixels_[i];
            // Straight alpha; a clear texel keeps a white colour so filtering never darkens an edge.
            const Vec4 straight = c.w > 1e-4f ? Vec4(Vec3(c) / c.w, c.w) : Vec4(1.0f, 1.0f, 1.0f, 0.0f);
            for (int k = 0; k < 4; ++k)
                rgba[i * 4 + size_t(k)] = std::uint8_t(Clamp01(straight[k]) * 255.0f + 0.5f);
        }
        return rgba;
    }

private:
    // Premultiplied "over".
    static void Over(Vec4& out, Color color, float coverage) {
        const float a = color.a * coverage;
        out = Vec4(color.r * a, color.g * a, color.b * a, a) + out * (1.0f - a);
    }

    // visit(texel, coverage) for every texel the shape covers at all. The distance is tested once per
    // tile first: a tile farther from the edge than its own reach is wholly inside or wholly outside,
    // so only the tiles along the edge are sampled texel by texel.
    template <typename Shape, typename F>
    void ForEachCoverage(const Shape& shape, F&& visit) {
        constexpr int kTile = 8;
        const float reach = (float(kTile) * 0.7072f + 1.0f) / scale_;
        for (int ty = 0; ty < height_; ty += kTile)
            for (int tx = 0; tx < width_; tx += kTile) {
                const int x1 = std::min(tx + kTile, width_), y1 = std::min(ty + kTile, height_);
                const float d = shape(Vec2(float(tx + x1) * 0.5f, float(ty + y1) * 0.5f) / scale_);
                if (d > reach) continue;
                for (int y = ty; y < y1; ++y)
                    for (int x = tx; x < x1; ++x) {
                        Vec4& out = pixels_[size_t(y) * size_t(width_) + size_t(x)];
                        const float coverage =
                            d < -reach
                                ? 1.0f
                                : Clamp01(0.5f -
                                          shape(Vec2(float(x) + 0.5f, float(y) + 0.5f) / scale_) * scale_);
                        if (coverage > 0.0f) visit(out, coverage);
                    }
            }
    }

    template <typename F>
    void ForEach(F&& visit) {
        for (int y = 0; y < height_; ++y)
            for (int x = 0; x < width_; ++x)
                visit(Vec2((float(x) + 0.5f) / scale_, (float(y) + 0.5f) / scale_),
                      pixels_[size_t(y) * size_t(width_) + size_t(x)]);
    }

    Vec2 size_;
    float scale_;
    int width_, height_;
    std::vector<Vec4> pixels_;
};

inline constexpr float kIconSize = 128.0f;   // units of an icon's picture
inline constexpr float kIconTexels = 1.25f;  // per unit: sharp up to a 160-unit icon on a 1080-high screen

// An icon, white on clear, kIconSize units square; glyph icons stay empty without `font`.
Raster DrawIcon(Icon icon, const platform::Font* font, float scale = kIconTexels);

}  // namespace content::ui_raster
