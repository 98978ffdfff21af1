#pragma once
// Graphics: what a UI tree draws. A graphic fills its object's rectangle (its own RectTransform's,
// or the nearest ancestor's) and, when it is a raycast target, catches the pointer there.

#include <memory>

#include "platform/ui/rect_transform.h"
#include "platform/ui/ui_draw_list.h"

namespace platform {

class Texture;

class Graphic : public Component {
public:
    Color color{};
    // Takes part in hit-testing: blocks what lies beneath and passes presses to the control above it.
    bool raycastTarget = true;

    // Set by the control that shows its state through this graphic (a button's tint, a toggle's
    // checkmark); kept apart from `color`, which the game sets.
    Color tint{};
    float fadeAlpha = 1.0f;

    Color DrawColor() const;

    // Emits this graphic for a frame already mapped to screen pixels.
    virtual void Populate(UiDrawList& list, const UiFrame& frame) = 0;
};

enum class ImageType { Simple, Filled };
enum class FillMethod { Horizontal, Vertical, Radial360 };
class Image final : public Graphic {
public:
    // None draws a plain rectangle in `color`.
    std::shared_ptr<Texture> sprite;
    // The part of the texture shown, in texture coordinates.
    Rect uvRect{{0.0f, 0.0f}, {1.0f, 1.0f}};

    ImageType type = ImageType::Simple;
    // Used when type is Filled: the share of the image shown, 0..1.
    float fillAmount = 1.0f;
    FillMethod fillMethod = FillMethod::Radial360;
    // Where the fill starts: Horizontal left 0 / right 1, Vertical bottom 0 / top 1,
    // Radial360 bottom 0 / right 1 / top 2 / left 3.
    int fillOrigin = 0;
    static constexpr int kOriginLeft = 0, kOriginRight = 1, kOriginBottom = 0, kOriginTop = 1;
    static constexpr int kRadialBottom = 0, kRadialRight = 1, kRadialTop = 2, kRadialLeft = 3;
    bool fillClockwise = true;

    void Populate(UiDrawList& list, const UiFrame& frame) override;
};

}  // namespace platform
