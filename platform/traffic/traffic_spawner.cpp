/*
 * Builds a pool of cars once, then moves the first appliedActive_ of them along their lanes every
 * frame. Update spawns or reapplies changed counts and then calls Drive, which sorts the drivers
 * by lane, works out new speeds, moves the cars and lets waiting ones in. A car's place in the
 * pool decides its lane and whether it drives, so cars_ is only appended to, and nextSpeed_ runs
 * parallel to it. Random draws follow pool order, which keeps the traffic repeatable for a seed.
 */
#include "platform/traffic/traffic_spawner.h"

#include <algorithm>

#include "platform/physics/collider.h"
#include "platform/time/time.h"

namespace platform {
namespace {
// A car never closes in further than this share of the gap it keeps.
constexpr float kHardGapShare = 0.5f;
}  // namespace

// Knocked cars still count here. The activeSelf test leaves out spares beyond the active count,
// which are hidden but not marked waiting.
int TrafficSpawner::DrivingCarCount() const {
    int driving = 0;
    for (const auto& car : cars_)
        if (car && !car->waiting && car->gameObject().activeSelf()) ++driving;
    return driving;
}

void TrafficSpawner::Update() {
    if (!spawned_) {
        // Compares clamped values, so a setting of 300 cars matches an applied 256 and does not
        // reapply the counts every frame.
        Spawn();
    } else if (appliedTotal_ != std::clamp(totalCarCount, 0, kMaxCars) ||
               appliedActive_ != std::clamp(activeCarCount, 0, appliedTotal_)) {
        ApplyCounts();
    }
    // Comes after the counts, so count changes are taken up even while the container is hidden.
    if (!container || !container->activeInHierarchy()) return;
    Drive(Time().deltaTime);
}

// ---------------------------------------------------------------------------------------------------
// The pool

void TrafficSpawner::Spawn() {
    spawned_ = true;
    // The seed is read only here; changing it after the first frame has no effect.
    random_.Seed(seed);
    if (!container) container = world().Find(kContainerName);
    if (!container) container = world().CreateObject(kContainerName, transform().parent()).AsRef();
    // Reserved once, so neither the pool nor the per-frame speeds reallocate while driving.
    cars_.reserve(kMaxCars);
    nextSpeed_.reserve(kMaxCars);
    byLane_.reserve(kMaxCars);
    ApplyCounts();
}

// Grows the pool to the wanted total, then switches cars between driving and spare. Lowering the
// total destroys nothing: the surplus cars are parked and used again when the counts rise.
void TrafficSpawner::ApplyCounts() {
    // Must be read before appliedTotal_ is overwritten below; -1 marks that no counts were applied
    // yet.
    const bool first = appliedTotal_ < 0;
    const int total = std::clamp(totalCarCount, 0, kMaxCars);
    const int active = std::clamp(activeCarCount, 0, total);

    while (static_cast<int>(cars_.size()) < total) {
        const int index = static_cast<int>(cars_.size());
        Transform* parent = container ? &container->transform() : nullptr;
        // Each new car draws its model first, if there are models, and its speed variation later.
        // Adding or reordering draws changes the traffic that a seed gives.
        const TrafficCarModel* model =
            models.empty()
                ? nullptr
                : &models[static_cast<size_t>(random_.Range(0, static_cast<int>(models.size()) - 1))];
        GameObject& object = model && model->look ? world().Instantiate(*model->look, parent)
                                                  : world().CreateObject(kCarTag, parent);
        object.SetTag(kCarTag);
        object.SetActive(false);
        // Solid, with a body moved by its transform: the tram hears of a car as a contact.
        const Vec3 size = model ? model->size : TrafficCarModel{}.size;
        auto& box = object.AddComponent<BoxCollider>();
        box.size = size;
        // A box 1.6 high is centred at 0.8, so its bottom rests on the car's origin.
        box.center = Vec3(0.0f, size.y * 0.5f, 0.0f);
        object.AddComponent<Rigidbody>().isKinematic = true;
        auto& car = object.AddComponent<TrafficCar>();
        // Deals cars out in turn: with 3 lanes, cars 0 to 5 get lanes 0, 1, 2, 0, 1, 2.
        car.lane = lanes.empty() ? 0 : index % static_cast<int>(lanes.size());
        car.length = model ? model->size.z : car.length;
        const float laneSpeed = lanes.empty() ? 0.0f : lanes[static_cast<size_t>(car.lane)].speed();
        // A lane speed of 10 with a variation of 0.15 gives between 8.5 and 11.5, fixed for the
        // life of the car.
        car.cruiseSpeed = laneSpeed * (1.0f + random_.Range(-speedVariation, speedVariation));
        car.waiting = true;
        cars_.push_back(car.Self());
        nextSpeed_.push_back(0.0f);
    }

    for (int i = 0; i < static_cast<int>(cars_.size()); ++i) {
        const auto& ref = cars_[static_cast<size_t>(i)];
        if (!ref) continue;
        TrafficCar& car = *ref;
        const bool driver = i < active;
        // Going from 4 to 6 active marks only cars 4 and 5 as waiting; cars that already drive
        // keep their place. On the first pass appliedActive_ is -1, so every driver counts as new.
        const bool wasDriver = i < appliedActive_;
        if (!driver) {
            Park(car);
            // Park marks the car as waiting, but a spare must not be: Drive lets in any waiting
            // car within the active range, and waiting is meant for drivers queueing for room.
            car.waiting = false;
        } else if (!wasDriver) {
            car.waiting = true;  // enters at its lane's start once there is room
        }
    }
    appliedTotal_ = total;
    appliedActive_ = active;
    if (!first || lanes.empty()) return;

    // The first drivers start spread along their lanes, so the town is already busy on the first
    // frame; cars that do not fit wait for room at the start.
    for (size_t lane = 0; lane < lanes.size(); ++lane) {
        int onLane = 0;
        for (int i = 0; i < active; ++i)
            if (cars_[static_cast<size_t>(i)]->lane == static_cast<int>(lane)) ++onLane;
        if (onLane == 0) continue;
        const float spacing = lanes[lane].length() / static_cast<float>(onLane);
        int k = 0;
        for (int i = 0; i < active; ++i) {
            TrafficCar& car = *cars_[static_cast<size_t>(i)];
            if (car.lane != static_cast<int>(lane)) continue;
            // The first car of a lane gets the slot furthest ahead. On a lane of 120 with 3 cars
            // the spacing is 40, giving 84 to 104, then 44 to 64, then 4 to 24, so neighbouring
            // centres are at least half a spacing apart.
            car.distance = (static_cast<float>(onLane - 1 - k) + random_.Range(0.1f, 0.6f)) * spacing;
            ++k;
            bool fits = true;
            // Only earlier cars are compared, since later ones have no starting distance yet.
            for (int j = 0; j < i; ++j) {
                const TrafficCar& other = *cars_[static_cast<size_t>(j)];
                if (other.lane == car.lane && !other.waiting &&
                    std::abs(other.distance - car.distance) < (other.length + car.length) * 0.5f + minGap)
                    fits = false;
            }
            // The car stays waiting, and Drive later resets its distance to 0. Its slot and random
            // draw are already used up, so the cars after it are not shifted.
            if (!fits) continue;
            car.speed = car.cruiseSpeed;
            Enter(car);
            Place(car);
        }
    }
}

// Leaves lane and distance as they were; whoever lets the car back in sets its distance and speed.
void TrafficSpawner::Park(TrafficCar& car) {
    car.waiting = true;
    car.speed = 0.0f;
    car.gameObject().SetActive(false);
}

// Only shows the car. Callers set distance and speed before this and call Place after it.
void TrafficSpawner::Enter(TrafficCar& car) {
    car.waiting = false;
    car.gameObject().SetActive(true);
}

// ---------------------------------------------------------------------------------------------------
// Driving

bool TrafficSpawner::CarAhead(size_t index, float& gap) const {
    // Only the cars of the same lane; a car parked during the frame is still listed and skipped here.
    const TrafficCar& me = *cars_[index];
    // Indexes laneStart_ unchecked, so callers test Drivable first and SortIntoLanes must have run
    // this frame.
    const auto lane = static_cast<size_t>(me.lane);
    const TrafficCar* best = nullptr;
    float bestDistance = 0.0f;
    for (int k = laneStart_[lane]; k < laneStart_[lane + 1]; ++k) {
        const LaneCar& entry = byLane_[static_cast<size_t>(k)];
        const auto j = static_cast<size_t>(entry.index);
        if (j == index) continue;
        const TrafficCar& other = *entry.car;
        if (other.waiting || other.knocked) continue;
        // Of two cars at the same distance, the one earlier in the pool counts as ahead, so
        // exactly one of them gives way.
        const bool ahead = other.distance > me.distance || (other.distance == me.distance && j < index);
        if (ahead && (!best || other.distance < bestDistance)) {
            best = &other;
            bestDistance = other.distance;
        }
    }
    // Measured bumper to bumper: centres at 30 and 20 with lengths of 4.4 leave 5.6. It is
    // negative when cars overlap, and gap is left untouched when nobody is ahead.
    if (best) gap = bestDistance - me.distance - (best->length + me.length) * 0.5f;
    return best != nullptr;
}

// A counting sort in two passes over the drivers, which keeps pool order within each lane. The raw
// pointers it stores are meant for the current Drive only and are rebuilt on the next.
void TrafficSpawner::SortIntoLanes() {
    // A car's lane and whether it is knocked stay put while the traffic drives; whether it waits
    // does not, so that is read when the lane is searched.
    const size_t laneCount = lanes.size();
    laneStart_.assign(laneCount + 1, 0);
    byLane_.clear();
    const size_t drivers = static_cast<size_t>(appliedActive_);
    for (size_t j = 0; j < drivers; ++j) {
        const TrafficCar* car = cars_[j].get();
        if (car && !car->knocked && car->lane >= 0 && static_cast<size_t>(car->lane) < laneCount)
            ++laneStart_[static_cast<size_t>(car->lane) + 1];
    }
    // Counts were stored one slot up, so summing turns them into starts: lanes with 2, 0 and 3
    // cars go from 0, 2, 0, 3 to 0, 2, 2, 5.
    for (size_t lane = 0; lane < laneCount; ++lane)
        laneStart_[lane + 1] += laneStart_[lane];
    byLane_.resize(static_cast<size_t>(laneStart_[laneCount]));
    // Each lane's start serves as its cursor, which leaves it at the next lane's start.
    for (size_t j = 0; j < drivers; ++j) {
        TrafficCar* car = cars_[j].get();
        // Must be the same test as in the counting pass, or cars would be written outside their
        // lane's range.
        if (car && !car->knocked && car->lane >= 0 && static_cast<size_t>(car->lane) < laneCount)
            byLane_[static_cast<size_t>(laneStart_[static_cast<size_t>(car->lane)]++)] = {
                car, static_cast<int>(j)};
    }
    // Undoes the cursor movement, from the top down so that no start is overwritten before it is
    // copied: 2, 2, 5, 5 becomes 0, 2, 2, 5 again.
    for (size_t lane = laneCount; lane > 0; --lane)
        laneStart_[lane] = laneStart_[lane - 1];
    laneStart_[0] = 0;
}

bool TrafficSpawner::StopAhead(const TrafficCar& car, float& gap) const {
    bool found = false;
    const float front = car.distance + car.length * 0.5f;
    for (const TrafficStop& stop : stops) {
        // A car whose front is already past the line goes on rather than stopping on the rails.
        if (!stop.closed || stop.lane != car.lane || stop.distance < front) continue;
        // Measured from the front bumper: a 4.4 long car at 40 has its front at 42.2, so a stop at
        // 50 leaves 7.8.
        const float free = stop.distance - front;
        // The found flag decides the first match because gap may still hold the distance to a car
        // ahead.
        if (!found || free < gap) gap = free;
        found = true;
    }
    return found;
}

bool TrafficSpawner::LaneStartClear(int lane, float length, size_t except) const {
    for (size_t j = 0; j < static_cast<size_t>(appliedActive_); ++j) {
        if (j == except || !cars_[j]) continue;
        const TrafficCar& other = *cars_[j];
        if (other.waiting || other.knocked || other.lane != lane) continue;
        // Tests the gap as if the entering car stood at distance 0. With lengths of 4.4 and a
        // minGap of 3, a car at 7 blocks the start (2.6 free) and one at 7.5 does not (3.1).
        if (other.distance - (other.length + length) * 0.5f < minGap) return false;
    }
    return true;
}

bool TrafficSpawner::Drivable(size_t index) const {
    const TrafficCar* car = cars_[index].get();
    return car && !car->waiting && !car->knocked && car->lane >= 0 &&
           car->lane < static_cast<int>(lanes.size());
}

void TrafficSpawner::Place(TrafficCar& car, const Frame* frame) const {
    const TrafficLane& lane = lanes[static_cast<size_t>(car.lane)];
    Vec3 position;
    Quat rotation;
    lane.PlacementAt(car.distance, position, rotation);
    Transform& t = car.transform();
    // Without a frame, or when the car was moved under another parent, the frame's matrices do not
    // apply and the world placement is set directly.
    if (!frame || t.parent() != frame->parent) {
        t.SetPositionAndRotation(position, rotation);
        return;
    }
    t.SetLocalPosition(Vec3(frame->worldToLocal * Vec4(position, 1.0f)));
    t.SetLocalRotation(glm::normalize(frame->inverseRotation * rotation));
}

void TrafficSpawner::Drive(float dt) {
    // A time scale of 0 gives a zero dt, so the cars hold their places and none enters.
    if (!(dt > 0.0f) || lanes.empty()) return;
    const size_t drivers = static_cast<size_t>(appliedActive_);
    SortIntoLanes();
    // Nothing moves the container while its cars drive.
    const Transform& below = container->transform();
    Frame frame;
    frame.parent = &below;
    frame.worldToLocal = glm::inverse(below.LocalToWorldMatrix());
    frame.inverseRotation = glm::inverse(below.rotation());

    // Speeds first, from where every car stood at the start of the frame, so the order of the pool
    // does not change the traffic.
    const float slowBand = std::max(lookAhead - minGap, 0.001f);
    for (size_t i = 0; i < drivers; ++i) {
        if (!Drivable(i)) continue;
        TrafficCar& car = *cars_[i];
        float gap = 0.0f;
        // Speed falls linearly with the gap. With minGap 3 and lookAhead 14, a gap of 8.5 gives
        // (8.5 - 3) / 11, half the cruise speed, and a gap of 3 or less gives 0. The lower of the
        // car and stop targets wins.
        float target = car.cruiseSpeed;
        if (CarAhead(i, gap) && gap < lookAhead)
            target = car.cruiseSpeed * std::clamp((gap - minGap) / slowBand, 0.0f, 1.0f);
        if (StopAhead(car, gap) && gap < lookAhead)
            target = std::min(target, car.cruiseSpeed * std::clamp((gap - minGap) / slowBand, 0.0f, 1.0f));
        // Changes speed by at most acceleration or braking times dt and stops exactly at the
        // target, without overshooting.
        nextSpeed_[i] = target > car.speed ? std::min(car.speed + acceleration * dt, target)
                                           : std::max(car.speed - braking * dt, target);
    }

    for (size_t i = 0; i < drivers; ++i) {
        if (!Drivable(i)) continue;
        TrafficCar& car = *cars_[i];
        const TrafficLane& lane = lanes[static_cast<size_t>(car.lane)];
        float next = car.distance + nextSpeed_[i] * dt;
        car.speed = nextSpeed_[i];
        float gap = 0.0f;
        // Hard limit for when braking is too slow. With minGap 3 it holds 1.5 units: at a gap of
        // 2, a step of 0.6 is cut to 0.5 and the speed drops to 0. The max keeps a car that is
        // already too close from being pushed backwards.
        if (CarAhead(i, gap) && gap - (next - car.distance) < minGap * kHardGapShare) {
            next = std::max(car.distance, car.distance + gap - minGap * kHardGapShare);
            car.speed = 0.0f;
        }
        // Works from the step left by the check above and can only shorten it further.
        if (StopAhead(car, gap) && gap - (next - car.distance) < minGap * kHardGapShare) {
            next = std::max(car.distance, car.distance + gap - minGap * kHardGapShare);
            car.speed = 0.0f;
        }
        // A released car arrives here too, since its distance is the largest float. Any travel
        // past the end is dropped, and respawns goes up even if the car has to wait.
        if (next >= lane.length()) {
            ++car.respawns;
            if (LaneStartClear(car.lane, car.length, i)) {
                car.distance = 0.0f;
            } else {
                Park(car);
                continue;
            }
        } else {
            car.distance = next;
        }
        Place(car, &frame);
    }

    // Waiting drivers enter as soon as their lane's start has room.
    for (size_t i = 0; i < drivers; ++i) {
        // Cars parked in the loop above get another chance here, once all the others have moved.
        if (!cars_[i] || !cars_[i]->waiting) continue;
        TrafficCar& car = *cars_[i];
        if (car.lane < 0 || car.lane >= static_cast<int>(lanes.size()) ||
            !LaneStartClear(car.lane, car.length, i))
            continue;
        // A car let in here stands at 0 and no longer waits, so LaneStartClear then holds back the
        // next one for the same lane.
        car.distance = 0.0f;
        // Park set the speed to 0; the car joins at full cruise speed instead of pulling away from
        // rest.
        car.speed = car.cruiseSpeed;
        Enter(car);
        Place(car, &frame);
    }
}

}  // namespace platform
