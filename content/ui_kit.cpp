#include "content/ui_kit.h"

#include <filesystem>
#include <map>

#include "platform/core/log.h"
#include "platform/ui/event_system.h"
#include "platform/ui/graphic.h"

namespace content {
namespace {

using platform::Color;
using platform::GameObject;
using platform::Transform;
using platform::Vec2;

// The fonts one World has read, by path; a path that failed stays failed, so it is reported once.
class UiFonts final : public platform::WorldSystem {
public:
    explicit UiFonts(platform::World&) {}

    std::shared_ptr<platform::Font> Get(const std::string& path) {
        auto [it, inserted] = fonts_.try_emplace(path);
        if (inserted) {
            try {
                it->second = platform::Font::Load(path);
            } catch (const platform::FontError& error) {
                platform::LogError("ui: ", error.what(), "; labels in this font draw nothing");
            }
        }
        return it->second;
    }

private:
    std::map<std::string, std::shared_ptr<platform::Font>> fonts_;
};

}  // namespace

std::shared_ptr<platform::Font> UiFont(platform::World& world, const std::string& assetsDir, bool bold) {
    const std::filesystem::path path =
        std::filesystem::path(assetsDir) / (bold ? kBoldFontFile : kRegularFontFile);
    return world.System<UiFonts>().Get(path.string());
}

UiKit::UiKit(platform::World& world, const std::string& assetsDir)
    : world_(world), regular_(UiFont(world, assetsDir, false)), bold_(UiFont(world, assetsDir, true)) {}

GameObject& UiKit::MakeRect(Transform& parent, std::string name, UiBox box) {
    GameObject& object = world_.CreateObject(std::move(name), &parent);
    object.AddComponent<platform::RectTransform>().Place(box.anchor, box.position, box.size);
    return object;
}

platform::Canvas& UiKit::MakeCanvas(std::string name, int sortOrder) {
    world_.System<platform::EventSystem>();
    GameObject& object = world_.CreateObject(std::move(name));
    auto& canvas = object.AddComponent<platform::Canvas>();
    canvas.sortOrder = sortOrder;
    return canvas;
}

platform::Image& UiKit::MakePanel(Transform& parent, std::string name, UiBox box, Color color) {
    auto& image = MakeRect(parent, std::move(name), box).AddComponent<platform::Image>();
    image.color = color;
    return image;
}

platform::Text& UiKit::MakeLabel(Transform& parent, std::string name, std::string text, UiBox box,
                                 LabelStyle style) {
    auto& label = MakeRect(parent, std::move(name), box).AddComponent<platform::Text>();
    label.text = std::move(text);
    label.font = font(style.bold);
    label.fontSize = style.fontSize;
    label.alignment = style.alignment;
    label.color = style.color;
    label.wrap = false;
    return label;
}

platform::Button& UiKit::MakeButton(Transform& parent, std::string name, std::string label, UiBox box,
                                    Color color) {
    GameObject& object = MakeRect(parent, name, box);
    object.AddComponent<platform::Image>().color = color;
    auto& button = object.AddComponent<platform::Button>();
    platform::Text& text =
        MakeLabel(object.transform(), name + " Label", std::move(label), {},
                  {box.size.y * 0.45f, platform::TextAnchor::MiddleCenter, ui_colors::kInkOnAccent, true});
    text.gameObject().GetComponent<platform::RectTransform>()->Stretch();
    return button;
}

platform::Slider& UiKit::MakeSlider(Transform& parent, std::string name, UiBox box, float minValue,
                                    float maxValue, float value, bool wholeNumbers) {
    // The track is the slider's own rectangle; the handle stands out above and below it. Fill and
    // handle move inside areas inset by half a handle, so the handle's centre marks the value and
    // the fill runs from the track's left end to under the handle.
    const float handle = box.size.y + 16.0f;
    GameObject& object = MakeRect(parent, name, box);
    object.AddComponent<platform::Image>().color = ui_colors::kTrack;
    auto& slider = object.AddComponent<platform::Slider>();
    slider.minValue = minValue;
    slider.maxValue = maxValue;
    slider.wholeNumbers = wholeNumbers;

    const auto area = [&](const std::string& areaName) -> GameObject& {
        GameObject& a = world_.CreateObject(areaName, &object.transform());
        auto& rect = a.AddComponent<platform::RectTransform>();
        rect.Stretch();
        rect.sizeDelta = {-handle, 0.0f};
        return a;
    };

    GameObject& fillArea = area(name + " Fill Area");
    GameObject& fill = world_.CreateObject(name + " Fill", &fillArea.transform());
    auto& fillRect = fill.AddComponent<platform::RectTransform>();
    fillRect.Stretch();
    fillRect.sizeDelta = {handle, 0.0f};
    fill.AddComponent<platform::Image>().color = ui_colors::kAccent;

    GameObject& handleArea = area(name + " Handle Slide Area");
    GameObject& knob = world_.CreateObject(name + " Handle", &handleArea.transform());
    auto& knobRect = knob.AddComponent<platform::RectTransform>();
    knobRect.anchorMin = {0.0f, 0.0f};
    knobRect.anchorMax = {0.0f, 1.0f};
    knobRect.sizeDelta = {handle, handle - box.size.y};
    auto& knobImage = knob.AddComponent<platform::Image>();
    knobImage.color = ui_colors::kAccent;
    auto& dot = MakePanel(knob.transform(), name + " Handle Dot",
                          {{0.5f, 0.5f}, {0.0f, 0.0f}, Vec2(handle * 0.5f)}, ui_colors::kHandle);
    dot.raycastTarget = false;

    slider.fillRect = fillRect.Self();
    slider.handleRect = knobRect.Self();
    slider.targetGraphic = knobImage.Self();
    slider.SetValueWithoutNotify(value);
    slider.SyncVisuals();  // also when the value equals the initial one
    return slider;
}

platform::Toggle& UiKit::MakeToggle(Transform& parent, std::string name, std::string label, UiBox box,
                                    bool isOn) {
    // The whole row takes the press: an invisible image behind the box and the label.
    GameObject& object = MakeRect(parent, name, box);
    object.AddComponent<platform::Image>().color = Color{1.0f, 1.0f, 1.0f, 0.0f};
    auto& toggle = object.AddComponent<platform::Toggle>();

    const float side = box.size.y;
    auto& frame = MakePanel(object.transform(), name + " Background",
                            {{0.0f, 0.5f}, {0.0f, 0.0f}, Vec2(side)}, ui_colors::kAccent);
    auto& inside = MakePanel(frame.transform(), name + " Box",
                             {{0.5f, 0.5f}, {0.0f, 0.0f}, Vec2(side - 8.0f)}, ui_colors::kHandle);
    inside.raycastTarget = false;
    auto& check = MakePanel(inside.transform(), name + " Checkmark",
                            {{0.5f, 0.5f}, {0.0f, 0.0f}, Vec2(side * 0.5f)}, ui_colors::kGreen);
    check.raycastTarget = false;
    MakeLabel(object.transform(), name + " Label", std::move(label),
              {{0.0f, 0.5f}, {side + 14.0f, 0.0f}, {box.size.x - side - 14.0f, side}}, {side * 0.7f});

    toggle.targetGraphic = frame.Self();
    toggle.graphic = check.Self();
    toggle.SetIsOnWithoutNotify(isOn);
    return toggle;
}

}  // namespace content
