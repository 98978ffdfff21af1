/*
 * Turns the bytes of a TrueType font into one glyph atlas and per-em metrics, then answers lookups
 * and measurements from them. Load passes a file's bytes to FromMemory, which has CheckTables vet
 * them before the constructor lets stb parse them, and then runs Bake. Bake fills the atlas, the
 * sorted glyph list and the fallback glyph, so lookups and measuring depend on it having finished.
 * Kerning and RasterizeGlyph still go back to the font's own data, which is why the bytes are kept
 * after baking.
 */
#include "platform/ui/font.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fstream>
#include <iterator>

// stb's packer and rasteriser, compiled into this file alone and kept private to it (static), so
// no other library that carries stb can clash with them.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wunused-function"
#pragma GCC diagnostic ignored "-Wmissing-field-initializers"
#pragma GCC diagnostic ignored "-Wsign-compare"
#pragma GCC diagnostic ignored "-Wunused-parameter"
#pragma GCC diagnostic ignored "-Wpedantic"
#ifdef __clang__
#pragma GCC diagnostic ignored "-Wunused-but-set-variable"
#endif
#define STB_RECT_PACK_IMPLEMENTATION
#define STBRP_STATIC
#include <stb/stb_rect_pack.h>
#define STB_TRUETYPE_IMPLEMENTATION
#define STBTT_STATIC
#include <stb/stb_truetype.h>
#pragma GCC diagnostic pop

namespace platform {

struct Font::Impl {
    std::vector<std::uint8_t> data;
    // Holds a raw pointer into `data`, so that vector must not be resized or replaced once
    // stbtt_InitFont has run.
    stbtt_fontinfo info{};
    // Font units to em: with 2048 units per em, an advance of 1024 becomes 0.5.
    float unitsToEm = 0.0f;
};

namespace {

// Big-endian, with no bounds check: the caller must know that `at + 3` lies inside the buffer.
std::uint32_t ReadU32(const std::vector<std::uint8_t>& d, size_t at) {
    return (std::uint32_t(d[at]) << 24) | (std::uint32_t(d[at + 1]) << 16) | (std::uint32_t(d[at + 2]) << 8) |
           std::uint32_t(d[at + 3]);
}

// stb trusts the file's table directory; a truncated or foreign file must be refused before it
// reads beyond the buffer.
const char* CheckTables(const std::vector<std::uint8_t>& d) {
    if (d.size() < 12) return "file too short for a font";
    const std::uint32_t tag = ReadU32(d, 0);
    if (tag != 0x00010000u && tag != 0x74727565u /* "true" */ && tag != 0x4F54544Fu /* "OTTO" */)
        return "not a TrueType font";
    const size_t tables = (size_t(d[4]) << 8) | d[5];
    // A 12-byte header and 16 bytes per entry: ten tables need 172 bytes. Passing this keeps the
    // directory reads below inside the buffer.
    if (12 + tables * 16 > d.size()) return "table directory runs past the end of the file";
    const char* required[] = {"cmap", "head", "hhea", "hmtx", "loca", "glyf", "maxp"};
    for (const char* name : required) {
        bool found = false;
        for (size_t i = 0; i < tables; ++i) {
            const size_t entry = 12 + i * 16;
            if (std::memcmp(&d[entry], name, 4) != 0) continue;
            const size_t offset = ReadU32(d, entry + 8), length = ReadU32(d, entry + 12);
            // Subtracting, after `offset` itself is checked, avoids a sum of offset and length
            // that could wrap where size_t has 32 bits.
            if (offset > d.size() || length > d.size() - offset)
                return "a table runs past the end of the file";
            // The scan goes on after a hit, so a second entry with the same tag has its range
            // checked too.
            found = true;
        }
        if (!found) return "a required table is missing (not a TrueType outline font)";
    }
    return nullptr;
}

// What texts are likely to hold: ASCII, Latin-1 and the punctuation that editors type for quotes,
// dashes, ellipses and bullets.
constexpr int kWhiteRows = 4;

constexpr int kExtraCodepoints[] = {0x2013, 0x2014, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2026, 0x20AC,
                                    0x2122, 0x2190, 0x2191, 0x2192, 0x2193, 0x25B6, 0x2605, 0x2713, 0xFFFD};

}  // namespace

std::shared_ptr<Font> Font::Load(const std::string& path) {
    std::ifstream file(path, std::ios::binary);
    if (!file) throw FontError(path + ": cannot open font file (" + std::strerror(errno) + ")");
    // Read at once at the size the file has, not byte by byte.
    file.seekg(0, std::ios::end);
    // tellg gives -1 on failure, which must be caught before the cast to size_t turns it into a
    // huge allocation.
    const std::streamoff size = file.tellg();
    file.seekg(0, std::ios::beg);
    if (size < 0 || !file) throw FontError(path + ": cannot read font file");
    std::vector<std::uint8_t> data(static_cast<size_t>(size));
    file.read(reinterpret_cast<char*>(data.data()), size);
    // A short read ends here. An empty file passes, since zero bytes were wanted and read, and
    // CheckTables then refuses it as too short.
    if (file.gcount() != size) throw FontError(path + ": cannot read font file");
    return FromMemory(std::move(data), path);
}

std::shared_ptr<Font> Font::FromMemory(std::vector<std::uint8_t> data, const std::string& name) {
    if (const char* problem = CheckTables(data)) throw FontError(name + ": " + problem);
    // The constructor is private, so std::make_shared could not call it. The pointer owns the font
    // before Bake runs, so a throw from there frees it.
    std::shared_ptr<Font> font(new Font(std::move(data), name));
    font->Bake();
    return font;
}

Font::Font(std::vector<std::uint8_t> data, std::string name)
    : name_(std::move(name)), impl_(std::make_unique<Impl>()) {
    // The bytes must reach their final home before stb is given their address.
    impl_->data = std::move(data);
    const unsigned char* bytes = impl_->data.data();
    if (!stbtt_InitFont(&impl_->info, bytes, stbtt_GetFontOffsetForIndex(bytes, 0)))
        throw FontError(name_ + ": not a TrueType font");
    impl_->unitsToEm = stbtt_ScaleForMappingEmToPixels(&impl_->info, 1.0f);
    int ascent = 0, descent = 0, lineGap = 0;
    stbtt_GetFontVMetrics(&impl_->info, &ascent, &descent, &lineGap);
    ascent_ = float(ascent) * impl_->unitsToEm;
    descent_ = float(descent) * impl_->unitsToEm;
    lineGap_ = float(lineGap) * impl_->unitsToEm;
}

Font::~Font() = default;

GlyphBitmap Font::RasterizeGlyph(std::uint32_t codepoint, float extent) const {
    GlyphBitmap out;
    const int cp = static_cast<int>(codepoint);
    int x0, y0, x1, y1;
    // At scale 1 the box comes out in font units; it serves only to learn the glyph's proportions.
    stbtt_GetCodepointBitmapBox(&impl_->info, cp, 1.0f, 1.0f, &x0, &y0, &x1, &y1);
    const float side = float(std::max(x1 - x0, y1 - y0));
    if (side <= 0.0f) return out;
    // For an extent of 96, a box of 1000 × 1500 units gets a scale of 0.064 and comes out about 64
    // × 96 pixels. The test above keeps the divisor from being zero.
    const float glyphScale = extent / side;
    int xoff = 0, yoff = 0;
    unsigned char* bitmap = stbtt_GetCodepointBitmap(&impl_->info, glyphScale, glyphScale, cp, &out.width,
                                                     &out.height, &xoff, &yoff);
    // A fresh value, because stb may have written a width and height into `out` before failing.
    if (!bitmap) return GlyphBitmap{};
    out.coverage.assign(bitmap, bitmap + size_t(out.width) * size_t(out.height));
    stbtt_FreeBitmap(bitmap, nullptr);
    return out;
}

std::vector<std::uint32_t> Font::BakedCodepoints() {
    std::vector<std::uint32_t> codepoints;
    for (std::uint32_t c = 32; c < 127; ++c)
        codepoints.push_back(c);
    // Codes 127 to 159 are control characters and are left out.
    for (std::uint32_t c = 160; c < 256; ++c)
        codepoints.push_back(c);
    codepoints.insert(codepoints.end(), std::begin(kExtraCodepoints), std::end(kExtraCodepoints));
    return codepoints;
}

void Font::Bake() {
    // Only what the font has: stb counts a character it must skip as a failed packing.
    std::vector<int> codepoints;
    for (std::uint32_t c : BakedCodepoints())
        if (stbtt_FindGlyphIndex(&impl_->info, int(c)) != 0) codepoints.push_back(int(c));
    // Sized in full now: stb writes one record per codepoint through raw pointers to both vectors,
    // so neither may grow until packing is over.
    std::vector<stbtt_packedchar> packed(codepoints.size());
    stbtt_pack_range ranges[1] = {};
    // STBTT_POINT_SIZE makes kBakeSize the height of the em, not the span from ascent to descent.
    // Dividing by kBakeSize further down gives per-em values only because of this.
    ranges[0] = {
        STBTT_POINT_SIZE(kBakeSize), 0, codepoints.data(), int(codepoints.size()), packed.data(), 0, 0};

    std::vector<std::uint8_t> coverage;
    int size = 512;
    // Tries 512, 1024, 2048 and 4096, each with cleared pixels and a new packing context, as a
    // failed attempt may already have drawn some glyphs.
    for (;; size *= 2) {
        if (size > 4096) throw FontError(name_ + ": glyphs do not fit a 4096×4096 atlas");
        coverage.assign(size_t(size) * size, 0);
        stbtt_pack_context pack;
        // Two texels of padding: texts are drawn scaled, and linear filtering reads the neighbours.
        // The last kWhiteRows rows stay out of the packing: they become the solid block.
        if (!stbtt_PackBegin(&pack, coverage.data(), size, size - kWhiteRows, size, 2, nullptr))
            throw FontError(name_ + ": cannot start packing glyphs");
        const int fitted = stbtt_PackFontRanges(&pack, impl_->data.data(), 0, ranges, 1);
        stbtt_PackEnd(&pack);
        if (fitted) break;
    }
    // Rows are still top first here, so the last ones become rows 0 to 3 once flipped.
    std::fill(coverage.end() - std::ptrdiff_t(kWhiteRows) * size, coverage.end(), std::uint8_t(255));

    atlas_.width = atlas_.height = size;
    atlas_.pixels.resize(size_t(size) * size);
    for (int y = 0; y < size; ++y) {
        const auto row = coverage.begin() + std::ptrdiff_t(size - 1 - y) * size;  // bottom row first
        std::copy(row, row + size, atlas_.pixels.begin() + std::ptrdiff_t(y) * size);
    }
    // In a 512 atlas this is 2 / 512, the corner between texels 1 and 2 on both axes, so linear
    // filtering blends solid texels only.
    atlas_.whiteUv = Vec2(float(kWhiteRows / 2) / float(size));  // bottom-left, clear of the block's edges
    ++atlas_.version;

    const float toEm = 1.0f / kBakeSize, w = float(size), h = float(size);
    auto add = [&](int codepoint, const stbtt_packedchar& c) {
        Glyph g;
        g.codepoint = std::uint32_t(codepoint);
        g.index = stbtt_FindGlyphIndex(&impl_->info, codepoint);
        g.advance = c.xadvance * toEm;
        // stb measures y downwards from the baseline, so the two y offsets are negated and
        // swapped. A glyph from yoff -48 to yoff2 0 gets a box from 0 to 0.75.
        g.box = {{c.xoff * toEm, -c.yoff2 * toEm}, {c.xoff2 * toEm, -c.yoff * toEm}};
        // Flipped to match the rows: in a 512 atlas, y0 = 128 and y1 = 192 become v from 0.625 to
        // 0.75.
        g.uv = {{c.x0 / w, 1.0f - c.y1 / h}, {c.x1 / w, 1.0f - c.y0 / h}};
        glyphs_.push_back(g);
    };
    for (size_t i = 0; i < codepoints.size(); ++i)
        add(codepoints[i], packed[i]);
    // Must come before the index and the fallback are made, since both refer to places in
    // `glyphs_`; Find's binary search needs the order as well.
    std::sort(glyphs_.begin(), glyphs_.end(),
              [](const Glyph& a, const Glyph& b) { return a.codepoint < b.codepoint; });

    directIndex_.assign(kDirect, -1);
    for (size_t i = 0; i < glyphs_.size(); ++i)
        if (glyphs_[i].codepoint < kDirect) directIndex_[glyphs_[i].codepoint] = std::int16_t(i);
    // Points into `glyphs_`, which must not change from here on. Find can be used only now that
    // `directIndex_` is filled.
    fallback_ = Find('?');
    if (!fallback_) fallback_ = Find(' ');
    if (!fallback_) throw FontError(name_ + ": the font has neither '?' nor a space");
}

// Codes below kDirect take one table read, so 'A' looks at entry 65; higher ones such as 0x2014
// take a binary search.
const Glyph* Font::Find(std::uint32_t codepoint) const {
    if (codepoint < kDirect) {
        const std::int16_t i = directIndex_[codepoint];
        return i < 0 ? nullptr : &glyphs_[size_t(i)];
    }
    auto it = std::lower_bound(glyphs_.begin(), glyphs_.end(), codepoint,
                               [](const Glyph& g, std::uint32_t c) { return g.codepoint < c; });
    // lower_bound stops at the first glyph not below the code, which may be a different character.
    return it != glyphs_.end() && it->codepoint == codepoint ? &*it : nullptr;
}

const Glyph& Font::GetGlyph(std::uint32_t codepoint) const {
    const Glyph* glyph = Find(codepoint);
    return glyph ? *glyph : *fallback_;
}

bool Font::HasGlyph(std::uint32_t codepoint) const {
    return Find(codepoint) != nullptr;
}

float Font::Kerning(const Glyph& left, const Glyph& right) const {
    return float(stbtt_GetGlyphKernAdvance(&impl_->info, left.index, right.index)) * impl_->unitsToEm;
}

float Font::MeasureWidth(std::string_view utf8, float fontSize) const {
    float widest = 0.0f, line = 0.0f;
    const Glyph* previous = nullptr;
    for (size_t at = 0; at < utf8.size();) {
        // Moves `at` on by at least one byte, so the loop ends even on malformed text.
        const std::uint32_t c = NextCodepoint(utf8, at);
        if (c == '\n') {
            widest = std::max(widest, line);
            line = 0.0f;
            // Without this the first glyph of a line would be kerned against the last one of the
            // line before.
            previous = nullptr;
            continue;
        }
        const Glyph& glyph = GetGlyph(c);
        if (previous) line += Kerning(*previous, glyph);
        line += glyph.advance;
        previous = &glyph;
    }
    // The last line has no '\n' to close it, so it is compared here. Lines of 1.2 and 0.8 em at
    // size 20 give 24.
    return std::max(widest, line) * fontSize;
}

// `at` must be below text.size() on entry, as the lead byte is read unchecked.
std::uint32_t NextCodepoint(std::string_view text, size_t& at) {
    constexpr std::uint32_t kReplacement = 0xFFFD;
    const auto byte = [&](size_t i) { return static_cast<unsigned char>(text[i]); };
    const unsigned char lead = byte(at++);
    if (lead < 0x80) return lead;
    int extra = 0;
    std::uint32_t code = 0;
    // The lead byte's high bits give the number of bytes that follow, its low bits the top of the
    // code. E2 80 94 starts with 2, and two steps of six bits make it 0x2014.
    if ((lead & 0xE0) == 0xC0) {
        extra = 1;
        code = lead & 0x1F;
    } else if ((lead & 0xF0) == 0xE0) {
        extra = 2;
        code = lead & 0x0F;
    } else if ((lead & 0xF8) == 0xF0) {
        extra = 3;
        code = lead & 0x07;
    } else {
        return kReplacement;
    }
    for (int i = 0; i < extra; ++i) {
        // The byte that breaks the sequence is not consumed, so decoding resumes with it: C3 41
        // reads as U+FFFD and then 'A'.
        if (at >= text.size() || (byte(at) & 0xC0) != 0x80) return kReplacement;
        code = (code << 6) | (byte(at++) & 0x3F);
    }
    return code;
}

}  // namespace platform
