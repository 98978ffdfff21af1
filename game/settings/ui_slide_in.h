#pragma once
// UI_SlideIn: every time its element is shown, it starts one screen away on the chosen side and
// glides back to the position it had when the scene was made, closing the same share of the
// remaining way each frame (so the speed follows the frame rate, and it never quite lands).
//
// Positions are the element's anchored position in UI units; the screen size is in pixels, as the
// game has always mixed them.

#include "platform/core/math.h"
#include "platform/scene/component.h"

namespace platform {
class RectTransform;
}

namespace game {

enum class SlideType { FromBottom = 0, FromTop = 1, FromLeft = 2, FromRight = 3 };

class UI_SlideIn final : public platform::Component {
public:
    SlideType slideType = SlideType::FromBottom;
    platform::Ref<platform::RectTransform> rectObject;
    platform::Vec2 anchoredPosition{0.0f};  // the rest position, recorded at creation
    platform::Vec2 startingPosition{0.0f};  // where the element is now
    float smooth = 0.0f;                    // share of the way per frame, through a smoothstep; 0 stays put

    UI_SlideIn();

    // Run on every enabling; also "OpenWindow" for UI events.
    void OpenWindow();
    // Sends the vertical target past the top edge ("CloseWindow"). Horizontal slides are not closed,
    // and nothing restores the rest position afterwards.
    void CloseWindow();

protected:
    void Awake() override;
    void OnEnable() override { OpenWindow(); }
    void Update() override;

private:
    platform::Vec2 ScreenSize();
    void Place();
};

}  // namespace game
