// tram_gl_floor: the least a frame of the game's triangles can cost on this machine. It opens the
// game's window (or offscreen surface) with the same GL context and draws N lit, depth-tested
// triangles of the game's vertex layout in a few draws, as layers that each cover the whole screen,
// then prints the frames drawn per second. One layer is the floor of the game's frame rate; more
// layers show what overdraw costs. tools/render-ratio runs it beside `tram --bench`.

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <iostream>
#include <string>
#include <vector>

#include "platform/backend/sdl/gl_api.h"
#include "platform/backend/sdl/gl_program.h"
#include "platform/backend/sdl/sdl_window.h"
#include "platform/render/mesh_cooking.h"
#include "platform/scene/world.h"

namespace {

// Measures how fast a fixed set of triangles can be redrawn by a bare GL loop. Command line
// options fill a Floor, which sizes the window and tells BuildLayers how to cut the screen into
// grids; main then packs the vertices, uploads both buffers once and draws them unchanged until
// the time is up or the window is asked to close. The GL calls need the window's context, so the
// window opens before them. The clock runs between two Finish calls, and the rate comes from the
// time really taken.
struct Floor {
    int width = 1280, height = 720;
    bool offscreen = false;
    // The total over all layers, not the count in each; BuildLayers shares it out and rounds, so
    // the number drawn can differ.
    long long triangles = 60000;
    int layers = 1;
    int draws = 8;
    double seconds = 5.0;
};

// Positions are already clip coordinates, so no matrix is involved. Light is worked out per
// vertex: a normal turned away from uLight keeps 0.4 of the colour, one pointing straight at it
// gets 0.4 + 0.6 = 1.0.
const char* const kVertex = R"(
layout(location = 0) in vec3 aPosition;
layout(location = 1) in vec3 aNormal;
layout(location = 2) in vec4 aColor;
uniform vec3 uLight;
out vec3 vColor;
void main() {
    gl_Position = vec4(aPosition, 1.0);
    vColor = aColor.rgb * (0.4 + 0.6 * max(dot(normalize(aNormal), uLight), 0.0));
}
)";

const char* const kFragment = R"(
in vec3 vColor;
out vec4 fragColor;
void main() {
    fragColor = vec4(vColor, 1.0);
}
)";

// Each layer: a grid of quads over the whole screen at its own depth. The farthest layer comes first,
// so every layer is shaded at every pixel: the depth complexity is the number of layers.
void BuildLayers(const Floor& f, std::vector<platform::Vertex>& vertices,
                 std::vector<std::uint32_t>& indices) {
    // At least one quad, so a layer still covers the screen when there are too few triangles to go
    // round.
    const long long quadsPerLayer = std::max(1LL, f.triangles / (2LL * f.layers));
    const double aspect = static_cast<double>(f.width) / f.height;
    // Columns follow the aspect ratio so that cells come out roughly square. With the defaults,
    // 30000 quads at 16:9 give 231 columns and 130 rows: 30030 quads, or 60060 triangles.
    const int columns = std::max(1, static_cast<int>(std::lround(std::sqrt(quadsPerLayer * aspect))));
    const int rows = std::max(1, static_cast<int>((quadsPerLayer + columns - 1) / columns));
    for (int layer = f.layers - 1; layer >= 0; --layer) {
        // Four layers get z = 0.4, 0.2, 0.0 and -0.2 in drawing order, all inside the clip range
        // of -1 to 1.
        const float z = 0.8f * (static_cast<float>(layer) + 1.0f) / static_cast<float>(f.layers) - 0.4f;
        const platform::Color color{0.3f + 0.2f * static_cast<float>(layer % 3), 0.6f, 0.8f, 1.0f};
        for (int r = 0; r < rows; ++r)
            for (int c = 0; c < columns; ++c) {
                // Cells share no vertices, because each has its own normal; base is the index of
                // the cell's first corner.
                const auto base = static_cast<std::uint32_t>(vertices.size());
                const float x0 = -1.0f + 2.0f * static_cast<float>(c) / static_cast<float>(columns);
                // The same formula as the next cell's left edge, so neighbours meet exactly and no
                // background shows between them.
                const float x1 = -1.0f + 2.0f * static_cast<float>(c + 1) / static_cast<float>(columns);
                const float y0 = -1.0f + 2.0f * static_cast<float>(r) / static_cast<float>(rows);
                const float y1 = -1.0f + 2.0f * static_cast<float>(r + 1) / static_cast<float>(rows);
                // Normals tilted cell by cell, so the light varies as on the game's faces.
                const platform::Vec3 normal = glm::normalize(
                    platform::Vec3(std::sin(static_cast<float>(c)), 1.0f, std::cos(static_cast<float>(r))));
                for (platform::Vec3 p : {platform::Vec3(x0, y0, z), platform::Vec3(x1, y0, z),
                                         platform::Vec3(x1, y1, z), platform::Vec3(x0, y1, z)})
                    vertices.push_back({p, normal, color, platform::Vec2(0.0f)});
                // Both triangles run counter-clockwise, GL's default front face; in the other
                // order GL_CULL_FACE would drop them.
                for (std::uint32_t i : {0u, 1u, 2u, 0u, 2u, 3u})
                    indices.push_back(base + i);
            }
    }
}

// atoi gives 0 for text that is not a number, so "x720" and "1280x" both fail the last test. The
// outputs are overwritten even then; the caller exits on false.
bool ParseSize(const std::string& text, int& width, int& height) {
    const auto x = text.find('x');
    if (x == std::string::npos) return false;
    width = std::atoi(text.substr(0, x).c_str());
    height = std::atoi(text.substr(x + 1).c_str());
    return width > 0 && height > 0;
}

// Returns the exit code for a bad command line, so main can return the call itself. A null error
// prints the usage alone.
int Usage(const char* error) {
    if (error) std::cerr << "tram_gl_floor: " << error << "\n";
    std::cerr << "usage: tram_gl_floor [--size WxH] [--offscreen] [--triangles N] [--layers L] [--draws D]\n"
                 "                     [--seconds S]\n";
    return 2;
}

}  // namespace

int main(int argc, char** argv) {
    Floor f;
    for (int i = 1; i < argc; ++i) {
        const std::string flag = argv[i];
        const bool hasValue = i + 1 < argc;
        const std::string value = hasValue ? argv[i + 1] : "";
        if (flag == "--help" || flag == "-h") {
            Usage(nullptr);
            return 0;
        }
        // Handled before the check for a value, since this flag takes none and may stand last.
        if (flag == "--offscreen") {
            f.offscreen = true;
            continue;
        }
        if (!hasValue) return Usage(("no value after " + flag).c_str());
        ++i;
        if (flag == "--size") {
            if (!ParseSize(value, f.width, f.height)) return Usage("--size needs WxH");
        } else if (flag == "--triangles") {
            f.triangles = std::atoll(value.c_str());
        } else if (flag == "--layers") {
            f.layers = std::atoi(value.c_str());
        } else if (flag == "--draws") {
            f.draws = std::atoi(value.c_str());
        } else if (flag == "--seconds") {
            f.seconds = std::atof(value.c_str());
        } else {
            return Usage(("unknown option " + flag).c_str());
        }
    }
    // Text that is not a number was read as 0 and is turned down here. Writing the last test as
    // !(seconds > 0) also catches NaN, which seconds < = 0 would let through.
    if (f.triangles < 2 || f.triangles > 100'000'000 || f.layers < 1 || f.layers > 64 || f.draws < 1 ||
        f.draws > 10000 || !(f.seconds > 0))
        return Usage("--triangles 2.., --layers 1-64, --draws 1.., --seconds > 0");

    auto window = platform::SdlWindow::Open(
        {.title = "Tram GL floor", .width = f.width, .height = f.height, .offscreen = f.offscreen});
    if (!window) return 1;
    platform::World world;  // only for the window's events

    std::vector<platform::Vertex> vertices;
    std::vector<std::uint32_t> indices;
    BuildLayers(f, vertices, indices);
    GLuint vao = 0, vbo = 0, ibo = 0;
    glGenVertexArrays(1, &vao);
    glGenBuffers(1, &vbo);
    glGenBuffers(1, &ibo);
    // Bound before the buffers are set up: the vertex array records the index buffer binding and
    // the attribute pointers made while it is bound.
    glBindVertexArray(vao);
    glBindBuffer(GL_ARRAY_BUFFER, vbo);
    const std::vector<platform::PackedVertex> packed = platform::PackVertices(vertices);
    glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(packed.size() * sizeof(platform::PackedVertex)),
                 packed.data(), GL_STATIC_DRAW);
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, ibo);
    glBufferData(GL_ELEMENT_ARRAY_BUFFER, static_cast<GLsizeiptr>(indices.size() * sizeof(std::uint32_t)),
                 indices.data(), GL_STATIC_DRAW);
    platform::gl::PointAtPackedVertices();
    const GLuint program = platform::gl::BuildProgram("floor", kVertex, kFragment);
    glUseProgram(program);
    const platform::Vec3 light = glm::normalize(platform::Vec3(0.3f, 1.0f, 0.5f));
    glUniform3f(platform::gl::Uniform(program, "uLight"), light.x, light.y, light.z);
    glEnable(GL_DEPTH_TEST);
    glDepthFunc(GL_LEQUAL);
    glEnable(GL_CULL_FACE);
    glClearColor(0.5f, 0.7f, 0.9f, 1.0f);

    const auto triangles = static_cast<GLsizei>(indices.size() / 3);
    // Rounded up, so there are at most f.draws draws: 60060 triangles in 8 draws go 7508 at a
    // time, with 7504 in the last. It is at least 1, so the loop in frame moves on even with more
    // draws than triangles.
    const GLsizei perDraw = (triangles + f.draws - 1) / f.draws;
    auto frame = [&] {
        glViewport(0, 0, window->width(), window->height());
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
        for (GLsizei from = 0; from < triangles; from += perDraw) {
            const GLsizei count = std::min(perDraw, triangles - from);
            // The last argument is a byte offset into the bound index buffer: the second draw of
            // the default run starts at 7508 * 3 * 4 = 90096.
            glDrawElements(GL_TRIANGLES, count * 3, GL_UNSIGNED_INT,
                           reinterpret_cast<void*>(static_cast<size_t>(from) * 3 * sizeof(std::uint32_t)));
        }
    };
    // A few frames first, so the driver has compiled and placed everything before the clock starts.
    for (int i = 0; i < 10; ++i) {
        window->PumpEvents(world);
        frame();
        window->Swap();
    }
    // Otherwise warm-up frames still in flight would be charged to the timed run.
    window->Finish();
    using Clock = std::chrono::steady_clock;
    const auto start = Clock::now();
    long long frames = 0;
    // The time is tested between frames, so the run can go past f.seconds.
    while (!window->quitRequested() &&
           std::chrono::duration<double>(Clock::now() - start).count() < f.seconds) {
        window->PumpEvents(world);
        frame();
        window->Swap();
        ++frames;
    }
    // A swapped frame may not be drawn yet; waiting before the clock is read makes the time cover
    // every frame counted.
    window->Finish();
    const double seconds = std::chrono::duration<double>(Clock::now() - start).count();
    // The draw count is worked out again because rounding can leave fewer than asked for: 10
    // triangles in 8 draws would go 2 at a time, in 5 draws.
    std::cout << "floor: " << triangles << " triangles in " << (triangles + perDraw - 1) / perDraw
              << " draws, " << f.layers << (f.layers == 1 ? " layer" : " layers") << " at " << window->width()
              << "x" << window->height() << (window->offscreen() ? " offscreen" : "") << ": " << frames
              << " frames drawn in " << seconds << " s: " << frames / seconds << " fps\n";
    glDeleteProgram(program);
    glDeleteBuffers(1, &vbo);
    glDeleteBuffers(1, &ibo);
    glDeleteVertexArrays(1, &vao);
    return 0;
}
