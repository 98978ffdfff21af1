/*
 * Builds the game's interface elements in code: labels, buttons, sliders, bars and icons, each
 * made of scene objects with a rectangle, an image or text and, where needed, a control. The Make
 * methods create and place the objects, then take fonts from UiFonts and pictures from UiSprites,
 * two caches kept per World. A picture is looked up by a text key and painted by its stored
 * function only when first drawn. Shapes that callers colour are painted in white, or grey for a
 * lip, and tinted by the image's colour, so one picture serves many colours. Methods return the
 * component a caller is likely to adjust afterwards.
 */
#include "content/ui_kit.h"

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <functional>
#include <iterator>
#include <map>

#include "content/ui_raster.h"
#include "platform/core/log.h"
#include "platform/ui/event_system.h"
#include "platform/ui/font.h"
#include "platform/ui/graphic.h"

namespace content {
namespace {

using platform::Color;
using platform::GameObject;
using platform::Transform;
using platform::Vec2;
using platform::Vec3;
using platform::Vec4;

// The fonts one World has read, by path; a path that failed stays failed, so it is reported once.
class UiFonts final : public platform::WorldSystem {
public:
    explicit UiFonts(platform::World&) {}

    // try_emplace puts in a null pointer before the load is tried. If the load throws, that null
    // stays as the entry, so later calls return it without reading the file or logging again.
    // Callers must therefore expect null.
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

using namespace ui_raster;

// Texels per unit for a picture of this size: one for buttons and plates; half for cards, whose
// large round corners stay smooth under the texture's filtering at a quarter of the memory.
float ScaleFor(Vec2 size) {
    // Upper limit in texels for the longer side. A plate of 1600 by 100 units gets a scale of 640
    // / 1600 = 0.4 and becomes 640 by 40 texels.
    constexpr float kLargest = 640.0f;
    // Both sides count: 300 by 400 is a card and is painted at 150 by 200 texels, while a bar of
    // 900 by 80 is too low to be one and is limited only by kLargest.
    const bool card = std::min(size.x, size.y) >= 200.0f && std::max(size.x, size.y) >= 400.0f;
    const float scale = card ? 0.5f : 1.0f;
    return std::min(scale, kLargest / std::max(size.x, size.y));
}

// The darker bottom edge is drawn in grey, so the image's colour gives it the button's own hue.
constexpr Color kLipGrey{0.72f, 0.72f, 0.72f, 1.0f};

// The pictures one World has made, by what they show: each is made once and shared, and painted
// only when first drawn.
class UiSprites final : public platform::WorldSystem {
public:
    explicit UiSprites(platform::World&) {}

    // `draw` paints a Raster of `size` units at `scale` texels a unit; it runs later, so it holds
    // what it needs by value.
    std::shared_ptr<platform::Texture> Get(const std::string& key, Vec2 size, float scale,
                                           std::function<Raster()> draw) {
        // The key alone decides. When it is already known, size, scale and draw are ignored, so a
        // key must spell out everything that changes the picture, or two different pictures would
        // be taken for one.
        auto [it, inserted] = sprites_.try_emplace(key);
        if (inserted)
            it->second =
                platform::Texture::Painted(Raster::Texels(size.x, scale), Raster::Texels(size.y, scale), key,
                                           [draw = std::move(draw)] { return draw().ToRgba(); });
        return it->second;
    }

    // The glyphs of `bold` for the icons; null (reported once) without it.
    std::shared_ptr<const platform::Font> Glyphs(const std::shared_ptr<platform::Font>& bold) {
        // The flag tells "not asked yet" from "asked and there was none", which a null font_ alone
        // could not. The first font passed in is kept; later arguments have no effect.
        if (!fontTried_) {
            fontTried_ = true;
            font_ = bold;
            if (!font_) platform::LogError("ui: no bold font for the icons; glyph icons stay empty");
        }
        return font_;
    }

private:
    std::map<std::string, std::shared_ptr<platform::Texture>> sprites_;
    std::shared_ptr<const platform::Font> font_;
    bool fontTried_ = false;
};

std::string SizeKey(const char* what, Vec2 size, float radius, float lip) {
    return std::string(what) + " " + std::to_string(int(size.x)) + "x" + std::to_string(int(size.y)) + " r" +
           std::to_string(int(radius)) + " lip" + std::to_string(int(lip));
}

// Splits 0xRRGGBB into channels from 0 to 1: 0xD9782D gives 217, 120 and 45 out of 255, about
// 0.85, 0.47 and 0.18.
Color Rgb(int hex, float alpha = 1.0f) {
    return {float((hex >> 16) & 0xff) / 255.0f, float((hex >> 8) & 0xff) / 255.0f, float(hex & 0xff) / 255.0f,
            alpha};
}

}  // namespace

// The bold set is the baked set followed by the icon glyphs, since the icons are drawn from the
// bold font.
std::vector<std::uint32_t> UiCodepoints(bool bold) {
    std::vector<std::uint32_t> codepoints = platform::Font::BakedCodepoints();
    if (bold)
        codepoints.insert(codepoints.end(), std::begin(ui_raster::kGlyphIcons),
                          std::end(ui_raster::kGlyphIcons));
    return codepoints;
}

// Goes through the world's cache, so repeated calls with the same folder and weight share one
// font. The result is null when the font could not be loaded.
std::shared_ptr<platform::Font> UiFont(platform::World& world, const std::string& assetsDir, bool bold) {
    const std::filesystem::path path =
        std::filesystem::path(assetsDir) / (bold ? kBoldFontFile : kRegularFontFile);
    return world.System<UiFonts>().Get(path.string());
}

// Both fonts are fetched up front. A failed one is kept as null, and the methods below carry on
// with it.
UiKit::UiKit(platform::World& world, const std::string& assetsDir)
    : world_(world), regular_(UiFont(world, assetsDir, false)), bold_(UiFont(world, assetsDir, true)) {}

// The common start of the elements that have a fixed box. Parts that fill their parent create the
// object themselves and call Stretch instead.
GameObject& UiKit::MakeRect(Transform& parent, std::string name, UiBox box) {
    GameObject& object = world_.CreateObject(std::move(name), &parent);
    object.AddComponent<platform::RectTransform>().Place(box.anchor, box.position, box.size);
    return object;
}

platform::Canvas& UiKit::MakeCanvas(std::string name, int sortOrder) {
    // The result is dropped on purpose: the call is there so that the world has its event system
    // once it has a canvas.
    world_.System<platform::EventSystem>();
    GameObject& object = world_.CreateObject(std::move(name));
    auto& canvas = object.AddComponent<platform::Canvas>();
    canvas.sortOrder = sortOrder;
    canvas.portraitReferenceWidth = kPortraitWidth;
    return canvas;
}

platform::OrientationLayout& UiKit::Upright(GameObject& element, UiBox portrait, float scale) {
    platform::UiPlacement placement =
        platform::UiPlacement::At(portrait.anchor, portrait.position, portrait.size);
    placement.scale = scale;
    return UprightPlacement(element, placement);
}

// Takes the element's present rectangle as the landscape placement, so the element must already
// have a RectTransform, placed as it should look in landscape, before this is called. Moving it
// afterwards does not update the stored placement.
platform::OrientationLayout& UiKit::UprightPlacement(GameObject& element, platform::UiPlacement portrait) {
    const platform::UiPlacement landscape =
        platform::UiPlacement::Of(*element.GetComponent<platform::RectTransform>());
    auto& layout = element.AddComponent<platform::OrientationLayout>();
    layout.Set(landscape, portrait);
    return layout;
}

platform::Image& UiKit::MakePanel(Transform& parent, std::string name, UiBox box, Color color) {
    auto& image = MakeRect(parent, std::move(name), box).AddComponent<platform::Image>();
    image.color = color;
    return image;
}

// Text stays on one line whatever the box's width, as wrapping is off; a caller with long text
// must choose a size that fits.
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
    // The name is copied here, not moved, because the label's name is built from it below.
    GameObject& object = MakeRect(parent, name, box);
    object.AddComponent<platform::Image>().color = color;
    auto& button = object.AddComponent<platform::Button>();
    platform::Text& text =
        MakeLabel(object.transform(), name + " Label", std::move(label), {},
                  {box.size.y * 0.45f, platform::TextAnchor::MiddleCenter, palette::kWhite, true});
    // The label was made with an empty box; stretching it over the button centres the text. Its
    // font size is 45% of the button's height, so 80 units give 36.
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
    object.AddComponent<platform::Image>().color = palette::kTrack;
    auto& slider = object.AddComponent<platform::Slider>();
    slider.minValue = minValue;
    slider.maxValue = maxValue;
    slider.wholeNumbers = wholeNumbers;

    // Makes a child that spans the slider but is narrower by one handle. With a track of 300 by 24
    // the handle is 40, so the area is 260 wide and starts 20 from the left.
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
    // Gives back the width the area took away, half a handle on each side. At the lowest value the
    // fill is still 40 wide in the example above and lies exactly under the handle.
    fillRect.sizeDelta = {handle, 0.0f};
    fill.AddComponent<platform::Image>().color = palette::kPrimary;

    GameObject& handleArea = area(name + " Handle Slide Area");
    GameObject& knob = world_.CreateObject(name + " Handle", &handleArea.transform());
    auto& knobRect = knob.AddComponent<platform::RectTransform>();
    knobRect.anchorMin = {0.0f, 0.0f};
    knobRect.anchorMax = {0.0f, 1.0f};
    // The anchors span the area's height, so the second number is only what is added to it: 24 +
    // 16 = 40 makes the knob as high as it is wide.
    knobRect.sizeDelta = {handle, handle - box.size.y};
    auto& knobImage = knob.AddComponent<platform::Image>();
    knobImage.color = palette::kPrimary;
    auto& dot = MakePanel(knob.transform(), name + " Handle Dot",
                          {{0.5f, 0.5f}, {0.0f, 0.0f}, Vec2(handle * 0.5f)}, palette::kWhite);
    // Lets presses through to the knob beneath, which is the slider's target graphic.
    dot.raycastTarget = false;

    slider.fillRect = fillRect.Self();
    slider.handleRect = knobRect.Self();
    slider.targetGraphic = knobImage.Self();
    // Set once the range and both rectangles are in place, and without notifying, so building the
    // slider does not look like a change made by the player.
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

    // The row's height sets all the proportions. In a row of 300 by 40 the frame is 40, the white
    // inside 32 and the check mark 20 wide; the label starts at 54, is 246 wide and has a font
    // size of 28.
    const float side = box.size.y;
    auto& frame = MakePanel(object.transform(), name + " Background",
                            {{0.0f, 0.5f}, {0.0f, 0.0f}, Vec2(side)}, palette::kPrimary);
    auto& inside = MakePanel(frame.transform(), name + " Box",
                             {{0.5f, 0.5f}, {0.0f, 0.0f}, Vec2(side - 8.0f)}, palette::kWhite);
    inside.raycastTarget = false;
    auto& check = MakePanel(inside.transform(), name + " Checkmark",
                            {{0.5f, 0.5f}, {0.0f, 0.0f}, Vec2(side * 0.5f)}, palette::kSuccess);
    check.raycastTarget = false;
    MakeLabel(object.transform(), name + " Label", std::move(label),
              {{0.0f, 0.5f}, {side + 14.0f, 0.0f}, {box.size.x - side - 14.0f, side}}, {side * 0.7f});

    // The frame shows the pressed and disabled tints, while the check mark is the part tied to the
    // on state.
    toggle.targetGraphic = frame.Self();
    toggle.graphic = check.Self();
    toggle.SetIsOnWithoutNotify(isOn);
    return toggle;
}

// ---- the game's look

std::shared_ptr<platform::Texture> UiKit::RoundedSprite(Vec2 size, float radius, float lip) {
    // Worked out before the lambda and captured, so the texture's texel size and the Raster
    // painted later agree.
    const float scale = ScaleFor(size);
    return world_.System<UiSprites>().Get(SizeKey("rounded", size, radius, lip), size, scale, [=] {
        Raster r(size, scale);
        // A radius beyond half the shorter side would make the corners overlap, so it is limited:
        // 40 on a box 60 high becomes 30, a full half circle.
        const float rad = std::min(radius, std::min(size.x, size.y) * 0.5f);
        if (lip > 0.0f) {
            // The edge first, the full shape; the face over it, lifted by the lip.
            r.Paint(RoundedBox(size * 0.5f, size * 0.5f, rad), kLipGrey);
            // With a height of 80 and a lip of 6 the face is 74 high and centred at 43, so it
            // covers 6 to 80 and leaves the lowest 6 units of grey showing.
            const Vec2 face{size.x, size.y - lip};
            r.Paint(RoundedBox(Vec2(size.x * 0.5f, lip + face.y * 0.5f), face * 0.5f,
                               std::min(rad, face.y * 0.5f)),
                    kWhite);
        } else {
            r.Paint(RoundedBox(size * 0.5f, size * 0.5f, rad), kWhite);
        }
        return r;
    });
}

std::shared_ptr<platform::Texture> UiKit::IconSprite(Icon icon) {
    UiSprites& sprites = world_.System<UiSprites>();
    // The font is fetched now but used when the icon is painted; the shared pointer in the lambda
    // keeps it alive until then. It may be null, which is passed on to DrawIcon.
    return sprites.Get("icon " + std::to_string(int(icon)), Vec2(kIconSize), kIconTexels,
                       [icon, font = sprites.Glyphs(bold_)] { return DrawIcon(icon, font.get()); });
}

platform::Image& UiKit::MakeRounded(Transform& parent, std::string name, UiBox box, Color color,
                                    float radius) {
    auto& image = MakeRect(parent, std::move(name), box).AddComponent<platform::Image>();
    // The picture is made for this box size, so elements of equal size and radius share it
    // whatever their colours. Resizing the element later stretches the corners with it.
    image.sprite = RoundedSprite(box.size, radius);
    image.color = color;
    return image;
}

platform::Image& UiKit::MakeCard(Transform& parent, std::string name, UiBox box) {
    return MakeRounded(parent, std::move(name), box, palette::kSurface, control_size::kCardRadius);
}

// Fills its parent, so the parent's rectangle decides how much is dimmed. Children made later
// under the same parent are not held by the veil; they are its siblings.
platform::Image& UiKit::MakeVeil(Transform& parent, std::string name) {
    GameObject& object = world_.CreateObject(std::move(name), &parent);
    object.AddComponent<platform::RectTransform>().Stretch();
    auto& veil = object.AddComponent<platform::Image>();
    veil.color = palette::kShade;
    return veil;
}

platform::Image& UiKit::MakePlate(Transform& parent, std::string name, UiBox box, Color color) {
    // A radius of half the height turns the short sides into half circles.
    platform::Image& plate = MakeRounded(parent, std::move(name), box, color, box.size.y * 0.5f);
    plate.raycastTarget = false;
    return plate;
}

platform::Text& UiKit::MakeText(Transform& parent, std::string name, std::string text, UiBox box, float size,
                                Color color, platform::TextAnchor alignment, bool bold) {
    return MakeLabel(parent, std::move(name), std::move(text), box, {size, alignment, color, bold});
}

// Shrinks a font size until the text fits on a pill, leaving 30% of the height free at each end. A
// box of 200 by 50 has room for 170; text 212.5 wide at size 40 comes back as 40 * 170 / 212.5 =
// 32. The result of shrinking is not below kSmallest, even if the text is still too wide or the
// room is negative. Without a bold font nothing can be measured and the size is returned
// unchanged.
float UiKit::FitBetweenRoundEnds(const std::string& text, float size, Vec2 box) const {
    const float room = box.x - box.y * 0.6f;
    if (font(true)) {
        const float width = font(true)->MeasureWidth(text, size);
        if (width > room) size = std::max(type_size::kSmallest, size * room / width);
    }
    return size;
}

platform::Text& UiKit::MakePlateLabel(Transform& parent, std::string name, std::string text, UiBox box,
                                      float size, Color plate, Color ink) {
    GameObject& object = MakeRect(parent, std::move(name), box);
    auto& image = object.AddComponent<platform::Image>();
    image.sprite = RoundedSprite(box.size, box.size.y * 0.5f);
    image.color = plate;
    image.raycastTarget = false;
    // Must come before the text is moved into the label, or an empty string would be measured.
    size = FitBetweenRoundEnds(text, size, box.size);
    auto& label = object.AddComponent<platform::Text>();
    label.text = std::move(text);
    label.font = font(true);
    label.fontSize = size;
    label.alignment = platform::TextAnchor::MiddleCenter;
    label.color = ink;
    label.wrap = false;
    return label;
}

std::shared_ptr<platform::Texture> UiKit::ShadeSprite() {
    // The key is fixed because the picture has no parameters. It is only 4 units wide, as its
    // strength changes from bottom to top and not across.
    return world_.System<UiSprites>().Get("shade", Vec2(4.0f, 64.0f), 1.0f, [] {
        Raster r(Vec2(4.0f, 64.0f), 1.0f);
        r.PaintVertical([](float y) {
            // Eased, so the shade has no visible lower edge.
            const float t = Clamp01(y / 64.0f);
            // The smoothstep curve, flat at both ends: 0 at y = 0, about 0.16 at 16, 0.5 at 32 and
            // 1 at 64.
            return t * t * (3.0f - 2.0f * t);
        });
        return r;
    });
}

namespace {

// Pressed darkens by 15%; not interactable fades to 40%.
void LookOfGameButton(platform::Selectable& control) {
    // Normal and selected are both plain white, so a button that keeps the selection after a press
    // returns to its own colour.
    control.colors.normalColor = kWhite;
    control.colors.highlightedColor = Color{0.95f, 0.95f, 0.95f, 1.0f};
    control.colors.pressedColor = Color{0.85f, 0.85f, 0.85f, 1.0f};
    control.colors.selectedColor = kWhite;
    control.colors.disabledColor = Color{1.0f, 1.0f, 1.0f, 0.4f};
}

}  // namespace

// A button whose ends are half circles, with the darker lip along its lower edge. The label's size
// is 40% of the height, limited by kButton and then by the width between the round ends.
platform::Button& UiKit::MakePillButton(Transform& parent, std::string name, std::string label, UiBox box,
                                        Color color) {
    GameObject& object = MakeRect(parent, name, box);
    auto& face = object.AddComponent<platform::Image>();
    face.sprite = RoundedSprite(box.size, box.size.y * 0.5f, control_size::kLip);
    face.color = color;
    auto& button = object.AddComponent<platform::Button>();
    LookOfGameButton(button);
    // The label sits on the face, above the lip.
    const float size = FitBetweenRoundEnds(label, std::min(type_size::kButton, box.size.y * 0.4f), box.size);
    // The face is shorter than the button by the lip and sits at its top, so its centre is half a
    // lip above the button's; the label is raised by as much. The size was measured above, before
    // the label is moved away here.
    MakeText(object.transform(), name + " Label", std::move(label),
             {{0.5f, 0.5f}, {0.0f, control_size::kLip * 0.5f}, {box.size.x, box.size.y}}, size,
             palette::kWhite);
    return button;
}

platform::Button& UiKit::MakeIconButton(Transform& parent, std::string name, Icon icon, UiBox box,
                                        Color color) {
    GameObject& object = MakeRect(parent, name, box);
    auto& face = object.AddComponent<platform::Image>();
    face.sprite = RoundedSprite(box.size, box.size.y * 0.5f, control_size::kLip);
    face.color = color;
    auto& button = object.AddComponent<platform::Button>();
    LookOfGameButton(button);
    // The icon is 60% of the button's height, 60 on a button of 100, and raised by half the lip
    // like a pill button's label.
    MakeIcon(object.transform(), name + " Icon", icon,
             {{0.5f, 0.5f}, {0.0f, control_size::kLip * 0.5f}, Vec2(box.size.y * 0.6f)});
    return button;
}

platform::Image& UiKit::MakeIcon(Transform& parent, std::string name, Icon icon, UiBox box, Color color) {
    auto& image = MakeRect(parent, std::move(name), box).AddComponent<platform::Image>();
    image.sprite = IconSprite(icon);
    image.color = color;
    // An icon on a button must not catch the press meant for the button behind it.
    image.raycastTarget = false;
    return image;
}

platform::Image& UiKit::MakeCoin(Transform& parent, std::string name, UiBox box) {
    auto& image = MakeRect(parent, std::move(name), box).AddComponent<platform::Image>();
    image.sprite = world_.System<UiSprites>().Get("coin", Vec2(kIconSize), kIconTexels, [] {
        Raster r(Vec2(kIconSize), kIconTexels);
        const Vec2 c(kIconSize * 0.5f);
        r.Paint(Disc(c, 62.0f), Rgb(0xD9782D));
        // This disc is smaller and 3 units higher than the dark one under it, which leaves a rim
        // of 1 unit at the top and 7 at the bottom and makes the coin look thick.
        r.Paint(Disc(c + Vec2(0.0f, 3.0f), 58.0f), palette::kAccent);
        r.Paint(Disc(c + Vec2(0.0f, 3.0f), 44.0f), Rgb(0xF8B878));
        // A five-pointed star on the face.
        std::vector<Vec2> star;
        // Ten points 36 degrees apart, starting straight up. Even ones are the tips at radius 30,
        // odd ones the notches at 12.5.
        for (int i = 0; i < 10; ++i) {
            const float angle = 1.5707963f + float(i) * 0.6283185f;
            const float radius = i % 2 == 0 ? 30.0f : 12.5f;
            star.push_back(c + Vec2(0.0f, 3.0f) + radius * Vec2(std::cos(angle), std::sin(angle)));
        }
        // Each kite joins the centre, the notch before a tip, the tip and the notch after it. For
        // i = 0 that is points 9, 0 and 1; adding 9 modulo 10 steps back one point without a
        // negative index.
        for (int i = 0; i < 10; i += 2)  // the star as five convex kites round its centre
            r.Paint(Polygon({c + Vec2(0.0f, 3.0f), star[size_t((i + 9) % 10)], star[size_t(i)],
                             star[size_t(i + 1)]}),
                    Rgb(0xD9782D));
        return r;
    });
    // White leaves the coin's painted colours unchanged.
    image.color = kWhite;
    image.raycastTarget = false;
    return image;
}

// Returns the fill, not the track, so a caller can move the bar by setting fillAmount. The track
// is the fill's parent.
platform::Image& UiKit::MakeBar(Transform& parent, std::string name, UiBox box, float fraction, Color fill,
                                Color track) {
    platform::Image& back = MakeRounded(parent, name, box, track, box.size.y * 0.5f);
    back.raycastTarget = false;
    GameObject& object = world_.CreateObject(name + " Fill", &back.transform());
    object.AddComponent<platform::RectTransform>().Stretch();
    auto& bar = object.AddComponent<platform::Image>();
    // Sharing the track's picture makes the fill the same pill, of which only the left part is
    // shown: a fraction of 0.25 on a bar 400 wide shows the first 100 units with the track's own
    // round end.
    bar.sprite = back.sprite;
    bar.color = fill;
    bar.raycastTarget = false;
    bar.type = platform::ImageType::Filled;
    bar.fillMethod = platform::FillMethod::Horizontal;
    bar.fillOrigin = platform::Image::kOriginLeft;
    bar.fillAmount = fraction;
    return bar;
}

platform::Slider& UiKit::MakeVolumeSlider(Transform& parent, std::string name, UiBox box, float value) {
    // The rectangle is the touch target; the track is a thin band through its middle; fill and handle
    // move inside areas inset by half a handle, so the handle's centre marks the value.
    const float handle = control_size::kSliderHandle;
    const float trackHeight = control_size::kSliderTrack;
    GameObject& object = MakeRect(parent, name, box);
    auto& hit = object.AddComponent<platform::Image>();
    // Transparent but still an image, so the whole rectangle takes presses, not just the thin
    // track.
    hit.color = Color{1.0f, 1.0f, 1.0f, 0.0f};
    auto& slider = object.AddComponent<platform::Slider>();
    slider.minValue = 0.0f;
    slider.maxValue = 1.0f;
    LookOfGameButton(slider);

    platform::Image& track = MakeRounded(object.transform(), name + " Track",
                                         {{0.5f, 0.5f}, {0.0f, 0.0f}, {box.size.x, trackHeight}},
                                         palette::kTrack, trackHeight * 0.5f);
    track.raycastTarget = false;

    // Unlike MakeSlider's areas, these are anchored to the middle line with a height of their own,
    // because the slider's rectangle is taller than the track.
    const auto area = [&](const std::string& areaName, float height) -> GameObject& {
        GameObject& a = world_.CreateObject(areaName, &object.transform());
        auto& rect = a.AddComponent<platform::RectTransform>();
        rect.anchorMin = {0.0f, 0.5f};
        rect.anchorMax = {1.0f, 0.5f};
        rect.sizeDelta = {-handle, height};
        return a;
    };
    GameObject& fillArea = area(name + " Fill Area", trackHeight);
    GameObject& fill = world_.CreateObject(name + " Fill", &fillArea.transform());
    auto& fillRect = fill.AddComponent<platform::RectTransform>();
    fillRect.Stretch();
    // The fill has to reach half a handle further left and no further right. With a handle of 60,
    // the extra width of 30 adds 15 on each side, and the shift of 15 to the left turns that into
    // 30 on the left and 0 on the right. The fill thus ends under the handle's centre.
    fillRect.anchoredPosition = {-handle * 0.25f, 0.0f};
    fillRect.sizeDelta = {handle * 0.5f, 0.0f};
    auto& fillImage = fill.AddComponent<platform::Image>();
    // Same size and radius as the track, so both use one cached picture.
    fillImage.sprite = RoundedSprite({box.size.x, trackHeight}, trackHeight * 0.5f);
    fillImage.color = palette::kPrimary;
    fillImage.raycastTarget = false;

    GameObject& handleArea = area(name + " Handle Slide Area", handle);
    GameObject& knob = world_.CreateObject(name + " Handle", &handleArea.transform());
    auto& knobRect = knob.AddComponent<platform::RectTransform>();
    knobRect.anchorMin = {0.0f, 0.0f};
    knobRect.anchorMax = {0.0f, 1.0f};
    // The slide area is already one handle high, so nothing is added and the knob is square.
    knobRect.sizeDelta = {handle, 0.0f};
    auto& knobImage = knob.AddComponent<platform::Image>();
    // Painted at the fixed icon size and scaled to the knob, so volume sliders share one picture.
    knobImage.sprite = world_.System<UiSprites>().Get("slider handle", Vec2(kIconSize), kIconTexels, [] {
        Raster r(Vec2(kIconSize), kIconTexels);
        const Vec2 c(kIconSize * 0.5f);
        r.Paint(Disc(c + Vec2(0.0f, -3.0f), 60.0f), Color{0.0f, 0.0f, 0.0f, 0.18f});  // a soft drop
        r.Paint(Disc(c + Vec2(0.0f, 2.0f), 60.0f), palette::kPrimary);
        r.Paint(Disc(c + Vec2(0.0f, 2.0f), 44.0f), kWhite);
        return r;
    });
    knobImage.color = kWhite;

    slider.fillRect = fillRect.Self();
    slider.handleRect = knobRect.Self();
    slider.targetGraphic = knobImage.Self();
    slider.SetValueWithoutNotify(value);
    slider.SyncVisuals();
    return slider;
}

// Draws a switch in one of its two states and nothing more: it takes no presses and has no
// control. Showing the other state needs the other picture.
platform::Image& UiKit::MakeSwitch(Transform& parent, std::string name, UiBox box, bool on) {
    auto& image = MakeRect(parent, std::move(name), box).AddComponent<platform::Image>();
    // Static, so the lambda can use it without a capture even though it runs after this method has
    // returned.
    static constexpr Vec2 kSwitch{240.0f, 140.0f};
    image.sprite = world_.System<UiSprites>().Get(on ? "switch on" : "switch off", kSwitch, 1.0f, [on] {
        const Vec2 size = kSwitch;
        Raster r(size, 1.0f);
        const float radius = size.y * 0.5f;
        r.Paint(RoundedBox(size * 0.5f, size * 0.5f, radius), on ? palette::kPrimary : Rgb(0xB8C0CC));
        // The knob's centre is one radius from the end it rests at: with a radius of 70, x is 170
        // when on and 70 when off. Its own radius is 60, which leaves a border of 10.
        const Vec2 knob(on ? size.x - radius : radius, radius);
        r.Paint(Disc(knob + Vec2(0.0f, -3.0f), radius - 10.0f), Color{0.0f, 0.0f, 0.0f, 0.15f});
        r.Paint(Disc(knob, radius - 10.0f), kWhite);
        return r;
    });
    image.color = kWhite;
    image.raycastTarget = false;
    return image;
}

platform::Image& UiKit::MakeRing(Transform& parent, std::string name, UiBox box, float thickness,
                                 Color color) {
    auto& image = MakeRect(parent, std::move(name), box).AddComponent<platform::Image>();
    image.sprite = world_.System<UiSprites>().Get(
        "ring " + std::to_string(int(thickness * 100.0f)), Vec2(256.0f), 1.0f, [thickness] {
            constexpr float kSide = 256.0f;
            Raster r(Vec2(kSide), 1.0f);
            // Thickness is a share of the outer radius. At 0.25 the half width is 128 * 0.25 * 0.5
            // = 16 and the middle of the band lies at 128 - 16 - 1 = 111, so the ring covers 95 to
            // 127 and keeps 1 unit free at the picture's edge.
            const float half = kSide * 0.5f * thickness * 0.5f;
            r.Paint(Ring(Vec2(kSide * 0.5f), kSide * 0.5f - half - 1.0f, half), kWhite);
            return r;
        });
    image.color = color;
    image.raycastTarget = false;
    // A radial fill lets the ring serve as a countdown or progress dial: the caller sets
    // fillAmount, and the visible part runs clockwise from the top.
    image.type = platform::ImageType::Filled;
    image.fillMethod = platform::FillMethod::Radial360;
    image.fillOrigin = platform::Image::kRadialTop;
    image.fillClockwise = true;
    return image;
}

}  // namespace content
