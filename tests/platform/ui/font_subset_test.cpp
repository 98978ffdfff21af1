/*
 * Cuts real font files down to chosen characters with SubsetFont and loads the results through
 * Font::FromMemory to see what survived. One test loads the whole font beside its subset and
 * compares the two character by character. The other checks that characters not asked for are gone
 * and that broken bytes throw FontError.
 */
#include "platform/ui/font_subset.h"

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "platform/ui/font.h"

namespace platform {
namespace {

// A file that cannot be opened gives an empty vector, not an error, because the stream iterator
// then equals the end iterator at once.
std::vector<std::uint8_t> ReadFont(const char* file) {
    std::ifstream in(std::string(TRAM_SOURCE_DIR) + "/assets/fonts/" + file, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// The subset of the characters the atlas holds draws every text exactly as the whole font does: the
// same atlas texels, metrics, advances and kerning, at a small part of the size.
TEST(FontSubset, KeepsEveryBakedCharacterAsTheWholeFontDrawsIt) {
    for (const char* file : {"DejaVuSans.ttf", "DejaVuSans-Bold.ttf"}) {
        SCOPED_TRACE(file);
        const std::vector<std::uint8_t> whole = ReadFont(file);
        const std::vector<std::uint8_t> part = SubsetFont(whole, Font::BakedCodepoints(), file);
        EXPECT_LT(part.size(), whole.size() / 8);
        const auto a = Font::FromMemory(whole, "whole"), b = Font::FromMemory(part, "subset");
        EXPECT_EQ(a->ascent(), b->ascent());
        EXPECT_EQ(a->lineHeight(), b->lineHeight());
        ASSERT_EQ(a->atlas().width, b->atlas().width);
        EXPECT_TRUE(a->atlas().pixels == b->atlas().pixels) << "an outline changed";
        // Counts the pairs with non-zero kerning. Without it the comparison below would also pass
        // if both fonts reported no kerning at all.
        int kerned = 0;
        for (std::uint32_t left : Font::BakedCodepoints()) {
            const Glyph& l = a->GetGlyph(left);
            ASSERT_TRUE(b->HasGlyph(left) == a->HasGlyph(left)) << left;
            EXPECT_EQ(l.advance, b->GetGlyph(left).advance) << left;
            for (std::uint32_t right = 32; right < 127; ++right) {
                const float k = a->Kerning(l, a->GetGlyph(right));
                kerned += k != 0.0f;
                ASSERT_EQ(k, b->Kerning(b->GetGlyph(left), b->GetGlyph(right))) << left << " " << right;
            }
        }
        EXPECT_GT(kerned, 100) << "the whole font kerns, so the subset must";
    }
}

TEST(FontSubset, LeavesOutWhatWasNotAskedForAndRefusesWhatIsNoFont) {
    const std::vector<std::uint8_t> whole = ReadFont("DejaVuSans.ttf");
    // U+4E2D is not in the font: left out without complaint.
    const auto font = Font::FromMemory(SubsetFont(whole, {'A', 0xE9, '?', 0x4E2D}, "few"), "few");
    EXPECT_TRUE(font->HasGlyph('A'));
    EXPECT_TRUE(font->HasGlyph(0xE9)) << "a composite keeps its parts";
    EXPECT_FALSE(font->HasGlyph('B'));
    // '?' is in the list above because it stands in for characters the font lacks.
    EXPECT_EQ(font->GetGlyph('B').codepoint, std::uint32_t('?'));

    // These bytes begin as the real font does, so a look at the opening bytes alone cannot refuse
    // them.
    std::vector<std::uint8_t> truncated(whole.begin(), whole.begin() + 4000);
    for (const auto& bytes : {std::vector<std::uint8_t>(100, 7), truncated})
        EXPECT_THROW(SubsetFont(bytes, {'A'}, "bad"), FontError);
}

}  // namespace
}  // namespace platform
