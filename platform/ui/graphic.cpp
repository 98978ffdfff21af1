/*
 * Works out a graphic's final colour and turns an image into screen geometry. Populate leaves
 * early when nothing would show, draws whole images and straight fills as one quad, and builds a
 * triangle fan for a partial radial fill. Positions and texture coordinates are cut by the same
 * share, so a fill crops the picture instead of squeezing it.
 */
#include "platform/ui/graphic.h"

#include <algorithm>
#include <cmath>

namespace platform {

Color Graphic::DrawColor() const {
    return {color.r * tint.r, color.g * tint.g, color.b * tint.b, color.a * tint.a * fadeAlpha};
}

namespace {

constexpr float kPi = 3.14159265358979f;

// Where a ray from the centre of the unit square at `angle` leaves the square.
Vec2 SquareEdge(float angle) {
    // Dividing by the larger component stretches the ray to the nearest side: at 45 degrees
    // (0.707, 0.707) leads to the corner (1, 1).
    const Vec2 d{std::cos(angle), std::sin(angle)};
    return Vec2(0.5f) + d * (0.5f / std::max(std::abs(d.x), std::abs(d.y)));
}

float Wrap(float angle) {
    angle = std::fmod(angle, 2.0f * kPi);
    return angle < 0.0f ? angle + 2.0f * kPi : angle;
}

}  // namespace

void Image::Populate(UiDrawList& list, const UiFrame& frame) {
    Rect r = frame.ScreenRect();
    const Color c = DrawColor();
    if (r.width() <= 0.0f || r.height() <= 0.0f || c.a <= 0.0f) return;
    const Texture* texture = sprite.get();
    const float fill = std::clamp(fillAmount, 0.0f, 1.0f);
    // A full fill leaves here whatever its method, so the sweep below stays under a whole turn.
    if (type == ImageType::Simple || fill >= 1.0f) {
        list.AddQuad(r, uvRect, c, texture);
        return;
    }
    if (fill <= 0.0f) return;

    Rect uv = uvRect;
    switch (fillMethod) {
        case FillMethod::Horizontal:
            if (fillOrigin == kOriginRight) {
                r.min.x = r.max.x - r.width() * fill;
                uv.min.x = uv.max.x - uv.width() * fill;
            } else {
                r.max.x = r.min.x + r.width() * fill;
                uv.max.x = uv.min.x + uv.width() * fill;
            }
            list.AddQuad(r, uv, c, texture);
            return;
        case FillMethod::Vertical:
            if (fillOrigin == kOriginTop) {
                r.min.y = r.max.y - r.height() * fill;
                uv.min.y = uv.max.y - uv.height() * fill;
            } else {
                r.max.y = r.min.y + r.height() * fill;
                uv.max.y = uv.min.y + uv.height() * fill;
            }
            list.AddQuad(r, uv, c, texture);
            return;
        case FillMethod::Radial360:
            break;
    }

    // A fan from the centre through the square's corners that the sweep passes: fewer triangles
    // the less is filled, and the filled part keeps the image's square corners.
    static constexpr float kStart[] = {-0.5f * kPi, 0.0f, 0.5f * kPi, kPi};  // bottom, right, top, left
    const float start = kStart[std::clamp(fillOrigin, 0, 3)];
    const float direction = fillClockwise ? -1.0f : 1.0f;
    const float sweep = fill * 2.0f * kPi;
    const auto emit = [&](Vec2 unit) {
        list.AddFanVertex(r.min + unit * r.size(), uv.min + unit * uv.size(), c);
    };

    float corners[4];
    int cornerCount = 0;
    for (int i = 0; i < 4; ++i) {
        // Each corner's distance along the sweep. From the bottom, clockwise, the corners come out
        // at 225, 135, 45 and 315 degrees; a half fill (180) keeps 135 and 45, the two left ones.
        const float offset = Wrap(direction * ((0.25f + 0.5f * float(i)) * kPi - start));
        if (offset <= 0.0f || offset >= sweep) continue;
        int at = cornerCount++;
        // Insertion keeps the offsets ascending, since the fan needs its rim in sweep order.
        for (; at > 0 && corners[at - 1] > offset; --at)
            corners[at] = corners[at - 1];
        corners[at] = offset;
    }

    const std::uint32_t first = list.BeginFan(texture);
    emit(Vec2(0.5f));
    emit(SquareEdge(start));
    for (int i = 0; i < cornerCount; ++i)
        emit(SquareEdge(start + direction * corners[i]));
    emit(SquareEdge(start + direction * sweep));
    list.EndFan(first);
}

}  // namespace platform
