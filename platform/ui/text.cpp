/*
 * Breaks a string into lines, places its glyphs in a rectangle and adds them to the draw list as
 * quads. Populate asks Layout for the glyphs, and Layout runs BreakLines only when its inputs
 * differ from the stored key. Lines are byte ranges of `text`, so they hold only until the string
 * changes. Glyph boxes are in the rectangle's units and become pixels in Populate.
 */
#include "platform/ui/text.h"

#include <algorithm>

namespace platform {

namespace {

bool IsSpace(char c) {
    return c == ' ' || c == '\t';
}

// Relies on TextAnchor listing three columns per row, top row first: MiddleRight is 5, giving
// column 2 and row 1.
int Column(TextAnchor a) {
    return static_cast<int>(a) % 3;
}  // 0 left, 1 centre, 2 right
int Row(TextAnchor a) {
    return static_cast<int>(a) / 3;
}  // 0 upper, 1 middle, 2 lower

}  // namespace

float Text::MeasureRange(size_t begin, size_t end) const {
    return font ? font->MeasureWidth(std::string_view(text).substr(begin, end - begin), fontSize) : 0.0f;
}

// Greedy: a word goes on the current line while the line still fits; the spaces at a break vanish.
void Text::BreakLines(float maxWidth) {
    lines_.clear();
    const bool wrapping = wrap && maxWidth > 0.0f;
    size_t paragraph = 0;
    // `<=` lets the loop run once more at the end of the text, so "a\n" gives a second, empty line
    // and still takes up its height.
    while (paragraph <= text.size()) {
        size_t end = text.find('\n', paragraph);
        if (end == std::string::npos) end = text.size();
        size_t lineBegin = paragraph, lineEnd = paragraph;  // lineEnd: after the last word placed
        size_t at = paragraph;
        while (wrapping && at < end) {
            size_t wordBegin = at;
            while (wordBegin < end && IsSpace(text[wordBegin]))
                ++wordBegin;
            // Only spaces are left in the paragraph; `lineEnd` stays behind the last word, which
            // drops them from the measured width.
            if (wordBegin == end) break;
            size_t wordEnd = wordBegin;
            while (wordEnd < end && !IsSpace(text[wordEnd]))
                ++wordEnd;
            // The first test puts a line's first word down whatever its width, so an overlong word
            // overflows and no empty line comes before it. The width is measured from the line's
            // start, spaces between words included.
            if (lineEnd > lineBegin && MeasureRange(lineBegin, wordEnd) > maxWidth) {
                lines_.push_back({lineBegin, lineEnd, MeasureRange(lineBegin, lineEnd)});
                lineBegin = wordBegin;
            }
            lineEnd = wordEnd;
            at = wordEnd;
        }
        if (!wrapping) lineEnd = end;
        lines_.push_back({lineBegin, lineEnd, MeasureRange(lineBegin, lineEnd)});
        paragraph = end + 1;
    }
}

const std::vector<Text::PlacedGlyph>& Text::Layout(Vec2 rectSize) {
    // `laidOut_` keeps the key's initial values from passing for a finished layout. The font is
    // compared by address, so a change inside the same Font object is not noticed here.
    const bool same = laidOut_ && key_.text == text && key_.font == font.get() && key_.fontSize == fontSize &&
                      key_.lineSpacing == lineSpacing && key_.alignment == alignment && key_.wrap == wrap &&
                      key_.size == rectSize;
    if (same) return glyphs_;
    laidOut_ = true;
    key_.text = text;
    key_.font = font.get();
    key_.fontSize = fontSize;
    key_.lineSpacing = lineSpacing;
    key_.alignment = alignment;
    key_.wrap = wrap;
    key_.size = rectSize;
    glyphs_.clear();
    // The key is already stored, so an empty result is reused like any other.
    if (!font || text.empty() || fontSize <= 0.0f) return glyphs_;

    BreakLines(rectSize.x);
    const float ascent = font->ascent() * fontSize, descent = font->descent() * fontSize;
    const float step = font->lineHeight() * fontSize * lineSpacing;
    // Height from the first line's top to the last line's bottom. Three lines with step 20, ascent
    // 15 and descent -5 make 60; in a rectangle 100 high the first baseline is then 85 for upper,
    // 65 for middle and 45 for lower.
    const float block = float(lines_.size() - 1) * step + ascent - descent;
    float baseline = 0.0f;  // of the first line
    switch (Row(alignment)) {
        case 0:
            baseline = rectSize.y - ascent;
            break;
        case 1:
            baseline = (rectSize.y + block) * 0.5f - ascent;
            break;
        default:
            baseline = block - ascent;
            break;
    }

    for (const Line& line : lines_) {
        float pen = 0.0f;
        switch (Column(alignment)) {
            case 0:
                pen = 0.0f;
                break;
            case 1:
                pen = (rectSize.x - line.width) * 0.5f;
                break;
            default:
                pen = rectSize.x - line.width;
                break;
        }
        const Glyph* previous = nullptr;
        // NextCodepoint moves `at` past the character it reads, which is why the loop has no step
        // of its own.
        for (size_t at = line.begin; at < line.end;) {
            const Glyph& glyph = font->GetGlyph(NextCodepoint(text, at));
            if (previous) pen += font->Kerning(*previous, glyph) * fontSize;
            // Glyphs without an area, such as a space, add no quad but still advance the pen
            // below.
            if (glyph.box.width() > 0.0f && glyph.box.height() > 0.0f)
                glyphs_.push_back(
                    {{{pen + glyph.box.min.x * fontSize, baseline + glyph.box.min.y * fontSize},
                      {pen + glyph.box.max.x * fontSize, baseline + glyph.box.max.y * fontSize}},
                     glyph.uv});
            pen += glyph.advance * fontSize;
            previous = &glyph;
        }
        // y points up, so later lines have smaller baselines.
        baseline -= step;
    }
    return glyphs_;
}

void Text::Populate(UiDrawList& list, const UiFrame& frame) {
    if (!font) return;
    const Color c = DrawColor();
    // Leaves before Layout, so a fully transparent label costs no line breaking.
    if (c.a <= 0.0f) return;
    const auto& glyphs = Layout(frame.local.size());
    const GlyphAtlas* atlas = &font->atlas();
    for (const PlacedGlyph& g : glyphs) {
        // Glyph boxes start at the bottom-left corner while the frame's units start at the pivot;
        // adding `local.min` converts between them. With a 100×40 rectangle pivoted at its centre,
        // (10, 5) becomes (-40, -15).
        const Rect screen{frame.ToScreen(frame.local.min + g.box.min),
                          frame.ToScreen(frame.local.min + g.box.max)};
        list.AddQuad(screen, g.uv, c, nullptr, atlas);
    }
}

}  // namespace platform
