#pragma once
// The traffic toolkit's spawner: makes a pool of road cars under the container object and drives them
// along the lanes. Cars keep their distance from the car ahead on their lane, start again at their
// lane's start when they reach its end, and every choice comes from the spawner's seed, so the same
// seed and frame times give the same traffic.
//
// The game sets only the two counts. `totalCarCount` cars are made; `activeCarCount` of them drive at
// once and the rest wait, hidden. The pool is made on the spawner's first frame, after every start-up
// of that frame, so counts set at start-up are the ones spawned; later changes apply on the next frame.
//
// Deactivating the spawner's object (or disabling it) stops the traffic where it stands; deactivating
// the container hides the cars and freezes them until it is shown again.

#include <cstdint>
#include <limits>
#include <memory>
#include <vector>

#include "platform/core/random.h"
#include "platform/scene/world.h"
#include "platform/traffic/traffic_lane.h"

namespace platform {

// One look of a road car: a template for its visuals and the size of its box, bottom-centred on the
// car's origin with its front along +z.
struct TrafficCarModel {
    std::shared_ptr<const Template> look;  // may be empty: a car without visuals
    Vec3 size{2.0f, 1.6f, 4.4f};
};

// The state of one road car, on the car's root object, beside its solid box collider and kinematic body.
class TrafficCar final : public Component {
public:
    int lane = 0;
    float distance = 0.0f;     // along the lane
    float speed = 0.0f;        // this frame's
    float cruiseSpeed = 0.0f;  // the lane's speed varied per car
    float length = 4.4f;
    int respawns = 0;      // how often it went back to its lane's start
    bool waiting = false;  // hidden until its lane's start is clear
    // Knocked off its lane by the game: the spawner leaves it where the game puts it and the other
    // cars no longer see it on the lane.
    bool knocked = false;

    void Knock() { knocked = true; }
    // Back to the traffic: it goes on from its lane's end, so it starts again at the lane's start
    // (or waits there, hidden, until the start is clear).
    void Release() {
        knocked = false;
        distance = std::numeric_limits<float>::max();
    }
};

// A place on a lane where cars stop short while it is closed (a level crossing while a train passes):
// a car treats a closed stop ahead of it as a standing car there, so it slows, waits before the
// line, and goes on when it opens. Set by the game; the spawner only reads it.
struct TrafficStop {
    int lane = 0;
    float distance = 0.0f;  // along the lane
    bool closed = false;
};

class TrafficSpawner final : public Component {
public:
    static constexpr const char* kCarTag = "TrafficCar";
    static constexpr const char* kContainerName = "TrafficCarsContainer";
    static constexpr int kMaxCars = 256;

    int totalCarCount = 6;
    int activeCarCount = 6;
    std::uint64_t seed = 1;

    float minGap = 3.0f;           // free road kept to the car ahead
    float lookAhead = 14.0f;       // a car slows once the car ahead is closer than this
    float acceleration = 4.0f;     // units/s²
    float braking = 16.0f;         // units/s²
    float speedVariation = 0.15f;  // a car cruises at its lane's speed times 1 ± this

    std::vector<TrafficLane> lanes;
    std::vector<TrafficCarModel> models;
    std::vector<TrafficStop> stops;
    // The object named "TrafficCarsContainer" that holds the cars. When empty at the first frame, the
    // spawner finds one by name or makes one beside itself.
    Ref<GameObject> container;

    // The pool in creation order (empty until the first frame).
    const std::vector<Ref<TrafficCar>>& cars() const { return cars_; }
    // Cars on the road now (shown, not waiting).
    int DrivingCarCount() const;

protected:
    void Update() override;

private:
    void Spawn();
    void ApplyCounts();
    void Drive(float dt);
    // Whether a car drives ahead on the same lane; `gap` is the free road to the nearest one.
    bool CarAhead(size_t index, float& gap) const;
    // The free road to the nearest closed stop ahead on the car's lane, or false when there is none.
    bool StopAhead(const TrafficCar& car, float& gap) const;
    bool LaneStartClear(int lane, float length, size_t except) const;
    bool Drivable(size_t index) const;
    // The container's placement, read once per frame: every car's world placement is turned into
    // one below it exactly as Transform::SetPositionAndRotation would.
    struct Frame {
        const Transform* parent = nullptr;
        Mat4 worldToLocal{1.0f};
        Quat inverseRotation = IdentityRotation();
    };
    void Place(TrafficCar& car, const Frame* frame = nullptr) const;
    void SortIntoLanes();
    void Park(TrafficCar& car);
    void Enter(TrafficCar& car);

    Random random_;
    std::vector<Ref<TrafficCar>> cars_;
    std::vector<float> nextSpeed_;
    // This frame's cars that others may see ahead of them, by lane: laneStart_[l] to laneStart_[l + 1]
    // in byLane_, in pool order.
    struct LaneCar {
        TrafficCar* car;
        int index;
    };
    std::vector<LaneCar> byLane_;
    std::vector<int> laneStart_;
    int appliedTotal_ = -1;
    int appliedActive_ = -1;
    bool spawned_ = false;
};

}  // namespace platform
