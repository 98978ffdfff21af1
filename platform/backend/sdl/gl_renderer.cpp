#include "platform/backend/sdl/gl_renderer.h"

#include "platform/render/mesh_cooking.h"
#include "platform/render/screen_capture.h"

#ifdef __EMSCRIPTEN__
#include <emscripten/emscripten.h>
#include <emscripten/html5.h>
#else
#include <SDL2/SDL.h>
#endif

#include <algorithm>
#include <array>
#include <cmath>
#include <cstddef>
#include <glm/gtc/matrix_transform.hpp>
#include <glm/gtc/type_ptr.hpp>
#include <limits>

#include "platform/backend/sdl/gl_program.h"
#include "platform/backend/sdl/gl_shaders.h"
#include "platform/backend/sdl/gl_textures.h"
#include "platform/backend/sdl/particle_drawer.h"
#include "platform/core/log.h"
#include "platform/device/device.h"
#include "platform/scene/service.h"

namespace platform {

namespace {

// The context the renderer's objects belong to, and its drawable's size in pixels: the window's on the
// desktop, the canvas's drawing buffer in the browser.
void* CurrentGlContext() {
#ifdef __EMSCRIPTEN__
    // The browser's context is an integer handle; it is widened to a pointer so that both builds
    // can store and compare it alike, with 0 becoming null for no context.
    return reinterpret_cast<void*>(static_cast<std::intptr_t>(emscripten_webgl_get_current_context()));
#else
    return SDL_GL_GetCurrentContext();
#endif
}

void CurrentDrawableSize(int& width, int& height) {
#ifdef __EMSCRIPTEN__
    // Without a current context the width and height are left as they were; RefreshSize then keeps
    // them at 1 or more.
    if (const auto context = emscripten_webgl_get_current_context())
        emscripten_webgl_get_drawing_buffer_size(context, &width, &height);
#else
    if (SDL_Window* window = SDL_GL_GetCurrentWindow()) SDL_GL_GetDrawableSize(window, &width, &height);
#endif
}

#ifdef __EMSCRIPTEN__
// clang-format off
EM_JS(void, tram_unmasked_renderer, (char* out, int size), {
    const info = GLctx.getExtension("WEBGL_debug_renderer_info");
    stringToUTF8(info ? String(GLctx.getParameter(info.UNMASKED_RENDERER_WEBGL)) : "", out, size);
});
// clang-format on
#endif

// The rasteriser's name. Browsers report "WebKit WebGL" for every GPU; the real name, where the browser
// tells it, comes from its debug extension.
std::string RasteriserName() {
#ifdef __EMSCRIPTEN__
    // The name stays empty when the browser does not offer the extension, and an empty name
    // matches none of the software rasterisers, so the GPU path is taken.
    char name[256] = "";
    tram_unmasked_renderer(name, sizeof name);
    return name;
#else
    // glGetString gives null on an error, which std::string must not be built from.
    const char* rasteriser = reinterpret_cast<const char*>(glGetString(GL_RENDERER));
    return rasteriser ? rasteriser : "";
#endif
}

}  // namespace

// ---- Helpers -------------------------------------------------------------------------------------

namespace {

using namespace gl_shaders;
constexpr GLsizei kInstanceStride = kInstanceFloats * sizeof(float);

Vec3 Rgb(Color c) {
    return {c.r, c.g, c.b};
}

// The view of a camera placed by a transform: it looks along the transform's forward (+z) with its
// right (+x) to the right of the screen and its up (+y) up, as the scene's content is laid out.
Mat4 ViewMatrix(Vec3 position, Quat rotation) {
    // GLM indexes a matrix as [column][row], so right, up and back are written as rows. The third
    // row is the reversed forward because GL looks along -z: a camera at (0, 0, -10) without
    // rotation sees the origin at view z = -10, in front of it. With +x kept to the right, this
    // basis is a mirror image (determinant -1), which is why front faces appear clockwise in
    // DrawFrame and DrawGroups.
    const Vec3 right = rotation * Vec3(1, 0, 0);
    const Vec3 up = rotation * Vec3(0, 1, 0);
    const Vec3 back = -(rotation * Vec3(0, 0, 1));
    Mat4 view(1.0f);
    view[0][0] = right.x, view[1][0] = right.y, view[2][0] = right.z;
    view[0][1] = up.x, view[1][1] = up.y, view[2][1] = up.z;
    view[0][2] = back.x, view[1][2] = back.y, view[2][2] = back.z;
    view[3][0] = -glm::dot(right, position);
    view[3][1] = -glm::dot(up, position);
    view[3][2] = -glm::dot(back, position);
    return view;
}

// A point is on the inner side when dot(normal, point) + d is zero or more.
struct Plane {
    Vec3 normal;
    float d;
};

// The six planes of a view-projection's frustum, pointing inwards.
void FrustumPlanes(const Mat4& m, Plane (&planes)[6]) {
    // A point is in view when each of its clip x, y and z lies between -w and w. Each bound is a
    // plane made of the fourth row plus or minus another: x >= -w becomes row3 + row0, x <= w
    // becomes row3 - row0.
    const Vec4 row0(m[0][0], m[1][0], m[2][0], m[3][0]);
    const Vec4 row1(m[0][1], m[1][1], m[2][1], m[3][1]);
    const Vec4 row2(m[0][2], m[1][2], m[2][2], m[3][2]);
    const Vec4 row3(m[0][3], m[1][3], m[2][3], m[3][3]);
    const Vec4 raw[6] = {row3 + row0, row3 - row0, row3 + row1, row3 - row1, row3 + row2, row3 - row2};
    for (int i = 0; i < 6; ++i) {
        // Dividing by the normal's length turns the plane value into a distance in world units,
        // which SphereVisible needs to compare it with a radius.
        const float length = glm::length(Vec3(raw[i]));
        planes[i] = {Vec3(raw[i]) / length, raw[i].w / length};
    }
}

// Packs each plane as (normal, d), the form in which DrawGroups tests the clusters; Plane itself
// exists only inside this source file.
void StorePlanes(const Plane (&planes)[6], std::array<Vec4, 6>& out) {
    for (int i = 0; i < 6; ++i)
        out[static_cast<size_t>(i)] = Vec4(planes[i].normal, planes[i].d);
}

// May keep a sphere that lies just outside a corner of the frustum, but never rejects one that
// reaches into it, so an error costs a draw and not a missing object.
bool SphereVisible(const Plane (&planes)[6], Vec3 center, float radius) {
    for (const Plane& p : planes)
        if (glm::dot(p.normal, center) + p.d < -radius) return false;
    return true;
}

// An opaque level rectangle drawn this frame (the ground); empty (min > max) when there is none.
struct GroundRect {
    Vec2 min{1.0f}, max{-1.0f};  // x and z
    float height = 0.0f;
};

// The world rectangle of a ground (bounds `min`, `max`) placed without turning, so that it stays a
// rectangle on the x and z axes; a turned one is left out, as is all but the first.
void NoteGround(Vec3 min, Vec3 max, const Mat4& model, GroundRect& ground) {
    if (ground.min.x <= ground.max.x) return;
    const bool unturned = model[0][1] == 0.0f && model[0][2] == 0.0f && model[1][0] == 0.0f &&
                          model[1][2] == 0.0f && model[2][0] == 0.0f && model[2][1] == 0.0f;
    if (!unturned || model[0][0] <= 0.0f || model[1][1] <= 0.0f || model[2][2] <= 0.0f) return;
    const Vec3 a = Vec3(model * Vec4(min, 1.0f)), b = Vec3(model * Vec4(max, 1.0f));
    ground.min = {a.x, a.z};
    ground.max = {b.x, b.z};
    ground.height = b.y;
}

// The columns are the images of the unit axes, so the longest one gives a radius that still
// encloses the mesh under uneven scale: a scale of (1, 3, 2) yields 3.
float MaxScale(const Mat4& m) {
    return std::max({glm::length(Vec3(m[0])), glm::length(Vec3(m[1])), glm::length(Vec3(m[2]))});
}

}  // namespace

// ---- Private types --------------------------------------------------------------------------------

struct GlRenderer::GpuMesh {
    std::weak_ptr<const Mesh> source;  // a freed mesh whose address is reused must not match
    std::uint64_t version = 0;
    GLuint vao = 0, vbo = 0, ibo = 0;
    GLsizei indexCount = 0;
    Vec3 center{0.0f};
    float radius = 0;
    bool flat = false;  // casts no shadow
    bool onSurface = false;
    bool groundPlane = false;
    Vec3 min{0.0f}, max{0.0f};  // bounds, of a ground plane only
    // A large mesh (a level's merged scenery) is cut into pieces by place, each culled on its own,
    // so the part behind the camera is not drawn. Empty for meshes drawn whole.
    std::vector<MeshCluster> clusters;
    int lastUsed = 0;
    bool shortIndices = false;  // 16 bits an index, for a mesh of at most 65,536 vertices
    bool released = false;      // the source's own copy is gone: this one stays while the source lives
};

// One renderer's draw for the current frame. The opaque, transparent and caster lists and the
// groups hold pointers into the item array, so nothing may be added to it once CollectRenderers
// has returned. An item can be invisible and still be here because it casts a shadow.
struct GlRenderer::DrawItem {
    GpuMesh* mesh;
    const Material* material;
    Mat4 model;
    float distance;  // from the camera along its forward axis, for ordering
    bool mirrored;   // negative scale turns the winding round
    bool visible;
    bool castShadows;
};

// A run of instances drawn with one mesh and one winding, and in the view with one material too.
// firstInstance counts whole instances from the start of the shared instance array, not floats or
// bytes.
struct GlRenderer::Group {
    GpuMesh* mesh;
    const Material* material;
    size_t firstInstance;
    int count;
    bool mirrored;  // negative scale: the winding appears the other way round
    float nearest;
    const Mat4* model;  // of the one instance of a mesh drawn by clusters
};

// A program value of 0 means not built yet; the locations have meaning only after Lit has built
// it. A location may be -1 in a variant whose shader leaves that uniform out.
struct GlRenderer::LitProgram {
    GLuint program = 0;
    GLint viewProj, view, cameraPosition, color, rimColor, lit, ambient, mainLightDirection, mainLightColor,
        lightCount, lightPosition, lightColor, shadowMatrix, shadowNormalOffset, fogColor, fog, shadowMap,
        mainTexture;
    int uniformsFrame = -1;  // the frame whose camera, lights and fog it holds
};

// Each program is built the first time a frame needs it: a start-up draws only what its first frames
// show, and a machine that never draws shadows never builds their variants.
struct GlRenderer::Programs {
    LitProgram lit[kLitVariants];
    LitProgram* current = nullptr;
    GLuint depth = 0, sky = 0;
    GLint depthViewProj = -1;
    GLint skyInverseViewProj = -1, skyCameraPosition = -1, skyHorizon = -1, skyZenith = -1, skyGround = -1;
    GLint skyGroundRect = -1, skyGroundHeight = -1;
};

// What every lit program of a frame shares, set on each the first time the frame uses it.
struct GlRenderer::FrameUniforms {
    Mat4 viewProj{1.0f};
    Vec4 viewDepth{0.0f};
    Vec3 cameraPosition{0.0f};
    GroundRect ground;
};

// Lights chosen for the frame. Slots from 0 to count - 1 are filled; a position with w = 0 is a
// direction towards the light, otherwise w is 1 / range². The struct is kept between frames, so
// the points list reuses its memory.
struct GlRenderer::FrameLights {
    Vec3 mainDirection{0, 1, 0};
    Vec3 mainColor{0.0f};
    bool hasMain = false;
    int count = 0;
    Vec4 position[kMaxExtraLights];
    Vec3 color[kMaxExtraLights];
    std::vector<std::pair<float, Light*>> points;  // by distance from the camera
};

// ---- Set-up -------------------------------------------------------------------------------------

GlRenderer::GlRenderer(World& world) : world_(world), lights_(std::make_unique<FrameLights>()) {
    context_ = CurrentGlContext();
    if (!context_) {
        LogError("renderer: no OpenGL context is current; nothing will be drawn");
        failed_ = true;
        return;
    }
    rasteriserName_ = RasteriserName();
    softwareRasteriser_ = rasteriserName_.find("llvmpipe") != std::string::npos ||
                          rasteriserName_.find("softpipe") != std::string::npos ||
                          rasteriserName_.find("swrast") != std::string::npos ||
                          rasteriserName_.find("SwiftShader") != std::string::npos;
    // Game code's captures read the frame this renderer drew last (the back buffer, before the swap).
    world.System<ScreenCapture>().SetReader([this](Texture& into) {
        ReadFrame(captureBuffer_);
        into.SetPixels(width_, height_, captureBuffer_.rgba);
    });
    programs_ = std::make_unique<Programs>();
    frameUniforms_ = std::make_unique<FrameUniforms>();

    glGenBuffers(1, &instanceBuffer_);
    glGenVertexArrays(1, &emptyVao_);
    textures_ = std::make_unique<GlTextureCache>();
    particles_ = std::make_unique<ParticleDrawer>();
    painter_ = std::make_unique<OverlayPainter>();

    items_.reserve(1024);
    instanceData_.reserve(1024 * kInstanceFloats);
}

GlRenderer::~GlRenderer() {
    // Taken back before anything else, also on the early returns below, because the reader
    // captured this object.
    if (auto* capture = world_.FindSystem<ScreenCapture>()) capture->SetReader({});
    if (failed_) return;
    // A context already gone took its objects with it; nothing may touch GL then.
    if (CurrentGlContext() != context_) {
        (void)textures_.release();
        (void)particles_.release();
        (void)painter_.release();
        // The mesh cache needs no such release: a GpuMesh holds plain GL names and its destruction
        // makes no GL call.
        return;
    }
    textures_.reset();
    particles_.reset();
    painter_.reset();
    for (auto& [key, mesh] : meshes_) {
        glDeleteVertexArrays(1, &mesh->vao);
        glDeleteBuffers(1, &mesh->vbo);
        glDeleteBuffers(1, &mesh->ibo);
    }
    glDeleteBuffers(1, &instanceBuffer_);
    glDeleteVertexArrays(1, &emptyVao_);
    glDeleteTextures(1, &shadowTexture_);
    glDeleteFramebuffers(1, &shadowFbo_);
    glDeleteFramebuffers(1, &sceneFbo_);
    glDeleteRenderbuffers(1, &sceneColor_);
    glDeleteRenderbuffers(1, &sceneDepth_);
    glDeleteFramebuffers(1, &resolveFbo_);
    glDeleteRenderbuffers(1, &resolveColor_);
    // Programs never built are 0, which GL ignores.
    for (LitProgram& lit : programs_->lit)
        glDeleteProgram(lit.program);
    glDeleteProgram(programs_->depth);
    glDeleteProgram(programs_->sky);
}

// Callbacks run in the order of their requests during EndOfFrame. They get a reference to the
// renderer's own buffer, which the next read overwrites, so a callback that wants the pixels later
// must copy them.
void GlRenderer::RequestCapture(std::function<void(const FramePixels&)> done) {
    captures_.push_back(std::move(done));
}

// The texture is handed out at once, sized to the drawable of this moment, and its pixels arrive
// in EndOfFrame. If the window is resized in between, SetPixels is given the new size.
TexturePtr GlRenderer::CaptureIntoTexture() {
    RefreshSize();
    auto texture = std::make_shared<Texture>(width_, height_, "Screen capture");
    textureCaptures_.push_back(texture);
    return texture;
}

// ---- Programs -----------------------------------------------------------------------------------

GlRenderer::LitProgram& GlRenderer::Lit(int variant) {
    LitProgram& lit = programs_->lit[variant];
    if (lit.program) return lit;
    std::string defines;
    if (variant & kShadowed) defines += "#define SHADOWS\n";
    if (variant & kTextured) defines += "#define TEXTURED\n";
    if (variant & kExtraLights) defines += "#define EXTRA_LIGHTS\n";
    if (variant & kRim) defines += "#define RIM\n";
    const GLuint id = gl::BuildProgram("lit", kLitVertex, kLitFragment, defines);
    lit.program = id;
    lit.viewProj = gl::Uniform(id, "uViewProj");
    lit.view = gl::Uniform(id, "uViewDepth");
    lit.cameraPosition = gl::Uniform(id, "uCameraPosition");
    lit.color = gl::Uniform(id, "uColor");
    lit.rimColor = gl::Uniform(id, "uRimColor");
    lit.lit = gl::Uniform(id, "uLit");
    lit.ambient = gl::Uniform(id, "uAmbient");
    lit.mainLightDirection = gl::Uniform(id, "uMainLightDirection");
    lit.mainLightColor = gl::Uniform(id, "uMainLightColor");
    lit.lightCount = gl::Uniform(id, "uLightCount");
    lit.lightPosition = gl::Uniform(id, "uLightPosition");
    lit.lightColor = gl::Uniform(id, "uLightColor");
    lit.shadowMatrix = gl::Uniform(id, "uShadowMatrix");
    lit.shadowNormalOffset = gl::Uniform(id, "uShadowNormalOffset");
    lit.fogColor = gl::Uniform(id, "uFogColor");
    lit.fog = gl::Uniform(id, "uFog");
    lit.shadowMap = gl::Uniform(id, "uShadowMap");
    lit.mainTexture = gl::Uniform(id, "uMainTexture");
    // The two samplers live on their own units: a 2D and a shadow sampler on one unit would make
    // every draw invalid.
    glUseProgram(id);
    programs_->current = &lit;
    if (lit.mainTexture >= 0) glUniform1i(lit.mainTexture, 0);
    if (lit.shadowMap >= 0) glUniform1i(lit.shadowMap, 1);
    return lit;
}

GLuint GlRenderer::DepthProgram() {
    Programs& p = *programs_;
    if (!p.depth) {
        p.depth = gl::BuildProgram("shadow depth", kDepthVertex, kDepthFragment);
        p.depthViewProj = gl::Uniform(p.depth, "uViewProj");
    }
    return p.depth;
}

GLuint GlRenderer::SkyProgram() {
    Programs& p = *programs_;
    if (!p.sky) {
        p.sky = gl::BuildProgram("sky", kSkyVertex, kSkyFragment,
                                 "#define SKY_CELLS " + std::to_string(kSkyCells) + "\n");
        p.skyInverseViewProj = gl::Uniform(p.sky, "uInverseViewProj");
        p.skyCameraPosition = gl::Uniform(p.sky, "uCameraPosition");
        p.skyHorizon = gl::Uniform(p.sky, "uHorizon");
        p.skyZenith = gl::Uniform(p.sky, "uZenith");
        p.skyGround = gl::Uniform(p.sky, "uGround");
        p.skyGroundRect = gl::Uniform(p.sky, "uGroundRect");
        p.skyGroundHeight = gl::Uniform(p.sky, "uGroundHeight");
    }
    return p.sky;
}

// ---- Meshes -------------------------------------------------------------------------------------

GlRenderer::GpuMesh* GlRenderer::Upload(const MeshPtr& mesh) {
    auto& slot = meshes_[mesh.get()];
    if (slot && slot->version == mesh->version && slot->source.lock() == mesh) {
        slot->lastUsed = frame_;
        return slot.get();
    }
    if (!slot) {
        slot = std::make_unique<GpuMesh>();
        glGenVertexArrays(1, &slot->vao);
        glGenBuffers(1, &slot->vbo);
        glGenBuffers(1, &slot->ibo);
        glBindVertexArray(slot->vao);
        glBindBuffer(GL_ARRAY_BUFFER, slot->vbo);
        glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, slot->ibo);
        gl::PointAtPackedVertices();
        for (GLuint a = kFirstInstanceLocation; a <= kLastInstanceLocation; ++a) {
            glEnableVertexAttribArray(a);
            glVertexAttribDivisor(a, 1);
        }
        glBindVertexArray(0);
    }
    GpuMesh& gpu = *slot;
    gpu.source = mesh;
    gpu.version = mesh->version;
    gpu.lastUsed = frame_;
    const CookedMesh cooked = CookMesh(*mesh);
    if (!cooked.valid)
        LogError("renderer: mesh \"", mesh->name, "\" has indices past its vertices; not drawn");
    gpu.center = cooked.center;
    gpu.radius = cooked.radius;
    gpu.flat = cooked.flat;
    gpu.onSurface = mesh->onSurface;
    gpu.groundPlane = mesh->groundPlane && cooked.flat;
    if (gpu.groundPlane) mesh->Bounds(gpu.min, gpu.max);
    gpu.clusters = cooked.clusters;

    glBindVertexArray(gpu.vao);
    glBindBuffer(GL_ARRAY_BUFFER, gpu.vbo);
    const std::vector<PackedVertex> packed = PackVertices(mesh->vertices);
    glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(packed.size() * sizeof(PackedVertex)),
                 packed.data(), GL_STATIC_DRAW);
    gpu.shortIndices = mesh->vertices.size() <= 65536;
    if (gpu.shortIndices) {
        const std::vector<std::uint16_t> indices(cooked.indices.begin(), cooked.indices.end());
        glBufferData(GL_ELEMENT_ARRAY_BUFFER, static_cast<GLsizeiptr>(indices.size() * sizeof(std::uint16_t)),
                     indices.empty() ? nullptr : indices.data(), GL_STATIC_DRAW);
    } else {
        glBufferData(GL_ELEMENT_ARRAY_BUFFER,
                     static_cast<GLsizeiptr>(cooked.indices.size() * sizeof(std::uint32_t)),
                     cooked.indices.empty() ? nullptr : cooked.indices.data(), GL_STATIC_DRAW);
    }
    glBindVertexArray(0);
    gpu.indexCount = static_cast<GLsizei>(cooked.indices.size());
    if (mesh->drawOnly) {
        // As with a texture's GPU side, the copy here stands for the mesh's data from now on.
        Mesh& source = const_cast<Mesh&>(*mesh);
        std::vector<Vertex>().swap(source.vertices);
        std::vector<std::uint32_t>().swap(source.indices);
        gpu.released = true;
    }

    ++stats_.meshUploads;
    return &gpu;
}

void GlRenderer::CollectGarbage() {
    // Meshes gone or unused for a few seconds are dropped; a level load frees the last level's.
    for (auto it = meshes_.begin(); it != meshes_.end();) {
        GpuMesh& gpu = *it->second;
        if (gpu.source.expired() || (!gpu.released && frame_ - gpu.lastUsed > 300)) {
            glDeleteVertexArrays(1, &gpu.vao);
            glDeleteBuffers(1, &gpu.vbo);
            glDeleteBuffers(1, &gpu.ibo);
            it = meshes_.erase(it);
        } else {
            ++it;
        }
    }
}

// ---- The frame -----------------------------------------------------------------------------------

void GlRenderer::Render() {
    if (failed_) return;
    // Said on the first frame, once the program has had its say on the quality.
    if (frame_ == 0 && softwareRasteriser_ && !fullQuality_)
        LogInfo("renderer: ", rasteriserName_,
                " draws on the CPU: no MSAA and no shadows (--full-quality keeps them)");
    ++frame_;
    stats_ = {};
    RefreshSize();
    DrawFrame();
    textures_->EndFrame();
    stats_.textures = textures_->held();
    world_.System<ScreenCapture>().FrameDrawn();
    if (frame_ % 120 == 0) CollectGarbage();
}

void GlRenderer::RefreshSize() {
    CurrentDrawableSize(width_, height_);
    // A minimised window may report a size of 0; at least one pixel keeps the aspect ratio and the
    // buffer sizes usable.
    width_ = std::max(width_, 1);
    height_ = std::max(height_, 1);
}

void GlRenderer::EndOfFrame() {
    // To be called after Render and before the buffers are swapped, since the pixels are read from
    // the back buffer and a swap leaves its contents undefined.
    if (captures_.empty() && textureCaptures_.empty()) return;
    if (!failed_) {
        ReadCaptures();
        return;
    }
    // Nothing is drawn: the captures stay transparent, and are not kept for a frame that never comes.
    captures_.clear();
    textureCaptures_.clear();
}

void GlRenderer::ReadFrame(FramePixels& frame) {
    frame.width = width_;
    frame.height = height_;
    frame.rgba.resize(static_cast<size_t>(width_) * 4 * static_cast<size_t>(height_));
    // Framebuffer 0 is the window, so captures show the finished picture at window size, with the
    // UI and the overlay, whatever the render scale.
    glBindFramebuffer(GL_READ_FRAMEBUFFER, 0);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadPixels(0, 0, width_, height_, GL_RGBA, GL_UNSIGNED_BYTE, frame.rgba.data());
    // Blending leaves arbitrary alpha values in the window's buffer; a captured picture is made
    // opaque.
    for (size_t i = 3; i < frame.rgba.size(); i += 4)
        frame.rgba[i] = 255;
}

void GlRenderer::ReadCaptures() {
    // An alias of the shared buffer. The textures are served first because the rows are turned
    // over in place further down, and from then on the buffer is no longer in GL's order.
    FramePixels& frame = captureBuffer_;
    ReadFrame(frame);
    const size_t row = static_cast<size_t>(width_) * 4;

    // Textures keep the bottom row first, as GL reads it.
    auto textures = std::move(textureCaptures_);
    // The list is moved out and emptied before use, so a capture requested while these are being
    // delivered is queued for the next frame rather than changing the list under the loop.
    textureCaptures_.clear();
    for (const TexturePtr& texture : textures)
        texture->SetPixels(width_, height_, frame.rgba);

    if (captures_.empty()) return;
    // Pictures are stored top row first.
    std::vector<std::uint8_t> swap(row);
    // Rows are exchanged from the outside in, so half the height is enough: with 5 rows, 0 swaps
    // with 4 and 1 with 3, and row 2 stays.
    for (int y = 0; y < height_ / 2; ++y) {
        std::uint8_t* top = frame.rgba.data() + static_cast<size_t>(y) * row;
        std::uint8_t* bottom = frame.rgba.data() + static_cast<size_t>(height_ - 1 - y) * row;
        std::copy(top, top + row, swap.data());
        std::copy(bottom, bottom + row, top);
        std::copy(swap.data(), swap.data() + row, bottom);
    }
    // Emptied before the callbacks run, so a callback may call RequestCapture; its request waits
    // for the next EndOfFrame.
    auto pending = std::move(captures_);
    captures_.clear();
    for (auto& done : pending)
        done(frame);
}

void GlRenderer::EnsureTargets(int width, int height, const RenderPipelineAsset& pipeline) {
    const int samples = std::clamp(pipeline.msaaSamples, 1, 8);
    const float scale = std::clamp(pipeline.renderScale, 0.25f, 2.0f);
    // The size to render at, which need not be the window's: 1920 × 1080 at a scale of 0.75
    // becomes 1440 × 810.
    const int w = std::max(1, static_cast<int>(std::lround(static_cast<float>(width) * scale)));
    const int h = std::max(1, static_cast<int>(std::lround(static_cast<float>(height) * scale)));
    // No off-screen target is needed when size and samples match the plain window. A sceneFbo_ of
    // 0 then means the window itself, and DrawFrame skips the copy at its end.
    if (samples == 1 && w == width && h == height) {
        if (sceneFbo_) {
            glDeleteFramebuffers(1, &sceneFbo_);
            glDeleteRenderbuffers(1, &sceneColor_);
            glDeleteRenderbuffers(1, &sceneDepth_);
            glDeleteFramebuffers(1, &resolveFbo_);
            glDeleteRenderbuffers(1, &resolveColor_);
            sceneFbo_ = sceneColor_ = sceneDepth_ = resolveFbo_ = resolveColor_ = 0;
        }
        sceneWidth_ = width, sceneHeight_ = height, sceneSamples_ = 1;
        return;
    }
    // sceneSamples_ holds the samples asked for, not those granted. If 8 are asked for and the
    // driver allows 4, comparing with 4 would rebuild the target in every frame.
    if (sceneFbo_ && sceneWidth_ == w && sceneHeight_ == h && sceneSamples_ == samples) return;
    if (!sceneFbo_) {
        glGenFramebuffers(1, &sceneFbo_);
        glGenRenderbuffers(1, &sceneColor_);
        glGenRenderbuffers(1, &sceneDepth_);
    }
    GLint maxSamples = 1;
    glGetIntegerv(GL_MAX_SAMPLES, &maxSamples);
    const int used = std::min(samples, std::max(1, static_cast<int>(maxSamples)));
    glBindRenderbuffer(GL_RENDERBUFFER, sceneColor_);
    // A sample count of 0 asks GL for ordinary single-sampled storage, as a scaled target without
    // MSAA needs.
    glRenderbufferStorageMultisample(GL_RENDERBUFFER, used > 1 ? used : 0, GL_RGBA8, w, h);
    glBindRenderbuffer(GL_RENDERBUFFER, sceneDepth_);
    glRenderbufferStorageMultisample(GL_RENDERBUFFER, used > 1 ? used : 0, GL_DEPTH_COMPONENT24, w, h);
    glBindFramebuffer(GL_FRAMEBUFFER, sceneFbo_);
    glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, sceneColor_);
    glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_RENDERBUFFER, sceneDepth_);
    // A multisampled target is resolved at its own size before it is scaled to the window. GLES (WebGL 2)
    // blits a multisampled target only into one of its own format, which the window's may not be.
    if (used > 1 && (w != width || h != height || !gl::IsDesktopGl())) {
        if (!resolveFbo_) {
            glGenFramebuffers(1, &resolveFbo_);
            glGenRenderbuffers(1, &resolveColor_);
        }
        glBindRenderbuffer(GL_RENDERBUFFER, resolveColor_);
        glRenderbufferStorage(GL_RENDERBUFFER, GL_RGBA8, w, h);
        glBindFramebuffer(GL_FRAMEBUFFER, resolveFbo_);
        glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, resolveColor_);
    } else if (resolveFbo_) {
        glDeleteFramebuffers(1, &resolveFbo_);
        glDeleteRenderbuffers(1, &resolveColor_);
        resolveFbo_ = resolveColor_ = 0;
    }
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    sceneWidth_ = w, sceneHeight_ = h, sceneSamples_ = samples;
}

void GlRenderer::GatherLights(const RenderPipelineAsset& pipeline, int pixelLights, Vec3 cameraPosition) {
    // The brightest directional light is the main one (it casts the shadows); the other directional
    // lights, and the point lights nearest the camera, fill the extra slots.
    FrameLights& l = *lights_;
    // Emptied by hand because the struct lives on between frames; with no main light its colour is
    // black, so it adds nothing to the shading.
    l.hasMain = false;
    l.mainDirection = Vec3(0, 1, 0);
    l.mainColor = Vec3(0.0f);
    l.count = 0;
    l.points.clear();
    const std::vector<Light*>& lights = world_.System<RenderRegistry>().lights.items();
    Light* main = nullptr;
    for (Light* light : lights) {
        if (light->type != LightType::Directional) continue;
        // The comparison is strict, so of two equally bright lights the first in the registry
        // stays the main one.
        if (!main || light->intensity > main->intensity) main = light;
    }
    if (main) {
        l.hasMain = true;
        // A light shines along its forward axis, while the shaders want the direction towards the
        // light, hence the minus sign.
        l.mainDirection = -(main->gameObject().transform().rotation() * Vec3(0, 0, 1));
        l.mainColor = Rgb(main->color) * main->intensity;
    }
    for (Light* light : lights) {
        if (light == main) continue;
        const Transform& t = light->gameObject().transform();
        if (light->type == LightType::Point) {
            l.points.push_back({Distance(t.position(), cameraPosition), light});
        } else if (l.count < kMaxExtraLights) {
            // The zero in w tells the shader that this is a direction. These lights take their
            // slots before the point lights, so many of them can crowd the point lights out.
            l.position[l.count] = Vec4(-(t.rotation() * Vec3(0, 0, 1)), 0.0f);
            l.color[l.count++] = Rgb(light->color) * light->intensity;
        }
    }
    // The smaller of the two settings, between 0 and 4: with 8 in the pipeline and 2 in the
    // quality level, 2 point lights are kept. The choice is made once per frame by distance to the
    // camera, so the same lights reach every object.
    const size_t budget =
        static_cast<size_t>(std::clamp(std::min(pipeline.additionalLightsPerObject, pixelLights), 0, 4));
    const size_t keep = std::min(l.points.size(), budget);
    // Orders just the nearest lights that will be kept and leaves the rest unsorted.
    std::partial_sort(l.points.begin(), l.points.begin() + static_cast<std::ptrdiff_t>(keep), l.points.end(),
                      [](const auto& a, const auto& b) { return a.first < b.first; });
    for (size_t i = 0; i < keep && l.count < kMaxExtraLights; ++i) {
        const Light& light = *l.points[i].second;
        // The floor avoids a division by zero for a light without range. A range of 5 stores w =
        // 1/25 = 0.04.
        const float range = std::max(light.range, 0.01f);
        l.position[l.count] = Vec4(light.gameObject().transform().position(), 1.0f / (range * range));
        l.color[l.count++] = Rgb(light.color) * light.intensity;
    }
}

void GlRenderer::CollectRenderers(const Mat4& viewProj, Vec3 cameraPosition, Vec3 cameraForward) {
    Plane planes[6];
    FrustumPlanes(viewProj, planes);
    StorePlanes(planes, viewPlanes_);
    // What lies on another surface is left out wholly beyond the fog: the view's far plane drawn in
    // to where the fog becomes full.
    Plane fogPlanes[6];
    std::copy(std::begin(planes), std::end(planes), std::begin(fogPlanes));
    const RenderSettings& settings = world_.System<RenderSettings>();
    const float fogEnd = glm::dot(cameraForward, cameraPosition) + settings.fogEndDistance;
    if (settings.fog && fogEnd < planes[5].d) fogPlanes[5] = {-cameraForward, fogEnd};
    StorePlanes(fogPlanes, fogPlanes_);
    frameUniforms_->ground = GroundRect{};
    items_.clear();
    for (MeshRenderer* renderer : world_.System<RenderRegistry>().renderers.items()) {
        MeshRenderer& r = *renderer;
        // A mesh only drawn has handed its data to its GPU copy.
        if (!r.mesh || !r.sharedMaterial || (r.mesh->indices.empty() && !r.mesh->drawOnly)) continue;
        GpuMesh* gpu = Upload(r.mesh);
        if (gpu->indexCount == 0) continue;
        const Mat4 model = r.gameObject().transform().LocalToWorldMatrix();
        const Vec3 center = Vec3(model * Vec4(gpu->center, 1.0f));
        const bool visible =
            SphereVisible(gpu->onSurface ? fogPlanes : planes, center, gpu->radius * MaxScale(model));
        const bool caster =
            shadowsOn_ && r.castShadows && !gpu->flat && r.sharedMaterial->blend == BlendMode::Opaque;
        if (visible && gpu->groundPlane && r.sharedMaterial->blend == BlendMode::Opaque)
            NoteGround(gpu->min, gpu->max, model, frameUniforms_->ground);
        if (!visible) ++stats_.culled;
        if (!visible && !caster) continue;
        items_.push_back({gpu, r.sharedMaterial.get(), model,
                          glm::dot(center - cameraPosition, cameraForward),
                          glm::determinant(glm::mat3(model)) < 0.0f, visible, caster});
    }
}

void GlRenderer::BuildGroups(std::vector<DrawItem*>& items, std::vector<Group>& groups, bool shadowPass) {
    groups.clear();
    std::sort(items.begin(), items.end(), [shadowPass](const DrawItem* a, const DrawItem* b) {
        if (!shadowPass && a->material != b->material) return a->material < b->material;
        if (a->mesh != b->mesh) return a->mesh < b->mesh;
        return a->mirrored < b->mirrored;
    });
    for (size_t i = 0; i < items.size();) {
        const DrawItem& first = *items[i];
        // Depth needs only the mesh: every material draws into the shadow map alike.
        // A mesh drawn by clusters is culled piece by piece with its own placement: one per group.
        auto same = [&](const DrawItem& other) {
            return other.mesh == first.mesh && other.mirrored == first.mirrored &&
                   (shadowPass || other.material == first.material) &&
                   (first.mesh->clusters.empty() || &other == &first);
        };
        Group group{first.mesh,     first.material, instanceData_.size() / kInstanceFloats, 0, first.mirrored,
                    first.distance, &first.model};
        for (; i < items.size() && same(*items[i]); ++i) {
            AppendInstance(instanceData_, items[i]->model);
            group.nearest = std::min(group.nearest, items[i]->distance);
            ++group.count;
        }
        groups.push_back(group);
    }
    // Nearest first, so hidden surfaces fail the depth test before they are shaded; flat meshes (the
    // ground) last, as everything standing on them hides them wherever it stands.
    if (!shadowPass)
        std::sort(groups.begin(), groups.end(), [](const Group& a, const Group& b) {
            if (a.mesh->flat != b.mesh->flat) return b.mesh->flat;
            return a.nearest < b.nearest;
        });
}

void GlRenderer::UploadInstances() {
    glBindBuffer(GL_ARRAY_BUFFER, instanceBuffer_);
    const size_t bytes = instanceData_.size() * sizeof(float);
    // Grows to at least double, so a scene that gains objects slowly does not change the buffer's
    // size every frame: from 1000 bytes, a need of 1100 gives 2000.
    if (bytes > instanceCapacity_) instanceCapacity_ = std::max(bytes, instanceCapacity_ * 2);
    // Fresh buffer storage each time, so the driver need not wait for the draws that read the last one.
    glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(instanceCapacity_), nullptr, GL_STREAM_DRAW);
    // The new store has no contents, so the whole array is sent again, including the instances of
    // passes already drawn.
    if (bytes) glBufferSubData(GL_ARRAY_BUFFER, 0, static_cast<GLsizeiptr>(bytes), instanceData_.data());
}

GlRenderer::LitProgram& GlRenderer::UseMaterial(const Material& material) {
    const GLuint texture = material.mainTexture ? textures_->Get(*material.mainTexture) : 0;
    const Color rim = material.HasProperty("_RimColor") ? material.GetColor("_RimColor") : Color{0, 0, 0, 0};
    LitProgram& lit = Lit((shadowsOn_ ? kShadowed : 0) | (texture ? kTextured : 0) |
                          (lights_->count > 0 ? kExtraLights : 0) | (rim.a > 0.0f ? kRim : 0));
    if (programs_->current != &lit) {
        glUseProgram(lit.program);
        programs_->current = &lit;
    }
    if (lit.uniformsFrame != frame_) SetFrameUniforms(lit);
    if (texture) {
        glActiveTexture(GL_TEXTURE0);
        glBindTexture(GL_TEXTURE_2D, texture);
    }
    Color color = material.color();
    // Alpha-blended and additive effects (a shield, a glow) carry their colour and opacity in
    // "_TintColor".
    if (material.HasProperty("_TintColor")) {
        const Color tint = material.GetColor("_TintColor");
        color = {color.r * tint.r, color.g * tint.g, color.b * tint.b, color.a * tint.a};
    }
    glUniform4f(lit.color, color.r, color.g, color.b, color.a);
    glUniform4f(lit.rimColor, rim.r, rim.g, rim.b, rim.a);
    glUniform1f(lit.lit, material.unlit ? 0.0f : 1.0f);
    return lit;
}

// The group's mesh with its instances' model matrices (4 columns) and normal matrices (3 columns).
void GlRenderer::BindGroup(const Group& group) {
    glBindVertexArray(group.mesh->vao);
    shortIndices_ = group.mesh->shortIndices;
    glBindBuffer(GL_ARRAY_BUFFER, instanceBuffer_);
    const size_t base = group.firstInstance * kInstanceStride;
    for (GLuint c = 0; c < 4; ++c)
        glVertexAttribPointer(4 + c, 4, GL_FLOAT, GL_FALSE, kInstanceStride,
                              reinterpret_cast<void*>(base + c * 4 * sizeof(float)));
    for (GLuint c = 0; c < 3; ++c)
        glVertexAttribPointer(8 + c, 3, GL_FLOAT, GL_FALSE, kInstanceStride,
                              reinterpret_cast<void*>(base + (16 + c * 3) * sizeof(float)));
}

void GlRenderer::DrawGroups(const Group* groups, size_t count, bool shadowPass, const Vec4* planes) {
    const Material* bound = nullptr;
    bool mirrored = false;
    // Back faces are culled in the view; the shadow map keeps both sides of what casts.
    if (shadowPass)
        glDisable(GL_CULL_FACE);
    else
        glEnable(GL_CULL_FACE);
    glFrontFace(GL_CW);
    for (size_t i = 0; i < count; ++i) {
        const Group& group = groups[i];
        if (!shadowPass && group.material != bound) {
            UseMaterial(*group.material);
            bound = group.material;
        }
        if (group.mirrored != mirrored) {
            mirrored = group.mirrored;
            glFrontFace(mirrored ? GL_CCW : GL_CW);
        }
        BindGroup(group);
        if (group.mesh->clusters.empty()) {
            Draw(0, group.mesh->indexCount, group.count, shadowPass);
        } else {
            // Neighbouring visible clusters are one range of the index buffer, so one draw.
            const Mat4& model = *group.model;
            const float scale = MaxScale(model);
            const Vec4* bounds = !shadowPass && group.mesh->onSurface ? fogPlanes_.data() : planes;
            GLsizei from = 0, to = 0;
            for (const MeshCluster& cluster : group.mesh->clusters) {
                bool visible = true;
                const Vec3 c = Vec3(model * Vec4(cluster.center, 1.0f));
                for (int p = 0; p < 6 && visible; ++p)
                    visible = glm::dot(Vec3(bounds[p]), c) + bounds[p].w >= -cluster.radius * scale;
                if (!visible) continue;
                if (cluster.firstIndex != to) {
                    if (to > from) Draw(from, to - from, 1, shadowPass);
                    from = cluster.firstIndex;
                }
                to = cluster.firstIndex + cluster.indexCount;
            }
            if (to > from) Draw(from, to - from, 1, shadowPass);
        }
        if (!shadowPass) stats_.instances += group.count;
    }
    glDisable(GL_CULL_FACE);
    glBindVertexArray(0);
}

void GlRenderer::Draw(GLsizei firstIndex, GLsizei indexCount, int instances, bool shadowPass) {
    const size_t indexSize = shortIndices_ ? sizeof(std::uint16_t) : sizeof(std::uint32_t);
    glDrawElementsInstanced(GL_TRIANGLES, indexCount, shortIndices_ ? GL_UNSIGNED_SHORT : GL_UNSIGNED_INT,
                            reinterpret_cast<void*>(static_cast<size_t>(firstIndex) * indexSize), instances);
    ++stats_.drawCalls;
    if (shadowPass)
        ++stats_.shadowDrawCalls;
    else
        stats_.triangles += static_cast<long long>(indexCount / 3) * instances;
}

void GlRenderer::DrawShadowMap(const RenderPipelineAsset& pipeline, Vec3 cameraPosition, Vec3 cameraForward) {
    const int size = std::clamp(pipeline.shadowResolution, 256, 4096);
    if (!shadowTexture_ || shadowSize_ != size) {
        if (!shadowTexture_) {
            glGenTextures(1, &shadowTexture_);
            glGenFramebuffers(1, &shadowFbo_);
        }
        glBindTexture(GL_TEXTURE_2D, shadowTexture_);
        glTexImage2D(GL_TEXTURE_2D, 0, GL_DEPTH_COMPONENT24, size, size, 0, GL_DEPTH_COMPONENT,
                     GL_UNSIGNED_INT, nullptr);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
        // Makes a lookup return the result of comparing the pixel's depth with the stored one, as
        // sampler2DShadow requires; GL_LEQUAL gives 1 for lit.
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_COMPARE_MODE, GL_COMPARE_REF_TO_TEXTURE);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_COMPARE_FUNC, GL_LEQUAL);
        // Zero is neither filter value, so the check below sets the filter for a new texture.
        shadowFilter_ = 0;
        glBindFramebuffer(GL_FRAMEBUFFER, shadowFbo_);
        glFramebufferTexture2D(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_TEXTURE_2D, shadowTexture_, 0);
        // The framebuffer has no colour attachment; without these two settings desktop GL may
        // treat it as incomplete.
        const GLenum none = GL_NONE;
        glDrawBuffers(1, &none);
        glReadBuffer(GL_NONE);
        shadowSize_ = size;
    }
    // Linear filtering on a comparing texture blends the results of neighbouring comparisons,
    // which softens the shadow's edge.
    const int filter = pipeline.softShadows ? GL_LINEAR : GL_NEAREST;
    if (filter != shadowFilter_) {
        glBindTexture(GL_TEXTURE_2D, shadowTexture_);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, filter);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, filter);
        shadowFilter_ = filter;
    }

    // An orthographic box around the part of the view within the shadow distance, snapped to whole
    // texels so shadow edges do not crawl as the camera moves.
    const float radius = std::clamp(pipeline.shadowDistance, 5.0f, 500.0f) * 0.5f;
    // The box is centred half the shadow distance ahead: a distance of 100 gives a radius of 50
    // and a box reaching from the camera to 100 units in front of it.
    const Vec3 center = cameraPosition + cameraForward * radius;
    const Vec3 toLight = lights_->mainDirection;
    // For a light almost straight above or below, world up is nearly parallel to its direction and
    // cannot fix the rotation, so z takes its place.
    const Quat rotation = LookRotation(-toLight, std::abs(toLight.y) > 0.99f ? Vec3(0, 0, 1) : kWorldUp);
    // The light's view sits at the world origin and only rotates, so the texel grid used for
    // snapping stays put while the camera moves.
    const Mat4 lightView = ViewMatrix(Vec3(0.0f), rotation);
    Vec3 centerInLight = Vec3(lightView * Vec4(center, 1.0f));
    const float texel = (2.0f * radius) / static_cast<float>(size);
    shadowTexelWorld_ = texel;
    // The centre moves in whole texels. With a radius of 50 and 2048 texels, one is 100 / 2048,
    // about 0.049 units.
    centerInLight.x = std::floor(centerInLight.x / texel) * texel;
    centerInLight.y = std::floor(centerInLight.y / texel) * texel;
    const float depthReach = radius + 150.0f;  // casters behind the box (tall buildings) still count
    // The view looks along -z, so distances from the light's view are negated z values; near and
    // far lie depthReach either side of the centre.
    const Mat4 projection =
        glm::ortho(centerInLight.x - radius, centerInLight.x + radius, centerInLight.y - radius,
                   centerInLight.y + radius, -centerInLight.z - depthReach, -centerInLight.z + depthReach);
    const Mat4 lightViewProj = projection * lightView;
    // Clip coordinates run from -1 to 1 and texture coordinates from 0 to 1; halving and adding
    // 0.5 maps one to the other, for depth as well.
    Mat4 bias(0.5f);
    bias[3] = Vec4(0.5f, 0.5f, 0.5f, 1.0f);
    shadowMatrix_ = bias * lightViewProj;

    Plane planes[6];
    FrustumPlanes(lightViewProj, planes);
    StorePlanes(planes, shadowPlanes_);
    casters_.clear();
    // Casters are tested against the light's box and not the camera's view, so an object behind
    // the camera can still throw its shadow into the picture.
    for (DrawItem& item : items_)
        if (item.castShadows && SphereVisible(planes, Vec3(item.model * Vec4(item.mesh->center, 1.0f)),
                                              item.mesh->radius * MaxScale(item.model)))
            casters_.push_back(&item);
    BuildGroups(casters_, shadowGroups_, true);
    UploadInstances();

    glBindFramebuffer(GL_FRAMEBUFFER, shadowFbo_);
    glViewport(0, 0, size, size);
    glEnable(GL_DEPTH_TEST);
    // glClear leaves depth alone while depth writes are off, so they are enabled first.
    glDepthMask(GL_TRUE);
    glDepthFunc(GL_LEQUAL);
    glClear(GL_DEPTH_BUFFER_BIT);
    glEnable(GL_POLYGON_OFFSET_FILL);
    // Pushes the stored depths slightly away from the light so that surfaces do not shade
    // themselves; the shader's normal offset serves the same end.
    glPolygonOffset(2.0f, 4.0f);
    glUseProgram(DepthProgram());
    // The depth program is bound now, so the next UseMaterial has to bind its lit program again.
    programs_->current = nullptr;
    glUniformMatrix4fv(programs_->depthViewProj, 1, GL_FALSE, glm::value_ptr(lightViewProj));
    DrawGroups(shadowGroups_.data(), shadowGroups_.size(), true, shadowPlanes_.data());
    glDisable(GL_POLYGON_OFFSET_FILL);
}

void GlRenderer::SetFrameUniforms(LitProgram& lit) {
    const FrameUniforms& frame = *frameUniforms_;
    const FrameLights& l = *lights_;
    const RenderSettings& settings = world_.System<RenderSettings>();
    // Keeps the division below defined when the fog's start and end are equal or reversed.
    const float span = std::max(settings.fogEndDistance - settings.fogStartDistance, 0.001f);
    glUniformMatrix4fv(lit.viewProj, 1, GL_FALSE, glm::value_ptr(frame.viewProj));
    glUniform4fv(lit.view, 1, glm::value_ptr(frame.viewDepth));
    glUniform3fv(lit.cameraPosition, 1, glm::value_ptr(frame.cameraPosition));
    glUniform3f(lit.ambient, settings.ambientLight.r, settings.ambientLight.g, settings.ambientLight.b);
    glUniform3fv(lit.mainLightDirection, 1, glm::value_ptr(l.mainDirection));
    glUniform3fv(lit.mainLightColor, 1, glm::value_ptr(l.mainColor));
    glUniform1i(lit.lightCount, l.count);
    // With no extra lights the arrays are left as they were; the shader's loop runs zero times and
    // does not read them.
    if (l.count > 0) {
        glUniform4fv(lit.lightPosition, l.count, glm::value_ptr(l.position[0]));
        glUniform3fv(lit.lightColor, l.count, glm::value_ptr(l.color[0]));
    }
    if (lit.shadowMatrix >= 0)
        glUniformMatrix4fv(lit.shadowMatrix, 1, GL_FALSE, glm::value_ptr(shadowMatrix_));
    // Three texels in world units, about 0.15 for a box of 100 units at 2048 texels. A wider
    // shadow distance or a smaller map enlarges the offset with the texel.
    if (lit.shadowNormalOffset >= 0) glUniform1f(lit.shadowNormalOffset, shadowTexelWorld_ * 3.0f);
    glUniform3f(lit.fogColor, settings.fogColor.r, settings.fogColor.g, settings.fogColor.b);
    if (settings.fog)
        glUniform2f(lit.fog, settings.fogStartDistance, 1.0f / span);
    else
        glUniform2f(lit.fog, 0.0f, 0.0f);
    lit.uniformsFrame = frame_;
}

void GlRenderer::DrawSky(const Mat4& viewProj, Vec3 cameraPosition) {
    const Material& sky = *world_.System<RenderSettings>().skybox;
    const Color tint = sky.HasProperty("_Tint") ? sky.GetColor("_Tint") : sky.color();
    // A light tint at the horizon (where fog of the same colour meets it), deepening towards the top.
    const Vec3 horizon = glm::mix(Rgb(tint), Vec3(1.0f), 0.15f);
    const Vec3 zenith = Rgb(tint) * Vec3(0.62f, 0.78f, 1.0f) * 0.92f;
    const Vec3 ground = Rgb(tint) * 0.85f;
    glUseProgram(SkyProgram());
    programs_->current = nullptr;
    glUniformMatrix4fv(programs_->skyInverseViewProj, 1, GL_FALSE, glm::value_ptr(glm::inverse(viewProj)));
    glUniform3fv(programs_->skyCameraPosition, 1, glm::value_ptr(cameraPosition));
    glUniform3fv(programs_->skyHorizon, 1, glm::value_ptr(horizon));
    glUniform3fv(programs_->skyZenith, 1, glm::value_ptr(zenith));
    glUniform3fv(programs_->skyGround, 1, glm::value_ptr(ground));
    const GroundRect& g = frameUniforms_->ground;
    glUniform4f(programs_->skyGroundRect, g.min.x, g.min.y, g.max.x, g.max.y);
    glUniform1f(programs_->skyGroundHeight, g.height);
    glDepthMask(GL_FALSE);
    glDepthFunc(GL_LEQUAL);
    glBindVertexArray(emptyVao_);
    glDrawArrays(GL_TRIANGLES, 0, kSkyCells * kSkyCells * 6);
    glBindVertexArray(0);
    glDepthMask(GL_TRUE);
    ++stats_.drawCalls;
}

void GlRenderer::DrawTransparent() {
    if (transparent_.empty()) return;
    // Farthest first; each is its own draw so the order holds across meshes.
    std::sort(transparent_.begin(), transparent_.end(),
              [](const DrawItem* a, const DrawItem* b) { return a->distance > b->distance; });
    groups_.clear();
    for (const DrawItem* item : transparent_) {
        groups_.push_back({item->mesh, item->material, instanceData_.size() / kInstanceFloats, 1,
                           item->mirrored, item->distance, &item->model});
        AppendInstance(instanceData_, item->model);
    }
    UploadInstances();
    const Color fog = world_.System<RenderSettings>().fogColor;
    glEnable(GL_BLEND);
    glDepthMask(GL_FALSE);
    for (const Group& group : groups_) {
        LitProgram& lit = UseMaterial(*group.material);
        if (group.material->blend == BlendMode::Additive) {
            glBlendFunc(GL_SRC_ALPHA, GL_ONE);
            glUniform3f(lit.fogColor, 0, 0, 0);  // added light fades out in fog rather than turning grey
        } else {
            glBlendFuncSeparate(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
            glUniform3f(lit.fogColor, fog.r, fog.g, fog.b);
        }
        glEnable(GL_CULL_FACE);
        glFrontFace(group.mirrored ? GL_CCW : GL_CW);
        BindGroup(group);
        glDrawElementsInstanced(GL_TRIANGLES, group.mesh->indexCount,
                                shortIndices_ ? GL_UNSIGNED_SHORT : GL_UNSIGNED_INT, nullptr, 1);
        ++stats_.drawCalls;
        ++stats_.instances;
        stats_.triangles += group.mesh->indexCount / 3;
        // The next material of this variant must not inherit the additive fog colour.
        glUniform3f(lit.fogColor, fog.r, fog.g, fog.b);
    }
    glDisable(GL_CULL_FACE);
    glBindVertexArray(0);
    glDepthMask(GL_TRUE);
    glDisable(GL_BLEND);
}

void GlRenderer::DrawUi() {
    // Laid out in window pixels and drawn after the scene has been copied, so the UI stays sharp
    // at a reduced render scale.
    BuildUiDrawList(world_, {static_cast<float>(width_), static_cast<float>(height_)}, uiList_);
    if (uiList_.batches.empty()) return;
    // The vertices are passed on as a plain float array, so a change to UiVertex must stop the
    // build here.
    static_assert(sizeof(UiVertex) == 8 * sizeof(float), "UI vertices are x, y, u, v, r, g, b, a");
    uiBatches_.clear();
    for (const UiBatch& batch : uiList_.batches) {
        // The atlas wins when a batch has both; 0 stands for a batch with neither.
        GLuint texture = 0;
        if (batch.atlas)
            texture = textures_->Get(*batch.atlas);
        else if (batch.texture)
            texture = textures_->Get(*batch.texture);
        uiBatches_.push_back({texture, batch.firstIndex, batch.indexCount});
    }
    painter_->Begin(width_, height_);
    stats_.drawCalls += painter_->DrawIndexed(reinterpret_cast<const float*>(uiList_.vertices.data()),
                                              uiList_.vertices.size(), uiList_.indices.data(),
                                              uiList_.indices.size(), uiBatches_.data(), uiBatches_.size());
}

// The pipeline this frame follows. On a software rasteriser MSAA and shadows are dropped from the
// device's choice unless the renderer was asked for full quality.
const RenderPipelineAsset& GlRenderer::ChoosePipeline(Device* device) {
    RenderPipelineHandle handle;
    if (pipelineSource_) {
        handle = pipelineSource_();
    } else if (device) {
        handle = device->ActiveRenderPipeline();
    }
    static const RenderPipelineAsset kDefaultPipeline{};
    const RenderPipelineAsset* chosen = handle ? handle.get() : &kDefaultPipeline;
    chosenPipeline_ = handle;  // keeps the asset alive for the frame
    if (softwareRasteriser_ && !fullQuality_ && !pipelineSource_ &&
        (chosen->msaaSamples > 1 || chosen->mainLightShadows)) {
        // A CPU draws 4x MSAA and soft shadows at a few frames a second; the device's choice keeps
        // its other settings.
        cappedPipeline_ = *chosen;
        cappedPipeline_.msaaSamples = 1;
        cappedPipeline_.mainLightShadows = false;
        chosen = &cappedPipeline_;
    }
    return *chosen;
}

GlRenderer::FrameView GlRenderer::ViewOf(const Camera& camera) const {
    const Transform& t = camera.gameObject().transform();
    FrameView v;
    v.position = t.position();
    v.rotation = t.rotation();
    v.forward = v.rotation * Vec3(0, 0, 1);
    v.view = ViewMatrix(v.position, v.rotation);
    const float aspect = static_cast<float>(sceneWidth_) / static_cast<float>(sceneHeight_);
    const float nearPlane = std::max(camera.nearClipPlane, 0.01f);
    const float farPlane = std::max(camera.farClipPlane, nearPlane + 0.01f);
    const Mat4 projection =
        glm::perspective(glm::radians(camera.VerticalFieldOfView(aspect)), aspect, nearPlane, farPlane);
    v.viewProj = projection * v.view;
    return v;
}

void GlRenderer::BeginScene(const Camera* camera) {
    glBindFramebuffer(GL_FRAMEBUFFER, sceneFbo_);
    glViewport(0, 0, sceneWidth_, sceneHeight_);
    glDepthMask(GL_TRUE);
    glDisable(GL_BLEND);
    const Color clear = camera ? camera->backgroundColor : Color{0, 0, 0, 1};
    glClearColor(clear.r, clear.g, clear.b, 1.0f);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
}

void GlRenderer::DrawOpaque(const FrameView& v) {
    opaque_.clear();
    transparent_.clear();
    for (DrawItem& item : items_) {
        if (!item.visible) continue;
        (item.material->blend == BlendMode::Opaque ? opaque_ : transparent_).push_back(&item);
    }
    BuildGroups(opaque_, groups_, false);
    UploadInstances();

    glBindFramebuffer(GL_FRAMEBUFFER, sceneFbo_);
    glViewport(0, 0, sceneWidth_, sceneHeight_);
    glEnable(GL_DEPTH_TEST);
    glDepthFunc(GL_LEQUAL);
    // The view mirrors the handedness meshes are wound in, so outward faces appear clockwise.
    glFrontFace(GL_CW);
    glCullFace(GL_BACK);
    frameUniforms_->viewProj = v.viewProj;
    frameUniforms_->viewDepth = {-v.view[0][2], -v.view[1][2], -v.view[2][2], -v.view[3][2]};
    frameUniforms_->cameraPosition = v.position;
    programs_->current = nullptr;
    if (shadowsOn_) {
        glActiveTexture(GL_TEXTURE1);
        glBindTexture(GL_TEXTURE_2D, shadowTexture_);
        glActiveTexture(GL_TEXTURE0);
    }
    DrawGroups(groups_.data(), groups_.size(), false, viewPlanes_.data());
}

void GlRenderer::DrawParticles(const FrameView& v) {
    const RenderSettings& settings = world_.System<RenderSettings>();
    ParticleView particleView;
    particleView.viewProj = v.viewProj;
    particleView.view = v.view;
    particleView.cameraPosition = v.position;
    particleView.cameraRight = v.rotation * Vec3(1, 0, 0);
    particleView.cameraUp = v.rotation * Vec3(0, 1, 0);
    particleView.cameraForward = v.forward;
    particleView.fog = settings.fog;
    particleView.fogColor = settings.fogColor;
    particleView.fogStart = settings.fogStartDistance;
    particleView.fogEnd = settings.fogEndDistance;
    stats_.drawCalls += particles_->Draw(world_, particleView, *textures_, stats_.particles);
    glDisable(GL_DEPTH_TEST);
    programs_->current = nullptr;
}

// A scene drawn into its own target (another scale, multisampled) is resolved and scaled to the window.
void GlRenderer::ResolveScene() {
    if (!sceneFbo_) return;
    glBindFramebuffer(GL_READ_FRAMEBUFFER, sceneFbo_);
    if (resolveFbo_) {
        glBindFramebuffer(GL_DRAW_FRAMEBUFFER, resolveFbo_);
        glBlitFramebuffer(0, 0, sceneWidth_, sceneHeight_, 0, 0, sceneWidth_, sceneHeight_,
                          GL_COLOR_BUFFER_BIT, GL_NEAREST);
        glBindFramebuffer(GL_READ_FRAMEBUFFER, resolveFbo_);
    }
    glBindFramebuffer(GL_DRAW_FRAMEBUFFER, 0);
    const bool sameSize = sceneWidth_ == width_ && sceneHeight_ == height_;
    glBlitFramebuffer(0, 0, sceneWidth_, sceneHeight_, 0, 0, width_, height_, GL_COLOR_BUFFER_BIT,
                      sameSize ? GL_NEAREST : GL_LINEAR);
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
}

void GlRenderer::DrawOverlay() {
    painter_->Begin(width_, height_);
    if (overlayHook_) overlayHook_(*painter_);
    stats_.drawCalls += painter_->Flush();
}

void GlRenderer::DrawFrame() {
    Device* device = nullptr;
    if (auto* service = world_.FindSystem<Service<Device>>(); service && *service) device = service->get();
    const RenderPipelineAsset& pipeline = ChoosePipeline(device);
    textures_->SetMipLimit(device ? device->Quality().masterTextureLimit : 0);
    EnsureTargets(width_, height_, pipeline);

    const Ref<Camera> cameraRef = Camera::Main(world_);
    const Camera* camera = cameraRef.get();
    BeginScene(camera);
    if (camera) {
        const FrameView view = ViewOf(*camera);
        GatherLights(pipeline, device ? device->Quality().pixelLightCount : 4, view.position);
        shadowsOn_ = pipeline.mainLightShadows && lights_->hasMain;
        instanceData_.clear();
        CollectRenderers(view.viewProj, view.position, view.forward);
        if (shadowsOn_) DrawShadowMap(pipeline, view.position, view.forward);
        DrawOpaque(view);
        if (world_.System<RenderSettings>().skybox) DrawSky(view.viewProj, view.position);
        DrawTransparent();
        DrawParticles(view);
    }
    ResolveScene();
    DrawUi();
    DrawOverlay();
    glUseProgram(0);
}

}  // namespace platform
