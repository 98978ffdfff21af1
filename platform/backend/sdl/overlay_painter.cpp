/*
 * Turns rectangles, triangles, outlines and text into one list of coloured triangles and draws
 * them over the window with a single shader program. Shapes queued after Begin keep their order,
 * and neighbours sharing a texture form one batch, so Flush uploads the vertices once and issues
 * one draw per batch. DrawIndexed bypasses that queue and draws the caller's arrays at once, so
 * shapes still queued land on top of it when flushed later. Both paths create the GL objects on
 * first use, which needs a current context.
 */
#include "platform/backend/sdl/overlay_painter.h"

#include <stb/stb_easy_font.h>

#include <cstddef>
#include <string>

#include "platform/backend/sdl/gl_program.h"

namespace platform {

namespace {

// Maps pixels to clip space without flipping y: on an 800×600 screen, (400, 300) becomes (0, 0)
// and (800, 600) becomes (1, 1).
const char* const kVertex = R"(
layout(location = 0) in vec2 aPosition;
layout(location = 1) in vec2 aUv;
layout(location = 2) in vec4 aColor;
uniform vec2 uScreen;
out vec2 vUv;
out vec4 vColor;
void main() {
    vUv = aUv;
    vColor = aColor;
    gl_Position = vec4(aPosition / uScreen * 2.0 - 1.0, 0.0, 1.0);
}
)";

const char* const kFragment = R"(
in vec2 vUv;
in vec4 vColor;
uniform sampler2D uTexture;
out vec4 fragColor;
void main() {
    fragColor = vColor * texture(uTexture, vUv);
}
)";

// The built-in font's capitals are 7 units tall.
constexpr float kFontCapHeight = 7.0f;

}  // namespace

OverlayPainter::OverlayPainter() {
    // The font writes 64 bytes per quad, so this holds 1024 quads; stb leaves out what doesn't
    // fit.
    fontScratch_.resize(64 * 1024);
}

// On the first draw: a frame with nothing over the scene needs no program.
void OverlayPainter::Prepare() {
    // The program's name doubles as the "already created" flag, here and in the destructor.
    if (program_) return;
    program_ = gl::BuildProgram("overlay", kVertex, kFragment);
    uScreen_ = gl::Uniform(program_, "uScreen");
    uTexture_ = gl::Uniform(program_, "uTexture");

    // Position starts at byte 0, UV at 8 and colour at 16, with a stride of 32. DrawIndexed's raw
    // floats are read through this same layout.
    const gl::StreamedBuffers buffers =
        gl::MakeStreamedBuffers(2, sizeof(Vertex), offsetof(Vertex, u), offsetof(Vertex, r));
    vao_ = buffers.vao;
    vbo_ = buffers.vbo;
    ibo_ = buffers.ibo;

    const std::uint8_t white[4] = {255, 255, 255, 255};
    glGenTextures(1, &white_);
    glBindTexture(GL_TEXTURE_2D, white_);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, 1, 1, 0, GL_RGBA, GL_UNSIGNED_BYTE, white);
    // The default minifying filter expects mipmaps; with only level 0 the texture would be
    // incomplete and flat shapes would lose their colour.
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
    glBindTexture(GL_TEXTURE_2D, 0);
}

OverlayPainter::~OverlayPainter() {
    if (!program_) return;
    glDeleteTextures(1, &white_);
    gl::DeleteStreamedBuffers({vao_, vbo_, ibo_});
    glDeleteProgram(program_);
}

void OverlayPainter::Begin(int width, int height) {
    // The shader divides by this size, so a zero-sized window must not reach it.
    width_ = width < 1 ? 1 : width;
    height_ = height < 1 ? 1 : height;
    vertices_.clear();
    batches_.clear();
}

void OverlayPainter::Push(const Vertex& v, GLuint texture) {
    // Only the last batch is compared, because blending depends on order: textures A, B, A make
    // three batches, not two.
    if (batches_.empty() || batches_.back().texture != texture)
        batches_.push_back({texture, vertices_.size(), 0});
    vertices_.push_back(v);
    ++batches_.back().count;
}

void OverlayPainter::Rect(float x, float y, float w, float h, Color c, GLuint texture, Vec2 uv0, Vec2 uv1) {
    if (w <= 0 || h <= 0 || c.a <= 0) return;
    const Vertex a{x, y, uv0.x, uv0.y, c.r, c.g, c.b, c.a};
    const Vertex b{x + w, y, uv1.x, uv0.y, c.r, c.g, c.b, c.a};
    const Vertex d{x + w, y + h, uv1.x, uv1.y, c.r, c.g, c.b, c.a};
    const Vertex e{x, y + h, uv0.x, uv1.y, c.r, c.g, c.b, c.a};
    for (const Vertex& v : {a, b, d, a, d, e})
        Push(v, texture);
}

void OverlayPainter::Triangle(Vec2 a, Vec2 b, Vec2 c, Color color) {
    const Vec2 position[3] = {a, b, c};
    const Vec2 uv[3] = {{0, 0}, {0, 0}, {0, 0}};
    const Color colors[3] = {color, color, color};
    Triangle(position, uv, colors, 0);
}

void OverlayPainter::Triangle(const Vec2 (&position)[3], const Vec2 (&uv)[3], const Color (&color)[3],
                              GLuint texture) {
    for (int i = 0; i < 3; ++i)
        Push({position[i].x, position[i].y, uv[i].x, uv[i].y, color[i].r, color[i].g, color[i].b, color[i].a},
             texture);
}

void OverlayPainter::Frame(float x, float y, float w, float h, float t, Color color) {
    Rect(x, y, w, t, color);
    Rect(x, y + h - t, w, t, color);
    // The sides stop short of the top and bottom strips, so a translucent colour isn't blended
    // twice at the corners: h = 50 and t = 2 give sides 46 tall.
    Rect(x, y + t, t, h - 2 * t, color);
    Rect(x + w - t, y + t, t, h - 2 * t, color);
}

float OverlayPainter::TextWidth(std::string_view text, float size) const {
    // stb reads up to a terminating zero, which a string_view doesn't guarantee.
    std::string copy(text);
    return static_cast<float>(stb_easy_font_width(copy.data())) * size / kFontCapHeight;
}

void OverlayPainter::Text(float x, float y, std::string_view text, float size, Color color) {
    // Must match the 16-byte vertex stb writes; its colour is ignored in favour of the caller's.
    struct FontVertex {
        float x, y, z;
        unsigned char color[4];
    };
    std::string copy(text);
    const int quads = stb_easy_font_print(0, 0, copy.data(), nullptr, fontScratch_.data(),
                                          static_cast<int>(fontScratch_.size()));
    const auto* v = reinterpret_cast<const FontVertex*>(fontScratch_.data());
    const float scale = size / kFontCapHeight;
    // The font is laid out top-down; the screen here is bottom-up.
    for (int q = 0; q < quads; ++q) {
        const FontVertex* k = v + q * 4;
        const float x0 = x + k[0].x * scale, x1 = x + k[2].x * scale;
        // With y = 100 and size 14 the scale is 2, so a font row from 0 to 1 fills 98 to 100.
        const float y0 = y - k[2].y * scale, y1 = y - k[0].y * scale;
        Rect(x0, y0, x1 - x0, y1 - y0, color);
    }
}

void OverlayPainter::BeginDraw() {
    Prepare();
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    glViewport(0, 0, width_, height_);
    glDisable(GL_DEPTH_TEST);
    glDisable(GL_CULL_FACE);
    glDepthMask(GL_FALSE);
    glEnable(GL_BLEND);
    // Alpha adds up as coverage: 0.5 over an opaque pixel stays 1, where weighting it by source
    // alpha would give 0.75.
    glBlendFuncSeparate(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
    glUseProgram(program_);
    glUniform2f(uScreen_, static_cast<float>(width_), static_cast<float>(height_));
    glUniform1i(uTexture_, 0);
    glActiveTexture(GL_TEXTURE0);
    glBindVertexArray(vao_);
    // A vertex array doesn't record this binding, so the uploads need it set here; the index
    // buffer's binding does belong to the vertex array.
    glBindBuffer(GL_ARRAY_BUFFER, vbo_);
}

void OverlayPainter::EndDraw() {
    glBindVertexArray(0);
    glDisable(GL_BLEND);
    // glClear obeys the depth mask, so leaving it off would keep the next depth clear from
    // working. Depth test, culling, framebuffer and viewport stay as BeginDraw set them.
    glDepthMask(GL_TRUE);
}

int OverlayPainter::Flush() {
    if (vertices_.empty()) return 0;
    BeginDraw();
    glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(vertices_.size() * sizeof(Vertex)),
                 vertices_.data(), GL_STREAM_DRAW);
    int calls = 0;
    for (const Batch& batch : batches_) {
        glBindTexture(GL_TEXTURE_2D, batch.texture ? batch.texture : white_);
        glDrawArrays(GL_TRIANGLES, static_cast<GLint>(batch.first), static_cast<GLsizei>(batch.count));
        ++calls;
    }
    EndDraw();
    vertices_.clear();
    batches_.clear();
    return calls;
}

int OverlayPainter::DrawIndexed(const float* vertices, size_t vertexCount, const std::uint32_t* indices,
                                size_t indexCount, const IndexedBatch* batches, size_t batchCount) {
    if (vertexCount == 0 || indexCount == 0 || batchCount == 0) return 0;
    BeginDraw();
    glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(vertexCount * sizeof(Vertex)), vertices,
                 GL_STREAM_DRAW);
    glBufferData(GL_ELEMENT_ARRAY_BUFFER, static_cast<GLsizeiptr>(indexCount * sizeof(std::uint32_t)),
                 indices, GL_STREAM_DRAW);
    int calls = 0;
    for (size_t i = 0; i < batchCount; ++i) {
        const IndexedBatch& batch = batches[i];
        // A batch whose end exceeds indexCount is skipped whole, not trimmed: with 12 indices,
        // first 6 and count 9 end at 15.
        if (batch.indexCount == 0 || batch.firstIndex + batch.indexCount > indexCount) continue;
        glBindTexture(GL_TEXTURE_2D, batch.texture ? batch.texture : white_);
        // The last argument is a byte offset into the bound index buffer: firstIndex 6 becomes 24.
        glDrawElements(
            GL_TRIANGLES, static_cast<GLsizei>(batch.indexCount), GL_UNSIGNED_INT,
            reinterpret_cast<void*>(static_cast<size_t>(batch.firstIndex) * sizeof(std::uint32_t)));
        ++calls;
    }
    EndDraw();
    return calls;
}

}  // namespace platform
