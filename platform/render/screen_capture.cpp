#include "platform/render/screen_capture.h"

#include <algorithm>

#include "platform/input/input.h"

namespace platform {

TexturePtr ScreenCapture::CaptureScreenshotAsTexture() {
    const Vec2 screen = world_.System<Input>().screenSize();
    // Transparent until a drawn frame fills it; a run that draws nothing never makes its pixels.
    const int width = std::max(1, static_cast<int>(screen.x)),
              height = std::max(1, static_cast<int>(screen.y));
    auto texture = Texture::Painted(width, height, "Screen capture", [width, height] {
        return std::vector<std::uint8_t>(static_cast<size_t>(width) * static_cast<size_t>(height) * 4, 0);
    });
    if (DrawnThisFrame())
        reader_(*texture);
    else if (reader_)
        pending_.push_back(texture);
    return texture;
}

void ScreenCapture::EndOfFrame() {
    if (pending_.empty()) return;
    if (DrawnThisFrame())
        for (const TexturePtr& texture : pending_)
            reader_(*texture);
    // A frame that was not drawn leaves its captures transparent; holding them would keep every
    // replaced picture alive.
    pending_.clear();
}

}  // namespace platform
