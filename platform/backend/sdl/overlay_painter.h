#pragma once
// OverlayPainter: screen-space drawing in pixels (origin bottom-left, y up) on top of the 3D frame:
// flat and textured quads, triangles and a small built-in bitmap font for notices that must not
// depend on any loaded font (the simulated advert). Everything queued is drawn in order by Flush,
// in as few draw calls as texture changes allow.

#include "platform/backend/sdl/gl_api.h"

#include <cstdint>
#include <string_view>
#include <vector>

#include "platform/core/math.h"

namespace platform {

class OverlayPainter final {
public:
    OverlayPainter();
    ~OverlayPainter();
    OverlayPainter(const OverlayPainter&) = delete;
    OverlayPainter& operator=(const OverlayPainter&) = delete;

    void Begin(int width, int height);
    int width() const { return width_; }
    int height() const { return height_; }

    // 0 draws untextured.
    void Rect(float x, float y, float w, float h, Color color, GLuint texture = 0, Vec2 uv0 = {0, 0},
              Vec2 uv1 = {1, 1});
    void Triangle(Vec2 a, Vec2 b, Vec2 c, Color color);
    // A vertex-coloured, optionally textured triangle (UI meshes).
    void Triangle(const Vec2 (&position)[3], const Vec2 (&uv)[3], const Color (&color)[3], GLuint texture);
    void Frame(float x, float y, float w, float h, float thickness, Color color);

    // The built-in font; `size` is the height of a capital letter in pixels. `x, y` is the top left.
    void Text(float x, float y, std::string_view text, float size, Color color);
    float TextWidth(std::string_view text, float size) const;

    // Draws what was queued; returns the number of draw calls.
    int Flush();

    // Draws indexed triangles at once (the UI's list), batch by batch. Vertices are 8 floats each:
    // x, y, u, v, r, g, b, a. Returns the number of draw calls.
    struct IndexedBatch {
        GLuint texture;  // 0: white
        std::uint32_t firstIndex;
        std::uint32_t indexCount;
    };
    int DrawIndexed(const float* vertices, size_t vertexCount, const std::uint32_t* indices,
                    size_t indexCount, const IndexedBatch* batches, size_t batchCount);

private:
    struct Vertex {
        float x, y, u, v;
        float r, g, b, a;
    };
    struct Batch {
        GLuint texture;  // 0: white
        size_t first;
        size_t count;
    };
    void Push(const Vertex& v, GLuint texture);  // 0: white
    void Prepare();
    void BeginDraw();
    void EndDraw();

    GLuint program_ = 0;
    GLuint vao_ = 0, vbo_ = 0, ibo_ = 0;
    GLuint white_ = 0;
    GLint uScreen_ = -1, uTexture_ = -1;
    std::vector<Vertex> vertices_;
    std::vector<Batch> batches_;
    std::vector<char> fontScratch_;
    int width_ = 1, height_ = 1;
};

}  // namespace platform
