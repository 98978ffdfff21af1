#pragma once
// Walking a UI tree in draw order, shared by drawing and hit-testing so that what is hit is what
// is drawn: parents before children, siblings in order, inactive subtrees skipped.

#include <cstddef>
#include <cstdint>
#include <typeinfo>

#include "platform/ui/graphic.h"
#include "platform/ui/rect_transform.h"

namespace platform::ui_tree {

// dynamic_cast<T*>, answered once per most-derived type: the walks below cast every component of
// every object of the tree each frame, and the answer (none, or the same offset) depends on the
// type alone. Main thread only, as the scene is.
template <typename T>
T* CastTo(Component* component) {
    struct Answer {
        const std::type_info* type = nullptr;
        std::ptrdiff_t offset = 0;
        bool is = false;
    };
    static Answer answers[64];
    const std::type_info& type = typeid(*component);
    Answer& answer = answers[(reinterpret_cast<std::uintptr_t>(&type) >> 4) % 64];
    char* const base = reinterpret_cast<char*>(component);
    if (answer.type != &type) {
        T* cast = dynamic_cast<T*>(component);
        answer = {&type, cast ? reinterpret_cast<char*>(cast) - base : 0, cast != nullptr};
    }
    return answer.is ? reinterpret_cast<T*>(base + answer.offset) : nullptr;
}

template <typename T>
T* LiveComponent(const GameObject& object) {
    for (const auto& c : object.components())
        if (c->Cell()->alive)
            if (auto* cast = CastTo<T>(c.get())) return cast;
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
            if (auto* graphic = CastTo<Graphic>(c.get())) visit(*graphic, frame);
}

}  // namespace platform::ui_tree
