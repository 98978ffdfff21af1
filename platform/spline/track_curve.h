#pragma once
// TrackCurve: cubic Bezier curves joined at anchors, measured once when built so that it can be walked
// by distance in constant time and without allocating.
//
// A "fraction" is an arc-length fraction of the whole curve: fraction f lies f × Length() units along
// the curve from its first anchor, 0 being the first anchor and 1 the end (the first anchor again on a
// closed curve). It is not the Bezier parameter, whose pace along the curve varies with the handles.
//
// Lookups cost the same anywhere on the curve: equal-length buckets point into a table of stretches
// over which the parameter follows arc length to within 0.01 mm. A non-finite argument throws
// std::invalid_argument.

#include <cstdint>
#include <vector>

#include "platform/core/math.h"

namespace platform {

// All three are positions relative to the curve's origin, not offsets from the anchor.
struct TrackAnchor {
    Vec3 position{0.0f};
    Vec3 handleA{0.0f};  // incoming: the third control point of the curve that ends at this anchor
    Vec3 handleB{0.0f};  // outgoing: the second control point of the curve that starts at this anchor
};

class TrackCurve final {
public:
    // Consecutive anchors span one curve; a closed curve adds one from the last anchor to the first.
    // Throws std::invalid_argument naming what is wrong: an open curve needs 2 anchors, a closed one 1
    // (a single curve from the anchor back to itself); every value must be finite; the curve must have
    // a length, of at most 100 000 units.
    TrackCurve(std::vector<TrackAnchor> anchors, bool closed);

    const std::vector<TrackAnchor>& anchors() const { return anchors_; }
    bool closed() const { return closed_; }

    double Length() const { return length_; }

    // On an open curve, the length of the stretch between the two fractions, in either order. On a
    // closed curve, the distance forward from `fromFraction` to `toFraction`, past the end if need be
    // (0.75 to 0.25 is half the length; 0 to 1 the whole length).
    double LengthBetween(double fromFraction, double toFraction) const;

    // The fraction reached by going `distance` units forward from `fromFraction` (backward when
    // negative). An open curve stops at its ends: 1 when the distance reaches or passes the end, 0 at
    // the start. A closed curve wraps round, so the result is in [0, 1).
    double Travel(double fromFraction, double distance) const;

    // Fractions outside 0..1 are clamped on an open curve and wrap on a closed one.
    Vec3 Evaluate(double fraction) const;
    // The unit tangent, pointing forward. Where a handle sits on its anchor the tangent is taken from
    // the curve's shape nearby, so it is never zero.
    Vec3 Direction(double fraction) const;

    // The fraction of the curve's point nearest to `point`: the nearest of points at most a unit apart,
    // refined along the stretches on either side. Costs a pass over the curve: not for hot loops.
    double NearestFraction(Vec3 point) const;

private:
    struct Segment {
        glm::dvec3 c0, c1, c2, c3;  // power basis: c0 + u c1 + u² c2 + u³ c3
        glm::dvec3 Position(double u) const { return c0 + u * (c1 + u * (c2 + u * c3)); }
        glm::dvec3 Derivative(double u) const { return c1 + u * (2.0 * c2 + u * (3.0 * c3)); }
    };
    // A piece of one segment over which the Bezier parameter follows arc length, to within the build
    // tolerance, along a parabola through its ends and middle.
    struct Stretch {
        double start;      // arc length at the stretch's start
        double invLength;  // 1 / its arc length
        double u0;         // Bezier parameter at its start
        double du;         // parameter span
        double bend;       // the parabola's departure from a straight line
        int32_t segment;
    };
    struct Place {
        const Segment* segment;
        double u;
    };

    void Measure(int segment, double ua, double ub, double length, int depth);
    bool FitStretch(const Segment& segment, double ua, double ub, double length, double& bend) const;
    double ParameterAt(const Segment& segment, double ua, double ub, double length, double target) const;
    void BuildBuckets();

    double ToDistance(double fraction) const;  // clamps or wraps
    double WrapDistance(double distance) const;
    Place Locate(double distance) const;
    glm::dvec3 PositionAtDistance(double distance) const;

    std::vector<TrackAnchor> anchors_;
    bool closed_;
    std::vector<Segment> segments_;
    std::vector<Stretch> stretches_;
    std::vector<Vec3> knots_;        // position at each stretch start, and the end
    std::vector<uint32_t> buckets_;  // equal arc-length buckets → first stretch touching each
    double bucketsPerUnit_ = 0.0;
    double length_ = 0.0;
};

}  // namespace platform
