#pragma once
// OrientationLayout: an element placed one way on a landscape screen and another on an upright one,
// so a screen rearranges when the phone turns instead of being cut off. It applies the placement
// that fits as the element is shown and whenever the screen turns.

#include <memory>

#include "platform/render/texture.h"
#include "platform/scene/component.h"
#include "platform/ui/rect_transform.h"

namespace platform {

// Everything of a RectTransform that a layout sets, the element's scale, and for an image drawn for
// its size the picture that fits this placement.
struct UiPlacement {
    Vec2 anchorMin{0.5f};
    Vec2 anchorMax{0.5f};
    Vec2 pivot{0.5f};
    Vec2 anchoredPosition{0.0f};
    Vec2 sizeDelta{100.0f};
    float scale = 1.0f;
    std::shared_ptr<Texture> sprite;  // none: the image keeps its picture

    static UiPlacement Of(const RectTransform& rect);
    // Fixed size, anchored and pivoted at one point of the parent (RectTransform::Place).
    static UiPlacement At(Vec2 anchor, Vec2 position, Vec2 size);
    void ApplyTo(RectTransform& rect) const;
};

class OrientationLayout final : public Component {
public:
    // Nothing is placed before the placements are set; setting them places the element at once.
    void Set(const UiPlacement& landscape, const UiPlacement& portrait);
    const UiPlacement& landscape() const { return landscape_; }
    const UiPlacement& portrait() const { return portrait_; }

    // Which placement is applied now; false before the first screen with an area.
    bool portraitApplied() const { return applied_ == Applied::Portrait; }

protected:
    void OnEnable() override { Apply(); }
    void Update() override;

private:
    void Apply();
    // Only a layout whose placements differ in scale sets the scale, so an animated scale is left be.
    bool Scales() const { return landscape_.scale != portrait_.scale; }

    UiPlacement landscape_, portrait_;
    Vec2 screen_{0.0f};  // the screen the placement was chosen for
    enum class Applied { None, Landscape, Portrait } applied_ = Applied::None;
    bool set_ = false;
};

}  // namespace platform
