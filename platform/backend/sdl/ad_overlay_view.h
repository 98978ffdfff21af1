#pragma once
// How the simulated advert looks on the desktop: a full-screen card over the game (format, placement,
// seconds left, a close box once it may be closed) and the banner strip. Layout is in the ad
// network's reference units, a 1920×1080 screen with the origin at the top left, scaled evenly to the
// window: on a window of another shape each rectangle keeps to the edge or the middle it is nearest.
// The close box alone is sized as the game's controls are, so a finger finds it on any phone.

#include <string>
#include <vector>

#include "platform/ads/simulated_ad_network.h"
#include "platform/backend/sdl/overlay_painter.h"

namespace platform {

// What an advert says: a made-up product in the game's style, chosen by the advert's kind. Nothing in
// it comes from the network's bookkeeping (unit ids, placements), which a player never sees.
struct AdCreative {
    const char* product;  // the advertised game's name
    const char* line;     // one line under it
    const char* action;   // the button
};
AdCreative CreativeFor(AdFormat format);
// The small line under an advert that plays for a while: what happens when its seconds run out.
std::string AdStatusText(AdFormat format, float secondsLeft);

// `cssPixel` is how many window pixels make one CSS pixel (a web page's drawing buffer per page
// pixel); 1 on the desktop.
void DrawAdverts(OverlayPainter& painter, const AdOverlay& overlay, const std::vector<BannerView>& banners,
                 float cssPixel = 1.0f);

// Window pixels, origin bottom left.
struct AdPixelRect {
    float x = 0, y = 0, width = 0, height = 0;
};

// Where the close box of the advert lands: in its corner, as many units of the game's canvas as the
// network asks for (the canvas measures 1080 along the screen's short side) and never under 48 CSS
// pixels across, at any window size or shape.
AdPixelRect CloseBoxPixels(const ScreenRect& close, int width, int height, float cssPixel = 1.0f);

enum class AdHit { None, Close, Advert, Banner };

// What a press at `pixel` (window pixels, origin bottom left) lands on. A press anywhere while an
// advert covers the game belongs to the advert. `bannerUnit` receives the pressed banner's unit id.
AdHit HitAdverts(Vec2 pixel, int width, int height, const AdOverlay& overlay,
                 const std::vector<BannerView>& banners, std::string* bannerUnit = nullptr,
                 float cssPixel = 1.0f);

// Hands a press to the advert or banner it lands on; false when it lands on neither, so the game
// takes it.
bool PressAdverts(SimulatedAdNetwork& ads, Vec2 pixel, int width, int height, float cssPixel = 1.0f);

}  // namespace platform
