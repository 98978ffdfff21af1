#pragma once
// ScreenCapture: the drawn frame into a Texture that an Image can show (the outcome panels' backdrops).
//
//     co_await WaitEndOfFrame();
//     backdrop->sprite = world().System<ScreenCapture>().CaptureScreenshotAsTexture();
//
// Asked for once this frame has been drawn (from an end-of-frame step), the picture is read at once;
// asked for earlier, the texture is filled at this frame's end, after drawing. Without a renderer
// (headless) the texture keeps the screen's size and stays transparent.

#include <functional>
#include <vector>

#include "platform/render/texture.h"
#include "platform/scene/world.h"

namespace platform {

class ScreenCapture final : public WorldSystem {
public:
    using Reader = std::function<void(Texture& into)>;

    explicit ScreenCapture(World& world) : world_(world) {}

    TexturePtr CaptureScreenshotAsTexture();

    // ---- the renderer's side

    // Reads the frame drawn last into the texture, resizing it to the frame.
    void SetReader(Reader reader) { reader_ = std::move(reader); }
    // The renderer has drawn this frame.
    void FrameDrawn() { drawnFrame_ = world_.time().frameCount; }
    // After the renderer's own end of frame.
    int Order() const override { return 1001; }
    void EndOfFrame() override;

private:
    bool DrawnThisFrame() const { return reader_ && drawnFrame_ == world_.time().frameCount; }

    World& world_;
    Reader reader_;
    int drawnFrame_ = -1;
    std::vector<TexturePtr> pending_;
};

}  // namespace platform
