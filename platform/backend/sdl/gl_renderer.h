#pragma once
// GlRenderer: draws one World into the current GL context's window, as the world's last Render step.
//
// It is a WorldSystem so the frame order holds without the host's help: other systems move things
// in earlier phases (particles, the camera brain), this one draws in Render (Order 1000, after every
// other system's Render), and pending frame captures are read in EndOfFrame, before the sequences
// that wait for the end of the frame resume. Install it with `world.System<GlRenderer>()` while the
// window's context is current; the window must outlive the world.
//
// What a frame draws, in order: the shadow map of the main directional light (when the render
// pipeline asks for shadows), opaque meshes grouped by mesh and material into instanced draws
// (nearest group first), the sky where nothing was drawn, alpha-blended and additive meshes back to
// front, particles, then in window pixels the UI's draw list and whatever covers the game (the
// advert). Lighting is per vertex (low-poly models; software renderers on weak machines); fog,
// shadows and textures are per pixel.

#include "platform/backend/sdl/gl_api.h"

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "platform/backend/sdl/overlay_painter.h"
#include "platform/device/quality_settings.h"
#include "platform/render/render_components.h"
#include "platform/render/texture.h"
#include "platform/scene/world.h"
#include "platform/ui/ui_draw_list.h"

namespace platform {

// Counters of the last drawn frame.
struct RenderStats {
    int drawCalls = 0;  // every glDraw* of the frame: shadow pass, sky, particles and UI included
    int shadowDrawCalls = 0;
    int instances = 0;  // meshes drawn (after culling)
    int culled = 0;     // renderers outside the view
    long long triangles = 0;
    int particles = 0;
    int meshUploads = 0;  // meshes sent to the GPU this frame (new or edited)
    int textures = 0;     // textures and glyph atlases held on the GPU after the frame
};

// A drawn frame read back, top row first (as image files store it), 4 bytes per pixel (RGBA).
struct FramePixels {
    int width = 0;
    int height = 0;
    std::vector<std::uint8_t> rgba;
};

class Device;
class ParticleDrawer;
class GlTextureCache;
// Draws what covers the game (advert, banner) on top of the UI, in window pixels.
using OverlayHook = std::function<void(OverlayPainter&)>;

class GlRenderer final : public WorldSystem {
public:
    explicit GlRenderer(World& world);
    ~GlRenderer() override;
    GlRenderer(const GlRenderer&) = delete;
    GlRenderer& operator=(const GlRenderer&) = delete;

    void Render() override;
    void EndOfFrame() override;
    int Order() const override { return 1000; }

    // The render pipeline to follow. Without a source, the world's Device service (when attached)
    // gives its active pipeline (quality level first, then the graphics default); when neither
    // yields one, RenderPipelineAsset's own defaults apply.
    void SetPipelineSource(std::function<RenderPipelineHandle()> source) {
        pipelineSource_ = std::move(source);
    }
    void SetOverlayHook(OverlayHook hook) { overlayHook_ = std::move(hook); }
    // On a software rasteriser the device's pipeline loses MSAA and shadows, which a CPU draws at a
    // few frames a second, unless this is on. Set it before the first frame.
    void SetFullQuality(bool on) { fullQuality_ = on; }

    // ---- captures, read at the end of this frame (after the UI and the overlay are drawn)

    // `done` runs in this world's EndOfFrame phase with the frame, top row first.
    void RequestCapture(std::function<void(const FramePixels&)> done);
    // A texture of the window's size, transparent until this frame's end fills it with the picture
    // (bottom row first, as textures keep their rows).
    TexturePtr CaptureIntoTexture();

    const RenderStats& lastFrame() const { return stats_; }
    // The drawable's size in pixels, as last drawn.
    int width() const { return width_; }
    int height() const { return height_; }

private:
    struct GpuMesh;
    struct DrawItem;
    struct Group;
    struct LitProgram;
    struct Programs;
    struct FrameLights;
    struct FrameUniforms;

    struct FrameView {
        Vec3 position{0.0f}, forward{0, 0, 1};
        Quat rotation{1, 0, 0, 0};
        Mat4 view{1.0f}, viewProj{1.0f};
    };

    void RefreshSize();
    // The frame's passes, in the order DrawFrame runs them.
    void DrawFrame();
    const RenderPipelineAsset& ChoosePipeline(Device* device);
    FrameView ViewOf(const Camera& camera) const;
    void BeginScene(const Camera* camera);
    void DrawOpaque(const FrameView& view);
    void DrawParticles(const FrameView& view);
    void ResolveScene();
    void DrawOverlay();
    void EnsureTargets(int width, int height, const RenderPipelineAsset& pipeline);
    GpuMesh* Upload(const MeshPtr& mesh);
    // Point lights: the nearest few, as many as both the pipeline and the quality level allow.
    void GatherLights(const RenderPipelineAsset& pipeline, int pixelLights, Vec3 cameraPosition);
    void CollectRenderers(const Mat4& viewProj, Vec3 cameraPosition, Vec3 cameraForward);
    void BuildGroups(std::vector<DrawItem*>& items, std::vector<Group>& groups, bool shadowPass);
    void BindGroup(const Group& group);
    void DrawGroups(const Group* groups, size_t count, bool shadowPass, const Vec4* planes);
    void Draw(GLsizei firstIndex, GLsizei indexCount, int instances, bool shadowPass);
    void DrawShadowMap(const RenderPipelineAsset& pipeline, Vec3 cameraPosition, Vec3 cameraForward);
    void DrawSky(const Mat4& viewProj, Vec3 cameraPosition);
    void DrawTransparent();
    void DrawUi();
    LitProgram& Lit(int variant);
    GLuint DepthProgram();
    GLuint SkyProgram();
    void SetFrameUniforms(LitProgram& lit);
    LitProgram& UseMaterial(const Material& material);
    void UploadInstances();
    void ReadCaptures();
    void ReadFrame(FramePixels& frame);
    void CollectGarbage();

    World& world_;
    bool softwareRasteriser_ = false;
    bool fullQuality_ = false;
    std::string rasteriserName_;
    RenderPipelineHandle chosenPipeline_;
    RenderPipelineAsset cappedPipeline_;
    void* context_ = nullptr;  // the GL context the objects below belong to
    bool failed_ = false;
    std::unique_ptr<Programs> programs_;
    std::unique_ptr<GlTextureCache> textures_;
    std::unique_ptr<ParticleDrawer> particles_;
    std::unique_ptr<OverlayPainter> painter_;

    std::unordered_map<const Mesh*, std::unique_ptr<GpuMesh>> meshes_;
    GLuint instanceBuffer_ = 0;
    size_t instanceCapacity_ = 0;  // bytes
    GLuint emptyVao_ = 0;

    // Shadow map of the main directional light.
    GLuint shadowTexture_ = 0, shadowFbo_ = 0;
    int shadowSize_ = 0;
    bool shadowsOn_ = false;
    bool shortIndices_ = false;  // the bound group's mesh has 16-bit indices
    int shadowFilter_ = 0;       // GL_NEAREST (hard) or GL_LINEAR (soft: the driver's 2×2 comparison)
    Mat4 shadowMatrix_{1.0f};
    std::array<Vec4, 6> viewPlanes_{}, shadowPlanes_{};  // frustums of the frame, planes facing in
    std::array<Vec4, 6> fogPlanes_{};  // the view's, its far plane where the fog becomes full
    float shadowTexelWorld_ = 0.0f;

    // Scene target when the pipeline draws at another scale or multisampled; 0 = the window.
    GLuint sceneFbo_ = 0, sceneColor_ = 0, sceneDepth_ = 0;
    GLuint resolveFbo_ = 0, resolveColor_ = 0;
    int sceneWidth_ = 0, sceneHeight_ = 0, sceneSamples_ = 0;

    // Per-frame lists, kept to reuse their memory.
    std::vector<DrawItem> items_;
    std::vector<DrawItem*> opaque_, transparent_, casters_;
    std::vector<Group> groups_, shadowGroups_;
    std::vector<float> instanceData_;
    std::unique_ptr<FrameLights> lights_;
    std::unique_ptr<FrameUniforms> frameUniforms_;
    UiDrawList uiList_;
    std::vector<OverlayPainter::IndexedBatch> uiBatches_;

    std::function<RenderPipelineHandle()> pipelineSource_;
    OverlayHook overlayHook_;
    std::vector<std::function<void(const FramePixels&)>> captures_;
    std::vector<TexturePtr> textureCaptures_;
    FramePixels captureBuffer_;

    RenderStats stats_;
    int width_ = 1, height_ = 1;
    int frame_ = 0;
};

}  // namespace platform
