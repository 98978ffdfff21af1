/*
 * Lets a UI test act as a finger would: it places boxes under one canvas, sends pointer events to
 * the world's input and asks the event system what lies under a point. Each pointer helper steps
 * the world once after its event, so a test can check the outcome as soon as the helper returns.
 */
#pragma once
// A world with a screen, a canvas and helpers to place boxes and press the pointer.

#include <string>

#include "platform/input/input.h"
#include "platform/ui/controls.h"
#include "platform/ui/event_system.h"
#include "platform/ui/text.h"
#include "platform/ui/ui_draw_list.h"

namespace platform::testing {

struct UiFixture {
    // Stands first because the members below are initialised from it, in declaration order.
    World world;
    Input& input = world.System<Input>();
    EventSystem& events = world.System<EventSystem>();
    GameObject& canvasObject = world.CreateObject("Canvas");
    Canvas& canvas = canvasObject.AddComponent<Canvas>();

    explicit UiFixture(Vec2 screen = {1920.0f, 1080.0f}) { input.SetScreenSize(screen); }

    // A rectangle with an image, anchored and pivoted at `anchor` of its parent.
    GameObject& Box(const std::string& name, Vec2 anchor, Vec2 position, Vec2 size,
                    Transform* parent = nullptr) {
        GameObject& object = world.CreateObject(name, parent ? parent : &canvasObject.transform());
        object.AddComponent<RectTransform>().Place(anchor, position, size);
        object.AddComponent<Image>();
        return object;
    }
    Button& ButtonBox(const std::string& name, Vec2 position, Vec2 size = {200.0f, 100.0f}) {
        return Box(name, {0.0f, 0.0f}, position, size).AddComponent<Button>();
    }

    std::string HitName(Vec2 pixels) const {
        // Nothing under the point gives an empty name.
        auto hit = events.RaycastTop(pixels);
        return hit ? hit->name() : "";
    }

    void Step() { world.Step(0.02f); }
    void Press(Vec2 p) {
        input.PointerDown(p);
        Step();
    }
    void Move(Vec2 p) {
        input.PointerMove(p);
        Step();
    }
    void Release(Vec2 p) {
        input.PointerUp(p);
        Step();
    }
    // Takes two steps, 0.04 s in all, so press and release land in separate frames.
    void Tap(Vec2 p) {
        Press(p);
        Release(p);
    }
};

}  // namespace platform::testing
