/*
 * Writes a new TrueType file that keeps the outlines of chosen characters under their old glyph
 * numbers. SubsetFont lets Font vet the input, reads the table directory through Reader, finds the
 * glyphs and the parts they use, then rebuilds glyf, loca, cmap and kern and copies the other
 * tables it keeps. Tables are built as separate byte vectors and joined last, because the
 * directory needs their sizes and checksums. The Put helpers append big-endian values, while the
 * Set helpers overwrite bytes already written.
 */
#include "platform/ui/font_subset.h"

#include <algorithm>
#include <cstring>
#include <map>
#include <set>

#include "platform/ui/font.h"

// stb's reader, private to this file as in font.cpp.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wunused-function"
#pragma GCC diagnostic ignored "-Wmissing-field-initializers"
#pragma GCC diagnostic ignored "-Wsign-compare"
#pragma GCC diagnostic ignored "-Wunused-parameter"
#pragma GCC diagnostic ignored "-Wpedantic"
#ifdef __clang__
#pragma GCC diagnostic ignored "-Wunused-but-set-variable"
#endif
#define STB_TRUETYPE_IMPLEMENTATION
#define STBTT_STATIC
#include <stb/stb_truetype.h>
#pragma GCC diagnostic pop

namespace platform {

namespace {

using Bytes = std::vector<std::uint8_t>;

// Big-endian reads that throw instead of leaving the buffer. It holds references only, so the font
// and its name must outlive it.
struct Reader {
    const Bytes& d;
    const std::string& name;
    void Need(size_t at, size_t length) const {
        if (at > d.size() || length > d.size() - at)
            throw FontError(name + ": a table runs past the end of the file");
    }
    std::uint16_t U16(size_t at) const {
        Need(at, 2);
        return std::uint16_t((d[at] << 8) | d[at + 1]);
    }
    std::uint32_t U32(size_t at) const {
        Need(at, 4);
        return (std::uint32_t(d[at]) << 24) | (std::uint32_t(d[at + 1]) << 16) |
               (std::uint32_t(d[at + 2]) << 8) | std::uint32_t(d[at + 3]);
    }
};

struct Table {
    size_t offset = 0, length = 0;
};

void Put16(Bytes& out, unsigned value) {
    out.push_back(std::uint8_t(value >> 8));
    out.push_back(std::uint8_t(value));
}

void Put32(Bytes& out, std::uint32_t value) {
    Put16(out, value >> 16);
    Put16(out, value & 0xFFFF);
}

// Both bytes must already exist; nothing is appended or checked.
void Set16(Bytes& out, size_t at, unsigned value) {
    out[at] = std::uint8_t(value >> 8);
    out[at + 1] = std::uint8_t(value);
}

void Set32(Bytes& out, size_t at, std::uint32_t value) {
    Set16(out, at, value >> 16);
    Set16(out, at + 2, value & 0xFFFF);
}

// The binary-search fields of a table with `count` entries of `size` bytes.
void PutSearch(Bytes& out, unsigned count, unsigned size) {
    // Finds the largest power of two not above `count`. Ten entries of 6 bytes give 8 and log 3,
    // so the fields are 48, 3 and 12.
    unsigned power = 1, log = 0;
    while (power * 2 <= count) {
        power *= 2;
        ++log;
    }
    Put16(out, power * size);
    Put16(out, log);
    Put16(out, count * size - power * size);
}

// Adds up big-endian 32-bit words, wrapping on overflow, with a short last word filled up with
// zeros: 00 00 00 01 02 sums to 0x02000001.
std::uint32_t Checksum(const Bytes& table) {
    std::uint32_t sum = 0;
    for (size_t i = 0; i < table.size(); i += 4) {
        std::uint32_t word = 0;
        for (size_t k = 0; k < 4; ++k)
            word = (word << 8) | (i + k < table.size() ? table[i + k] : 0);
        sum += word;
    }
    return sum;
}

// Format 4 (the Basic Multilingual Plane), one segment per run of codes whose glyphs run alongside.
Bytes CharacterMap(const std::map<std::uint32_t, int>& glyphOf) {
    struct Segment {
        unsigned start, end;
        int delta;
    };
    std::vector<Segment> segments;
    // The map yields codes in rising order, which the format requires of its segments, and so only
    // the last segment can ever grow.
    for (const auto& [code, glyph] : glyphOf) {
        // The format's codes have 16 bits, and 0xFFFF is taken by the closing segment.
        if (code >= 0xFFFF) continue;
        // Codes 65 to 67 on glyphs 36 to 38 share delta -29 and one segment; code 68 on glyph 50
        // has delta -18 and opens another.
        const int delta = glyph - int(code);
        if (!segments.empty() && segments.back().end + 1 == code && segments.back().delta == delta)
            segments.back().end = code;
        else
            segments.push_back({code, code, delta});
    }
    segments.push_back({0xFFFF, 0xFFFF, 1});  // the closing segment the format asks for
    const unsigned count = unsigned(segments.size());
    Bytes sub;
    Put16(sub, 4);
    // Fixed fields take 16 bytes and each segment four 16-bit values, so three segments make 40.
    Put16(sub, 16 + count * 8);
    Put16(sub, 0);
    Put16(sub, count * 2);
    PutSearch(sub, count, 2);
    for (const Segment& s : segments)
        Put16(sub, s.end);
    Put16(sub, 0);
    for (const Segment& s : segments)
        Put16(sub, s.start);
    // Stored modulo 65536, so -29 becomes 0xFFE3; a reader's addition wraps the same way.
    for (const Segment& s : segments)
        Put16(sub, unsigned(s.delta) & 0xFFFF);
    // A zero range offset tells readers to use code plus delta, so no glyph array has to follow.
    for (size_t i = 0; i < segments.size(); ++i)
        Put16(sub, 0);
    Bytes cmap;
    Put16(cmap, 0);
    Put16(cmap, 1);
    Put16(cmap, 3);  // Windows, Unicode BMP
    Put16(cmap, 1);
    // The subtable starts after the 4-byte header and one 8-byte record.
    Put32(cmap, 12);
    cmap.insert(cmap.end(), sub.begin(), sub.end());
    return cmap;
}

}  // namespace

std::vector<std::uint8_t> SubsetFont(const std::vector<std::uint8_t>& font,
                                     const std::vector<std::uint32_t>& codepoints, const std::string& name) {
    // Font's own checks first: it refuses what stb would read past the end of.
    const std::shared_ptr<Font> checked = Font::FromMemory(font, name);
    (void)checked;
    const Reader r{font, name};
    stbtt_fontinfo info{};
    if (!stbtt_InitFont(&info, font.data(), stbtt_GetFontOffsetForIndex(font.data(), 0)))
        throw FontError(name + ": not a TrueType font");

    std::map<std::string, Table> tables;
    const unsigned tableCount = r.U16(4);
    for (unsigned i = 0; i < tableCount; ++i) {
        const size_t entry = 12 + size_t(i) * 16;
        r.Need(entry, 16);
        Table t{r.U32(entry + 8), r.U32(entry + 12)};
        // Checked for every entry, so `copy` can later slice the font without checks of its own.
        r.Need(t.offset, t.length);
        tables[std::string(reinterpret_cast<const char*>(&font[entry]), 4)] = t;
    }
    const Table head = tables["head"], maxp = tables["maxp"], loca = tables["loca"], glyf = tables["glyf"];
    r.Need(head.offset, 54);
    // Zero means 16-bit entries that hold half the byte offset: a stored 300 stands for byte 600.
    const bool longOffsets = r.U16(head.offset + 50) != 0;
    const unsigned glyphCount = r.U16(maxp.offset + 4);
    // A glyph runs from its own loca entry to the next one; equal entries mean it has no outline.
    // The offset returned counts from the start of the file.
    auto glyphSpan = [&](unsigned glyph) {
        const size_t a =
            longOffsets ? r.U32(loca.offset + glyph * 4) : size_t(r.U16(loca.offset + glyph * 2)) * 2;
        const size_t b =
            longOffsets ? r.U32(loca.offset + glyph * 4 + 4) : size_t(r.U16(loca.offset + glyph * 2 + 2)) * 2;
        if (b < a || b > glyf.length) throw FontError(name + ": a glyph runs past its table");
        return std::pair<size_t, size_t>(glyf.offset + a, b - a);
    };

    // The glyphs asked for, the parts of composite ones, and glyph 0 (what a font draws for "missing").
    std::map<std::uint32_t, int> glyphOf;
    std::set<unsigned> kept;
    std::vector<unsigned> pending = {0};
    // Codes the font lacks come back as glyph 0 and are skipped; a repeated code just sets the
    // same entry again.
    for (std::uint32_t code : codepoints)
        if (const int glyph = stbtt_FindGlyphIndex(&info, int(code));
            glyph > 0 && unsigned(glyph) < glyphCount) {
            glyphOf[code] = glyph;
            pending.push_back(unsigned(glyph));
        }
    while (!pending.empty()) {
        const unsigned glyph = pending.back();
        pending.pop_back();
        // Visiting a glyph once handles parts shared by several composites, and ends the walk even
        // if composites refer to each other in a circle.
        if (!kept.insert(glyph).second) continue;
        const auto [at, length] = glyphSpan(glyph);
        // The first field is the contour count, negative for a composite. Anything shorter than
        // the 10-byte glyph header, such as an empty space, has no parts.
        if (length < 10 || std::int16_t(r.U16(at)) >= 0) continue;
        // A composite: flags and a glyph number per part, then its offsets and scale.
        for (size_t p = at + 10;;) {
            const unsigned flags = r.U16(p), part = r.U16(p + 2);
            if (part < glyphCount && !kept.count(part)) pending.push_back(part);
            // Bit 0x0001 makes the two arguments 16-bit rather than 8-bit. The next line skips one
            // scale, separate x and y scales, or a 2 × 2 matrix. Flags 0x0029 advance by 4 + 4 + 2
            // = 10 bytes, and bit 0x0020 says another part follows.
            p += 4 + ((flags & 0x0001) ? 4 : 2);
            p += (flags & 0x0008) ? 2 : (flags & 0x0040) ? 4 : (flags & 0x0080) ? 8 : 0;
            if (!(flags & 0x0020)) break;
        }
    }

    Bytes newGlyf, newLoca;
    // Dropped glyphs still get a loca entry, equal to the next one and so of zero length. That
    // keeps the numbering, on which the copied hmtx and the part numbers inside composites depend.
    for (unsigned glyph = 0; glyph < glyphCount; ++glyph) {
        Put32(newLoca, std::uint32_t(newGlyf.size()));
        if (!kept.count(glyph)) continue;
        const auto [at, length] = glyphSpan(glyph);
        newGlyf.insert(newGlyf.end(), font.begin() + std::ptrdiff_t(at),
                       font.begin() + std::ptrdiff_t(at + length));
        while (newGlyf.size() % 4)
            newGlyf.push_back(0);
    }
    // One entry more than there are glyphs, to close the last one's span.
    Put32(newLoca, std::uint32_t(newGlyf.size()));

    // Kerning as the whole font gives it (its GPOS or kern table), between the kept characters only.
    std::vector<int> drawn;
    for (const auto& entry : glyphOf)
        drawn.push_back(entry.second);
    // Two characters may share a glyph, and kern pairs must be unique and sorted by left, then
    // right, for readers that search them by halves.
    std::sort(drawn.begin(), drawn.end());
    drawn.erase(std::unique(drawn.begin(), drawn.end()), drawn.end());
    // Six bytes a pair; with the 14-byte subtable header, 10920 pairs are the most a 16-bit length
    // can describe.
    Bytes pairs;
    unsigned pairCount = 0;
    // Asks for every ordered pair, so the cost grows with the square: 200 glyphs mean 40,000
    // lookups.
    for (int left : drawn)
        for (int right : drawn)
            if (const int value = stbtt_GetGlyphKernAdvance(&info, left, right); value != 0) {
                Put16(pairs, unsigned(left));
                Put16(pairs, unsigned(right));
                Put16(pairs, unsigned(value) & 0xFFFF);
                ++pairCount;
            }
    // A kern subtable's length is 16 bits: more pairs than fit is not a font this game draws with.
    if (14 + pairs.size() > 0xFFFF) throw FontError(name + ": too many kerning pairs for a kern table");
    Bytes kern;
    Put16(kern, 0);
    Put16(kern, 1);
    Put16(kern, 0);
    Put16(kern, unsigned(14 + pairs.size()));
    Put16(kern, 0x0001);  // horizontal, format 0
    Put16(kern, pairCount);
    PutSearch(kern, pairCount, 6);
    kern.insert(kern.end(), pairs.begin(), pairs.end());

    auto copy = [&](const char* tag) {
        const Table t = tables[tag];
        return Bytes(font.begin() + std::ptrdiff_t(t.offset),
                     font.begin() + std::ptrdiff_t(t.offset + t.length));
    };
    Bytes newHead = copy("head");
    // Has to be zero while the checksums are taken, both head's own and the whole file's.
    Set32(newHead, 8, 0);   // checkSumAdjustment, set below
    // `newLoca` holds 32-bit offsets even where the source font had short ones, so the copied flag
    // could be wrong.
    Set16(newHead, 50, 1);  // long loca offsets
    // Sorted by tag, as the directory must be.
    std::vector<std::pair<std::string, Bytes>> out = {
        {"cmap", CharacterMap(glyphOf)}, {"glyf", std::move(newGlyf)}, {"head", std::move(newHead)},
        {"hhea", copy("hhea")},          {"hmtx", copy("hmtx")},       {"kern", std::move(kern)},
        {"loca", std::move(newLoca)},    {"maxp", copy("maxp")},
    };
    Bytes file;
    Put32(file, 0x00010000u);
    Put16(file, unsigned(out.size()));
    PutSearch(file, unsigned(out.size()), 16);
    // Eight tables put the first one at byte 12 + 128 = 140.
    size_t offset = 12 + out.size() * 16, headAt = 0;
    for (const auto& [tag, bytes] : out) {
        file.insert(file.end(), tag.begin(), tag.end());
        Put32(file, Checksum(bytes));
        Put32(file, std::uint32_t(offset));
        Put32(file, std::uint32_t(bytes.size()));
        if (tag == "head") headAt = offset;
        // Must round as the padding loop below does, or the directory would point to the wrong
        // bytes: 45 bytes occupy 48, though the directory records 45.
        offset += (bytes.size() + 3) / 4 * 4;
    }
    for (const auto& entry : out) {
        file.insert(file.end(), entry.second.begin(), entry.second.end());
        while (file.size() % 4)
            file.push_back(0);
    }
    // Comes last, since it covers every other byte; it makes the finished file sum to 0xB1B0AFBA.
    Set32(file, headAt + 8, 0xB1B0AFBAu - Checksum(file));
    return file;
}

}  // namespace platform
