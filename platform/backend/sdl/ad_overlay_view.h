#pragma once
// How the simulated advert looks on the desktop: a full-screen card over the game (format, placement,
// seconds left, a close box once it may be closed) and the banner strip. Layout is in the ad
// network's reference units, a 1920×1080 screen with the origin at the top left, scaled evenly to the
// window: on a window of another shape each rectangle keeps to the edge or the middle it is nearest.

#include <string>
#include <vector>

#include "platform/ads/simulated_ad_network.h"
#include "platform/backend/sdl/overlay_painter.h"

namespace platform {

void DrawAdverts(OverlayPainter& painter, const AdOverlay& overlay, const std::vector<BannerView>& banners);

enum class AdHit { None, Close, Advert, Banner };

// What a press at `pixel` (window pixels, origin bottom left) lands on. A press anywhere while an
// advert covers the game belongs to the advert. `bannerUnit` receives the pressed banner's unit id.
AdHit HitAdverts(Vec2 pixel, int width, int height, const AdOverlay& overlay,
                 const std::vector<BannerView>& banners, std::string* bannerUnit = nullptr);

// Hands a press to the advert or banner it lands on; false when it lands on neither, so the game
// takes it.
bool PressAdverts(SimulatedAdNetwork& ads, Vec2 pixel, int width, int height);

}  // namespace platform
