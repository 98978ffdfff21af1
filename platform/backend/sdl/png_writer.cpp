#include "platform/backend/sdl/png_writer.h"

#include <stb/stb_image_write.h>

#include <algorithm>

#include "platform/core/log.h"

namespace platform {

bool WritePng(const std::string& path, const FramePixels& frame) {
    const size_t expected = static_cast<size_t>(frame.width) * static_cast<size_t>(frame.height) * 4;
    if (frame.width <= 0 || frame.height <= 0 || frame.rgba.size() != expected) {
        LogError("screenshot: cannot write ", path, ": the frame holds no picture");
        return false;
    }
    // The writer's default (every row filter tried, the longest match search) spends several times
    // longer for a file a few percent smaller; our flat-shaded frames compress well without filters.
    // The settings are the library's globals: screenshots are written on the main thread only.
    stbi_write_png_compression_level = 5;
    stbi_write_force_png_filter = 0;
    if (!stbi_write_png(path.c_str(), frame.width, frame.height, 4, frame.rgba.data(), frame.width * 4)) {
        LogError("screenshot: cannot write ", path);
        return false;
    }
    return true;
}

bool WritePng(const std::string& path, const Texture& texture) {
    FramePixels frame;
    frame.width = texture.width();
    frame.height = texture.height();
    const size_t row = static_cast<size_t>(frame.width) * 4;
    frame.rgba.resize(texture.pixels().size());
    if (frame.rgba.size() != row * static_cast<size_t>(frame.height)) frame.rgba.clear();
    for (int y = 0; y < frame.height && !frame.rgba.empty(); ++y)
        std::copy_n(texture.pixels().data() + static_cast<size_t>(frame.height - 1 - y) * row, row,
                    frame.rgba.data() + static_cast<size_t>(y) * row);
    return WritePng(path, frame);
}

}  // namespace platform
