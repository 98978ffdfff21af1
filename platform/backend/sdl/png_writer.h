#pragma once
// PNG files of drawn frames (screenshots, render tests).

#include <string>

#include "platform/backend/sdl/gl_renderer.h"

namespace platform {

// Writes the frame (top row first) as an RGBA PNG. False, with a log line naming the file, when it
// cannot be written.
bool WritePng(const std::string& path, const FramePixels& frame);
// Writes a texture (bottom row first, as textures keep it) the right way up.
bool WritePng(const std::string& path, const Texture& texture);

}  // namespace platform
