#pragma once
// A smaller copy of a TrueType font that holds only the characters asked for: their outlines (and the
// parts composite outlines are built from), a character map of them alone, their advances and the
// kerning between them. Glyph numbers stay as they are, so metrics, kerning and outlines read the
// same as from the whole font. What Font and stb_truetype read is kept (cmap, head, hhea, hmtx, loca,
// glyf, maxp, and kerning as a plain kern table); names, hinting and layout tables are dropped.

#include <cstdint>
#include <string>
#include <vector>

namespace platform {

// Throws FontError naming `name` when `font` is not a TrueType outline font. Characters the font
// lacks are left out.
std::vector<std::uint8_t> SubsetFont(const std::vector<std::uint8_t>& font,
                                     const std::vector<std::uint32_t>& codepoints, const std::string& name);

}  // namespace platform
