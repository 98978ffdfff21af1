#pragma once
// The UI's layout: a Canvas is the root of a UI tree and maps its reference resolution onto the
// screen; a RectTransform places its object's rectangle inside its parent's.
//
// Units: a canvas measures 1080 reference units high whatever the screen (match height), so a
// layout made for 1920×1080 keeps its proportions on any window; its width follows the screen's
// aspect. A canvas with a portrait width measures that many units across an upright screen instead. Screen positions are pixels with the origin at the bottom-left corner, y up, as Input's.
//
// The hierarchy is the objects' Transform hierarchy. A RectTransform's parent rectangle is that of
// the nearest ancestor with a RectTransform, or the canvas; objects without one pass their parent's
// rectangle on. Of the Transform only localScale (x, y) takes part, scaling about the pivot; the
// position is the anchored position alone.

#include "platform/core/math.h"
#include "platform/scene/world.h"

namespace platform {

struct Rect {
    Vec2 min{0.0f};
    Vec2 max{0.0f};

    float width() const { return max.x - min.x; }
    float height() const { return max.y - min.y; }
    Vec2 size() const { return max - min; }
    Vec2 center() const { return (min + max) * 0.5f; }
    // Edges count as inside; an empty or inverted rectangle holds nothing.
    bool Contains(Vec2 p) const {
        return width() > 0.0f && height() > 0.0f && p.x >= min.x && p.x <= max.x && p.y >= min.y &&
               p.y <= max.y;
    }
    friend bool operator==(const Rect&, const Rect&) = default;
};

// A placed rectangle: `local` in the object's own units relative to its pivot, and the mapping of
// those units to screen pixels (screen = origin + scale × local).
struct UiFrame {
    Vec2 origin{0.0f};
    Vec2 scale{1.0f};
    Rect local;

    Vec2 ToScreen(Vec2 localPoint) const { return origin + scale * localPoint; }
    Rect ScreenRect() const;
};

class RectTransform;

class Canvas final : public Component {
public:
    // Higher sorts on top of lower; equal orders draw in creation order.
    int sortOrder = 0;
    Vec2 referenceResolution{1920.0f, 1080.0f};
    // 1 matches the height (the game's choice), 0 the width, between the two blends logarithmically.
    float matchWidthOrHeight = 1.0f;
    // Above 0: on a screen taller than it is wide the canvas is this many units wide instead, so a
    // phone held upright keeps the cards at their size rather than squeezing the landscape layout.
    float portraitReferenceWidth = 0.0f;

    // Screen pixels per reference unit; 0 for a screen with no area.
    float ScaleFactor(Vec2 screenPixels) const;
    // The screen is laid out upright: taller than wide, with a portrait width set.
    bool Portrait(Vec2 screenPixels) const;
    // The canvas' own frame: its whole area, origin at the bottom-left.
    UiFrame RootFrame(Vec2 screenPixels) const;

    unsigned long long creationSerial() const { return serial_; }

protected:
    void Awake() override;
    void OnEnable() override;
    void OnDisable() override;

private:
    unsigned long long serial_ = 0;
};

class RectTransform final : public Component {
public:
    // Fractions of the parent rectangle; equal anchors give a fixed-size rectangle at that point.
    Vec2 anchorMin{0.5f};
    Vec2 anchorMax{0.5f};
    // The point of this rectangle, in fractions of its size, that anchoredPosition places.
    Vec2 pivot{0.5f};
    // The pivot's offset from the anchor point (the anchors interpolated by the pivot).
    Vec2 anchoredPosition{0.0f};
    // The size beyond the anchors' span: the size itself when both anchors are equal.
    Vec2 sizeDelta{100.0f};

    // Anchors at the parent's corners, no size beyond them: fills the parent.
    void Stretch();
    // Fixed size, anchored and pivoted at one point of the parent.
    void Place(Vec2 anchor, Vec2 position, Vec2 size);

    // The frame in a screen of this size (walks up to the canvas).
    UiFrame Frame(Vec2 screenPixels) const;
    Rect ScreenRect(Vec2 screenPixels) const { return Frame(screenPixels).ScreenRect(); }
    // In the canvas' reference units, origin at the canvas' bottom-left.
    Rect CanvasRect(Vec2 screenPixels) const;
    // The size of the screen the world's Input reports (what the event system hit-tests against).
    Rect ScreenRect() const;

    // The nearest canvas above (or on) this object; empty outside any canvas.
    Ref<Canvas> canvas() const;
};

// The frame a RectTransform on `transform` gets inside `parent`.
UiFrame ChildFrame(const UiFrame& parent, const RectTransform& rect);

// The frame of any object in a UI tree: its own RectTransform's, else the nearest ancestor's, else
// its canvas'. Outside a canvas the whole screen stands in for one at the reference resolution.
UiFrame FrameOf(const GameObject& object, Vec2 screenPixels);

// The root canvas of a tree: the top-most Canvas at or above the object; nullptr outside a canvas.
Canvas* RootCanvasOf(const GameObject& object);

}  // namespace platform
