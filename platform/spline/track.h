#pragma once
// Track: the component that carries a TrackCurve in the scene (the level's track sits on the object
// tagged "TramTrack"). The curve's origin is the object's world position; the object's rotation and
// scale are not applied, so lengths stay those of the anchors.

#include <optional>

#include "platform/scene/component.h"
#include "platform/spline/track_curve.h"

namespace platform {

class Track final : public Component {
public:
    Track() = default;
    explicit Track(TrackCurve curve) : curve_(std::move(curve)) {}

    void SetCurve(TrackCurve curve) { curve_ = std::move(curve); }
    bool HasCurve() const { return curve_.has_value(); }
    // Throws std::logic_error naming the object when no curve has been set.
    const TrackCurve& curve() const;

    // World placement of a fraction (see TrackCurve for what a fraction is).
    Vec3 PositionAt(double fraction) const;
    Vec3 DirectionAt(double fraction) const;
    double NearestFraction(Vec3 worldPoint) const;

private:
    std::optional<TrackCurve> curve_;
};

}  // namespace platform
