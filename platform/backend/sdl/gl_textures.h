#pragma once
// GPU copies of the engine's textures and of the UI's glyph atlases, uploaded on first use and again
// whenever their pixels change. A Texture carries its GL name as its GPU handle and gives it back when
// it dies; the cache gives back the ones still alive when it is destroyed (while the context lives).

#include "platform/backend/sdl/gl_api.h"

#include <cstdint>
#include <memory>
#include <unordered_map>

namespace platform {

class Texture;
class GlyphAtlas;

class GlTextureCache final {
public:
    GlTextureCache();
    ~GlTextureCache();
    GlTextureCache(const GlTextureCache&) = delete;
    GlTextureCache& operator=(const GlTextureCache&) = delete;

    // Highest-resolution mip levels to skip on every texture (the quality setting).
    void SetMipLimit(int levels) { mipLimit_ = levels < 0 ? 0 : levels; }

    // 0 for a texture without pixels (draw with white instead).
    GLuint Get(const Texture& texture);
    GLuint Get(const GlyphAtlas& atlas);

    // Atlases not drawn for a while are dropped (their font is likely gone).
    void EndFrame();

    int uploads() const { return uploads_; }  // since construction, for tests
    // GL textures held now: engine textures and glyph atlases.
    int held() const;

private:
    struct State;
    struct AtlasEntry {
        GLuint name = 0;
        std::uint64_t version = 0;
        const void* pixels = nullptr;  // with the version, tells a new atlas at a reused address
        int width = 0, height = 0;
        int lastUsed = 0;
    };
    void Upload(GLuint name, int width, int height, const std::uint8_t* rgba, int baseLevel);
    void UploadCoverage(GLuint name, int width, int height, const std::uint8_t* coverage);

    std::shared_ptr<State> state_;  // shared with the release callbacks of the textures we hold
    std::unordered_map<const GlyphAtlas*, AtlasEntry> atlases_;
    int mipLimit_ = 0;
    int frame_ = 0;
    int uploads_ = 0;
};

}  // namespace platform
