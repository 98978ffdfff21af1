/*
 * Moves a UI element between two stored placements as the screen changes between landscape and
 * portrait. Set, enabling and a changed screen size all lead to Apply, which asks the canvas for
 * the orientation and writes the placement only if it is not the one already applied.
 */
#include "platform/ui/orientation_layout.h"

#include "platform/input/input.h"
#include "platform/ui/graphic.h"

namespace platform {

UiPlacement UiPlacement::Of(const RectTransform& rect) {
    UiPlacement placement{rect.anchorMin, rect.anchorMax,
                          rect.pivot,     rect.anchoredPosition,
                          rect.sizeDelta, rect.transform().localScale().x,
                          nullptr};
    if (const auto image = rect.gameObject().GetComponent<Image>()) placement.sprite = image->sprite;
    return placement;
}

UiPlacement UiPlacement::At(Vec2 anchor, Vec2 position, Vec2 size) {
    return {anchor, anchor, anchor, position, size, 1.0f, nullptr};
}

// Leaves the scale alone; Apply sets it when the placements differ in it.
void UiPlacement::ApplyTo(RectTransform& rect) const {
    rect.anchorMin = anchorMin;
    rect.anchorMax = anchorMax;
    rect.pivot = pivot;
    rect.anchoredPosition = anchoredPosition;
    rect.sizeDelta = sizeDelta;
    if (sprite)
        if (const auto image = rect.gameObject().GetComponent<Image>()) image->sprite = sprite;
}

void OrientationLayout::Set(const UiPlacement& landscape, const UiPlacement& portrait) {
    landscape_ = landscape;
    portrait_ = portrait;
    set_ = true;
    // Makes Apply write the new placement even if the orientation is unchanged.
    applied_ = Applied::None;
    if (gameObject().activeInHierarchy()) Apply();
}

void OrientationLayout::Update() {
    // Most frames the screen is the one the placement was chosen for.
    if (world().System<Input>().screenSize() != screen_) Apply();
}

void OrientationLayout::Apply() {
    if (!set_) return;
    const Vec2 screen = world().System<Input>().screenSize();
    const auto rect = gameObject().GetComponent<RectTransform>();
    const Ref<Canvas> canvas = rect ? rect->canvas() : Ref<Canvas>();
    // Returning before `screen_` is stored lets Update try again on a later frame.
    if (!canvas || !(screen.x > 0.0f && screen.y > 0.0f)) return;
    screen_ = screen;
    const Applied wanted = canvas->Portrait(screen) ? Applied::Portrait : Applied::Landscape;
    // A resize within one orientation leaves the element as it is.
    if (wanted == applied_) return;
    applied_ = wanted;
    const UiPlacement& placement = wanted == Applied::Portrait ? portrait_ : landscape_;
    placement.ApplyTo(*rect);
    if (Scales()) {
        Vec3 scale = transform().localScale();
        scale.x = scale.y = placement.scale;
        transform().SetLocalScale(scale);
    }
}

}  // namespace platform
