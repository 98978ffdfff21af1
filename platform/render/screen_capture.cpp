#include "platform/render/screen_capture.h"

#include <algorithm>

#include "platform/input/input.h"

namespace platform {

TexturePtr ScreenCapture::CaptureScreenshotAsTexture() {
    const Vec2 screen = world_.System<Input>().screenSize();
    auto texture = std::make_shared<Texture>(std::max(1, static_cast<int>(screen.x)),
                                             std::max(1, static_cast<int>(screen.y)), "Screen capture");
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
