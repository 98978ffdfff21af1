#pragma once
// Walking a UI tree in draw order, shared by drawing and hit-testing so that what is hit is what
// is drawn: parents before children, siblings in order, inactive subtrees skipped.

#include "platform/ui/graphic.h"
#include "platform/ui/rect_transform.h"

namespace platform::ui_tree {

template <typename T>
T* LiveComponent(const GameObject& object) {
    for (const auto& c : object.components())
        if (c->Cell()->alive)
            if (auto* cast = dynamic_cast<T*>(c.get())) return cast;
    return nullptr;
}

// visit(GameObject&, const UiFrame&) for every active object of the tree, in draw order.
template <typename Visit>
void VisitObject(GameObject& object, const UiFrame& parentFrame, bool isRoot, Visit& visit) {
    if (!object.activeInHierarchy()) return;
    UiFrame frame = parentFrame;
    if (!isRoot)
        if (const RectTransform* rect = LiveComponent<RectTransform>(object))
            frame = ChildFrame(parentFrame, *rect);
    visit(object, frame);
    const auto& children = object.transform().children();
    for (size_t i = 0; i < children.size(); ++i)
        VisitObject(children[i]->gameObject(), frame, false, visit);
}

template <typename Visit>
void VisitCanvas(Canvas& canvas, Vec2 screenPixels, Visit&& visit) {
    const UiFrame root = canvas.RootFrame(screenPixels);
    VisitObject(canvas.gameObject(), root, true, visit);
}

// visit(Graphic&, const UiFrame&) for each enabled graphic of an object.
template <typename Visit>
void ForEachGraphic(GameObject& object, const UiFrame& frame, Visit&& visit) {
    for (const auto& c : object.components())
        if (c->Cell()->alive && c->enabled())
            if (auto* graphic = dynamic_cast<Graphic*>(c.get())) visit(*graphic, frame);
}

}  // namespace platform::ui_tree
