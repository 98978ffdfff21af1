#pragma once
// Controls: what the player presses. Each shows its state (normal, highlighted, pressed, selected,
// disabled) as a tint on its target graphic; a control that is not interactable ignores the pointer
// but still blocks what lies beneath it.

#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/ui/graphic.h"
#include "platform/ui/pointer_events.h"
#include "platform/ui/ui_event.h"

namespace platform {

struct ColorBlock {
    Color normalColor{1.0f, 1.0f, 1.0f, 1.0f};
    Color highlightedColor{0.96f, 0.96f, 0.96f, 1.0f};
    Color pressedColor{0.78f, 0.78f, 0.78f, 1.0f};
    Color selectedColor{0.96f, 0.96f, 0.96f, 1.0f};
    Color disabledColor{0.78f, 0.78f, 0.78f, 0.5f};
    float colorMultiplier = 1.0f;
};

enum class Transition { None, ColorTint };
enum class SelectionState { Normal, Highlighted, Pressed, Selected, Disabled };

class Selectable : public Component, public PointerHandler {
public:
    bool interactable = true;
    Transition transition = Transition::ColorTint;
    ColorBlock colors;
    // The graphic that shows the state; the first graphic on this object when left empty.
    Ref<Graphic> targetGraphic;

    // Interactable, enabled and on an active object.
    bool IsInteractable() const;
    SelectionState currentState() const;

    // Brings the graphics in line with the state (tint; a slider's fill and handle; a toggle's
    // checkmark). The UI draw list calls it for every active control before drawing.
    virtual void SyncVisuals();

    void OnPointerDown(const PointerEventData& event) override;
    void OnPointerUp(const PointerEventData& event) override;
    // The mouse pointer came over this control, or left it. Only controls hear of it (it shows them
    // highlighted), so that the event system looks for the pointer's handler only near one.
    virtual void OnPointerEnter() { hovered_ = true; }
    virtual void OnPointerExit() { hovered_ = false; }

protected:
    void OnEnable() override;
    void OnDisable() override;

private:
    Graphic* Target();

    int pointersDown_ = 0;
    bool hovered_ = false;
};

class Button final : public Selectable {
public:
    UiEvent<> onClick;

    // A handler wired by the scene under its operation's name ("GamePlay.Next"), so that a script, a
    // test or the trace can speak of "the button that calls Next". It runs as an onClick listener.
    void AddHandler(std::string name, std::function<void()> call);
    const std::vector<std::string>& handlers() const { return handlers_; }
    // `name` is "Class.Operation", or just "Operation" for any class. A handler that passes an
    // argument is named with it ("RateUs.stars(3)"); a name without one matches every argument.
    bool HasHandler(std::string_view name) const;
    static bool HandlerNamed(std::string_view handler, std::string_view name);

    void OnPointerClick(const PointerEventData& event) override;

private:
    std::vector<std::string> handlers_;
};

enum class SliderDirection { LeftToRight, RightToLeft, BottomToTop, TopToBottom };

class Slider final : public Selectable {
public:
    float minValue = 0.0f;
    float maxValue = 1.0f;
    bool wholeNumbers = false;
    SliderDirection direction = SliderDirection::LeftToRight;
    // Optional: the fill spans from the start to the value, the handle sits at the value (both by
    // their anchors along the slider's axis, inside their parents).
    Ref<RectTransform> fillRect;
    Ref<RectTransform> handleRect;

    // Fires with the new value whenever it changes, from a drag or from SetValue; never when the
    // value set equals the current one.
    UiEvent<float> onValueChanged;

    float value() const;
    void SetValue(float value);
    void SetValueWithoutNotify(float value);
    float normalizedValue() const;
    void SetNormalizedValue(float fraction);

    void SyncVisuals() override;
    void OnPointerDown(const PointerEventData& event) override;
    void OnDrag(const PointerEventData& event) override;

private:
    void Set(float value, bool notify);
    float Clamp(float value) const;
    bool Horizontal() const;
    bool Reversed() const;
    // Where the handle moves: the handle's parent, else the fill's parent, else the slider itself.
    Rect DragArea(Vec2 screenPixels) const;
    void DragTo(Vec2 position, Vec2 screenPixels);

    float value_ = 0.0f;
    Vec2 pressOffset_{0.0f};  // a press on the handle keeps it under the finger
};

class Toggle final : public Selectable {
public:
    // The checkmark: shown while on.
    Ref<Graphic> graphic;
    UiEvent<bool> onValueChanged;

    bool isOn() const { return isOn_; }
    // Fires onValueChanged when the state changes.
    void SetIsOn(bool on);
    void SetIsOnWithoutNotify(bool on);

    void SyncVisuals() override;
    void OnPointerClick(const PointerEventData& event) override;

private:
    bool isOn_ = false;
};

}  // namespace platform
