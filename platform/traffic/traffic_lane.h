#pragma once
// A traffic lane: a polyline of world points that road cars drive along from the first point to the
// last, at the lane's speed. Distances are measured along the polyline.

#include <vector>

#include "platform/core/math.h"

namespace platform {

class TrafficLane final {
public:
    // Throws std::invalid_argument for fewer than two points, a non-finite point, a lane of no length
    // or a speed that is not a positive finite number.
    TrafficLane(std::vector<Vec3> points, float speed);

    const std::vector<Vec3>& points() const { return points_; }
    float speed() const { return speed_; }
    float length() const { return cumulative_.back(); }

    // The point at a distance from the start; clamped to the lane's ends.
    Vec3 PositionAt(float distance) const;
    // The driving direction at a distance, averaged over a few units so cars turn through corners.
    Vec3 DirectionAt(float distance) const;
    // A car's place and heading (LookRotation of DirectionAt) at a distance. Along the straight middle
    // of a segment the heading is the segment's own, worked out once with the lane.
    void PlacementAt(float distance, Vec3& position, Quat& heading) const;

private:
    // Inside the lane (0 < distance < length): the segment the distance falls on, and the point there.
    size_t SegmentAt(float distance) const;
    Vec3 PointOn(size_t segment, float distance) const;

    std::vector<Vec3> points_;
    std::vector<float> cumulative_;  // distance from the start to each point
    std::vector<Quat> headings_;     // [i]: along the segment that ends at point i
    float speed_;
};

}  // namespace platform
