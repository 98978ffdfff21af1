#pragma once
// The UI as the renderer sees it: after the 3D scene, one vertex buffer and one index buffer of
// screen-space triangles, cut into batches that share a texture, drawn in order.
//
// Positions are screen pixels, origin bottom-left, y up (an orthographic projection of the screen
// size maps them). Colours are straight (not premultiplied) alpha: blend with
// src-alpha / one-minus-src-alpha. Each vertex's colour multiplies the batch's texture sample:
//   - no texture and no atlas: a plain colour (sample a 1×1 white texture); plain geometry next
//     to text rides in the text's batch instead, its uvs on the atlas' solid white block;
//   - a texture: uv (0,0) is the picture's bottom-left corner as seen, (1,1) its top-right (GL's
//     convention for a texture whose first uploaded row is the picture's bottom row);
//   - a glyph atlas: white RGBA texels whose alpha is the coverage, stored bottom row first, so it
//     uploads as it is; uvs as for a texture.

#include <cstdint>
#include <vector>

#include "platform/core/math.h"

namespace platform {

class Texture;
class GlyphAtlas;
class World;
struct Rect;

struct UiVertex {
    Vec2 position;
    Vec2 uv;
    Color color;
};

struct UiBatch {
    const Texture* texture = nullptr;
    const GlyphAtlas* atlas = nullptr;
    std::uint32_t firstIndex = 0;
    std::uint32_t indexCount = 0;
};

class UiDrawList final {
public:
    std::vector<UiVertex> vertices;
    std::vector<std::uint32_t> indices;  // three per triangle, into `vertices`
    std::vector<UiBatch> batches;
    Vec2 screenSize{0.0f};

    // Keeps the capacity: a list reused every frame stops allocating once it has seen the busiest frame.
    void Clear();

    // ---- what graphics emit (consecutive items with the same texture share a batch; plain
    //      rectangles share the glyphs' batch through the atlas' solid block)

    // `uv` gives the texture coordinates of the rectangle's bottom-left (min) and top-right (max).
    void AddQuad(const Rect& screen, const Rect& uv, Color color, const Texture* texture = nullptr,
                 const GlyphAtlas* atlas = nullptr);
    // A triangle fan around vertices[first]: (first, i, i+1) for the vertices added after it.
    std::uint32_t BeginFan(const Texture* texture);
    void AddFanVertex(Vec2 position, Vec2 uv, Color color);
    void EndFan(std::uint32_t first);

    int triangleCount() const { return static_cast<int>(indices.size() / 3); }

private:
    void UseTexture(const Texture* texture, const GlyphAtlas* atlas);
    bool UsePlain();

    size_t batchFirstVertex_ = 0;
    const Vec2* fanUv_ = nullptr;  // plain fans inside a glyph batch take the atlas' solid block
};

// Fills `out` with every active canvas of the world, lowest sort order first, each in hierarchy
// order (parents before children, later siblings on top). Applies the controls' colour tints first,
// so the list shows the controls' current states. A screen with no area gives an empty list.
void BuildUiDrawList(World& world, Vec2 screenPixels, UiDrawList& out);
UiDrawList BuildUiDrawList(World& world, Vec2 screenPixels);

}  // namespace platform
