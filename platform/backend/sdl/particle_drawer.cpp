/*
 * Draws a world's particles as camera-facing quads in as few draw calls as their depth order
 * allows. Draw collects the active systems that hold particles into runs_, sorts them, and expands
 * them into one vertex stream in that same order. It then walks the runs again and issues one
 * indexed draw for each stretch of neighbours sharing a material. Prepare builds the GL objects
 * the first time something is to be drawn, so Draw needs a current context, and so does the
 * destructor once Prepare has run.
 */
#include "platform/backend/sdl/particle_drawer.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <glm/gtc/type_ptr.hpp>

#include "platform/backend/sdl/gl_program.h"
#include "platform/backend/sdl/gl_textures.h"
#include "platform/render/particle_system.h"

namespace platform {

namespace {

// vDepth is the distance in front of the camera along its view axis. View space looks down
// negative z, so a point at z = -12 gets depth 12, the unit the fog range is given in.
const char* const kVertex = R"(
layout(location = 0) in vec3 aPosition;
layout(location = 1) in vec2 aUv;
layout(location = 2) in vec4 aColor;
uniform mat4 uViewProj;
uniform mat4 uView;
out vec2 vUv;
out vec4 vColor;
out float vDepth;
void main() {
    vUv = aUv;
    vColor = aColor;
    vDepth = -(uView * vec4(aPosition, 1.0)).z;
    gl_Position = uViewProj * vec4(aPosition, 1.0);
}
)";

// Alpha-blended particles fade into the fog's colour; additive ones (uFogColor.a = 0) fade out.
const char* const kFragment = R"(
in vec2 vUv;
in vec4 vColor;
in float vDepth;
uniform sampler2D uTexture;
uniform vec4 uFogColor;
uniform vec2 uFog;
out vec4 fragColor;
void main() {
    vec4 c = vColor * texture(uTexture, vUv);
    float f = clamp(1.0 - (vDepth - uFog.x) * uFog.y, 0.0, 1.0);
    if (uFogColor.a > 0.5) c.rgb = mix(uFogColor.rgb, c.rgb, f); else c.a *= f;
    fragColor = c;
}
)";

constexpr int kDotSize = 32;

}  // namespace

ParticleDrawer::ParticleDrawer() = default;

// On the first frame that shows particles: many scenes (and a start-up's first frames) have none.
void ParticleDrawer::Prepare() {
    // A nonzero program_ marks the whole set of GL objects as built, and the destructor relies on
    // the same mark.
    if (program_) return;
    program_ = gl::BuildProgram("particles", kVertex, kFragment);
    uViewProj_ = gl::Uniform(program_, "uViewProj");
    uView_ = gl::Uniform(program_, "uView");
    uFogColor_ = gl::Uniform(program_, "uFogColor");
    uFog_ = gl::Uniform(program_, "uFog");
    uTexture_ = gl::Uniform(program_, "uTexture");

    // Stride and offsets come from Vertex itself. Draw fills Vertex by member position, so its
    // member order must also match that initialiser.
    const gl::StreamedBuffers buffers =
        gl::MakeStreamedBuffers(3, sizeof(Vertex), offsetof(Vertex, u), offsetof(Vertex, r));
    vao_ = buffers.vao;
    vbo_ = buffers.vbo;
    ibo_ = buffers.ibo;

    // The default look: a white dot whose alpha falls off smoothly towards its rim.
    std::vector<std::uint8_t> dot(kDotSize * kDotSize * 4, 255);
    for (int y = 0; y < kDotSize; ++y)
        for (int x = 0; x < kDotSize; ++x) {
            // Texel centres are mapped to -1..1: x = 0 gives -0.96875 and x = 31 gives 0.96875, so
            // the dot is symmetric about the texture's middle.
            const float dx = (static_cast<float>(x) + 0.5f) / kDotSize * 2.0f - 1.0f;
            const float dy = (static_cast<float>(y) + 0.5f) / kDotSize * 2.0f - 1.0f;
            // Corner texels lie farther than 1 from the middle; the clamp keeps their t at 0
            // instead of going negative.
            const float t = std::clamp(1.0f - std::sqrt(dx * dx + dy * dy), 0.0f, 1.0f);
            // Only the alpha byte changes. The smoothstep curve is flat at both ends: t = 0.5
            // gives 127, and t = 0 gives 0.
            dot[(static_cast<size_t>(y) * kDotSize + x) * 4 + 3] =
                static_cast<std::uint8_t>(255.0f * t * t * (3 - 2 * t));
        }
    glGenTextures(1, &dot_);
    glBindTexture(GL_TEXTURE_2D, dot_);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, kDotSize, kDotSize, 0, GL_RGBA, GL_UNSIGNED_BYTE, dot.data());
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    glBindTexture(GL_TEXTURE_2D, 0);
}

ParticleDrawer::~ParticleDrawer() {
    if (!program_) return;
    glDeleteTextures(1, &dot_);
    gl::DeleteStreamedBuffers({vao_, vbo_, ibo_});
    glDeleteProgram(program_);
}

int ParticleDrawer::Draw(World& world, const ParticleView& view, GlTextureCache& textures, int& drawn) {
    // Cleared before the early returns, so a frame without particles reports zero.
    drawn = 0;
    auto* simulation = world.FindSystem<ParticleSimulation>();
    if (!simulation) return 0;
    runs_.clear();
    size_t quads = 0;
    for (const auto& ref : simulation->systems()) {
        const ParticleSystem* system = ref.get();
        // Empty systems are left out here, so each run owns at least one quad and no draw below
        // has zero length.
        if (!system || !system->isActiveAndEnabled() || system->particleCount() == 0) continue;
        const Vec3 origin = system->transform().position();
        // This is signed depth along the view direction, not straight-line distance: with the
        // camera at the origin looking along +z, a system at (3, 0, 10) sorts as 10, not 10.44.
        runs_.push_back({system, glm::dot(origin - view.cameraPosition, view.cameraForward)});
        quads += static_cast<size_t>(system->particleCount());
    }
    if (runs_.empty()) return 0;
    Prepare();
    // Farthest first, so nearer effects blend over farther ones.
    std::sort(runs_.begin(), runs_.end(), [](const Run& a, const Run& b) { return a.distance > b.distance; });

    // The element buffer binding is stored in the vertex array, so the array must be bound before
    // the index buffer is touched.
    glBindVertexArray(vao_);
    // The index pattern is the same for every quad, so it is uploaded again only on growth. With
    // room for 100 quads and 120 needed, capacity becomes 200.
    if (quads > quadCapacity_) {
        quadCapacity_ = std::max(quads, quadCapacity_ * 2);
        std::vector<std::uint32_t> indices;
        indices.reserve(quadCapacity_ * 6);
        // Two triangles share the diagonal from corner 0 to corner 2; quad 1 yields 4, 5, 6, 4, 6,
        // 7.
        for (std::uint32_t q = 0; q < quadCapacity_; ++q)
            for (std::uint32_t i : {0u, 1u, 2u, 0u, 2u, 3u})
                indices.push_back(q * 4 + i);
        glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, ibo_);
        glBufferData(GL_ELEMENT_ARRAY_BUFFER, static_cast<GLsizeiptr>(indices.size() * sizeof(std::uint32_t)),
                     indices.data(), GL_STATIC_DRAW);
    }
    vertices_.clear();
    // Grown by doubling: a count that rises by a few each frame must not reallocate every frame.
    if (vertices_.capacity() < quads * 4) vertices_.reserve(std::max(quads * 4, vertices_.capacity() * 2));
    // Vertices follow the sorted order of runs_, which lets the draw loop address each run as a
    // contiguous range of quads.
    for (const Run& run : runs_) {
        const Mat4 toWorld = run.system->SimulationToWorld();
        const Material* material = run.system->material.get();
        Color tint = material ? material->color() : Color{};
        if (material && material->HasProperty("_TintColor")) {
            const Color t = material->GetColor("_TintColor");
            tint = {tint.r * t.r, tint.g * t.g, tint.b * t.b, tint.a * t.a};
        }
        for (const Particle& p : run.system->particles()) {
            // Only the centre goes through the matrix. The corners are added in world space, so a
            // scale in toWorld moves particles apart without enlarging them.
            const Vec3 c = Vec3(toWorld * Vec4(p.position, 1.0f));
            const Vec3 r = view.cameraRight * (p.size * 0.5f), u = view.cameraUp * (p.size * 0.5f);
            const float cr = p.color.r * tint.r, cg = p.color.g * tint.g, cb = p.color.b * tint.b,
                        ca = p.color.a * tint.a;
            // The corners go round the quad in the order that uvs and the index pattern expect;
            // change all three together.
            const Vec3 corners[4] = {c - r - u, c + r - u, c + r + u, c - r + u};
            const float uvs[4][2] = {{0, 0}, {1, 0}, {1, 1}, {0, 1}};
            for (int k = 0; k < 4; ++k)
                vertices_.push_back(
                    {corners[k].x, corners[k].y, corners[k].z, uvs[k][0], uvs[k][1], cr, cg, cb, ca});
        }
    }
    glBindBuffer(GL_ARRAY_BUFFER, vbo_);
    glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(vertices_.size() * sizeof(Vertex)),
                 vertices_.data(), GL_STREAM_DRAW);

    glUseProgram(program_);
    glUniformMatrix4fv(uViewProj_, 1, GL_FALSE, glm::value_ptr(view.viewProj));
    glUniformMatrix4fv(uView_, 1, GL_FALSE, glm::value_ptr(view.view));
    // With fog from 10 to 60 the scale is 0.02, so depth 35 keeps half the particle's own colour.
    // The minimum avoids dividing by zero when start and end coincide.
    const float span = std::max(view.fogEnd - view.fogStart, 0.001f);
    // A scale of zero makes the shader's fog factor 1 at every depth, which turns fog off without
    // a second program.
    glUniform2f(uFog_, view.fog ? view.fogStart : 0.0f, view.fog ? 1.0f / span : 0.0f);
    glUniform1i(uTexture_, 0);
    glActiveTexture(GL_TEXTURE0);
    glEnable(GL_BLEND);
    glEnable(GL_DEPTH_TEST);
    // Particles are still hidden by nearer depth already in the buffer, but do not write their
    // own, so overlapping quads blend instead of cutting each other out.
    glDepthMask(GL_FALSE);
    glDisable(GL_CULL_FACE);

    int calls = 0;
    size_t first = 0, end = 0;
    for (size_t i = 0; i < runs_.size(); ++i) {
        const ParticleSystem& system = *runs_[i].system;
        // first and end count quads, not vertices. This relies on particleCount() matching the
        // number of entries in particles().
        end += static_cast<size_t>(system.particleCount());
        // Neighbours that look alike share a draw.
        if (i + 1 < runs_.size() && runs_[i + 1].system->material == system.material) continue;
        const Material* material = system.material.get();
        GLuint texture = material && material->mainTexture ? textures.Get(*material->mainTexture) : 0;
        glBindTexture(GL_TEXTURE_2D, texture ? texture : dot_);
        if (material && material->blend == BlendMode::Additive) {
            glBlendFunc(GL_SRC_ALPHA, GL_ONE);
            glUniform4f(uFogColor_, 0, 0, 0, 0);
        } else {
            // Alpha has its own source factor: 0.5 over an opaque target stays 1, where the colour
            // factors would leave 0.75.
            glBlendFuncSeparate(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
            glUniform4f(uFogColor_, view.fogColor.r, view.fogColor.g, view.fogColor.b, 1.0f);
        }
        // With a bound index buffer the last argument is a byte offset. Runs of 10, 5 and 20
        // quads, the first two sharing a material, give 90 indices from byte 0, then 120 from byte
        // 360.
        glDrawElements(GL_TRIANGLES, static_cast<GLsizei>((end - first) * 6), GL_UNSIGNED_INT,
                       reinterpret_cast<void*>(first * 6 * sizeof(std::uint32_t)));
        ++calls;
        first = end;
    }
    drawn = static_cast<int>(quads);
    // Depth writes must come back on, because the mask also blocks clearing the depth buffer.
    glDepthMask(GL_TRUE);
    glDisable(GL_BLEND);
    glBindVertexArray(0);
    return calls;
}

}  // namespace platform
