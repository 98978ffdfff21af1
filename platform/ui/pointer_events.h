#pragma once
// What the event system tells a component under the pointer. A component takes pointer events by
// deriving from PointerHandler besides Component; the nearest one at or above the graphic that was
// hit, enabled on an active object, receives them (a label on a button passes its press on).

#include "platform/core/math.h"

namespace platform {

struct PointerEventData {
    int pointerId = 0;  // the touch's finger id; the mouse is finger 0
    Vec2 position{0.0f};
    Vec2 pressPosition{0.0f};
    Vec2 delta{0.0f};  // since the previous event of this press
    Vec2 screenSize{0.0f};
};

class PointerHandler {
public:
    virtual ~PointerHandler() = default;

    virtual void OnPointerDown(const PointerEventData& event) { (void)event; }
    // To the component that took the press, wherever the pointer is released.
    virtual void OnPointerUp(const PointerEventData& event) { (void)event; }
    // A press and a release on this same component.
    virtual void OnPointerClick(const PointerEventData& event) { (void)event; }
    // The pointer moved while pressed on this component, wherever it is now.
    virtual void OnDrag(const PointerEventData& event) { (void)event; }
    // True for a handler that stands for the open screen behind the controls (a game's touch area):
    // a press on it reaches the game as a press on no UI does.
    virtual bool IsOpenScreen() const { return false; }
};

}  // namespace platform
