#pragma once
// Texture: RGBA8 pixels on the CPU side, and the handle of a backend's copy on the GPU side.
//
// Rows run bottom to top, as screen positions and a framebuffer read do: pixel (0, 0) is the
// bottom-left corner. Editing the pixels bumps the version; a backend uploads when the version it
// holds is older, and its release callback runs when the handle is replaced or the texture dies.

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/core/math.h"

namespace platform {

class Texture final {
public:
    using GpuRelease = std::function<void(std::uint64_t handle)>;

    // Larger sides are refused: no device draws them and the size would overflow on the web.
    static constexpr int kMaxSide = 16384;

    Texture() = default;
    // Transparent black; throws std::invalid_argument for a negative or oversized side.
    Texture(int width, int height, std::string name = "Texture");
    ~Texture();
    Texture(const Texture&) = delete;  // a copy would share the GPU handle
    Texture& operator=(const Texture&) = delete;

    // A picture painted when its pixels are first needed (an upload, a read, an edit), so a screen
    // that is built but never drawn (a headless run) costs no painting. `paint` returns width ×
    // height × 4 bytes; it throws, or returns another size, as SetPixels would. Throws as the
    // constructor does for the size.
    using Painter = std::function<std::vector<std::uint8_t>()>;
    static std::shared_ptr<Texture> Painted(int width, int height, std::string name, Painter paint);
    bool painted() const { return !paint_; }

    std::string name;

    int width() const { return width_; }
    int height() const { return height_; }

    // ---- CPU side

    // Clears to transparent black; throws as the constructor does.
    void Resize(int width, int height);
    // Takes width × height × 4 bytes; throws std::invalid_argument when the size does not match.
    void SetPixels(int width, int height, std::vector<std::uint8_t> rgba);
    const std::vector<std::uint8_t>& pixels() const {
        Paint();
        return pixels_;
    }

    // Throw std::out_of_range naming the texture outside 0..width-1, 0..height-1.
    Color GetPixel(int x, int y) const;
    void SetPixel(int x, int y, Color color);
    void Fill(Color color);

    // A copy of the CPU side, without the GPU handle.
    std::shared_ptr<Texture> Clone() const;

    std::uint64_t version() const { return version_; }
    void Touch() { ++version_; }
    // A texture still as its painter left it lets go of its pixels (a backend holding its own copy
    // calls this); they are painted again when next needed. Others keep theirs.
    void ForgetPaintedPixels() const;

    // ---- GPU side, for backends

    // Replaces (and releases) any earlier handle; the handle holds the current version.
    void AttachGpu(std::uint64_t handle, GpuRelease release);
    void ReleaseGpu();
    std::uint64_t gpuHandle() const { return gpuHandle_; }
    bool hasGpu() const { return gpuHandle_ != 0; }
    // The pixels changed since the GPU copy was made.
    bool NeedsUpload() const { return gpuHandle_ == 0 || uploadedVersion_ != version_; }
    void MarkUploaded() { uploadedVersion_ = version_; }

private:
    size_t Offset(int x, int y) const;
    // Runs a pending painter (once; a reader of a const texture may be the first to need it).
    void Paint() const {
        if (paint_) PaintNow();
    }
    void PaintNow() const;

    int width_ = 0;
    int height_ = 0;
    mutable std::vector<std::uint8_t> pixels_;
    mutable Painter paint_;
    mutable Painter repaint_;  // the painter of the pixels held, until they are edited
    std::uint64_t version_ = 1;
    std::uint64_t gpuHandle_ = 0;
    std::uint64_t uploadedVersion_ = 0;
    GpuRelease release_;
};

using TexturePtr = std::shared_ptr<Texture>;

}  // namespace platform
