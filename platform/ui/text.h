#pragma once
// Text: a label drawn from a Font's atlas inside its object's rectangle.

#include <memory>
#include <string>
#include <vector>

#include "platform/ui/font.h"
#include "platform/ui/graphic.h"

namespace platform {

enum class TextAnchor {
    UpperLeft,
    UpperCenter,
    UpperRight,
    MiddleLeft,
    MiddleCenter,
    MiddleRight,
    LowerLeft,
    LowerCenter,
    LowerRight,
};

class Text final : public Graphic {
public:
    Text() { raycastTarget = false; }  // labels let presses through to what they sit on

    std::string text;
    std::shared_ptr<Font> font;  // none draws nothing
    float fontSize = 14.0f;      // the em size, in the rectangle's units
    TextAnchor alignment = TextAnchor::UpperLeft;
    // Breaks lines between words to fit the rectangle's width; a word longer than the width overflows.
    bool wrap = true;
    float lineSpacing = 1.0f;

    // One glyph placed in the rectangle, relative to its bottom-left corner, in its units.
    struct PlacedGlyph {
        Rect box;
        Rect uv;
    };
    // The glyphs for a rectangle of this size; recomputed only when the text, the font, the
    // settings or the size changed since the last call.
    const std::vector<PlacedGlyph>& Layout(Vec2 rectSize);

    void Populate(UiDrawList& list, const UiFrame& frame) override;

private:
    struct Line {
        size_t begin, end;  // bytes of `text`
        float width;
    };
    struct LayoutKey {
        std::string text;
        const Font* font = nullptr;
        float fontSize = 0.0f, lineSpacing = 0.0f;
        TextAnchor alignment = TextAnchor::UpperLeft;
        bool wrap = false;
        Vec2 size{-1.0f};
        bool operator==(const LayoutKey&) const = default;
    };

    void BreakLines(float maxWidth);
    float MeasureRange(size_t begin, size_t end) const;

    LayoutKey key_;
    bool laidOut_ = false;
    std::vector<Line> lines_;
    std::vector<PlacedGlyph> glyphs_;
};

}  // namespace platform
