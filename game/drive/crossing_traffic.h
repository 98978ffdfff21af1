#pragma once
// CrossingTraffic: road cars wait for a train. It finds where the traffic's lanes cross one train's
// railway and keeps a stop on each lane before the rails, closed from the time the train's front is
// `nearDistance` away until its last wagon is past, open otherwise. The spawner slows the cars down to
// a closed stop and lets them go on when it opens.

#include <vector>

#include "platform/core/math.h"
#include "platform/scene/component.h"
#include "platform/traffic/traffic_spawner.h"

namespace game {

class TrainMove;

class CrossingTraffic final : public platform::Component {
public:
    platform::Ref<platform::TrafficSpawner> spawner;
    platform::Ref<TrainMove> train;  // its front; the wagons trail behind it
    float trainLength = 0.0f;
    float nearDistance = 14.0f;  // as the crossing's lamps: a train this near closes the road
    float clearance = 3.0f;      // the stop line's distance from the railway's middle, across it
    float passedBy = 2.0f;       // how far the last wagon is past the road before it opens again

    // A place where a lane meets the railway.
    struct LaneCrossing {
        int lane = 0;
        float distance = 0.0f;  // along the lane, to the railway's middle
        float sine = 1.0f;      // of the angle between the lane and the railway
        platform::Vec3 point{0.0f};
    };
    // Every crossing of the lanes with the railway from `from` to `to`, on the ground, in lane order.
    static std::vector<LaneCrossing> FindCrossings(const std::vector<platform::TrafficLane>& lanes,
                                                   platform::Vec3 from, platform::Vec3 to);
    // Whether a train whose front is at `front`, heading `forward`, `length` long, closes a road
    // that crosses its railway at `point`, and whether it will within `seconds` at `speed`.
    bool Closes(platform::Vec3 point, platform::Vec3 front, platform::Vec3 forward, float seconds,
                float speed) const;

    const std::vector<LaneCrossing>& crossings() const { return crossings_; }
    bool closed() const { return closed_; }
    // Whether the road will be closed at some time within `seconds` from now, as someone watching the
    // train can tell; true while it is closed.
    bool ClosedWithin(float seconds) const;

protected:
    void Start() override;
    void Update() override;

private:
    bool RailwayEnds(platform::Vec3& from, platform::Vec3& to) const;

    std::vector<LaneCrossing> crossings_;
    std::vector<size_t> stops_;  // the spawner's stop of each crossing
    bool closed_ = false;
};

}  // namespace game
