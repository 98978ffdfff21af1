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
    return std::min(static_cast<float>(width) / kReferenceWidth,
                    static_cast<float>(height) / kReferenceHeight);
}

// Where a reference span lands along one side of the window: it keeps its distance to the edge it is
// nearest, or to the middle.
float Place(float start, float size, float reference, float pixels, float unit) {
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
    bool Contains(Vec2 p) const { return p.x >= x && p.x < x + w && p.y >= y && p.y < y + h; }
};
PixelRect ToPixels(const ScreenRect& r, int width, int height) {
    const float unit = Unit(width, height);
    const float x = Place(r.x, r.width, kReferenceWidth, static_cast<float>(width), unit);
    const float top = Place(r.y, r.height, kReferenceHeight, static_cast<float>(height), unit);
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

const char* FormatTitle(AdFormat format) {
    switch (format) {
        case AdFormat::Interstitial:
            return "INTERSTITIAL";
        case AdFormat::Rewarded:
            return "REWARDED VIDEO";
        case AdFormat::AppOpen:
            return "APP OPEN";
        case AdFormat::Banner:
            return "BANNER";
    }
    return "ADVERT";
}

Color FormatColor(AdFormat format) {
    switch (format) {
        case AdFormat::Rewarded:
            return {0.16f, 0.55f, 0.36f, 1.0f};
        case AdFormat::AppOpen:
            return {0.55f, 0.28f, 0.62f, 1.0f};
        default:
            return {0.18f, 0.38f, 0.70f, 1.0f};
    }
}

void CenteredText(OverlayPainter& p, float centerX, float top, const std::string& text, float size,
                  Color color) {
    p.Text(centerX - p.TextWidth(text, size) * 0.5f, top, text, size, color);
}

}  // namespace

void DrawAdverts(OverlayPainter& p, const AdOverlay& overlay, const std::vector<BannerView>& banners,
                 float cssPixel) {
    const float w = static_cast<float>(p.width()), h = static_cast<float>(p.height());
    const float unit = Unit(p.width(), p.height());

    for (const BannerView& banner : banners) {
        if (!banner.visible || !banner.loaded) continue;
        const PixelRect r = ToPixels(banner.rect, p.width(), p.height());
        const Color background =
            banner.background.a > 0 ? banner.background : Color{0.12f, 0.12f, 0.14f, 1.0f};
        p.Rect(r.x, r.y, r.w, r.h, background);
        p.Frame(r.x, r.y, r.w, r.h, std::max(1.0f, 3.0f * unit), {1, 0.8f, 0.2f, 1});
        const std::string label = "AD  banner" + (banner.placement.empty() ? "" : "  " + banner.placement);
        const float size = std::max(6.0f, r.h * 0.36f);
        CenteredText(p, r.x + r.w * 0.5f, r.y + r.h * 0.5f + size * 0.5f, label, size, {1, 1, 1, 1});
    }

    if (!overlay.showing) return;
    // The advert covers the whole game.
    p.Rect(0, 0, w, h, {0.05f, 0.05f, 0.07f, 0.94f});
    const float cardW = 1100.0f * unit, cardH = 640.0f * unit;
    const float cx = w * 0.5f, cy = h * 0.5f;
    const float x0 = cx - cardW * 0.5f, y0 = cy - cardH * 0.5f;
    const Color accent = FormatColor(overlay.format);
    p.Rect(x0, y0, cardW, cardH, {0.96f, 0.96f, 0.95f, 1});
    p.Rect(x0, y0 + cardH - 150.0f * unit, cardW, 150.0f * unit, accent);
    CenteredText(p, cx, y0 + cardH - 52.0f * unit, FormatTitle(overlay.format), 48.0f * unit, {1, 1, 1, 1});
    CenteredText(p, cx, y0 + cardH - 210.0f * unit, "ADVERTISEMENT", 30.0f * unit, {0.35f, 0.35f, 0.38f, 1});
    if (!overlay.placement.empty())
        CenteredText(p, cx, y0 + cardH - 280.0f * unit, "placement: " + overlay.placement, 28.0f * unit,
                     {0.2f, 0.2f, 0.24f, 1});
    CenteredText(p, cx, y0 + cardH - 330.0f * unit, overlay.adUnitId, 22.0f * unit, {0.45f, 0.45f, 0.5f, 1});

    const int seconds = static_cast<int>(std::ceil(overlay.secondsLeft));
    const std::string status = seconds > 0
                                   ? (overlay.format == AdFormat::Rewarded ? "reward in " : "ends in ") +
                                         std::to_string(seconds) + " s"
                                   : (overlay.format == AdFormat::Rewarded ? "reward earned" : "finished");
    CenteredText(p, cx, y0 + 170.0f * unit, status, 36.0f * unit, {0.1f, 0.1f, 0.12f, 1});
    // The video's progress: a bar that empties as the seconds run out (full width is 30 s).
    const float barW = cardW - 160.0f * unit;
    const float left = std::clamp(overlay.secondsLeft / 30.0f, 0.0f, 1.0f);
    p.Rect(x0 + 80.0f * unit, y0 + 70.0f * unit, barW, 24.0f * unit, {0.82f, 0.82f, 0.84f, 1});
    p.Rect(x0 + 80.0f * unit, y0 + 70.0f * unit, barW * (1.0f - left), 24.0f * unit, accent);

    if (overlay.closeVisible) {
        const AdPixelRect box = CloseBoxPixels(overlay.closeRect, p.width(), p.height(), cssPixel);
        const PixelRect r{box.x, box.y, box.width, box.height};
        p.Rect(r.x, r.y, r.w, r.h, {0.9f, 0.9f, 0.92f, 1});
        p.Frame(r.x, r.y, r.w, r.h, std::max(1.0f, 4.0f * unit), {0.2f, 0.2f, 0.22f, 1});
        // An X of two thick diagonals.
        const float m = std::min(r.w, r.h) * 0.25f, t = std::max(1.5f, std::min(r.w, r.h) * 0.06f);
        const Vec2 a{r.x + m, r.y + m}, b{r.x + r.w - m, r.y + r.h - m};
        const Vec2 c{r.x + m, r.y + r.h - m}, d{r.x + r.w - m, r.y + m};
        const Color ink{0.15f, 0.15f, 0.17f, 1};
        p.Triangle({a.x - t, a.y + t}, {a.x + t, a.y - t}, {b.x + t, b.y - t}, ink);
        p.Triangle({a.x - t, a.y + t}, {b.x + t, b.y - t}, {b.x - t, b.y + t}, ink);
        p.Triangle({c.x - t, c.y - t}, {c.x + t, c.y + t}, {d.x + t, d.y + t}, ink);
        p.Triangle({c.x - t, c.y - t}, {d.x + t, d.y + t}, {d.x - t, d.y - t}, ink);
    }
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
