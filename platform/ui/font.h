#pragma once
// Font: a TrueType font read once, its glyphs baked into one atlas at load time. Texts of every size
// draw from that atlas, scaled; metrics are per em, so callers multiply by their font size.

#include <cstdint>
#include <memory>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "platform/ui/rect_transform.h"

namespace platform {

// The pixels a renderer uploads for a font: one byte of coverage per texel, bottom row first. It draws
// them as white with that coverage for alpha; a quarter of the memory RGBA would take, on both sides.
class GlyphAtlas final {
public:
    int width = 0;
    int height = 0;
    std::vector<std::uint8_t> pixels;
    // The centre of a block of solid texels: plain rectangles drawn through it share a batch (one
    // draw call) with the glyphs around them.
    Vec2 whiteUv{0.0f};
    // Changes whenever the pixels do, so a renderer knows to upload them again.
    std::uint64_t version = 0;
};

struct Glyph {
    std::uint32_t codepoint = 0;
    int index = 0;         // the font's glyph number (kerning pairs are by glyph)
    float advance = 0.0f;  // per em
    Rect box;              // per em, relative to the pen on the baseline, y up; empty for a space
    Rect uv;               // in the atlas
};

// One glyph drawn on its own: coverage 0 … 255, `width` × `height`, top row first.
struct GlyphBitmap {
    int width = 0;
    int height = 0;
    std::vector<std::uint8_t> coverage;
};

class FontError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

class Font final {
public:
    // Throws FontError naming the file when it cannot be read or is not a TrueType font.
    static std::shared_ptr<Font> Load(const std::string& path);
    // `name` names the font in messages.
    static std::shared_ptr<Font> FromMemory(std::vector<std::uint8_t> data, const std::string& name);

    ~Font();
    Font(const Font&) = delete;
    Font& operator=(const Font&) = delete;

    const std::string& name() const { return name_; }
    const GlyphAtlas& atlas() const { return atlas_; }
    // `codepoint` drawn apart from the atlas (for pictures such as icons), its larger side `extent`
    // pixels; empty for a glyph with no outline.
    GlyphBitmap RasterizeGlyph(std::uint32_t codepoint, float extent) const;

    // Per em (multiply by the font size): above the baseline, below it (negative), line to line.
    float ascent() const { return ascent_; }
    float descent() const { return descent_; }
    float lineHeight() const { return ascent_ - descent_ + lineGap_; }

    // Characters the atlas lacks draw as '?'.
    const Glyph& GetGlyph(std::uint32_t codepoint) const;
    bool HasGlyph(std::uint32_t codepoint) const;
    // The advance correction between two neighbours, per em.
    float Kerning(const Glyph& left, const Glyph& right) const;

    // The width of the widest line of `utf8` (lines split at '\n'), in the units of `fontSize`.
    float MeasureWidth(std::string_view utf8, float fontSize) const;

    // The characters the atlas is baked with (those the font has of them): what a text can draw.
    static std::vector<std::uint32_t> BakedCodepoints();

    // The em size the atlas is baked at, in atlas pixels.
    static constexpr float kBakeSize = 64.0f;

private:
    struct Impl;
    Font(std::vector<std::uint8_t> data, std::string name);
    void Bake();
    const Glyph* Find(std::uint32_t codepoint) const;

    std::string name_;
    std::unique_ptr<Impl> impl_;
    GlyphAtlas atlas_;
    std::vector<Glyph> glyphs_;              // sorted by codepoint
    std::vector<std::int16_t> directIndex_;  // codepoints below kDirect -> glyphs_ index, -1 missing
    static constexpr std::uint32_t kDirect = 0x300;
    const Glyph* fallback_ = nullptr;
    float ascent_ = 0.0f;
    float descent_ = 0.0f;
    float lineGap_ = 0.0f;
};

// Decodes one UTF-8 sequence at `text[at]` and advances `at`; a malformed byte reads as U+FFFD.
std::uint32_t NextCodepoint(std::string_view text, size_t& at);

}  // namespace platform
