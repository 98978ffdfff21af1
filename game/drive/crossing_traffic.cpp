/*
 * At start-up the railway's line is intersected with the traffic lanes, and each crossing found
 * gets a stop appended to the spawner's list. From then on Update opens or closes those stops by
 * where the train is, and ClosedWithin looks ahead by the train's speed. crossings_ and stops_ run
 * in parallel: entry i of one belongs to entry i of the other.
 */
#include "game/drive/crossing_traffic.h"

#include <algorithm>
#include <cmath>

#include "game/drive/train_move.h"
#include "platform/scene/world.h"

namespace game {

namespace {

// The railway runs on a little past both ends of the train's run, as it is drawn.
constexpr float kRailsBeyond = 6.0f;
// A lane meeting the rails at a glancing angle stops this far from square at most.
constexpr float kMinSine = 0.3f;

float Cross(platform::Vec2 a, platform::Vec2 b) {
    return a.x * b.y - a.y * b.x;
}

}  // namespace

std::vector<CrossingTraffic::LaneCrossing> CrossingTraffic::FindCrossings(
    const std::vector<platform::TrafficLane>& lanes, platform::Vec3 from3, platform::Vec3 to3) {
    std::vector<LaneCrossing> found;
    const platform::Vec2 from{from3.x, from3.z}, rail = platform::Vec2{to3.x, to3.z} - from;
    const float railLength = glm::length(rail);
    if (railLength < 1e-4f) return found;
    for (size_t lane = 0; lane < lanes.size(); ++lane) {
        const auto& points = lanes[lane].points();
        float walked = 0.0f;
        for (size_t i = 0; i + 1 < points.size(); ++i) {
            const platform::Vec2 a{points[i].x, points[i].z},
                piece = platform::Vec2{points[i + 1].x, points[i + 1].z} - a;
            const float pieceLength = glm::length(piece);
            // The cross product is zero when the piece and the railway are parallel. Such pieces
            // are skipped below, as the two divisions would have no usable answer.
            const float denominator = Cross(piece, rail);
            if (pieceLength > 1e-4f && std::abs(denominator) > 1e-6f) {
                const float on = Cross(from - a, rail) / denominator;       // along the piece
                const float across = Cross(from - a, piece) / denominator;  // along the railway
                // The piece is half-open, so a crossing exactly on a point shared by two pieces is
                // counted for the second one and not twice.
                if (on >= 0.0f && on < 1.0f && across >= 0.0f && across <= 1.0f) {
                    LaneCrossing crossing;
                    crossing.lane = static_cast<int>(lane);
                    crossing.distance = walked + on * pieceLength;
                    crossing.sine = std::abs(denominator) / (pieceLength * railLength);
                    crossing.point = platform::Lerp(points[i], points[i + 1], on);
                    found.push_back(crossing);
                }
            }
            // Skipped pieces count too, since distance runs from the lane's start: after pieces of
            // 10 and 5, a hit halfway along a third of 8 lies at 19.
            walked += pieceLength;
        }
    }
    return found;
}

bool CrossingTraffic::Closes(platform::Vec3 point, platform::Vec3 front, platform::Vec3 forward,
                             float seconds, float speed) const {
    platform::Vec2 heading{forward.x, forward.z};
    const float size = glm::length(heading);
    if (size < 1e-6f) return false;
    heading /= size;
    // How far the crossing lies ahead of the front; negative once the front is past it.
    const float ahead = glm::dot(platform::Vec2{point.x - front.x, point.z - front.z}, heading);
    // With nearDistance 14, trainLength 20 and passedBy 2, the road is closed from 14 ahead of the
    // front to 22 behind it. Asking for 3 seconds at speed 5 moves the near limit out to 29; the
    // far limit stays.
    return ahead <= nearDistance + std::max(0.0f, speed) * seconds && ahead >= -(trainLength + passedBy);
}

bool CrossingTraffic::ClosedWithin(float seconds) const {
    if (closed_) return true;
    const TrainMove* mover = train.get();
    // A disabled mover gives no forecast. Update asks only for an active object, so a train whose
    // mover is disabled can still hold the road closed, which the test of closed_ above reports.
    if (!mover || !mover->enabled() || !mover->gameObject().activeInHierarchy()) return false;
    const auto& t = mover->transform();
    for (const LaneCrossing& crossing : crossings_)
        if (Closes(crossing.point, t.position(), t.forward(), seconds, std::abs(mover->speed))) return true;
    return false;
}

bool CrossingTraffic::RailwayEnds(platform::Vec3& from, platform::Vec3& to) const {
    const TrainMove* mover = train.get();
    if (!mover || !mover->startposition || !mover->target) return false;
    const platform::Vec3 start = mover->startposition->position(), end = mover->target->position();
    const platform::Vec3 line = end - start;
    const float length = std::sqrt(line.x * line.x + line.z * line.z);
    if (length < 1e-4f) return false;
    const platform::Vec3 along = platform::Vec3(line.x, 0.0f, line.z) / length;
    // The wagons trail behind the front, so at the start of the run they stand up to trainLength
    // before the start position, and the line must reach back over them.
    from = start - along * (trainLength + kRailsBeyond);
    to = end + along * kRailsBeyond;
    return true;
}

void CrossingTraffic::Start() {
    platform::Vec3 from, to;
    if (!spawner || !RailwayEnds(from, to)) return;
    crossings_ = FindCrossings(spawner->lanes, from, to);
    for (const LaneCrossing& crossing : crossings_) {
        // The car's front stops this far before the railway's middle, measured along its lane.
        const float before = clearance / std::max(crossing.sine, kMinSine);
        // The index is taken before the push, so it names the new entry, whatever other stops the
        // list already holds. With clearance 3, a crossing at 30 with sine 0.5 gets its stop at 30
        // - 6 = 24; a sine of 0.1 counts as 0.3 and gives 20.
        stops_.push_back(spawner->stops.size());
        spawner->stops.push_back({crossing.lane, std::max(0.0f, crossing.distance - before), false});
    }
}

void CrossingTraffic::Update() {
    const TrainMove* mover = train.get();
    const bool running = mover && mover->gameObject().activeInHierarchy();
    closed_ = false;
    for (size_t i = 0; i < crossings_.size(); ++i) {
        // Each lane's stop follows the train's nearness to that lane's own crossing.
        const bool closed = running && Closes(crossings_[i].point, mover->transform().position(),
                                              mover->transform().forward(), 0.0f, 0.0f);
        closed_ = closed_ || closed;
        // The index is checked on each frame because the spawner's list is open to others and may
        // have become shorter than it was at start-up.
        if (spawner && stops_[i] < spawner->stops.size()) spawner->stops[stops_[i]].closed = closed;
    }
}

}  // namespace game
