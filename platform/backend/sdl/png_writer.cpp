#include "platform/backend/sdl/png_writer.h"

#include <stb/stb_image_write.h>

#include "platform/core/log.h"

namespace platform {

bool WritePng(const std::string& path, const FramePixels& frame) {
    const size_t expected = static_cast<size_t>(frame.width) * static_cast<size_t>(frame.height) * 4;
    if (frame.width <= 0 || frame.height <= 0 || frame.rgba.size() != expected) {
        LogError("screenshot: cannot write ", path, ": the frame holds no picture");
        return false;
    }
    if (!stbi_write_png(path.c_str(), frame.width, frame.height, 4, frame.rgba.data(), frame.width * 4)) {
        LogError("screenshot: cannot write ", path);
        return false;
    }
    return true;
}

}  // namespace platform
