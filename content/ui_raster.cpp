/*
 * Draws the UI's icons as white shapes on a raster, in icon units around its centre with y
 * pointing up. DrawIcon picks the shapes for an icon, and the star, gear and music note come from
 * a font's glyphs instead. Holes and gaps are cut by erasing, so an erase has to follow the paint
 * it cuts and come before anything that must stay whole. IconPixels takes the same path without a
 * font and hands back RGBA bytes.
 */
#include "content/ui_raster.h"

namespace content {
namespace ui_raster {
namespace {

// A speaker: a box and a cone opening to the right, centred a little left of the middle.
void PaintSpeaker(Raster& r, Vec2 c) {
    r.Paint(RoundedBox(c + Vec2(-30.0f, 0.0f), Vec2(12.0f, 15.0f), 3.0f), kWhite);
    // The cone's narrow end is as tall as the box (15 each way) and starts at x = -22, inside the
    // box's right edge at -18, so no seam shows.
    r.Paint(Polygon({c + Vec2(-22.0f, -15.0f), c + Vec2(2.0f, -36.0f), c + Vec2(2.0f, 36.0f),
                     c + Vec2(-22.0f, 15.0f)}),
            kWhite);
}

// A slash across an icon with a clear gap on both sides, so it reads on the shape beneath.
void PaintSlash(Raster& r, Vec2 c) {
    const Vec2 a = c + Vec2(-36.0f, 36.0f), b = c + Vec2(36.0f, -36.0f);
    // Erase first, then paint: the cleared band is 12 to each side of the line and the slash 5.5,
    // which leaves a gap of 6.5 on both sides.
    r.Erase(Stroke(a, b, 12.0f));
    r.Paint(Stroke(a, b, 5.5f), kWhite);
}

void PaintGlyph(Raster& r, const platform::Font* font, int codepoint, float extent) {
    // A null font is allowed and leaves the raster as it was.
    if (font) r.PaintGlyph(*font, codepoint, r.size() * 0.5f, extent, kWhite);
}

}  // namespace

// Coordinates stay in icon units whatever the size; `scale` is texels per unit.
Raster DrawIcon(Icon icon, const platform::Font* font, float scale) {
    Raster r(Vec2(kIconSize), scale);
    const Vec2 c(kIconSize * 0.5f);
    const float w = 9.0f;  // half the stroke of line icons
    // There is no default case, so an Icon value without a case here comes back as a blank raster.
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
            PaintGlyph(r, font, int(kGlyphIcons[0]), 84.0f);
            break;
        case Icon::Gear:
            PaintGlyph(r, font, int(kGlyphIcons[1]), 80.0f);
            break;
        case Icon::Music:
        case Icon::MusicOff:
            PaintGlyph(r, font, int(kGlyphIcons[2]), 76.0f);
            // Drawn after the note so that its gap cuts into it; without a font the slash is all
            // there is.
            if (icon == Icon::MusicOff) PaintSlash(r, c);
            break;
        case Icon::Sound:
            PaintSpeaker(r, c);
            // The two arcs share a centre but are cut at different x, 8 of radius 22 and 14 of
            // radius 40, so both open about 69 degrees up and down.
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
            // Mirrors the chevron: its tip is at x = 18 for Right and -18 for Left.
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
            // The walls reach up to y = 6, past the roof's base at 2, so the two join.
            r.Paint(RoundedBox(c + Vec2(0.0f, -16.0f), Vec2(27.0f, 22.0f), 3.0f), kWhite);
            // The door ends at y = -38, level with the bottom of the walls, so it is open below.
            r.Erase(RoundedBox(c + Vec2(0.0f, -24.0f), Vec2(8.0f, 14.0f), 2.0f));
            break;
        case Icon::Restart: {
            // Three quarters of a circle and an arrow head at its open end.
            const Vec2 center = c + Vec2(0.0f, -2.0f);
            // Keeping the left half or the lower half drops just the upper right quarter.
            r.Paint(Intersect(Ring(center, 30.0f, w),
                              Union(HalfPlane(center, {-1.0f, 0.0f}), HalfPlane(center, {0.0f, -1.0f}))),
                    kWhite);
            // The head is centred on y = 30, the ring's radius, and its base at x = -4 overlaps
            // the ring's end at 0.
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
            // The wheels' tops at y = -28 reach into the body, whose bottom is at -30.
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

}  // namespace ui_raster

std::vector<std::uint8_t> IconPixels(Icon icon, int texels) {
    // The scale makes the icon's side come out at `texels`: twice kIconSize gives a scale of 2.
    return ui_raster::DrawIcon(icon, nullptr, float(texels) / ui_raster::kIconSize).ToRgba();
}

}  // namespace content
