/*
 * Slides an element by keeping a current position and a target: opening pushes the current one a
 * screen away, and each Update moves it towards the target and writes it to the transform.
 */
#include "game/settings/ui_slide_in.h"

#include <algorithm>
#include <stdexcept>

#include "platform/input/input.h"
#include "platform/ui/rect_transform.h"

namespace game {

UI_SlideIn::UI_SlideIn() {
    // Registered at construction so a button wired before the element wakes still finds them.
    RegisterOperation("OpenWindow", [this] { OpenWindow(); });
    RegisterOperation("CloseWindow", [this] { CloseWindow(); });
}

void UI_SlideIn::Awake() {
    rectObject = gameObject().GetComponent<platform::RectTransform>();
    if (!rectObject)
        throw std::logic_error("UI_SlideIn on '" + gameObject().name() +
                               "': no RectTransform on this object");
    // Both positions start at the scene's layout. This also discards any offset from an OpenWindow
    // call made before waking, when Place had no transform to move.
    startingPosition = anchoredPosition = rectObject->anchoredPosition;
}

platform::Vec2 UI_SlideIn::ScreenSize() {
    return world().System<platform::Input>().screenSize();
}

void UI_SlideIn::Place() {
    if (rectObject) rectObject->anchoredPosition = startingPosition;
}

void UI_SlideIn::OpenWindow() {
    // From where it is now, not from the rest position: shown again mid-slide, it starts further out.
    const platform::Vec2 screen = ScreenSize();
    switch (slideType) {
        case SlideType::FromBottom:
            startingPosition.y -= screen.y;
            break;
        case SlideType::FromTop:
            startingPosition.y += screen.y;
            break;
        case SlideType::FromLeft:
            startingPosition.x -= screen.x;
            break;
        case SlideType::FromRight:
            startingPosition.x += screen.x;
            break;
    }
    Place();
}

void UI_SlideIn::Update() {
    const float c = std::clamp(smooth, 0.0f, 1.0f);
    // Smoothstep keeps 0 and 1 fixed and shrinks small shares: 0.25 gives 0.1875 - 0.03125 =
    // 0.15625 of the remaining way.
    const float s = 3.0f * c * c - 2.0f * c * c * c;
    if (slideType == SlideType::FromLeft || slideType == SlideType::FromRight)
        startingPosition.x = platform::Lerp(startingPosition.x, anchoredPosition.x, s);
    else
        startingPosition.y = platform::Lerp(startingPosition.y, anchoredPosition.y, s);
    Place();
}

void UI_SlideIn::CloseWindow() {
    // Only the target moves, so Update does the travelling. A screen 1000 high gives 1250.
    anchoredPosition.y = 1.25f * ScreenSize().y;
}

}  // namespace game
