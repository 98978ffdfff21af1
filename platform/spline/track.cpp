/*
 * Shifts points between world and curve space around lookups that all go through the checked
 * curve().
 */
#include "platform/spline/track.h"

#include <stdexcept>

#include "platform/scene/game_object.h"

namespace platform {

const TrackCurve& Track::curve() const {
    if (!curve_) throw std::logic_error("Track on '" + gameObject().name() + "' has no curve");
    return *curve_;
}

Vec3 Track::PositionAt(double fraction) const {
    return transform().position() + curve().Evaluate(fraction);
}

Vec3 Track::DirectionAt(double fraction) const {
    // Moving a curve leaves its directions unchanged, so no position is added.
    return curve().Direction(fraction);
}

double Track::NearestFraction(Vec3 worldPoint) const {
    // With the object at x = 10, world x = 12 is searched as 2.
    return curve().NearestFraction(worldPoint - transform().position());
}

}  // namespace platform
