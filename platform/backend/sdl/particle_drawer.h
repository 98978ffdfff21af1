#pragma once
// Particles as camera-facing quads: every playing system's live particles, farthest system first,
// alpha-blended or additive by their material (a soft round dot without one), under the scene's fog.

#include "platform/backend/sdl/gl_api.h"

#include <cstdint>
#include <vector>

#include "platform/core/math.h"

namespace platform {

class World;
class GlTextureCache;
class ParticleSystem;

struct ParticleView {
    Mat4 viewProj{1.0f};
    Mat4 view{1.0f};
    Vec3 cameraPosition{0.0f};
    Vec3 cameraRight{1, 0, 0};
    Vec3 cameraUp{0, 1, 0};
    Vec3 cameraForward{0, 0, 1};
    Color fogColor{};
    bool fog = false;
    float fogStart = 0, fogEnd = 1;
};

class ParticleDrawer final {
public:
    ParticleDrawer();
    ~ParticleDrawer();
    ParticleDrawer(const ParticleDrawer&) = delete;
    ParticleDrawer& operator=(const ParticleDrawer&) = delete;

    // Returns the draw calls made; `drawn` receives the number of particles.
    int Draw(World& world, const ParticleView& view, GlTextureCache& textures, int& drawn);

private:
    struct Vertex {
        float x, y, z;
        float u, v;
        float r, g, b, a;
    };
    struct Run {
        const ParticleSystem* system;
        float distance;
    };
    void Prepare();

    GLuint program_ = 0, vao_ = 0, vbo_ = 0, ibo_ = 0, dot_ = 0;
    GLint uViewProj_ = -1, uView_ = -1, uFogColor_ = -1, uFog_ = -1, uTexture_ = -1;
    size_t quadCapacity_ = 0;
    std::vector<Vertex> vertices_;
    std::vector<Run> runs_;
};

}  // namespace platform
