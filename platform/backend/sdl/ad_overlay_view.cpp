#include "platform/backend/sdl/ad_overlay_view.h"

#include <algorithm>
#include <cmath>
#include <string>

namespace platform {

namespace {

constexpr float kReferenceWidth = 1920.0f;
constexpr float kReferenceHeight = 1080.0f;
// A finger's width on a phone: the least a close box measures, in CSS pixels.
constexpr float kMinCloseBoxCss = 48.0f;

// One reference unit in window pixels, the same across and down, so nothing is stretched.
float Unit(int width, int height) {
    // The tighter side decides: a 1080 by 1920 window gives min(0.5625, 1.78) = 0.5625, so the
    // whole reference area still fits.
    return std::min(static_cast<float>(width) / kReferenceWidth,
                    static_cast<float>(height) / kReferenceHeight);
}

// Where a reference span lands along one side of the window: it keeps its distance to the edge it is
// nearest, or to the middle.
float Place(float start, float size, float reference, float pixels, float unit) {
    // The span's centre picks the anchor. With a unit of 0.5625 on a side 1080 px long, a span at
    // 1800 of 1920, 80 long, has its centre at 1840, in the last third, and starts at 1080 - 120 *
    // 0.5625 = 1012.5. One at 800, 320 long, is centred on 960 and starts at 540 - 160 * 0.5625 =
    // 450.
    const float centre = start + size * 0.5f;
    if (centre < reference / 3.0f) return start * unit;
    if (centre > reference * 2.0f / 3.0f) return pixels - (reference - start) * unit;
    return pixels * 0.5f + (start - reference * 0.5f) * unit;
}

// A reference rectangle (top-left origin) in window pixels (bottom-left origin). On a window of the
// reference's shape this is a plain scaling; on any other (a phone held upright) the close box stays
// in its corner and a banner in the middle of its edge, at their size.
struct PixelRect {
    float x, y, w, h;
    // Left and bottom edges are inside, right and top ones outside, so rectangles that touch never
    // both claim a point.
    bool Contains(Vec2 p) const { return p.x >= x && p.x < x + w && p.y >= y && p.y < y + h; }
};
PixelRect ToPixels(const ScreenRect& r, int width, int height) {
    const float unit = Unit(width, height);
    const float x = Place(r.x, r.width, kReferenceWidth, static_cast<float>(width), unit);
    const float top = Place(r.y, r.height, kReferenceHeight, static_cast<float>(height), unit);
    // Flips the vertical axis: at unit 1 in a window 1080 high, a box 80 high placed 20 below the
    // top gets y = 1080 - 20 - 80 = 980, its lower edge.
    return {x, static_cast<float>(height) - top - r.height * unit, r.width * unit, r.height * unit};
}

}  // namespace

// The game's canvas measures 1080 units along the screen's short side, landscape or upright; the
// close box is sized in those units so it is as easy to hit as the game's own buttons.
AdPixelRect CloseBoxPixels(const ScreenRect& close, int width, int height, float cssPixel) {
    const float w = static_cast<float>(width), h = static_cast<float>(height);
    const float canvasUnit = std::min(w, h) / 1080.0f;
    const float side =
        std::max({close.width * canvasUnit, close.height * canvasUnit, kMinCloseBoxCss * cssPixel});
    // It keeps its margins to the corner it sits in.
    const bool right = close.x + close.width * 0.5f > kReferenceWidth * 0.5f;
    const bool top = close.y + close.height * 0.5f < kReferenceHeight * 0.5f;
    const float marginX = (right ? kReferenceWidth - close.x - close.width : close.x) * canvasUnit;
    const float marginY = (top ? close.y : kReferenceHeight - close.y - close.height) * canvasUnit;
    return {right ? w - marginX - side : marginX, top ? h - marginY - side : marginY, side, side};
}

namespace {

Color FormatColor(AdFormat format) {
    switch (format) {
        case AdFormat::Rewarded:
            return {0.16f, 0.62f, 0.40f, 1.0f};
        case AdFormat::AppOpen:
            return {0.50f, 0.30f, 0.72f, 1.0f};
        default:
            return {0.20f, 0.45f, 0.85f, 1.0f};
    }
}

constexpr Color kInk{0.11f, 0.13f, 0.20f, 1.0f};
constexpr Color kMuted{0.42f, 0.45f, 0.52f, 1.0f};
constexpr Color kWhite{1, 1, 1, 1};
constexpr Color kBadge{0.98f, 0.78f, 0.20f, 1.0f};
constexpr Color kInstall{0.15f, 0.68f, 0.38f, 1.0f};

void CenteredText(OverlayPainter& p, float centerX, float top, const std::string& text, float size,
                  Color color) {
    p.Text(centerX - p.TextWidth(text, size) * 0.5f, top, text, size, color);
}

// A filled circle as a fan of triangles.
void Disc(OverlayPainter& p, float cx, float cy, float r, Color color) {
    constexpr int kSegments = 24;
    constexpr float kStep = 6.2831853f / kSegments;
    for (int i = 0; i < kSegments; ++i) {
        const float a = kStep * static_cast<float>(i), b = a + kStep;
        p.Triangle({cx, cy}, {cx + r * std::cos(a), cy + r * std::sin(a)},
                   {cx + r * std::cos(b), cy + r * std::sin(b)}, color);
    }
}

// A rectangle with round corners of `r`.
void Rounded(OverlayPainter& p, float x, float y, float w, float h, float r, Color color) {
    r = std::min({r, w * 0.5f, h * 0.5f});
    p.Rect(x + r, y, w - 2 * r, h, color);
    p.Rect(x, y + r, r, h - 2 * r, color);
    p.Rect(x + w - r, y + r, r, h - 2 * r, color);
    Disc(p, x + r, y + r, r, color);
    Disc(p, x + w - r, y + r, r, color);
    Disc(p, x + r, y + h - r, r, color);
    Disc(p, x + w - r, y + h - r, r, color);
}

// The yellow "Ad" mark every creative carries, its top left at (x, top).
void AdBadge(OverlayPainter& p, float x, float top, float size) {
    const float w = size * 2.4f, h = size * 1.6f;
    Rounded(p, x, top - h, w, h, size * 0.3f, kBadge);
    CenteredText(p, x + w * 0.5f, top - (h - size) * 0.5f, "Ad", size, kInk);
}

// The advertised game's icon in a square of `side` (bottom left at x, y): a little tram on a track
// under a sky, in the colour of the advert's kind.
void ProductIcon(OverlayPainter& p, float x, float y, float side, Color accent) {
    Rounded(p, x, y, side, side, side * 0.22f, accent);
    const float u = side / 10.0f;
    Disc(p, x + 7.4f * u, y + 7.4f * u, 1.1f * u, kBadge);                           // the sun
    p.Rect(x + 1.0f * u, y + 2.0f * u, 8.0f * u, 0.5f * u, {0.2f, 0.2f, 0.25f, 1});  // the rail
    Rounded(p, x + 1.8f * u, y + 2.9f * u, 6.4f * u, 3.4f * u, 0.8f * u, kWhite);    // the body
    p.Rect(x + 2.6f * u, y + 4.4f * u, 1.5f * u, 1.2f * u, {0.55f, 0.78f, 0.95f, 1});
    p.Rect(x + 4.3f * u, y + 4.4f * u, 1.5f * u, 1.2f * u, {0.55f, 0.78f, 0.95f, 1});
    p.Rect(x + 6.0f * u, y + 4.4f * u, 1.5f * u, 1.2f * u, {0.55f, 0.78f, 0.95f, 1});
    Disc(p, x + 3.2f * u, y + 2.8f * u, 0.6f * u, kInk);
    Disc(p, x + 6.8f * u, y + 2.8f * u, 0.6f * u, kInk);
}

// The picture of an interstitial or a rewarded advert: a sunny town of hills and houses, with the
// product's icon standing in it.
void Scene(OverlayPainter& p, float x, float y, float w, float h, Color accent) {
    p.Rect(x, y, w, h, {0.55f, 0.80f, 0.97f, 1});
    p.Rect(x, y + h * 0.55f, w, h * 0.45f, {0.68f, 0.87f, 0.99f, 1});
    Disc(p, x + w * 0.82f, y + h * 0.72f, h * 0.12f, kBadge);
    p.Triangle({x, y + h * 0.25f}, {x + w * 0.30f, y + h * 0.62f}, {x + w * 0.62f, y + h * 0.25f},
               {0.36f, 0.70f, 0.40f, 1});
    p.Triangle({x + w * 0.40f, y + h * 0.25f}, {x + w * 0.72f, y + h * 0.52f}, {x + w, y + h * 0.25f},
               {0.30f, 0.62f, 0.36f, 1});
    p.Rect(x, y, w, h * 0.26f, {0.42f, 0.75f, 0.42f, 1});
    const Color walls[] = {{0.96f, 0.78f, 0.55f, 1}, {0.93f, 0.55f, 0.45f, 1}, {0.98f, 0.92f, 0.80f, 1}};
    for (int i = 0; i < 3; ++i) {
        const float hx = x + w * (0.08f + 0.11f * static_cast<float>(i)), hw = w * 0.09f, hh = h * 0.16f;
        const float hy = y + h * 0.22f;
        p.Rect(hx, hy, hw, hh, walls[i]);
        p.Triangle({hx - hw * 0.1f, hy + hh}, {hx + hw * 0.5f, hy + hh + hw * 0.6f},
                   {hx + hw * 1.1f, hy + hh}, {0.70f, 0.28f, 0.24f, 1});
    }
    const float icon = h * 0.46f;
    ProductIcon(p, x + w * 0.60f, y + h * 0.12f, icon, accent);
}

void CloseBox(OverlayPainter& p, const AdOverlay& overlay, float unit, float cssPixel) {
    const AdPixelRect box = CloseBoxPixels(overlay.closeRect, p.width(), p.height(), cssPixel);
    const PixelRect r{box.x, box.y, box.width, box.height};
    Disc(p, r.x + r.w * 0.5f, r.y + r.h * 0.5f, r.w * 0.5f, {0.12f, 0.12f, 0.15f, 0.85f});
    (void)unit;
    // An X of two thick diagonals.
    const float m = std::min(r.w, r.h) * 0.3f, t = std::max(1.5f, std::min(r.w, r.h) * 0.05f);
    const Vec2 a{r.x + m, r.y + m}, b{r.x + r.w - m, r.y + r.h - m};
    const Vec2 c{r.x + m, r.y + r.h - m}, d{r.x + r.w - m, r.y + m};
    p.Triangle({a.x - t, a.y + t}, {a.x + t, a.y - t}, {b.x + t, b.y - t}, kWhite);
    p.Triangle({a.x - t, a.y + t}, {b.x + t, b.y - t}, {b.x - t, b.y + t}, kWhite);
    p.Triangle({c.x - t, c.y - t}, {c.x + t, c.y + t}, {d.x + t, d.y + t}, kWhite);
    p.Triangle({c.x - t, c.y - t}, {d.x + t, d.y + t}, {d.x - t, d.y - t}, kWhite);
}

void Banner(OverlayPainter& p, const BannerView& banner) {
    const PixelRect r = ToPixels(banner.rect, p.width(), p.height());
    const Color background = banner.background.a > 0 ? banner.background : Color{0.98f, 0.98f, 0.97f, 1.0f};
    p.Rect(r.x, r.y, r.w, r.h, background);
    p.Rect(r.x, r.y + r.h - std::max(1.0f, r.h * 0.03f), r.w, std::max(1.0f, r.h * 0.03f),
           {0.8f, 0.8f, 0.82f, 1});
    const AdCreative creative = CreativeFor(AdFormat::Banner);
    const float pad = r.h * 0.12f, icon = r.h - 2 * pad;
    ProductIcon(p, r.x + pad, r.y + pad, icon, FormatColor(AdFormat::Banner));
    const float text = std::max(6.0f, r.h * 0.22f);
    const float left = r.x + pad * 2 + icon;
    AdBadge(p, left, r.y + r.h - pad, text * 0.75f);
    p.Text(left + text * 2.4f, r.y + r.h - pad, creative.product, text, kInk);
    p.Text(left, r.y + pad + text * 0.8f, creative.line, text * 0.7f, kMuted);
    const float buttonW = r.h * 1.9f, buttonH = r.h * 0.52f;
    const float bx = r.x + r.w - pad * 2 - buttonW, by = r.y + (r.h - buttonH) * 0.5f;
    Rounded(p, bx, by, buttonW, buttonH, buttonH * 0.5f, kInstall);
    CenteredText(p, bx + buttonW * 0.5f, by + (buttonH + text * 0.8f) * 0.5f, creative.action, text * 0.8f,
                 kWhite);
}

// The app-open splash: the product's colour over the whole screen, its icon large in the middle.
void Splash(OverlayPainter& p, const AdOverlay& overlay, float unit) {
    const float w = static_cast<float>(p.width()), h = static_cast<float>(p.height());
    const Color accent = FormatColor(overlay.format);
    p.Rect(0, 0, w, h, accent);
    p.Rect(0, 0, w, h * 0.3f, {accent.r * 0.8f, accent.g * 0.8f, accent.b * 0.8f, 1});
    const AdCreative creative = CreativeFor(overlay.format);
    const float icon = 300.0f * unit;
    ProductIcon(p, w * 0.5f - icon * 0.5f, h * 0.5f - icon * 0.2f, icon,
                {accent.r * 0.7f, accent.g * 0.7f, accent.b * 0.7f, 1});
    CenteredText(p, w * 0.5f, h * 0.5f - icon * 0.32f, creative.product, 64.0f * unit, kWhite);
    CenteredText(p, w * 0.5f, h * 0.5f - icon * 0.32f - 100.0f * unit, creative.line, 32.0f * unit,
                 {1, 1, 1, 0.85f});
    const float bw = std::max(520.0f * unit, p.TextWidth(creative.action, 40.0f * unit) + 120.0f * unit);
    const float bh = 110.0f * unit;
    Rounded(p, w * 0.5f - bw * 0.5f, h * 0.12f, bw, bh, bh * 0.5f, kWhite);
    CenteredText(p, w * 0.5f, h * 0.12f + (bh + 40.0f * unit) * 0.5f, creative.action, 40.0f * unit, accent);
    AdBadge(p, 40.0f * unit, h - 40.0f * unit, 34.0f * unit);
}

// An interstitial or rewarded card: the picture, the product's name and line, the install button.
void Card(OverlayPainter& p, const AdOverlay& overlay, float unit) {
    const float w = static_cast<float>(p.width()), h = static_cast<float>(p.height());
    p.Rect(0, 0, w, h, {0.04f, 0.05f, 0.08f, 0.92f});
    // As wide as a landscape screen allows, or most of an upright one.
    const float cardW = std::min(1000.0f * unit, w * 0.9f), cardH = std::min(900.0f * unit, h * 0.82f);
    const float x0 = w * 0.5f - cardW * 0.5f, y0 = h * 0.5f - cardH * 0.5f;
    const float round = 36.0f * unit;
    const Color accent = FormatColor(overlay.format);
    const AdCreative creative = CreativeFor(overlay.format);
    Rounded(p, x0, y0, cardW, cardH, round, {0.99f, 0.99f, 0.98f, 1});
    const float imageH = cardH * 0.5f;
    Scene(p, x0 + round * 0.5f, y0 + cardH - imageH - round * 0.5f, cardW - round, imageH, accent);
    AdBadge(p, x0 + round, y0 + cardH - round, 30.0f * unit);

    float top = y0 + cardH - imageH - round * 0.5f - 50.0f * unit;
    CenteredText(p, w * 0.5f, top, creative.product, 56.0f * unit, kInk);
    top -= 90.0f * unit;
    CenteredText(p, w * 0.5f, top, creative.line, 30.0f * unit, kMuted);
    // Five stars of a rating, as the shops show them.
    const float star = 16.0f * unit;
    for (int i = 0; i < 5; ++i)
        Disc(p, w * 0.5f + (static_cast<float>(i) - 2.0f) * star * 3.0f, top - 70.0f * unit, star, kBadge);

    const float bw = std::min(560.0f * unit, cardW * 0.8f), bh = 110.0f * unit;
    const float by = y0 + 90.0f * unit;
    Rounded(p, w * 0.5f - bw * 0.5f, by, bw, bh, bh * 0.5f, kInstall);
    CenteredText(p, w * 0.5f, by + (bh + 40.0f * unit) * 0.5f, creative.action, 40.0f * unit, kWhite);

    // The seconds it still plays, under the card.
    const float left = std::clamp(overlay.secondsLeft / 30.0f, 0.0f, 1.0f);
    p.Rect(x0 + round, y0 + 40.0f * unit, (cardW - 2 * round) * (1.0f - left), 10.0f * unit, accent);
    CenteredText(p, w * 0.5f, y0 - 30.0f * unit, AdStatusText(overlay.format, overlay.secondsLeft),
                 28.0f * unit, {0.85f, 0.86f, 0.9f, 1});
}

}  // namespace

AdCreative CreativeFor(AdFormat format) {
    switch (format) {
        case AdFormat::AppOpen:
            return {"Tiny Harbour", "Build the busiest port in town", "CONTINUE TO APP"};
        case AdFormat::Rewarded:
            return {"Sky Garden", "Grow a floating island", "PLAY FREE"};
        case AdFormat::Banner:
            return {"Bus Stop Rush", "Get every passenger home", "INSTALL"};
        case AdFormat::Interstitial:
            break;
    }
    return {"Town Builder", "Plan streets, parks and bridges", "INSTALL"};
}

std::string AdStatusText(AdFormat format, float secondsLeft) {
    const int seconds = static_cast<int>(std::ceil(secondsLeft));
    const bool rewarded = format == AdFormat::Rewarded;
    if (seconds > 0) return (rewarded ? "Reward in " : "Ends in ") + std::to_string(seconds) + " s";
    return rewarded ? "Reward earned" : "Finished";
}

void DrawAdverts(OverlayPainter& p, const AdOverlay& overlay, const std::vector<BannerView>& banners,
                 float cssPixel) {
    // The game's canvas unit: 1080 along the short side, so the card fills an upright phone as well.
    const float unit = static_cast<float>(std::min(p.width(), p.height())) / 1080.0f;
    for (const BannerView& banner : banners)
        if (banner.visible && banner.loaded) Banner(p, banner);
    if (!overlay.showing) return;
    if (overlay.format == AdFormat::AppOpen)
        Splash(p, overlay, unit);
    else
        Card(p, overlay, unit);
    if (overlay.closeVisible) CloseBox(p, overlay, unit, cssPixel);
}

AdHit HitAdverts(Vec2 pixel, int width, int height, const AdOverlay& overlay,
                 const std::vector<BannerView>& banners, std::string* bannerUnit, float cssPixel) {
    if (width <= 0 || height <= 0) return AdHit::None;
    if (overlay.showing) {
        const AdPixelRect box = CloseBoxPixels(overlay.closeRect, width, height, cssPixel);
        return overlay.closeVisible && PixelRect{box.x, box.y, box.width, box.height}.Contains(pixel)
                   ? AdHit::Close
                   : AdHit::Advert;
    }
    for (const BannerView& banner : banners) {
        if (!banner.visible || !banner.loaded || !ToPixels(banner.rect, width, height).Contains(pixel))
            continue;
        if (bannerUnit) *bannerUnit = banner.adUnitId;
        return AdHit::Banner;
    }
    return AdHit::None;
}

bool PressAdverts(SimulatedAdNetwork& ads, Vec2 pixel, int width, int height, float cssPixel) {
    std::string unit;
    switch (HitAdverts(pixel, width, height, ads.Overlay(), ads.Banners(), &unit, cssPixel)) {
        case AdHit::Close:
            ads.PressClose();
            return true;
        case AdHit::Advert:
            ads.ClickAdvert();
            return true;
        case AdHit::Banner:
            ads.ClickBanner(unit);
            return true;
        case AdHit::None:
            return false;
    }
    return false;
}

}  // namespace platform
