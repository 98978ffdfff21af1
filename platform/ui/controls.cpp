/*
 * Turns pointer events into clicks, slider values and toggle states, and shows the result through
 * tints, anchors and alpha. Selectable holds the press and hover state from which the tint is
 * chosen; Slider and Toggle extend its SyncVisuals with their own parts. A notified change runs in
 * a fixed order: store the value, update the graphics, then call the listeners, so a listener that
 * reads the control sees the new value. Controls register with the EventSystem when enabled and
 * ask it which object is selected.
 */
#include "platform/ui/controls.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <cmath>

#include "platform/ui/event_system.h"
#include "platform/ui/ui_tree.h"

namespace platform {

// ---------------------------------------------------------------------------------------------------
// Selectable

bool Selectable::IsInteractable() const {
    return interactable && isActiveAndEnabled();
}

// The first match wins: disabled, pressed, selected, highlighted, normal. A press also selects its
// control, so a clicked button goes from Pressed to Selected and stays there, even under the
// mouse, until the selection moves.
SelectionState Selectable::currentState() const {
    if (!IsInteractable()) return SelectionState::Disabled;
    if (pointersDown_ > 0) return SelectionState::Pressed;
    if (auto* events = world().FindSystem<EventSystem>())
        if (events->currentSelectedGameObject().get() == &gameObject()) return SelectionState::Selected;
    if (hovered_) return SelectionState::Highlighted;
    return SelectionState::Normal;
}

// The graphic found is kept in targetGraphic, so later calls skip the search. The result is null
// while the object has no live graphic, and callers must check for it.
Graphic* Selectable::Target() {
    // Found on first need, so the order in which an object's components were added does not matter.
    if (!targetGraphic)
        if (Graphic* own = ui_tree::LiveComponent<Graphic>(gameObject()))
            targetGraphic = Ref<Graphic>(own->Cell(), own);
    return targetGraphic.get();
}

void Selectable::SyncVisuals() {
    Graphic* target = Target();
    if (!target || transition != Transition::ColorTint) return;
    Color c = colors.normalColor;
    switch (currentState()) {
        case SelectionState::Normal:
            break;
        case SelectionState::Highlighted:
            c = colors.highlightedColor;
            break;
        case SelectionState::Pressed:
            c = colors.pressedColor;
            break;
        case SelectionState::Selected:
            c = colors.selectedColor;
            break;
        case SelectionState::Disabled:
            c = colors.disabledColor;
            break;
    }
    // A multiplier above 1 brightens, and each channel is capped at 1: 0.78 * 1.5 = 1.17 becomes
    // 1. Alpha is scaled and capped in the same way.
    const float m = colors.colorMultiplier;
    target->tint = {std::min(c.r * m, 1.0f), std::min(c.g * m, 1.0f), std::min(c.b * m, 1.0f),
                    std::min(c.a * m, 1.0f)};
}

void Selectable::OnPointerDown(const PointerEventData&) {
    if (IsInteractable()) ++pointersDown_;
}

void Selectable::OnPointerUp(const PointerEventData&) {
    // The floor at 0 is needed because a press on a control that is not interactable is not
    // counted, yet its release still arrives here.
    pointersDown_ = std::max(pointersDown_ - 1, 0);
}

void Selectable::OnEnable() {
    world().System<EventSystem>().Register(*this);
    SyncVisuals();
}

void Selectable::OnDisable() {
    if (auto* events = world().FindSystem<EventSystem>()) events->Unregister(*this);
    // EventSystem sends no release to a disabled control, so a press held at this moment would
    // otherwise stay counted and show as Pressed after the next enable.
    pointersDown_ = 0;
    hovered_ = false;
    if (Graphic* target = Target(); target && transition == Transition::ColorTint)
        target->tint = colors.normalColor;
}

// ---------------------------------------------------------------------------------------------------
// Button

void Button::AddHandler(std::string name, std::function<void()> call) {
    // The name is copied into the list before the lambda moves it away; the other order would
    // store a moved-from string.
    handlers_.push_back(name);
    onClick.AddListener([this, name = std::move(name), call = std::move(call)] {
        world().TraceEvent("button", {{"handler", name}});
        call();
    });
}

bool Button::HandlerNamed(std::string_view handler, std::string_view name) {
    // A name without an argument drops the handler's: "RateUs.stars(3)" is compared as
    // "RateUs.stars". With the name "stars(3)" the handler stays whole.
    if (name.find('(') == std::string_view::npos) handler = handler.substr(0, handler.find('('));
    if (handler == name) return true;
    // The search for the class dot runs backwards from the bracket, so a dot inside an argument is
    // passed over: "A.set(0.5)" splits into "A" and "set(0.5)".
    const auto dot = handler.rfind('.', handler.find('('));
    return dot != std::string_view::npos && handler.substr(dot + 1) == name;
}

bool Button::HasHandler(std::string_view name) const {
    for (const auto& handler : handlers_)
        if (HandlerNamed(handler, name)) return true;
    return false;
}

void Button::OnPointerClick(const PointerEventData&) {
    if (IsInteractable()) onClick.Invoke();
}

// ---------------------------------------------------------------------------------------------------
// Slider

float Slider::Clamp(float v) const {
    // std::clamp needs low <= high, so the bounds are put in order first; a slider may have
    // minValue above maxValue.
    const float low = std::min(minValue, maxValue), high = std::max(minValue, maxValue);
    v = std::clamp(v, low, high);
    return wholeNumbers ? std::round(v) : v;
}

// Clamped on each read, since the public bounds can change after value_ was stored: a stored 0
// reads as 1 once minValue is 1.
float Slider::value() const {
    return Clamp(value_);
}
void Slider::SetValue(float v) {
    Set(v, true);
}
void Slider::SetValueWithoutNotify(float v) {
    Set(v, false);
}

float Slider::normalizedValue() const {
    // The span is negative when the bounds are swapped, and the fraction still runs from minValue:
    // with 10 to 0 and a value of 7.5, -2.5 / -10 = 0.25. Equal bounds give 0 instead of a
    // division by zero.
    const float span = maxValue - minValue;
    return span == 0.0f ? 0.0f : std::clamp((value() - minValue) / span, 0.0f, 1.0f);
}

void Slider::SetNormalizedValue(float fraction) {
    if (std::isfinite(fraction))
        SetValue(minValue + (maxValue - minValue) * std::clamp(fraction, 0.0f, 1.0f));
}

void Slider::Set(float v, bool notify) {
    if (!std::isfinite(v)) return;
    // Compared after clamping and rounding, so a drag within one whole step, say from 2.6 to 3.2
    // with wholeNumbers on, gives 3 both times and notifies once.
    const float next = Clamp(v);
    if (next == value()) return;
    value_ = next;
    SyncVisuals();
    if (notify) onValueChanged.Invoke(next);
}

bool Slider::Horizontal() const {
    return direction == SliderDirection::LeftToRight || direction == SliderDirection::RightToLeft;
}
bool Slider::Reversed() const {
    return direction == SliderDirection::RightToLeft || direction == SliderDirection::TopToBottom;
}

void Slider::SyncVisuals() {
    Selectable::SyncVisuals();
    const int axis = Horizontal() ? 0 : 1;
    const float n = normalizedValue();
    if (RectTransform* fill = fillRect.get()) {
        // At n = 0.3 the fill covers 0 to 0.3, or 0.7 to 1 when reversed, with the handle at 0.3
        // or 0.7. The anchors of the other axis are left alone.
        fill->anchorMin[axis] = Reversed() ? 1.0f - n : 0.0f;
        fill->anchorMax[axis] = Reversed() ? 1.0f : n;
    }
    if (RectTransform* handle = handleRect.get())
        handle->anchorMin[axis] = handle->anchorMax[axis] = Reversed() ? 1.0f - n : n;
}

Rect Slider::DragArea(Vec2 screen) const {
    // The parent's rectangle is measured because the handle and fill themselves move with the
    // value. A part without a parent is passed over for the next choice.
    for (RectTransform* part : {handleRect.get(), fillRect.get()})
        if (part)
            if (const Transform* parent = part->transform().parent())
                return FrameOf(parent->gameObject(), screen).ScreenRect();
    return FrameOf(gameObject(), screen).ScreenRect();
}

void Slider::DragTo(Vec2 position, Vec2 screen) {
    const Rect area = DragArea(screen);
    const int axis = Horizontal() ? 0 : 1;
    const float length = area.size()[axis];
    if (!(length > 0.0f)) return;  // a collapsed slider (a tiny window) cannot be dragged
    // With an area starting at 100 and 200 long, a pointer at 160 and an offset of 10 give (150 -
    // 100) / 200 = 0.25, or 0.75 when reversed.
    float t = std::clamp(((position - pressOffset_)[axis] - area.min[axis]) / length, 0.0f, 1.0f);
    if (Reversed()) t = 1.0f - t;
    SetNormalizedValue(t);
}

void Slider::OnPointerDown(const PointerEventData& event) {
    Selectable::OnPointerDown(event);
    if (!IsInteractable()) return;
    // Cleared on each press, so a press on the track brings the value to the pointer. A press on
    // the handle keeps its distance from the handle's centre for the whole drag.
    pressOffset_ = Vec2(0.0f);
    if (RectTransform* handle = handleRect.get()) {
        const Rect handleArea = handle->ScreenRect(event.screenSize);
        if (handleArea.Contains(event.position)) pressOffset_ = event.position - handleArea.center();
    }
    DragTo(event.position, event.screenSize);
}

void Slider::OnDrag(const PointerEventData& event) {
    if (IsInteractable()) DragTo(event.position, event.screenSize);
}

// ---------------------------------------------------------------------------------------------------
// Toggle

void Toggle::SetIsOn(bool on) {
    // This early return also ends the recursion when a listener sets the same state again.
    if (on == isOn_) return;
    isOn_ = on;
    SyncVisuals();
    onValueChanged.Invoke(on);
}

void Toggle::SetIsOnWithoutNotify(bool on) {
    isOn_ = on;
    SyncVisuals();
}

void Toggle::SyncVisuals() {
    Selectable::SyncVisuals();
    if (Graphic* check = graphic.get()) check->fadeAlpha = isOn_ ? 1.0f : 0.0f;
}

void Toggle::OnPointerClick(const PointerEventData&) {
    if (IsInteractable()) SetIsOn(!isOn_);
}

}  // namespace platform
