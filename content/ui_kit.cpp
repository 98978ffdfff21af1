#include "content/ui_kit.h"

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <functional>
#include <iterator>
#include <map>

#include "platform/core/log.h"
#include "platform/ui/event_system.h"
#include "platform/ui/graphic.h"

// stb's rasteriser for the icon glyphs, compiled into this file and kept private to it, as the font
// code does with its own copy.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wunused-function"
#pragma GCC diagnostic ignored "-Wmissing-field-initializers"
#pragma GCC diagnostic ignored "-Wsign-compare"
#pragma GCC diagnostic ignored "-Wunused-parameter"
#pragma GCC diagnostic ignored "-Wpedantic"
#ifdef __clang__
#pragma GCC diagnostic ignored "-Wunused-but-set-variable"
#endif
#define STB_TRUETYPE_IMPLEMENTATION
#define STBTT_STATIC
#include <stb/stb_truetype.h>
#pragma GCC diagnostic pop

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

// ---- pictures drawn in code
//
// A Raster is a picture in units (y up, origin bottom-left) sampled at `scale` texels per unit. Shapes
// are signed distances (negative inside, in units): functions of a point, passed as they are so the
// per-texel loop inlines them. Painting one blends its colour over the picture with a one-texel soft
// edge, so shapes stay smooth at any size the texture is drawn.

float Clamp01(float v) {
    return std::clamp(v, 0.0f, 1.0f);
}

auto RoundedBox(Vec2 center, Vec2 half, float radius) {
    return [=](Vec2 p) {
        const Vec2 q = glm::abs(p - center) - half + Vec2(radius);
        return glm::length(glm::max(q, Vec2(0.0f))) + std::min(std::max(q.x, q.y), 0.0f) - radius;
    };
}

auto Disc(Vec2 center, float radius) {
    return [=](Vec2 p) { return glm::length(p - center) - radius; };
}

auto Ring(Vec2 center, float radius, float halfThickness) {
    return [=](Vec2 p) { return std::abs(glm::length(p - center) - radius) - halfThickness; };
}

// A stroke with round ends from a to b.
auto Stroke(Vec2 a, Vec2 b, float halfThickness) {
    return [=](Vec2 p) {
        const Vec2 ab = b - a;
        const float t = Clamp01(glm::dot(p - a, ab) / glm::dot(ab, ab));
        return glm::length(p - (a + ab * t)) - halfThickness;
    };
}

// A convex polygon, corners counter-clockwise (y up); close to a true distance near the edges, which is
// all the soft edge needs.
auto Polygon(std::vector<Vec2> corners) {
    return [corners = std::move(corners)](Vec2 p) {
        float d = -1e9f;
        for (size_t i = 0; i < corners.size(); ++i) {
            const Vec2 a = corners[i], b = corners[(i + 1) % corners.size()];
            const Vec2 edge = glm::normalize(b - a);
            const Vec2 outward{edge.y, -edge.x};
            d = std::max(d, glm::dot(p - a, outward));
        }
        return d;
    };
}

template <typename A, typename B>
auto Intersect(A a, B b) {
    return [=](Vec2 p) { return std::max(a(p), b(p)); };
}

template <typename A, typename B>
auto Union(A a, B b) {
    return [=](Vec2 p) { return std::min(a(p), b(p)); };
}

// The half-plane on the side of `normal` from the line through `point`.
auto HalfPlane(Vec2 point, Vec2 normal) {
    return [=](Vec2 p) { return -glm::dot(p - point, glm::normalize(normal)); };
}

constexpr Color kWhiteColor{1.0f, 1.0f, 1.0f, 1.0f};

class Raster final {
public:
    Raster(Vec2 size, float scale)
        : size_(size),
          scale_(scale),
          width_(Texels(size.x, scale)),
          height_(Texels(size.y, scale)),
          pixels_(size_t(width_) * size_t(height_), Vec4(0.0f)) {}

    // Texels along a side of `units` at `scale` texels a unit.
    static int Texels(float units, float scale) { return std::max(1, int(std::ceil(units * scale))); }

    Vec2 size() const { return size_; }

    template <typename Shape>
    void Paint(const Shape& shape, Color color) {
        ForEachCoverage(shape, [&](Vec4& out, float coverage) { Over(out, color, coverage); });
    }
    // White at an opacity that follows the height (units from the bottom).
    void PaintVertical(const std::function<float(float)>& alpha) {
        ForEach([&](Vec2 p, Vec4& out) { Over(out, kWhiteColor, alpha(p.y)); });
    }
    // Clears what lies inside the shape (a gap, a hole).
    template <typename Shape>
    void Erase(const Shape& shape) {
        ForEachCoverage(shape, [](Vec4& out, float coverage) { out *= 1.0f - coverage; });
    }
    // A glyph of the font, centred on `center`, its larger side `extent` units.
    void PaintGlyph(const stbtt_fontinfo& font, int codepoint, Vec2 center, float extent, Color color) {
        int x0, y0, x1, y1;
        stbtt_GetCodepointBitmapBox(&font, codepoint, 1.0f, 1.0f, &x0, &y0, &x1, &y1);
        const float side = float(std::max(x1 - x0, y1 - y0));
        if (side <= 0.0f) return;
        const float glyphScale = extent * scale_ / side;
        int w = 0, h = 0, xoff = 0, yoff = 0;
        unsigned char* bitmap =
            stbtt_GetCodepointBitmap(&font, glyphScale, glyphScale, codepoint, &w, &h, &xoff, &yoff);
        if (!bitmap) return;
        const int left = int(std::lround(center.x * scale_ - float(w) * 0.5f));
        const int top = int(std::lround(center.y * scale_ + float(h) * 0.5f));
        for (int gy = 0; gy < h; ++gy)
            for (int gx = 0; gx < w; ++gx) {
                const int x = left + gx, y = top - 1 - gy;  // the bitmap's rows run downwards
                if (x < 0 || y < 0 || x >= width_ || y >= height_) continue;
                Over(pixels_[size_t(y) * size_t(width_) + size_t(x)], color, bitmap[gy * w + gx] / 255.0f);
            }
        stbtt_FreeBitmap(bitmap, nullptr);
    }

    std::vector<std::uint8_t> ToRgba() const {
        std::vector<std::uint8_t> rgba(pixels_.size() * 4);
        for (size_t i = 0; i < pixels_.size(); ++i) {
            const Vec4& c = pixels_[i];
            // Straight alpha; a clear texel keeps a white colour so filtering never darkens an edge.
            const Vec4 straight = c.w > 1e-4f ? Vec4(Vec3(c) / c.w, c.w) : Vec4(1.0f, 1.0f, 1.0f, 0.0f);
            for (int k = 0; k < 4; ++k)
                rgba[i * 4 + size_t(k)] = std::uint8_t(Clamp01(straight[k]) * 255.0f + 0.5f);
        }
        return rgba;
    }

private:
    // Premultiplied "over".
    static void Over(Vec4& out, Color color, float coverage) {
        const float a = color.a * coverage;
        out = Vec4(color.r * a, color.g * a, color.b * a, a) + out * (1.0f - a);
    }

    // visit(texel, coverage) for every texel the shape covers at all. The distance is tested once per
    // tile first: a tile farther from the edge than its own reach is wholly inside or wholly outside,
    // so only the tiles along the edge are sampled texel by texel.
    template <typename Shape, typename F>
    void ForEachCoverage(const Shape& shape, F&& visit) {
        constexpr int kTile = 8;
        const float reach = (float(kTile) * 0.7072f + 1.0f) / scale_;
        for (int ty = 0; ty < height_; ty += kTile)
            for (int tx = 0; tx < width_; tx += kTile) {
                const int x1 = std::min(tx + kTile, width_), y1 = std::min(ty + kTile, height_);
                const float d = shape(Vec2(float(tx + x1) * 0.5f, float(ty + y1) * 0.5f) / scale_);
                if (d > reach) continue;
                for (int y = ty; y < y1; ++y)
                    for (int x = tx; x < x1; ++x) {
                        Vec4& out = pixels_[size_t(y) * size_t(width_) + size_t(x)];
                        const float coverage =
                            d < -reach
                                ? 1.0f
                                : Clamp01(0.5f -
                                          shape(Vec2(float(x) + 0.5f, float(y) + 0.5f) / scale_) * scale_);
                        if (coverage > 0.0f) visit(out, coverage);
                    }
            }
    }

    template <typename F>
    void ForEach(F&& visit) {
        for (int y = 0; y < height_; ++y)
            for (int x = 0; x < width_; ++x)
                visit(Vec2((float(x) + 0.5f) / scale_, (float(y) + 0.5f) / scale_),
                      pixels_[size_t(y) * size_t(width_) + size_t(x)]);
    }

    Vec2 size_;
    float scale_;
    int width_, height_;
    std::vector<Vec4> pixels_;
};

// Texels per unit for a picture of this size: one for buttons and plates; half for cards, whose
// large round corners stay smooth under the texture's filtering at a quarter of the memory.
float ScaleFor(Vec2 size) {
    constexpr float kLargest = 640.0f;
    const bool card = std::min(size.x, size.y) >= 200.0f && std::max(size.x, size.y) >= 400.0f;
    const float scale = card ? 0.5f : 1.0f;
    return std::min(scale, kLargest / std::max(size.x, size.y));
}

constexpr float kIconSize = 128.0f;   // units of an icon's picture
constexpr float kIconTexels = 1.25f;  // per unit: sharp up to a 160-unit icon on a 1080-high screen
constexpr Color kWhite{1.0f, 1.0f, 1.0f, 1.0f};
// The darker bottom edge is drawn in grey, so the image's colour gives it the button's own hue.
constexpr Color kLipGrey{0.72f, 0.72f, 0.72f, 1.0f};

// The bold font the glyph icons are drawn from: the UI's own, held by the pictures still to be painted.
struct GlyphFont {
    std::shared_ptr<const platform::Font> source;
    stbtt_fontinfo info{};
};

// The pictures one World has made, by what they show: each is made once and shared, and painted
// only when first drawn.
class UiSprites final : public platform::WorldSystem {
public:
    explicit UiSprites(platform::World&) {}

    // `draw` paints a Raster of `size` units at `scale` texels a unit; it runs later, so it holds
    // what it needs by value.
    std::shared_ptr<platform::Texture> Get(const std::string& key, Vec2 size, float scale,
                                           std::function<Raster()> draw) {
        auto [it, inserted] = sprites_.try_emplace(key);
        if (inserted)
            it->second =
                platform::Texture::Painted(Raster::Texels(size.x, scale), Raster::Texels(size.y, scale), key,
                                           [draw = std::move(draw)] { return draw().ToRgba(); });
        return it->second;
    }

    // The glyphs of `bold` for the icons; null (reported once) without it.
    std::shared_ptr<const GlyphFont> Glyphs(const std::shared_ptr<platform::Font>& bold) {
        if (!fontTried_) {
            fontTried_ = true;
            auto font = std::make_shared<GlyphFont>();
            font->source = bold;
            const unsigned char* bytes = bold ? bold->data().data() : nullptr;
            if (bytes && stbtt_InitFont(&font->info, bytes, stbtt_GetFontOffsetForIndex(bytes, 0)))
                font_ = std::move(font);
            else
                platform::LogError("ui: no bold font for the icons; glyph icons stay empty");
        }
        return font_;
    }

private:
    std::map<std::string, std::shared_ptr<platform::Texture>> sprites_;
    std::shared_ptr<const GlyphFont> font_;
    bool fontTried_ = false;
};

std::string SizeKey(const char* what, Vec2 size, float radius, float lip) {
    return std::string(what) + " " + std::to_string(int(size.x)) + "x" + std::to_string(int(size.y)) + " r" +
           std::to_string(int(radius)) + " lip" + std::to_string(int(lip));
}

// A speaker: a box and a cone opening to the right, centred a little left of the middle.
void PaintSpeaker(Raster& r, Vec2 c) {
    r.Paint(RoundedBox(c + Vec2(-30.0f, 0.0f), Vec2(12.0f, 15.0f), 3.0f), kWhite);
    r.Paint(Polygon({c + Vec2(-22.0f, -15.0f), c + Vec2(2.0f, -36.0f), c + Vec2(2.0f, 36.0f),
                     c + Vec2(-22.0f, 15.0f)}),
            kWhite);
}

// A slash across an icon with a clear gap on both sides, so it reads on the shape beneath.
void PaintSlash(Raster& r, Vec2 c) {
    const Vec2 a = c + Vec2(-36.0f, 36.0f), b = c + Vec2(36.0f, -36.0f);
    r.Erase(Stroke(a, b, 12.0f));
    r.Paint(Stroke(a, b, 5.5f), kWhite);
}

// The characters of the bold font drawn as icons: a star, a gear, a pair of notes.
constexpr std::uint32_t kGlyphIcons[] = {0x2605, 0x2699, 0x266B};

void PaintGlyph(Raster& r, const stbtt_fontinfo* font, std::uint32_t codepoint, float extent) {
    if (font) r.PaintGlyph(*font, int(codepoint), r.size() * 0.5f, extent, kWhite);
}

Raster DrawIcon(Icon icon, const stbtt_fontinfo* font, float scale = kIconTexels) {
    Raster r(Vec2(kIconSize), scale);
    const Vec2 c(kIconSize * 0.5f);
    const float w = 9.0f;  // half the stroke of line icons
    switch (icon) {
        case Icon::Play:  // nudged right: a triangle's weight sits left of its box's middle
            r.Paint(Polygon({c + Vec2(-24.0f, -34.0f), c + Vec2(38.0f, 0.0f), c + Vec2(-24.0f, 34.0f)}),
                    kWhite);
            break;
        case Icon::Pause:
            r.Paint(RoundedBox(c + Vec2(-17.0f, 0.0f), Vec2(10.0f, 34.0f), 4.0f), kWhite);
            r.Paint(RoundedBox(c + Vec2(17.0f, 0.0f), Vec2(10.0f, 34.0f), 4.0f), kWhite);
            break;
        case Icon::Close:
            r.Paint(Stroke(c + Vec2(-28.0f), c + Vec2(28.0f), w), kWhite);
            r.Paint(Stroke(c + Vec2(-28.0f, 28.0f), c + Vec2(28.0f, -28.0f), w), kWhite);
            break;
        case Icon::Star:
            PaintGlyph(r, font, kGlyphIcons[0], 84.0f);
            break;
        case Icon::Gear:
            PaintGlyph(r, font, kGlyphIcons[1], 80.0f);
            break;
        case Icon::Music:
        case Icon::MusicOff:
            PaintGlyph(r, font, kGlyphIcons[2], 76.0f);
            if (icon == Icon::MusicOff) PaintSlash(r, c);
            break;
        case Icon::Sound:
            PaintSpeaker(r, c);
            r.Paint(Intersect(Ring(c + Vec2(2.0f, 0.0f), 22.0f, 5.5f),
                              HalfPlane(c + Vec2(10.0f, 0.0f), {1.0f, 0.0f})),
                    kWhite);
            r.Paint(Intersect(Ring(c + Vec2(2.0f, 0.0f), 40.0f, 5.5f),
                              HalfPlane(c + Vec2(16.0f, 0.0f), {1.0f, 0.0f})),
                    kWhite);
            break;
        case Icon::SoundOff:
            PaintSpeaker(r, c);
            r.Paint(Stroke(c + Vec2(16.0f, -16.0f), c + Vec2(44.0f, 16.0f), 6.0f), kWhite);
            r.Paint(Stroke(c + Vec2(16.0f, 16.0f), c + Vec2(44.0f, -16.0f), 6.0f), kWhite);
            break;
        case Icon::Left:
        case Icon::Right: {
            const float s = icon == Icon::Right ? 1.0f : -1.0f;
            r.Paint(Stroke(c + Vec2(-14.0f * s, 34.0f), c + Vec2(18.0f * s, 0.0f), w + 1.0f), kWhite);
            r.Paint(Stroke(c + Vec2(18.0f * s, 0.0f), c + Vec2(-14.0f * s, -34.0f), w + 1.0f), kWhite);
            break;
        }
        case Icon::Back:
            r.Paint(Stroke(c + Vec2(-30.0f, 0.0f), c + Vec2(32.0f, 0.0f), w), kWhite);
            r.Paint(Stroke(c + Vec2(-30.0f, 0.0f), c + Vec2(-4.0f, 27.0f), w), kWhite);
            r.Paint(Stroke(c + Vec2(-30.0f, 0.0f), c + Vec2(-4.0f, -27.0f), w), kWhite);
            break;
        case Icon::Home:
            r.Paint(Polygon({c + Vec2(-40.0f, 2.0f), c + Vec2(40.0f, 2.0f), c + Vec2(0.0f, 38.0f)}), kWhite);
            r.Paint(RoundedBox(c + Vec2(0.0f, -16.0f), Vec2(27.0f, 22.0f), 3.0f), kWhite);
            r.Erase(RoundedBox(c + Vec2(0.0f, -24.0f), Vec2(8.0f, 14.0f), 2.0f));
            break;
        case Icon::Restart: {
            // Three quarters of a circle and an arrow head at its open end.
            const Vec2 center = c + Vec2(0.0f, -2.0f);
            r.Paint(Intersect(Ring(center, 30.0f, w),
                              Union(HalfPlane(center, {-1.0f, 0.0f}), HalfPlane(center, {0.0f, -1.0f}))),
                    kWhite);
            r.Paint(Polygon({center + Vec2(-4.0f, 12.0f), center + Vec2(26.0f, 30.0f),
                             center + Vec2(-4.0f, 48.0f)}),
                    kWhite);
            break;
        }
        case Icon::Check:
            r.Paint(Stroke(c + Vec2(-30.0f, 2.0f), c + Vec2(-8.0f, -22.0f), w + 1.0f), kWhite);
            r.Paint(Stroke(c + Vec2(-8.0f, -22.0f), c + Vec2(32.0f, 26.0f), w + 1.0f), kWhite);
            break;
        case Icon::Tram:
            // A tram seen from the side: body with windows, roof bar, pantograph, wheels.
            r.Paint(RoundedBox(c + Vec2(0.0f, -6.0f), Vec2(46.0f, 24.0f), 10.0f), kWhite);
            r.Erase(RoundedBox(c + Vec2(-26.0f, 2.0f), Vec2(10.0f, 9.0f), 3.0f));
            r.Erase(RoundedBox(c + Vec2(0.0f, 2.0f), Vec2(10.0f, 9.0f), 3.0f));
            r.Erase(RoundedBox(c + Vec2(26.0f, 2.0f), Vec2(10.0f, 9.0f), 3.0f));
            r.Paint(Stroke(c + Vec2(-8.0f, 22.0f), c + Vec2(6.0f, 38.0f), 3.5f), kWhite);
            r.Paint(Stroke(c + Vec2(6.0f, 38.0f), c + Vec2(-10.0f, 44.0f), 3.5f), kWhite);
            r.Paint(Disc(c + Vec2(-26.0f, -36.0f), 8.0f), kWhite);
            r.Paint(Disc(c + Vec2(26.0f, -36.0f), 8.0f), kWhite);
            break;
        case Icon::Video:
            r.Paint(RoundedBox(c, Vec2(44.0f, 32.0f), 10.0f), kWhite);
            r.Erase(Polygon({c + Vec2(-10.0f, -16.0f), c + Vec2(18.0f, 0.0f), c + Vec2(-10.0f, 16.0f)}));
            break;
    }
    return r;
}

Color Rgb(int hex, float alpha = 1.0f) {
    return {float((hex >> 16) & 0xff) / 255.0f, float((hex >> 8) & 0xff) / 255.0f, float(hex & 0xff) / 255.0f,
            alpha};
}

}  // namespace

std::vector<std::uint32_t> UiCodepoints(bool bold) {
    std::vector<std::uint32_t> codepoints = platform::Font::BakedCodepoints();
    if (bold) codepoints.insert(codepoints.end(), std::begin(kGlyphIcons), std::end(kGlyphIcons));
    return codepoints;
}

std::vector<std::uint8_t> IconPixels(Icon icon, int texels) {
    return DrawIcon(icon, nullptr, float(texels) / kIconSize).ToRgba();
}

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
    canvas.portraitReferenceWidth = kPortraitWidth;
    return canvas;
}

platform::OrientationLayout& UiKit::Upright(GameObject& element, UiBox portrait, float scale) {
    platform::UiPlacement placement =
        platform::UiPlacement::At(portrait.anchor, portrait.position, portrait.size);
    placement.scale = scale;
    return UprightPlacement(element, placement);
}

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

// ---- the game's look

std::shared_ptr<platform::Texture> UiKit::RoundedSprite(Vec2 size, float radius, float lip) {
    const float scale = ScaleFor(size);
    return world_.System<UiSprites>().Get(SizeKey("rounded", size, radius, lip), size, scale, [=] {
        Raster r(size, scale);
        const float rad = std::min(radius, std::min(size.x, size.y) * 0.5f);
        if (lip > 0.0f) {
            // The edge first, the full shape; the face over it, lifted by the lip.
            r.Paint(RoundedBox(size * 0.5f, size * 0.5f, rad), kLipGrey);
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
    return sprites.Get(
        "icon " + std::to_string(int(icon)), Vec2(kIconSize), kIconTexels,
        [icon, font = sprites.Glyphs(bold_)] { return DrawIcon(icon, font ? &font->info : nullptr); });
}

platform::Image& UiKit::MakeRounded(Transform& parent, std::string name, UiBox box, Color color,
                                    float radius) {
    auto& image = MakeRect(parent, std::move(name), box).AddComponent<platform::Image>();
    image.sprite = RoundedSprite(box.size, radius);
    image.color = color;
    return image;
}

platform::Image& UiKit::MakeCard(Transform& parent, std::string name, UiBox box) {
    return MakeRounded(parent, std::move(name), box, palette::kSurface, control_size::kCardRadius);
}

platform::Image& UiKit::MakeVeil(Transform& parent, std::string name) {
    GameObject& object = world_.CreateObject(std::move(name), &parent);
    object.AddComponent<platform::RectTransform>().Stretch();
    auto& veil = object.AddComponent<platform::Image>();
    veil.color = palette::kShade;
    return veil;
}

platform::Image& UiKit::MakePlate(Transform& parent, std::string name, UiBox box, Color color) {
    platform::Image& plate = MakeRounded(parent, std::move(name), box, color, box.size.y * 0.5f);
    plate.raycastTarget = false;
    return plate;
}

platform::Text& UiKit::MakeText(Transform& parent, std::string name, std::string text, UiBox box, float size,
                                Color color, platform::TextAnchor alignment, bool bold) {
    return MakeLabel(parent, std::move(name), std::move(text), box, {size, alignment, color, bold});
}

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
    return world_.System<UiSprites>().Get("shade", Vec2(4.0f, 64.0f), 1.0f, [] {
        Raster r(Vec2(4.0f, 64.0f), 1.0f);
        r.PaintVertical([](float y) {
            // Eased, so the shade has no visible lower edge.
            const float t = Clamp01(y / 64.0f);
            return t * t * (3.0f - 2.0f * t);
        });
        return r;
    });
}

namespace {

// Pressed darkens by 15%; not interactable fades to 40%.
void LookOfGameButton(platform::Selectable& control) {
    control.colors.normalColor = kWhite;
    control.colors.highlightedColor = Color{0.95f, 0.95f, 0.95f, 1.0f};
    control.colors.pressedColor = Color{0.85f, 0.85f, 0.85f, 1.0f};
    control.colors.selectedColor = kWhite;
    control.colors.disabledColor = Color{1.0f, 1.0f, 1.0f, 0.4f};
}

}  // namespace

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
    MakeIcon(object.transform(), name + " Icon", icon,
             {{0.5f, 0.5f}, {0.0f, control_size::kLip * 0.5f}, Vec2(box.size.y * 0.6f)});
    return button;
}

platform::Image& UiKit::MakeIcon(Transform& parent, std::string name, Icon icon, UiBox box, Color color) {
    auto& image = MakeRect(parent, std::move(name), box).AddComponent<platform::Image>();
    image.sprite = IconSprite(icon);
    image.color = color;
    image.raycastTarget = false;
    return image;
}

platform::Image& UiKit::MakeCoin(Transform& parent, std::string name, UiBox box) {
    auto& image = MakeRect(parent, std::move(name), box).AddComponent<platform::Image>();
    image.sprite = world_.System<UiSprites>().Get("coin", Vec2(kIconSize), kIconTexels, [] {
        Raster r(Vec2(kIconSize), kIconTexels);
        const Vec2 c(kIconSize * 0.5f);
        r.Paint(Disc(c, 62.0f), Rgb(0xD9782D));
        r.Paint(Disc(c + Vec2(0.0f, 3.0f), 58.0f), palette::kAccent);
        r.Paint(Disc(c + Vec2(0.0f, 3.0f), 44.0f), Rgb(0xF8B878));
        // A five-pointed star on the face.
        std::vector<Vec2> star;
        for (int i = 0; i < 10; ++i) {
            const float angle = 1.5707963f + float(i) * 0.6283185f;
            const float radius = i % 2 == 0 ? 30.0f : 12.5f;
            star.push_back(c + Vec2(0.0f, 3.0f) + radius * Vec2(std::cos(angle), std::sin(angle)));
        }
        for (int i = 0; i < 10; i += 2)  // the star as five convex kites round its centre
            r.Paint(Polygon({c + Vec2(0.0f, 3.0f), star[size_t((i + 9) % 10)], star[size_t(i)],
                             star[size_t(i + 1)]}),
                    Rgb(0xD9782D));
        return r;
    });
    image.color = kWhite;
    image.raycastTarget = false;
    return image;
}

platform::Image& UiKit::MakeBar(Transform& parent, std::string name, UiBox box, float fraction, Color fill,
                                Color track) {
    platform::Image& back = MakeRounded(parent, name, box, track, box.size.y * 0.5f);
    back.raycastTarget = false;
    GameObject& object = world_.CreateObject(name + " Fill", &back.transform());
    object.AddComponent<platform::RectTransform>().Stretch();
    auto& bar = object.AddComponent<platform::Image>();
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
    hit.color = Color{1.0f, 1.0f, 1.0f, 0.0f};
    auto& slider = object.AddComponent<platform::Slider>();
    slider.minValue = 0.0f;
    slider.maxValue = 1.0f;
    LookOfGameButton(slider);

    platform::Image& track = MakeRounded(object.transform(), name + " Track",
                                         {{0.5f, 0.5f}, {0.0f, 0.0f}, {box.size.x, trackHeight}},
                                         palette::kTrack, trackHeight * 0.5f);
    track.raycastTarget = false;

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
    fillRect.anchoredPosition = {-handle * 0.25f, 0.0f};
    fillRect.sizeDelta = {handle * 0.5f, 0.0f};
    auto& fillImage = fill.AddComponent<platform::Image>();
    fillImage.sprite = RoundedSprite({box.size.x, trackHeight}, trackHeight * 0.5f);
    fillImage.color = palette::kPrimary;
    fillImage.raycastTarget = false;

    GameObject& handleArea = area(name + " Handle Slide Area", handle);
    GameObject& knob = world_.CreateObject(name + " Handle", &handleArea.transform());
    auto& knobRect = knob.AddComponent<platform::RectTransform>();
    knobRect.anchorMin = {0.0f, 0.0f};
    knobRect.anchorMax = {0.0f, 1.0f};
    knobRect.sizeDelta = {handle, 0.0f};
    auto& knobImage = knob.AddComponent<platform::Image>();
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

platform::Image& UiKit::MakeSwitch(Transform& parent, std::string name, UiBox box, bool on) {
    auto& image = MakeRect(parent, std::move(name), box).AddComponent<platform::Image>();
    static constexpr Vec2 kSwitch{240.0f, 140.0f};
    image.sprite = world_.System<UiSprites>().Get(on ? "switch on" : "switch off", kSwitch, 1.0f, [on] {
        const Vec2 size = kSwitch;
        Raster r(size, 1.0f);
        const float radius = size.y * 0.5f;
        r.Paint(RoundedBox(size * 0.5f, size * 0.5f, radius), on ? palette::kPrimary : Rgb(0xB8C0CC));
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
            const float half = kSide * 0.5f * thickness * 0.5f;
            r.Paint(Ring(Vec2(kSide * 0.5f), kSide * 0.5f - half - 1.0f, half), kWhite);
            return r;
        });
    image.color = color;
    image.raycastTarget = false;
    image.type = platform::ImageType::Filled;
    image.fillMethod = platform::FillMethod::Radial360;
    image.fillOrigin = platform::Image::kRadialTop;
    image.fillClockwise = true;
    return image;
}

}  // namespace content
