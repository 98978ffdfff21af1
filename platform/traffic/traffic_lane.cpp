/*
 * Turns a polyline into a lane that can be sampled by distance. The constructor rejects bad input
 * and fills two tables parallel to the points: running distance and one heading per segment.
 * PlacementAt finds the segment by binary search in the first table and reads the second where the
 * road is straight, falling back to a direction averaged between two samples near corners and lane
 * ends.
 */
#include "platform/traffic/traffic_lane.h"

#include <algorithm>
#include <cmath>
#include <stdexcept>
#include <string>

namespace platform {
namespace {
// Half the span over which a car's heading is averaged at a corner.
constexpr float kTurnHalfSpan = 1.5f;

bool Finite(Vec3 v) {
    return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z);
}
}  // namespace

TrafficLane::TrafficLane(std::vector<Vec3> points, float speed) : points_(std::move(points)), speed_(speed) {
    if (points_.size() < 2)
        throw std::invalid_argument("traffic lane: needs at least 2 points, got " +
                                    std::to_string(points_.size()));
    if (!std::isfinite(speed_) || speed_ <= 0.0f)
        throw std::invalid_argument("traffic lane: speed must be a positive number, got " +
                                    std::to_string(speed_));
    cumulative_.reserve(points_.size());
    cumulative_.push_back(0.0f);
    for (size_t i = 0; i < points_.size(); ++i) {
        if (!Finite(points_[i]))
            throw std::invalid_argument("traffic lane: point " + std::to_string(i) + " is not finite");
        if (i > 0) cumulative_.push_back(cumulative_.back() + Distance(points_[i - 1], points_[i]));
    }
    // Written as a negation so that a NaN length is refused too.
    if (!(length() > 0.0f)) throw std::invalid_argument("traffic lane: its points are all in one place");
    headings_.reserve(points_.size());
    // Fills slot 0, which no segment ends at, so indices match points_.
    headings_.push_back(IdentityRotation());
    for (size_t i = 1; i < points_.size(); ++i)
        headings_.push_back(LookRotation(Normalize(points_[i] - points_[i - 1])));
}

Vec3 TrafficLane::PositionAt(float distance) const {
    if (!(distance > 0.0f)) return points_.front();
    if (distance >= length()) return points_.back();
    return PointOn(SegmentAt(distance), distance);
}

// With cumulative distances 0, 10, 25, distance 4 gives 1 and distance 10 gives 2. Inside the lane
// the result is at least 1, so PointOn may read i - 1.
size_t TrafficLane::SegmentAt(float distance) const {
    // The segment whose end lies beyond the distance.
    const auto end = std::upper_bound(cumulative_.begin(), cumulative_.end(), distance);
    return static_cast<size_t>(end - cumulative_.begin());
}

Vec3 TrafficLane::PointOn(size_t i, float distance) const {
    const float span = cumulative_[i] - cumulative_[i - 1];
    const float t = span > 0.0f ? (distance - cumulative_[i - 1]) / span : 0.0f;
    return points_[i - 1] + (points_[i] - points_[i - 1]) * t;
}

void TrafficLane::PlacementAt(float distance, Vec3& position, Quat& heading) const {
    // Both ends of the span over which the heading is averaged lie on one segment: it is that
    // segment's direction.
    if (distance - kTurnHalfSpan > 0.0f && distance + kTurnHalfSpan < length()) {
        const size_t i = SegmentAt(distance);
        position = PointOn(i, distance);
        // With a corner at 10, distance 5 spans 3.5 to 6.5 and takes the stored heading; distance
        // 9 spans 7.5 to 10.5 and is averaged.
        if (cumulative_[i - 1] <= distance - kTurnHalfSpan && distance + kTurnHalfSpan < cumulative_[i]) {
            heading = headings_[i];
            return;
        }
    } else {
        position = PositionAt(distance);
    }
    heading = LookRotation(DirectionAt(distance));
}

Vec3 TrafficLane::DirectionAt(float distance) const {
    // PositionAt clamps both samples, so at a lane end the average becomes one-sided.
    const Vec3 ahead = PositionAt(distance + kTurnHalfSpan);
    const Vec3 behind = PositionAt(distance - kTurnHalfSpan);
    const Vec3 direction = Normalize(ahead - behind);
    return direction == Vec3(0.0f) ? Normalize(points_.back() - points_.front()) : direction;
}

}  // namespace platform
