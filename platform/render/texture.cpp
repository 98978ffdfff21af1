/*
 * Holds an RGBA8 picture whose bytes may be made late by a stored painter, and tracks whether a
 * GPU copy still matches them. Reads and edits of single pixels run a pending painter first;
 * replacing the whole picture drops it instead. Edits bump the version, while painting does not,
 * since it only produces the content the texture already stood for. A backend attaches a handle at
 * the current version and may then let painted pixels go until they are needed again.
 */
#include "platform/render/texture.h"

#include <algorithm>
#include <cmath>
#include <stdexcept>

namespace platform {
namespace {

// Zero sides pass and give an empty picture. At the limit, 16384 x 16384 x 4 is 2^30 bytes, which
// still fits a 32-bit size_t.
void CheckSize(const std::string& name, int width, int height) {
    if (width < 0 || height < 0 || width > Texture::kMaxSide || height > Texture::kMaxSide)
        throw std::invalid_argument("texture '" + name + "': size " + std::to_string(width) + "x" +
                                    std::to_string(height) + " is outside 0.." +
                                    std::to_string(Texture::kMaxSide));
}

// Clamps to 0..1 and rounds to nearest: 0.5 gives 127.5, stored as 128.
std::uint8_t ToByte(float channel) {
    if (!(channel > 0.0f)) return 0;  // NaN too
    if (channel >= 1.0f) return 255;
    return static_cast<std::uint8_t>(std::lround(channel * 255.0f));
}

}  // namespace

Texture::Texture(int width, int height, std::string textureName) : name(std::move(textureName)) {
    Resize(width, height);
}

Texture::~Texture() {
    ReleaseGpu();
}

std::shared_ptr<Texture> Texture::Painted(int width, int height, std::string name, Painter paint) {
    CheckSize(name, width, height);
    // Default construction skips Resize, so no pixel memory is taken until the painter runs.
    auto texture = std::make_shared<Texture>();
    texture->name = std::move(name);
    texture->width_ = width;
    texture->height_ = height;
    texture->paint_ = std::move(paint);
    return texture;
}

void Texture::PaintNow() const {
    // The painter leaves the member before it runs, so a read of this texture from inside it finds
    // nothing pending and cannot recurse.
    Painter paint = std::move(paint_);
    paint_ = nullptr;
    repaint_ = nullptr;
    const size_t expected = static_cast<size_t>(width_) * static_cast<size_t>(height_) * 4;
    // A painter that fails leaves the texture transparent, never short of its size.
    pixels_.assign(expected, 0);
    std::vector<std::uint8_t> rgba = paint();
    if (rgba.size() != expected)
        throw std::invalid_argument("texture '" + name + "': painted " + std::to_string(rgba.size()) +
                                    " bytes for " + std::to_string(width_) + "x" + std::to_string(height_) +
                                    " RGBA pixels, expected " + std::to_string(expected));
    pixels_ = std::move(rgba);
    // Reached only on success: after a failure there is no painter to go back to, and the
    // transparent pixels stay.
    repaint_ = std::move(paint);
}

void Texture::ForgetPaintedPixels() const {
    if (!repaint_) return;
    paint_ = std::move(repaint_);
    repaint_ = nullptr;
    // Swapping with an empty vector frees the memory; clear() would keep the capacity.
    std::vector<std::uint8_t>().swap(pixels_);
}

void Texture::Resize(int width, int height) {
    CheckSize(name, width, height);
    // A painter left here would run on a later read and overwrite the cleared pixels.
    paint_ = repaint_ = nullptr;
    width_ = width;
    height_ = height;
    pixels_.assign(static_cast<size_t>(width) * static_cast<size_t>(height) * 4, 0);
    Touch();
}

void Texture::SetPixels(int width, int height, std::vector<std::uint8_t> rgba) {
    CheckSize(name, width, height);
    const size_t expected = static_cast<size_t>(width) * static_cast<size_t>(height) * 4;
    if (rgba.size() != expected)
        throw std::invalid_argument("texture '" + name + "': " + std::to_string(rgba.size()) + " bytes for " +
                                    std::to_string(width) + "x" + std::to_string(height) +
                                    " RGBA pixels, expected " + std::to_string(expected));
    width_ = width;
    height_ = height;
    paint_ = repaint_ = nullptr;
    pixels_ = std::move(rgba);
    Touch();
}

size_t Texture::Offset(int x, int y) const {
    if (x < 0 || y < 0 || x >= width_ || y >= height_)
        throw std::out_of_range("texture '" + name + "': pixel (" + std::to_string(x) + ", " +
                                std::to_string(y) + ") is outside " + std::to_string(width_) + "x" +
                                std::to_string(height_));
    // Row-major, four bytes a pixel: at width 4, pixel (1, 2) starts at (2 * 4 + 1) * 4 = 36.
    return (static_cast<size_t>(y) * static_cast<size_t>(width_) + static_cast<size_t>(x)) * 4;
}

Color Texture::GetPixel(int x, int y) const {
    Paint();
    const size_t at = Offset(x, y);
    return {pixels_[at] / 255.0f, pixels_[at + 1] / 255.0f, pixels_[at + 2] / 255.0f,
            pixels_[at + 3] / 255.0f};
}

void Texture::SetPixel(int x, int y, Color color) {
    Paint();
    repaint_ = nullptr;
    const size_t at = Offset(x, y);
    pixels_[at] = ToByte(color.r);
    pixels_[at + 1] = ToByte(color.g);
    pixels_[at + 2] = ToByte(color.b);
    pixels_[at + 3] = ToByte(color.a);
    Touch();
}

void Texture::Fill(Color color) {
    const std::uint8_t rgba[4] = {ToByte(color.r), ToByte(color.g), ToByte(color.b), ToByte(color.a)};
    // Gives pixels_ its full size; with a painter still pending the loop would find nothing to
    // fill.
    Paint();
    repaint_ = nullptr;
    for (size_t i = 0; i < pixels_.size(); i += 4)
        std::copy(rgba, rgba + 4, pixels_.begin() + static_cast<long>(i));
    Touch();
}

std::shared_ptr<Texture> Texture::Clone() const {
    auto copy = std::make_shared<Texture>();
    copy->name = name;
    copy->width_ = width_;
    copy->height_ = height_;
    // pixels() runs a pending painter, so the copy owns finished bytes and no painter.
    copy->pixels_ = pixels();
    return copy;
}

void Texture::AttachGpu(std::uint64_t handle, GpuRelease release) {
    ReleaseGpu();
    gpuHandle_ = handle;
    release_ = std::move(release);
    uploadedVersion_ = version_;
}

void Texture::ReleaseGpu() {
    const std::uint64_t handle = gpuHandle_;
    GpuRelease release = std::move(release_);
    // State is cleared before the callback runs, so a repeated or nested call sees handle 0 and
    // does not release twice.
    gpuHandle_ = 0;
    release_ = nullptr;
    uploadedVersion_ = 0;
    if (handle != 0 && release) release(handle);
}

}  // namespace platform
