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

#include <cstdint>
#include <memory>
#include <string>

#include "platform/core/math.h"
#include "platform/render/texture.h"
#include "platform/scene/world.h"
#include "platform/ui/controls.h"
#include "platform/ui/font.h"
#include "platform/ui/orientation_layout.h"
#include "platform/ui/text.h"

namespace content {

// The game's palette: a tram-map blue for main actions, warm orange for buying and rewards, green for
// going on, red for danger, white cards, dark ink, and a dark veil behind modal cards.
namespace palette {
inline constexpr platform::Color kPrimary{0.184f, 0.502f, 0.929f, 1.0f};  // #2F80ED
inline constexpr platform::Color kAccent{0.949f, 0.600f, 0.290f, 1.0f};   // #F2994A
inline constexpr platform::Color kSuccess{0.153f, 0.682f, 0.376f, 1.0f};  // #27AE60
inline constexpr platform::Color kDanger{0.922f, 0.341f, 0.341f, 1.0f};   // #EB5757
inline constexpr platform::Color kSurface{1.0f, 1.0f, 1.0f, 1.0f};        // opaque: text sits on it
inline constexpr platform::Color kInk{0.122f, 0.165f, 0.216f, 1.0f};      // #1F2A37
inline constexpr platform::Color kShade{0.0f, 0.0f, 0.0f, 0.55f};
inline constexpr platform::Color kWhite{1.0f, 1.0f, 1.0f, 1.0f};
// Quieter tones of the same family: secondary text, empty tracks, plates under HUD text.
inline constexpr platform::Color kMuted{0.42f, 0.47f, 0.55f, 1.0f};
inline constexpr platform::Color kTrack{0.86f, 0.89f, 0.93f, 1.0f};
inline constexpr platform::Color kPlate{0.07f, 0.10f, 0.16f, 0.62f};
inline constexpr platform::Color kSky{0.62f, 0.84f, 0.98f, 1.0f};
inline constexpr platform::Color kAccentInk{0.80f, 0.42f, 0.12f, 1.0f};  // coin amounts on light plates
}  // namespace palette

// Type sizes, in canvas units; nothing is smaller than kSmallest.
namespace type_size {
inline constexpr float kTitle = 96.0f;
inline constexpr float kHeading = 72.0f;
inline constexpr float kButton = 56.0f;
inline constexpr float kHud = 48.0f;
inline constexpr float kBody = 40.0f;
inline constexpr float kSmallest = 32.0f;
}  // namespace type_size

// Control sizes, in canvas units.
// Units across an upright screen's canvas.
inline constexpr float kPortraitWidth = 1080.0f;

namespace control_size {
inline constexpr float kMainButtonHeight = 180.0f;  // pill-shaped main buttons
inline constexpr float kButtonHeight = 140.0f;      // secondary buttons: still a full touch target
inline constexpr float kIconButton = 150.0f;        // round icon buttons, across
inline constexpr float kLip = 6.0f;                 // the darker bottom edge of a button
inline constexpr float kCardRadius = 44.0f;
inline constexpr float kSliderTrack = 24.0f;
inline constexpr float kSliderHandle = 72.0f;
}  // namespace control_size

// Pictures drawn in code (white, so an image's colour tints them), for icon buttons and labels.
enum class Icon {
    Play,
    Pause,
    Close,
    Star,
    Gear,
    Music,
    MusicOff,
    Sound,
    SoundOff,
    Left,
    Right,
    Back,
    Home,
    Restart,
    Check,
    Tram,
    Video,
};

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
    platform::Color color = palette::kInk;
    bool bold = false;
};

// A drawn icon alone, white on clear, `texels` square, in a Texture's RGBA rows (bottom row first), for
// pictures made outside a World (the web page's home-screen icons). The icons made of the font's glyphs
// come out empty here.
std::vector<std::uint8_t> IconPixels(Icon icon, int texels);

// The fonts under assetsDir/fonts, read once per World and shared by every label of it. A font that
// cannot be read is reported once in the log, naming the file; labels then draw nothing.
std::shared_ptr<platform::Font> UiFont(platform::World& world, const std::string& assetsDir,
                                       bool bold = false);

// The characters the UI draws from its fonts: every one a text can show, and the bold font's icons.
std::vector<std::uint32_t> UiCodepoints(bool bold);

inline constexpr const char* kRegularFontFile = "fonts/DejaVuSans.ttf";
inline constexpr const char* kBoldFontFile = "fonts/DejaVuSans-Bold.ttf";

class UiKit final {
public:
    UiKit(platform::World& world, const std::string& assetsDir);

    platform::World& world() const { return world_; }
    const std::shared_ptr<platform::Font>& font(bool bold = false) const { return bold ? bold_ : regular_; }

    // A root canvas (1920×1080 reference, matching height; 1080 units wide on an upright screen); the
    // world's EventSystem is made if needed.
    platform::Canvas& MakeCanvas(std::string name, int sortOrder = 0);
    // On an upright screen the element takes `portrait` (scaled by `scale`) instead of the placement
    // it has now.
    platform::OrientationLayout& Upright(platform::GameObject& element, UiBox portrait, float scale = 1.0f);
    platform::OrientationLayout& UprightPlacement(platform::GameObject& element,
                                                  platform::UiPlacement portrait);
    // A plain rectangle that catches presses (so a press on it does not reach the game beneath).
    platform::Image& MakePanel(platform::Transform& parent, std::string name, UiBox box,
                               platform::Color color = palette::kSurface);
    // A label that lets presses through.
    platform::Text& MakeLabel(platform::Transform& parent, std::string name, std::string text, UiBox box,
                              LabelStyle style = {});
    // A button in the primary colour with a centred label (its child "<name> Label").
    platform::Button& MakeButton(platform::Transform& parent, std::string name, std::string label, UiBox box,
                                 platform::Color color = palette::kPrimary);
    // A horizontal slider: background, fill up to the value and a round-ish handle. Fires nothing
    // while it is built.
    platform::Slider& MakeSlider(platform::Transform& parent, std::string name, UiBox box, float minValue,
                                 float maxValue, float value, bool wholeNumbers = false);
    // A check box framed in the primary colour, its label to the right; the box's side is `box.size.y`.
    platform::Toggle& MakeToggle(platform::Transform& parent, std::string name, std::string label, UiBox box,
                                 bool isOn = false);

    // ---- the game's look (palette, type sizes and controls above)

    // A rectangle with round corners (a radius of half the height makes a pill); catches presses.
    platform::Image& MakeRounded(platform::Transform& parent, std::string name, UiBox box,
                                 platform::Color color, float radius);
    // A white card with round corners; catches presses.
    platform::Image& MakeCard(platform::Transform& parent, std::string name, UiBox box);
    // The dark veil over the whole parent behind a modal card; catches presses so the game beneath
    // takes none.
    platform::Image& MakeVeil(platform::Transform& parent, std::string name);
    // A dark pill behind text that sits over the 3D scene; lets presses through.
    platform::Image& MakePlate(platform::Transform& parent, std::string name, UiBox box,
                               platform::Color color = palette::kPlate);
    // A label in the game's type: white on colour fills and plates, ink on cards.
    platform::Text& MakeText(platform::Transform& parent, std::string name, std::string text, UiBox box,
                             float size, platform::Color color,
                             platform::TextAnchor alignment = platform::TextAnchor::MiddleCenter,
                             bool bold = true);
    // A label on its own plate: one object with the plate's image and the text, so showing or hiding
    // the label shows or hides both.
    platform::Text& MakePlateLabel(platform::Transform& parent, std::string name, std::string text, UiBox box,
                                   float size, platform::Color plate, platform::Color ink = palette::kWhite);
    // A pill-shaped button with a darker bottom edge and a white label (its child "<name> Label"):
    // darkens when pressed, fades to 40% when not interactable.
    platform::Button& MakePillButton(platform::Transform& parent, std::string name, std::string label,
                                     UiBox box, platform::Color color);
    // A round button with a white icon (its child "<name> Icon").
    platform::Button& MakeIconButton(platform::Transform& parent, std::string name, Icon icon, UiBox box,
                                     platform::Color color);
    // An icon picture; lets presses through.
    platform::Image& MakeIcon(platform::Transform& parent, std::string name, Icon icon, UiBox box,
                              platform::Color color = palette::kWhite);
    // A coin: orange with a lighter face and a star.
    platform::Image& MakeCoin(platform::Transform& parent, std::string name, UiBox box);
    // A rounded bar: a track and, over it, the fill (returned) showing `fraction` of it from the left.
    platform::Image& MakeBar(platform::Transform& parent, std::string name, UiBox box, float fraction,
                             platform::Color fill = palette::kPrimary,
                             platform::Color track = palette::kTrack);
    // A volume slider from 0 to 1: a rounded track, a blue fill and a round white handle.
    platform::Slider& MakeVolumeSlider(platform::Transform& parent, std::string name, UiBox box, float value);
    // A switch picture, on (blue, knob right) or off (grey, knob left); lets presses through unless
    // it is a button's own graphic.
    platform::Image& MakeSwitch(platform::Transform& parent, std::string name, UiBox box, bool on);
    // A ring (the image fills radially, clockwise from the top), for countdowns.
    platform::Image& MakeRing(platform::Transform& parent, std::string name, UiBox box, float thickness,
                              platform::Color color);

    // The sprites behind the builders above, shared by every image of this world.
    std::shared_ptr<platform::Texture> RoundedSprite(platform::Vec2 size, float radius, float lip = 0.0f);
    std::shared_ptr<platform::Texture> IconSprite(Icon icon);
    // White, opaque at the top and clear at the bottom: a shade under a top bar.
    std::shared_ptr<platform::Texture> ShadeSprite();

private:
    platform::GameObject& MakeRect(platform::Transform& parent, std::string name, UiBox box);
    // The type size at most `size` at which bold `text` fits between the round ends of a pill of
    // `box` (never below the smallest type).
    float FitBetweenRoundEnds(const std::string& text, float size, platform::Vec2 box) const;

    platform::World& world_;
    std::shared_ptr<platform::Font> regular_;
    std::shared_ptr<platform::Font> bold_;
};

}  // namespace content
