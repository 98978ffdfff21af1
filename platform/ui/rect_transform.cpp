/*
 * Computes where UI objects lie on the screen. Frames are built from the root canvas downwards:
 * the canvas turns the screen size into a scale and an area in reference units, and ChildFrame
 * places each RectTransform inside its parent's frame. Nothing is cached, so a changed anchor or
 * screen size shows in the next query. Canvases also register with the EventSystem while enabled.
 */
#include "platform/ui/rect_transform.h"

#include <algorithm>
#include <cmath>

#include "platform/input/input.h"
#include "platform/ui/event_system.h"
#include "platform/ui/ui_tree.h"

namespace platform {

Rect UiFrame::ScreenRect() const {
    // A negative scale swaps the corners, so they are sorted again to keep min below max.
    const Vec2 a = ToScreen(local.min), b = ToScreen(local.max);
    return {glm::min(a, b), glm::max(a, b)};
}

// ---------------------------------------------------------------------------------------------------
// Canvas

float Canvas::ScaleFactor(Vec2 screen) const {
    // Written as a negated test so that NaN sizes give 0 too.
    if (!(screen.x > 0.0f && screen.y > 0.0f)) return 0.0f;
    if (Portrait(screen)) return screen.x / portraitReferenceWidth;
    // Keeps the divisions and logarithms below away from a zero or negative reference size.
    const Vec2 reference = glm::max(referenceResolution, Vec2(1.0f));
    const float match = std::clamp(matchWidthOrHeight, 0.0f, 1.0f);
    if (match >= 1.0f) return screen.y / reference.y;
    if (match <= 0.0f) return screen.x / reference.x;
    // Blending logarithms makes doubling and halving cancel out. At 3840×1080 against 1920×1080
    // with match 0.5, the logs are 1 and 0, and the scale is 2^0.5, about 1.41.
    const float logWidth = std::log2(screen.x / reference.x), logHeight = std::log2(screen.y / reference.y);
    return std::exp2(logWidth + (logHeight - logWidth) * match);
}

bool Canvas::Portrait(Vec2 screen) const {
    return portraitReferenceWidth > 0.0f && screen.y > screen.x;
}

UiFrame Canvas::RootFrame(Vec2 screen) const {
    const float scale = ScaleFactor(screen);
    UiFrame frame;
    frame.scale = Vec2(scale);
    // At scale 0 the area stays empty instead of dividing by zero. With the default settings,
    // 1280×720 gives scale 0.667 and an area of 1920×1080 units.
    if (scale > 0.0f) frame.local = {Vec2(0.0f), screen / scale};
    return frame;
}

void Canvas::Awake() {
    // OnEnable leaves the serial alone, so switching a canvas off and on keeps its place among
    // equal sort orders.
    serial_ = world().System<EventSystem>().NextCanvasSerial();
}
void Canvas::OnEnable() {
    world().System<EventSystem>().Register(*this);
}
void Canvas::OnDisable() {
    // Looked up with FindSystem and tested, so disabling also works in a world that has no event
    // system.
    if (auto* events = world().FindSystem<EventSystem>()) events->Unregister(*this);
}

// ---------------------------------------------------------------------------------------------------
// RectTransform

void RectTransform::Stretch() {
    // The pivot is left as it was; it doesn't change the filled area, but scaling still happens
    // about it.
    anchorMin = Vec2(0.0f);
    anchorMax = Vec2(1.0f);
    anchoredPosition = Vec2(0.0f);
    sizeDelta = Vec2(0.0f);
}

void RectTransform::Place(Vec2 anchor, Vec2 position, Vec2 size) {
    // Sharing one point makes offsets run from the matching corner or edge: anchor (1, 1) with
    // position (-10, -10) leaves a 10 unit margin at the parent's top right.
    anchorMin = anchorMax = pivot = anchor;
    anchoredPosition = position;
    sizeDelta = size;
}

UiFrame ChildFrame(const UiFrame& parent, const RectTransform& rect) {
    const Vec2 parentSize = parent.local.size();
    const Vec2 anchorLow = parent.local.min + rect.anchorMin * parentSize;
    const Vec2 anchorHigh = parent.local.min + rect.anchorMax * parentSize;
    const Vec2 size = (anchorHigh - anchorLow) + rect.sizeDelta;
    // In a 1920×1080 parent, centre anchors and pivot with position (0, 100) and size (200, 50)
    // put the pivot at (960, 640) and make `local` run from (-100, -25) to (100, 25).
    const Vec2 pivotAt = anchorLow + (anchorHigh - anchorLow) * rect.pivot + rect.anchoredPosition;
    const Vec3 scale = rect.transform().localScale();
    UiFrame frame;
    frame.origin = parent.ToScreen(pivotAt);
    frame.scale = parent.scale * Vec2(scale.x, scale.y);
    frame.local = {-size * rect.pivot, size * (Vec2(1.0f) - rect.pivot)};
    return frame;
}

Canvas* RootCanvasOf(const GameObject& object) {
    Canvas* root = nullptr;
    // The walk goes on after a match, so an outer canvas replaces a nested one.
    for (const Transform* t = &object.transform(); t; t = t->parent())
        if (Canvas* canvas = ui_tree::LiveComponent<Canvas>(t->gameObject())) root = canvas;
    return root;
}

namespace {

UiFrame FrameWithin(const GameObject& object, const Canvas* root, Vec2 screen) {
    // The recursion climbs to the root canvas and applies the rectangles on the way back down.
    // Stopping here means a RectTransform on the root canvas' own object has no effect.
    if (root && &root->gameObject() == &object) return root->RootFrame(screen);
    const Transform* parent = object.transform().parent();
    UiFrame frame;
    if (parent) {
        frame = FrameWithin(parent->gameObject(), root, screen);
    } else {
        // Outside any canvas: the screen stands in for one at the reference resolution.
        const float scale = screen.y > 0.0f && screen.x > 0.0f ? screen.y / 1080.0f : 0.0f;
        frame.scale = Vec2(scale);
        if (scale > 0.0f) frame.local = {Vec2(0.0f), screen / scale};
    }
    if (const RectTransform* rect = ui_tree::LiveComponent<RectTransform>(object))
        return ChildFrame(frame, *rect);
    return frame;
}

}  // namespace

UiFrame FrameOf(const GameObject& object, Vec2 screen) {
    return FrameWithin(object, RootCanvasOf(object), screen);
}

UiFrame RectTransform::Frame(Vec2 screen) const {
    return FrameOf(gameObject(), screen);
}

Rect RectTransform::CanvasRect(Vec2 screen) const {
    const Canvas* root = RootCanvasOf(gameObject());
    const float scale =
        root ? root->ScaleFactor(screen) : (screen.x > 0.0f && screen.y > 0.0f ? screen.y / 1080.0f : 0.0f);
    if (scale <= 0.0f) return {};
    const Rect r = ScreenRect(screen);
    // Dividing by the scale alone is enough because RootFrame leaves the canvas' origin at screen
    // (0, 0).
    return {r.min / scale, r.max / scale};
}

Rect RectTransform::ScreenRect() const {
    return ScreenRect(world().System<Input>().screenSize());
}

Ref<Canvas> RectTransform::canvas() const {
    // Stops at the first canvas found, so under nested canvases this can differ from RootCanvasOf,
    // whose scale the layout uses.
    for (const Transform* t = &transform(); t; t = t->parent())
        if (auto found = t->gameObject().GetComponent<Canvas>()) return found;
    return {};
}

}  // namespace platform
