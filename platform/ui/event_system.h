#pragma once
// EventSystem: turns the frame's touches into presses, releases, clicks and drags on the UI, and
// keeps the selected control. It runs in the frame's first phase, right after Input.
//
// - A press goes to the top-most graphic under the pointer (higher canvas sort order first, then
//   later in the hierarchy) that is a raycast target, enabled and active; the nearest pointer
//   handler at or above it (a Button, Slider, Toggle or a game component) takes it.
// - A click is a press and a release on the same handler.
// - The selected control is the interactable control last pressed; a press anywhere else (empty
//   screen, a plain image, a control that is not interactable) clears it. Hiding the control does
//   not: only a press, SetSelectedGameObject or the control's destruction does.
// - With Input::multiTouchEnabled off only the first touch takes part.
// - The open screen is where a press reaches the game rather than the UI: no graphic catches it
//   there, or the one that does stands for the open screen (a game's touch area). A modal card and
//   its veil are not open. A touch counts as on the open screen when it went down there, in this
//   scene: a finger that pressed a control or a veil, or went down before the scene came, never is.

#include <string_view>
#include <vector>

#include "platform/input/input.h"
#include "platform/ui/controls.h"
#include "platform/ui/rect_transform.h"

namespace platform {

class EventSystem final : public WorldSystem {
public:
    explicit EventSystem(World& world);

    void EarlyUpdate() override;
    // The old scene's presses end without a click, and count as held on no open screen.
    void SceneUnloaded() override;
    int Order() const override { return -90; }  // Input is -100: its state is this frame's

    // ---- what the game reads

    Ref<GameObject> currentSelectedGameObject() const { return selected_; }
    void SetSelectedGameObject(Ref<GameObject> object) { selected_ = std::move(object); }

    // Whether the mouse pointer (the first touch on a phone) is over a graphic that catches it.
    bool IsPointerOverUI() const;
    // The same for the touch with this finger id; false when no such touch is down.
    bool IsPointerOverUI(int fingerId) const;

    // Whether a press at `position` would land on the open screen.
    bool IsOpenScreen(Vec2 position) const;
    // Whether one of this frame's touches (an ending one included) went down on the open screen.
    bool AnyTouchOnOpenScreen() const;

    // ---- hit-testing, in screen pixels of the size Input reports

    Vec2 screenSize() const;
    // The object of the top-most graphic that catches the pointer at `position`; empty when none.
    Ref<GameObject> RaycastTop(Vec2 position) const;
    // The handler a press at `position` would reach; empty when none.
    Ref<Component> HandlerAt(Vec2 position) const;

    // ---- what canvases and controls register (while enabled)

    void Register(Canvas& canvas);
    void Unregister(Canvas& canvas);
    void Register(Selectable& control);
    void Unregister(Selectable& control);
    unsigned long long NextCanvasSerial() { return ++canvasSerial_; }

    // visit(Canvas&) for every root canvas on an active object, lowest sort order first.
    template <typename Visit>
    void ForEachRootCanvas(Visit&& visit) const {
        SortCanvases();
        for (size_t i = 0; i < canvases_.size(); ++i)
            if (Canvas* canvas = canvases_[i].get())
                if (canvas->isActiveAndEnabled() && RootCanvasOf(canvas->gameObject()) == canvas)
                    visit(*canvas);
    }
    template <typename Visit>
    void ForEachControl(Visit&& visit) {
        for (size_t i = 0; i < controls_.size(); ++i)
            if (Selectable* control = controls_[i].get()) visit(*control);
    }

private:
    struct Pointer {
        int id;
        Ref<Component> handler;  // what took the press; may be empty (a press on nothing)
        Vec2 pressPosition;
        Vec2 last;
        bool seen;
        bool open;  // went down on the open screen, in this scene
    };

    void Press(int id, Vec2 position);
    void Release(size_t pointer, Vec2 position, bool click);
    void Drag(Pointer& pointer, Vec2 position);
    void UpdateHover();
    // Whether the point lies on a graphic of an enabled control's own tree: only then may a press
    // there reach a control.
    bool NearControl(Vec2 position) const;
    PointerEventData EventFor(const Pointer& pointer, Vec2 position) const;
    void SortCanvases() const;

    World& world_;
    Input& input_;
    std::vector<Pointer> pointers_;
    bool touchOnOpenScreen_ = false;  // this frame's
    Ref<GameObject> selected_;
    Ref<Selectable> hovered_;
    Vec2 lastMouse_{0.0f};
    bool mouseKnown_ = false;
    mutable std::vector<Ref<Canvas>> canvases_;  // sorted on use: sort orders change at any time
    std::vector<Ref<Selectable>> controls_;
    unsigned long long canvasSerial_ = 0;
};

// Presses and releases the pointer at the centre of the named active object's control, as a
// player would (the click lands in the next frames). False, with nothing sent, when no active
// object of that name carries a control, its centre is off screen, another graphic covers it there,
// or the pointer is already held.
bool ClickControl(World& world, std::string_view objectName);

}  // namespace platform
