#pragma once
// Small builders for the game's UI, so content makes a panel in a few lines:
//
//   content::UiKit kit(world, assetsDir);
//   platform::Canvas& hud = kit.MakeCanvas("HUD");
//   platform::Image& panel = kit.MakePanel(hud.transform(), "Panel", {{0, 1}, {24, -24}, {400, 300}});
//   platform::Button& ok = kit.MakeButton(panel.transform(), "OK", "Play", {{0.5f, 0}, {0, 24}, {200, 64}});
//
// Sizes are canvas units (1080 high). Each builder returns the component it made; its object is
// `.gameObject()`. Inside World::Build the objects wake together when the build returns.

#include <memory>
#include <string>

#include "platform/core/math.h"
#include "platform/scene/world.h"
#include "platform/ui/controls.h"
#include "platform/ui/font.h"
#include "platform/ui/text.h"

namespace content {

// Clean and friendly: light panels, deep blue ink, one bright accent.
namespace ui_colors {
inline constexpr platform::Color kPanel{0.97f, 0.98f, 1.0f, 0.94f};
inline constexpr platform::Color kInset{0.88f, 0.92f, 0.98f, 1.0f};
inline constexpr platform::Color kTrack{0.80f, 0.86f, 0.95f, 1.0f};
inline constexpr platform::Color kInk{0.13f, 0.18f, 0.30f, 1.0f};
inline constexpr platform::Color kInkOnAccent{1.0f, 1.0f, 1.0f, 1.0f};
inline constexpr platform::Color kAccent{0.20f, 0.52f, 0.96f, 1.0f};
inline constexpr platform::Color kGreen{0.22f, 0.74f, 0.45f, 1.0f};
inline constexpr platform::Color kOrange{1.0f, 0.62f, 0.22f, 1.0f};
inline constexpr platform::Color kHandle{1.0f, 1.0f, 1.0f, 1.0f};
inline constexpr platform::Color kHudInk{1.0f, 1.0f, 1.0f, 1.0f};
}  // namespace ui_colors

// Where a rectangle goes: its pivot and its anchor both at `anchor` of the parent (0..1 each way),
// offset by `position`, of a fixed `size`.
struct UiBox {
    platform::Vec2 anchor{0.5f};
    platform::Vec2 position{0.0f};
    platform::Vec2 size{100.0f};
};

struct LabelStyle {
    float fontSize = 30.0f;
    platform::TextAnchor alignment = platform::TextAnchor::MiddleLeft;
    platform::Color color = ui_colors::kInk;
    bool bold = false;
};

// The fonts under assetsDir/fonts, read once per World and shared by every label of it. A font that
// cannot be read is reported once in the log, naming the file; labels then draw nothing.
std::shared_ptr<platform::Font> UiFont(platform::World& world, const std::string& assetsDir,
                                       bool bold = false);

inline constexpr const char* kRegularFontFile = "fonts/DejaVuSans.ttf";
inline constexpr const char* kBoldFontFile = "fonts/DejaVuSans-Bold.ttf";

class UiKit final {
public:
    UiKit(platform::World& world, const std::string& assetsDir);

    platform::World& world() const { return world_; }
    const std::shared_ptr<platform::Font>& font(bool bold = false) const { return bold ? bold_ : regular_; }

    // A root canvas (1920×1080 reference, matching height); the world's EventSystem is made if needed.
    platform::Canvas& MakeCanvas(std::string name, int sortOrder = 0);
    // A plain rectangle that catches presses (so a press on it does not reach the game beneath).
    platform::Image& MakePanel(platform::Transform& parent, std::string name, UiBox box,
                               platform::Color color = ui_colors::kPanel);
    // A label that lets presses through.
    platform::Text& MakeLabel(platform::Transform& parent, std::string name, std::string text, UiBox box,
                              LabelStyle style = {});
    // An accent-coloured button with a centred label (its child "<name> Label").
    platform::Button& MakeButton(platform::Transform& parent, std::string name, std::string label, UiBox box,
                                 platform::Color color = ui_colors::kAccent);
    // A horizontal slider: background, fill up to the value and a round-ish handle. Fires nothing
    // while it is built.
    platform::Slider& MakeSlider(platform::Transform& parent, std::string name, UiBox box, float minValue,
                                 float maxValue, float value, bool wholeNumbers = false);
    // An accent-framed check box with its label to the right; the box's side is `box.size.y`.
    platform::Toggle& MakeToggle(platform::Transform& parent, std::string name, std::string label, UiBox box,
                                 bool isOn = false);

private:
    platform::GameObject& MakeRect(platform::Transform& parent, std::string name, UiBox box);

    platform::World& world_;
    std::shared_ptr<platform::Font> regular_;
    std::shared_ptr<platform::Font> bold_;
};

}  // namespace content
