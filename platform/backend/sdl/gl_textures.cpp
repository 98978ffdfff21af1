#include "platform/backend/sdl/gl_textures.h"

#include <algorithm>
#include <vector>

#include "platform/render/texture.h"
#include "platform/ui/font.h"

namespace platform {

// The textures holding one of our GL names, by name; each entry is removed by the texture's release
// callback, so every pointer here is alive.
struct GlTextureCache::State {
    std::unordered_map<GLuint, Texture*> live;
};

GlTextureCache::GlTextureCache() : state_(std::make_shared<State>()) {}

GlTextureCache::~GlTextureCache() {
    // Releasing runs each texture's callback, which deletes the GL name and the entry.
    while (!state_->live.empty())
        state_->live.begin()->second->ReleaseGpu();
    for (auto& [atlas, entry] : atlases_)
        glDeleteTextures(1, &entry.name);
}

void GlTextureCache::Upload(GLuint name, int width, int height, const std::uint8_t* rgba, int baseLevel) {
    glBindTexture(GL_TEXTURE_2D, name);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, width, height, 0, GL_RGBA, GL_UNSIGNED_BYTE, rgba);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    glGenerateMipmap(GL_TEXTURE_2D);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR_MIPMAP_LINEAR);
    int levels = 1;
    for (int side = std::max(width, height); side > 1; side /= 2)
        ++levels;
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_BASE_LEVEL, std::min(baseLevel, levels - 1));
    ++uploads_;
}

GLuint GlTextureCache::Get(const Texture& constTexture) {
    if (constTexture.width() <= 0 || constTexture.height() <= 0) return 0;
    // The GPU side is a cache of the picture, not part of it: drawing a const texture may fill it.
    Texture& texture = const_cast<Texture&>(constTexture);
    const bool ours = texture.hasGpu() && state_->live.count(static_cast<GLuint>(texture.gpuHandle())) != 0;
    if (ours && !texture.NeedsUpload()) return static_cast<GLuint>(texture.gpuHandle());
    GLuint name = ours ? static_cast<GLuint>(texture.gpuHandle()) : 0;
    if (!ours) {
        glGenTextures(1, &name);
        std::weak_ptr<State> weak = state_;
        // A handle from another renderer (or a context now gone) is dropped without touching GL.
        texture.AttachGpu(name, [weak](std::uint64_t handle) {
            auto state = weak.lock();
            if (!state) return;
            const auto glName = static_cast<GLuint>(handle);
            if (state->live.erase(glName)) glDeleteTextures(1, &glName);
        });
        state_->live[name] = &texture;
    }
    Upload(name, texture.width(), texture.height(), texture.pixels().data(), mipLimit_);
    texture.MarkUploaded();
    // A picture painted in code can be painted again should it be needed: the GPU's copy stands for it.
    texture.ForgetPaintedPixels();
    return name;
}

// Glyphs are drawn at many sizes from one bake: mipmaps keep small text smooth. Text stays sharp
// whatever the texture quality.
void GlTextureCache::UploadCoverage(GLuint name, int width, int height, const std::uint8_t* coverage) {
    glBindTexture(GL_TEXTURE_2D, name);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    if (gl::IsDesktopGl()) {
        // One channel, read as white with that coverage for alpha.
        glTexImage2D(GL_TEXTURE_2D, 0, GL_R8, width, height, 0, GL_RED, GL_UNSIGNED_BYTE, coverage);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_SWIZZLE_R, GL_ONE);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_SWIZZLE_G, GL_ONE);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_SWIZZLE_B, GL_ONE);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_SWIZZLE_A, GL_RED);
    } else {
        // WebGL has no swizzle: RGBA, filled a band of rows at a time so the whole never sits in
        // memory twice.
        glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, width, height, 0, GL_RGBA, GL_UNSIGNED_BYTE, nullptr);
        constexpr int kBand = 64;
        std::vector<std::uint8_t> rgba(static_cast<size_t>(width) * kBand * 4);
        for (int y = 0; y < height; y += kBand) {
            const int rows = std::min(kBand, height - y);
            const std::uint8_t* from = coverage + static_cast<size_t>(y) * static_cast<size_t>(width);
            for (size_t i = 0; i < static_cast<size_t>(width) * static_cast<size_t>(rows); ++i) {
                rgba[i * 4] = rgba[i * 4 + 1] = rgba[i * 4 + 2] = 255;
                rgba[i * 4 + 3] = from[i];
            }
            glTexSubImage2D(GL_TEXTURE_2D, 0, 0, y, width, rows, GL_RGBA, GL_UNSIGNED_BYTE, rgba.data());
        }
    }
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    glGenerateMipmap(GL_TEXTURE_2D);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR_MIPMAP_LINEAR);
    ++uploads_;
}

GLuint GlTextureCache::Get(const GlyphAtlas& atlas) {
    if (atlas.width <= 0 || atlas.height <= 0 ||
        atlas.pixels.size() != static_cast<size_t>(atlas.width) * static_cast<size_t>(atlas.height))
        return 0;
    AtlasEntry& entry = atlases_[&atlas];
    entry.lastUsed = frame_;
    if (entry.name && entry.version == atlas.version && entry.pixels == atlas.pixels.data() &&
        entry.width == atlas.width && entry.height == atlas.height)
        return entry.name;
    if (!entry.name) glGenTextures(1, &entry.name);
    UploadCoverage(entry.name, atlas.width, atlas.height, atlas.pixels.data());
    entry.version = atlas.version;
    entry.pixels = atlas.pixels.data();
    entry.width = atlas.width;
    entry.height = atlas.height;
    return entry.name;
}

int GlTextureCache::held() const {
    return static_cast<int>(state_->live.size() + atlases_.size());
}

void GlTextureCache::EndFrame() {
    ++frame_;
    if (frame_ % 300 != 0) return;
    for (auto it = atlases_.begin(); it != atlases_.end();) {
        if (frame_ - it->second.lastUsed > 600) {
            glDeleteTextures(1, &it->second.name);
            it = atlases_.erase(it);
        } else {
            ++it;
        }
    }
}

}  // namespace platform
