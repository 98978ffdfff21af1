/*
 * Builds a card of demo controls and a frame-rate chip on a canvas of their own, all inside one
 * World::Build callback. Each control is made through the UiKit, wired to what it drives, and its
 * handle is stored in the returned struct. The bell and the slider reach their labels through
 * listeners added here, while the toggle has a SwitchPanels component that is handed the two
 * strips. The text helpers serve both the first caption and the later updates, so the wording
 * stays the same.
 */
#include "content/sample_panel.h"

#include <memory>

#include "content/ui_kit.h"
#include "game/settings/fps_counter.h"
#include "game/settings/switch_panels.h"
#include "game/settings/ui_slide_in.h"

namespace content {
namespace {

using platform::Ref;
using platform::TextAnchor;
using platform::Vec2;

constexpr Vec2 kTopLeft{0.0f, 1.0f};
constexpr float kInset = 24.0f;
constexpr float kWidth = 460.0f;
// The width left between the two side insets: 460 - 2 * 24 = 412.
constexpr float kInner = kWidth - 2.0f * kInset;

std::string BellText(int rings) {
    if (rings == 0) return "The bell is quiet";
    return "Bell rung " + std::to_string(rings) + (rings == 1 ? " time" : " times");
}

// The cast drops the fraction instead of rounding, so 99.9 reads "Slider: 99".
std::string SliderText(float value) {
    return "Slider: " + std::to_string(static_cast<int>(value));
}

// A coloured strip with a white caption, one of the toggle's two sub-panels.
platform::Image& SubPanel(UiKit& kit, platform::Transform& parent, const char* name, const char* caption,
                          platform::Color color) {
    // Both strips get this same rectangle, so just one of them may be active at a time. It ends
    // 356 + 48 = 404 below the card's top, inside the card's height of 424.
    auto& strip = kit.MakePanel(parent, name, {kTopLeft, {kInset, -356.0f}, {kInner, 48.0f}}, color);
    kit.MakeLabel(strip.transform(), std::string(name) + " Label", caption,
                  {{0.5f, 0.5f}, {0.0f, 0.0f}, {kInner - 24.0f, 48.0f}},
                  {26.0f, TextAnchor::MiddleCenter, palette::kWhite, true});
    return strip;
}

}  // namespace

SamplePanel BuildSamplePanel(platform::World& world, const std::string& assetsDir) {
    SamplePanel built;
    // One build, so the sub-panel that starts hidden wakes (and records its rest position) only
    // when it is first shown.
    world.Build([&] {
        // The kit and the references below are locals of this callback, so listeners that outlive
        // it must capture Refs by value, not these.
        UiKit kit(world, assetsDir);
        platform::Canvas& canvas = kit.MakeCanvas(kSampleCanvas, 10);
        built.canvas = canvas.Self();

        // In the bottom-right corner and small, clear of the game's own controls.
        auto& card = kit.MakePanel(canvas.transform(), "SampleCard",
                                   {{1.0f, 0.0f}, {-kInset, kInset}, {kWidth, 424.0f}});
        // Children are laid out in the card's unscaled units: its 460 by 424 covers 230 by 212 of
        // the canvas.
        card.transform().SetLocalScale(platform::Vec3(0.5f));
        platform::Transform& at = card.transform();
        kit.MakeLabel(at, "SampleTitle", "Sample panel", {kTopLeft, {kInset, -18.0f}, {kInner, 44.0f}},
                      {34.0f, TextAnchor::MiddleLeft, palette::kInk, true});

        // The bell: each click counts.
        platform::Button& bell =
            kit.MakeButton(at, kBellButton, "Ring the bell", {kTopLeft, {kInset, -78.0f}, {260.0f, 64.0f}});
        platform::Text& bellLabel = kit.MakeLabel(at, "BellLabel", BellText(0),
                                                  {kTopLeft, {kInset, -152.0f}, {kInner, 36.0f}}, {28.0f});
        // The count lives on the heap, owned by the listener, so copies of the listener share one
        // count and the lambda can raise it without being mutable. The first click raises 0 to 1
        // before the text is made: "Bell rung 1 time".
        bell.onClick.AddListener(
            [label = Ref<platform::Text>(bellLabel.Self()), rings = std::make_shared<int>(0)] {
                if (label) label->text = BellText(++*rings);
            });
        built.bell = bell.Self();
        built.bellLabel = bellLabel.Self();

        // The slider, its value beside it.
        platform::Text& sliderLabel = kit.MakeLabel(at, "SliderLabel", SliderText(25.0f),
                                                    {kTopLeft, {kInset, -198.0f}, {kInner, 36.0f}}, {28.0f});
        // The starting 25 must match the label's first text above: the listener is added only
        // after the slider has its value, so it does not fill in the label at the start.
        platform::Slider& slider =
            kit.MakeSlider(at, kSampleSlider, {kTopLeft, {kInset + 12.0f, -252.0f}, {kInner - 24.0f, 20.0f}},
                           0.0f, 100.0f, 25.0f, true);
        slider.onValueChanged.AddListener([label = Ref<platform::Text>(sliderLabel.Self())](float value) {
            if (label) label->text = SliderText(value);
        });
        built.slider = slider.Self();
        built.sliderLabel = sliderLabel.Self();

        // The toggle switches between two strips; the menu strip slides in from the left each time.
        platform::Toggle& toggle = kit.MakeToggle(at, kMenuToggle, "Show the menu",
                                                  {kTopLeft, {kInset, -296.0f}, {kInner, 44.0f}}, false);
        auto& menu = SubPanel(kit, at, kSampleMenu, "Menu: the toggle is on", palette::kSuccess);
        auto& info = SubPanel(kit, at, kSampleInfo, "Panel: the toggle is off", palette::kAccent);
        auto& slide = menu.gameObject().AddComponent<game::UI_SlideIn>();
        slide.slideType = game::SlideType::FromLeft;
        slide.smooth = 0.25f;
        // Taken from the toggle itself, so the visible strip agrees with its starting state: off,
        // hence info.
        menu.gameObject().SetActive(toggle.isOn());
        info.gameObject().SetActive(!toggle.isOn());
        auto& switcher = toggle.gameObject().AddComponent<game::SwitchPanels>();
        switcher.Menu = menu.gameObject().AsRef();
        switcher.Panel = info.gameObject().AsRef();
        built.toggle = toggle.Self();
        built.menu = menu.gameObject().AsRef();
        built.info = info.gameObject().AsRef();

        // Frame rate at the top-right under the balance, on a dark chip so it reads over a bright sky.
        auto& chip = kit.MakePanel(canvas.transform(), "FPSChip",
                                   {{1.0f, 1.0f}, {-kInset, -170.0f}, {200.0f, 52.0f}}, palette::kPlate);
        // The chip is only a backdrop, so it should not catch clicks meant for what lies beneath.
        chip.raycastTarget = false;
        platform::Text& fps =
            kit.MakeLabel(chip.transform(), kFpsLabel, "FPS:", {{0.5f, 0.5f}, {0.0f, 0.0f}, {180.0f, 52.0f}},
                          {30.0f, TextAnchor::MiddleCenter, palette::kWhite, true});
        fps.gameObject().AddComponent<game::FPSCounter>()._fpsText = fps.Self();
        built.fps = fps.Self();
    });
    return built;
}

}  // namespace content
