/*
 * Works a parsed level out into plain placements: it samples the track, then lays streets, lanes,
 * railways, triggers, houses, trees and moving props along it. The steps share one plan being
 * filled. Streets, lanes and railways leave corridors and pavement gaps, triggers leave
 * footprints, and the town then takes the ground that remains. One seeded random generator feeds
 * the houses and trees in turn, so the order of the steps shapes the result as much as the seed
 * does. Last come the camera boxes and eyes along the street, and the ground's centre.
 */
#include "content/level_plan.h"

#include <algorithm>
#include <cmath>

#include "content/game_scene/garage.h"
#include "platform/core/random.h"
#include "platform/physics/oriented_box.h"

namespace content {
namespace {

using platform::Random;

constexpr float kRoadHeight = 0.06f;
constexpr float kDefaultStreet = 14.0f;
constexpr float kStreetLeadIn = 40.0f;  // the tram's street when a level has no town

const Color kFacades[] = {
    {0.98f, 0.82f, 0.55f, 1}, {0.96f, 0.62f, 0.52f, 1}, {0.62f, 0.82f, 0.95f, 1},
    {0.75f, 0.90f, 0.62f, 1}, {0.99f, 0.92f, 0.65f, 1}, {0.90f, 0.72f, 0.88f, 1},
    {0.96f, 0.95f, 0.92f, 1}, {0.74f, 0.80f, 0.88f, 1}, {0.99f, 0.71f, 0.42f, 1},
};

// Drops the height and returns a unit vector. A direction with no horizontal part falls back to
// +z, so the callers can build sideways offsets and rotations from it without meeting a zero
// vector.
Vec3 Flat(Vec3 v) {
    const Vec3 flat = platform::Normalize(Vec3(v.x, 0.0f, v.z));
    return flat == Vec3(0.0f) ? Vec3(0.0f, 0.0f, 1.0f) : flat;
}

// Facing +z this gives +x, so a positive multiple lies to the right of travel and a negative one
// to the left.
Vec3 RightOf(Vec3 direction) {
    return Flat(glm::cross(platform::kWorldUp, direction));
}

// Degrees in the convention of the building data: +z is 0 and +x is 90.
float YawOf(Vec3 facing) {
    return glm::degrees(std::atan2(facing.x, facing.z));
}

// Points at most one unit apart with both ends included: a length of 2.5 gives 3 steps and 4
// points. The corridor test looks at points, not segments, so wider spacing could let a small
// footprint slip between two of them.
std::vector<Vec3> Line(Vec3 a, Vec3 b) {
    std::vector<Vec3> points;
    const int steps = std::max(1, static_cast<int>(std::ceil(platform::Distance(a, b))));
    for (int i = 0; i <= steps; ++i)
        points.push_back(platform::Lerp(a, b, static_cast<float>(i) / static_cast<float>(steps)));
    return points;
}

// Turned by the yaw, so that the first axis runs along the footprint's width and the third along
// its depth.
platform::OrientedBox BoxOf(const Footprint& footprint) {
    platform::OrientedBox box;
    box.center = footprint.center;
    const Quat turn = platform::AngleAxisDegrees(footprint.yaw, platform::kWorldUp);
    box.axes[0] = turn * Vec3(1, 0, 0);
    box.axes[2] = turn * Vec3(0, 0, 1);
    box.halfExtents = Vec3(footprint.halfWidth, 1.0f, footprint.halfDepth);
    return box;
}

// Both tests first rule out what is plainly too far away, so long levels plan quickly.
bool Blocked(const std::vector<Corridor>& corridors, const Footprint& footprint, bool includeTrack) {
    // Half the diagonal: no corner is farther from the centre than this, so a corridor point
    // beyond it plus the clearance can't come too close, whatever the yaw.
    const float reach =
        std::sqrt(footprint.halfWidth * footprint.halfWidth + footprint.halfDepth * footprint.halfDepth);
    for (const Corridor& corridor : corridors) {
        // Pavement trees stand inside the track's own corridor, so their test leaves that one out
        // while streets, lanes and railways still count.
        if (corridor.track && !includeTrack) continue;
        const float near = reach + corridor.clearance;
        for (const Vec3& p : corridor.points) {
            const float dx = p.x - footprint.center.x, dz = p.z - footprint.center.z;
            if (dx * dx + dz * dz > near * near) continue;
            // The point takes the footprint's height, which makes this a test on the map alone.
            // The clearance widens the footprint instead of the corridor's line.
            if (footprint.Contains(Vec3(p.x, footprint.center.y, p.z), corridor.clearance)) return true;
        }
    }
    return false;
}

bool Overlaps(const std::vector<Footprint>& placed, const Footprint& footprint) {
    const platform::OrientedBox box = BoxOf(footprint);
    // Width plus depth is never less than the half diagonal and needs no square root: halves of 3
    // and 4 give 7 where the diagonal gives 5. It may let a distant pair through to the exact
    // test, but drops no pair that touches.
    const float reach = footprint.halfWidth + footprint.halfDepth;
    for (const Footprint& other : placed) {
        const float near = reach + other.halfWidth + other.halfDepth;
        const float dx = other.center.x - footprint.center.x, dz = other.center.z - footprint.center.z;
        if (dx * dx + dz * dz > near * near) continue;
        if (platform::Overlap(box, BoxOf(other))) return true;
    }
    return false;
}

// ---------------------------------------------------------------------------------------------------
// Working a level out

class LevelPlanner {
public:
    // Keeps references to the level and its curve, so the level must outlive the planner and its
    // trackCurve must be set. Without a town the street takes the default width and the seed is 1.
    explicit LevelPlanner(const LevelData& level) : level_(level), curve_(*level.trackCurve) {
        plan_.curve = level.trackCurve;
        plan_.traffic = level.traffic;
        plan_.theme = level.theme;
        length_ = static_cast<float>(curve_.Length());
        street_ = level.scenery.town ? level.scenery.town->street : kDefaultStreet;
        plan_.street = street_;
        random_.Seed(level.scenery.town ? level.scenery.town->seed : 1);
    }

    // The order matters. The track's samples come first because the street line and the ground are
    // built from them; all corridors and the triggers' footprints must exist before the town tests
    // against them. Town and scenery draw from the same generator, so swapping them would change
    // the looks of both. The plan is moved out at the end, so a planner serves for one call.
    LevelPlan Plan() {
        SampleTrack();
        PlanStreets();
        PlanLanes();
        PlanTrains();
        PlanTrackStreet();
        PlanTriggers();
        PlanTown();
        PlanScenery();
        PlanPaths();
        plan_.cameras = TrackCameras();
        plan_.eyes = Eyes();
        PlanGround();
        return std::move(plan_);
    }

private:
    // Beyond an open track's ends the street runs straight on.
    PathSample SampleAt(float distance) const {
        // The curve is evaluated by fraction of its length, held within 0 and 1, and a track of no
        // length gives 0 instead of a division by zero.
        const double fraction = length_ > 0.0f ? std::clamp(distance / length_, 0.0f, 1.0f) : 0.0;
        PathSample s{curve_.Evaluate(fraction), Flat(curve_.Direction(fraction))};
        // The direction is flat, so the extension keeps the height of the track's end. On a length
        // of 280, distance 300 is the end point moved 20 units on. A closed track gets no
        // extension: distances outside it stay at its ends and don't wrap round.
        if (!curve_.closed() && distance < 0.0f) s.position += s.direction * distance;
        if (!curve_.closed() && distance > length_) s.position += s.direction * (distance - length_);
        return s;
    }

    // An open track of length 280 has a street from -40 to 320; a closed one has no lead-in, since
    // its ends meet.
    float StreetFrom() const { return curve_.closed() ? 0.0f : -kStreetLeadIn; }
    float StreetTo() const { return curve_.closed() ? length_ : length_ + kStreetLeadIn; }

    void SampleTrack() {
        const int count = std::max(1, static_cast<int>(std::ceil(length_ / kSampleStep)));
        Corridor track{{}, street_ * 0.5f + kPavement, true};
        for (int i = 0; i <= count; ++i) {
            // The last sample is held at the track's length, so the end is always included and the
            // final step may be shorter than the others.
            plan_.track.push_back(SampleAt(std::min(static_cast<float>(i) * kSampleStep, length_)));
            track.points.push_back(plan_.track.back().position);
        }
        // The lead-in and run-out join the same corridor, which keeps houses off the street beyond
        // an open track's ends too. On a closed track neither loop runs.
        for (float s = StreetFrom(); s < 0.0f; s += 1.0f)
            track.points.push_back(SampleAt(s).position);
        for (float s = length_ + 1.0f; s <= StreetTo(); s += 1.0f)
            track.points.push_back(SampleAt(s).position);
        plan_.corridors.push_back(std::move(track));
    }

    // Where a crossing at `distance` and `angle` meets the track, and which way it runs.
    void Crossing(float distance, float angle, Vec3& at, Vec3& along) const {
        const PathSample s = SampleAt(distance);
        at = s.position;
        // At 90 degrees on a track heading +z the crossing runs towards +x, which is the track's
        // right.
        along = Flat(platform::AngleAxisDegrees(angle, platform::kWorldUp) * s.direction);
    }

    // The stretch of the track's pavements a crossing of this width cuts away.
    void AddGap(float distance, float angle, float halfWidth) {
        // A slanted crossing cuts a longer stretch: a half width of 3 reaches 3 / 1 + 1 = 4 units
        // each way at 90 degrees and 3 / 0.5 + 1 = 7 at 30. The floor of 0.3 keeps a nearly
        // parallel crossing from cutting an endless gap; here it stops at 11.
        const float sine = std::max(std::abs(std::sin(glm::radians(angle))), 0.3f);
        plan_.pavementGaps.push_back(
            {distance - halfWidth / sine - 1.0f, distance + halfWidth / sine + 1.0f});
    }

    void PlanStreets() {
        for (const StreetData& street : level_.streets) {
            Vec3 at, along;
            Crossing(street.distance, street.angle, at, along);
            const Vec3 a = at - along * (street.length * 0.5f), b = at + along * (street.length * 0.5f);
            const Vec3 side = RightOf(along);
            const Vec3 lift(0.0f, kRoadHeight, 0.0f);
            // One lane runs down the middle from a to b; every other count is laid out as two.
            if (street.lanes == 1) {
                plan_.lanes.emplace_back(std::vector<Vec3>{a + lift, b + lift}, street.speed);
            } else {
                // A quarter of the width is the middle of each half: 2.25 on a street 9 wide. The
                // lane back runs from b to a on the opposite shift, so both directions keep to
                // their own right.
                const Vec3 shift = side * (street.width * 0.25f);
                plan_.lanes.emplace_back(std::vector<Vec3>{a + shift + lift, b + shift + lift}, street.speed);
                plan_.lanes.emplace_back(std::vector<Vec3>{b - shift + lift, a - shift + lift}, street.speed);
            }
            // The corridor includes the pavements, and the gap below uses the same half width, so
            // the tram street's pavement opens as wide as the crossing street with its own.
            plan_.corridors.push_back({Line(a, b), street.width * 0.5f + kPavement, false});
            AddGap(street.distance, street.angle, street.width * 0.5f + kPavement);
            // Its markings and pavements stop at the tram's street.
            const float sine = std::max(std::abs(std::sin(glm::radians(street.angle))), 0.3f);
            // Measured along the crossing street from the meeting point, hence the division by the
            // sine: at 30 degrees the tram's street takes up twice the length it does at 90.
            const float keepOff = (street_ * 0.5f + kPavement) / sine + 0.5f;
            plan_.streets.push_back({at, along, side, a, b, street.width, street.length, keepOff});
        }
    }

    void PlanLanes() {
        for (const LaneData& lane : level_.lanes) {
            // The level's own points are used as they stand, without the lift given to street
            // lanes.
            plan_.lanes.emplace_back(lane.points, lane.speed);
            std::vector<Vec3> points;
            for (size_t i = 1; i < lane.points.size(); ++i) {
                // Each piece includes both its ends, so inner points appear twice, which makes no
                // difference to the corridor test.
                auto piece = Line(lane.points[i - 1], lane.points[i]);
                points.insert(points.end(), piece.begin(), piece.end());
            }
            plan_.corridors.push_back({std::move(points), 3.0f, false});
        }
    }

    void PlanTrains() {
        for (const TrainData& train : level_.trains) {
            Vec3 at, along;
            Crossing(train.distance, train.angle, at, along);
            TrainPlan placement;
            placement.data = train;
            placement.start = at - along * (train.length * 0.5f);
            placement.target = at + along * (train.length * 0.5f);
            // With a run of 240, a startAt of 0.25 stands the train 60 units from its start.
            placement.position = platform::Lerp(placement.start, placement.target, train.startAt);
            placement.rotation = platform::LookRotation(along);
            placement.crossing = at;

            // The railway runs on past both ends, as far as the train's tail reaches.
            const float tail = TrainLength(train.wagons) + 4.0f;
            // The corridor below follows these longer rails and not just the run, so houses stay
            // clear of the extensions as well.
            const Vec3 from = placement.start - along * tail, to = placement.target + along * 6.0f;
            placement.railFrom = from;
            placement.railTo = to;
            placement.along = along;
            plan_.corridors.push_back({Line(from, to), 4.5f, false});
            AddGap(train.distance, train.angle, 3.0f);

            const PathSample s = SampleAt(train.distance);
            const Vec3 right = RightOf(s.direction);
            const float sine = std::max(std::abs(std::sin(glm::radians(train.angle))), 0.3f);
            // Distance along the track from the crossing's middle to each sign: 6.5 units at 90
            // degrees, 11 at 30, so that a slanted railway doesn't run into it.
            const float before = 4.5f / sine + 2.0f;
            // The first sign stands on the right before the rails and faces back along the track;
            // the second mirrors it on the left beyond them, for whoever comes the other way.
            placement.signBase[0] = s.position - s.direction * before + right * (street_ * 0.5f + 1.2f);
            placement.signFacing[0] = -s.direction;
            placement.signBase[1] = s.position + s.direction * before - right * (street_ * 0.5f + 1.2f);
            placement.signFacing[1] = s.direction;
            for (int sign = 0; sign < 2; ++sign)
                plan_.landmarks.push_back(
                    {LandmarkKind::CrossingSign, at, placement.signBase[sign], placement.signFacing[sign]});
            // Must run before the placement is stored, because the plan receives a copy and signs
            // added afterwards would be lost.
            PlanTownCrossings(placement, from, to);
            plan_.trains.push_back(placement);
        }
    }

    // Signs where a street meets the railway from `from` to `to`: on each side of the street, at the
    // kerb of the traffic that comes to the rails there, a little before the ballast.
    void PlanTownCrossings(TrainPlan& placement, Vec3 from, Vec3 to) {
        // From here the street and the railway are segments on the map, with a Vec2's y holding
        // the world's z.
        const platform::Vec2 r0{from.x, from.z}, rail = platform::Vec2{to.x, to.z} - r0;
        const float railLength = glm::length(rail);
        for (const StreetData& street : level_.streets) {
            Vec3 at, along;
            Crossing(street.distance, street.angle, at, along);
            const Vec3 a = at - along * (street.length * 0.5f);
            const platform::Vec2 s0{a.x, a.z}, piece{along.x * street.length, along.z * street.length};
            // The cross product of the two segments. Near zero they are parallel and have no
            // single meeting point, and the divisions below would blow up.
            const float denominator = piece.x * rail.y - piece.y * rail.x;
            if (railLength < 1e-4f || std::abs(denominator) < 1e-6f) continue;
            const platform::Vec2 d = r0 - s0;
            // The meeting point as a fraction of the street's length (t) and of the railway's (u).
            // Outside 0 to 1 the lines would meet only beyond an end, so there is no crossing. On
            // a street of 160, t = 0.5 puts it 80 units from a.
            const float t = (d.x * rail.y - d.y * rail.x) / denominator;
            const float u = (d.x * piece.y - d.y * piece.x) / denominator;
            if (t < 0.0f || t > 1.0f || u < 0.0f || u > 1.0f) continue;
            const Vec3 meet = a + along * (t * street.length);
            const Vec3 railAlong = Flat(to - from), side = RightOf(along);
            // Across the railway from its middle: positive on the side its right points to.
            auto across = [&](Vec3 p) { return glm::dot(p - meet, RightOf(railAlong)); };
            TrainPlan::TownCrossing signs;
            signs.crossing = meet;
            for (int sign = 0; sign < 2; ++sign) {
                const float way = sign == 0 ? 1.0f : -1.0f;  // the traffic this sign faces comes along `way`
                // Multiplying by the way puts each sign on the right of the traffic it faces: 5.7
                // units from the middle of a street 9 wide.
                const Vec3 kerb = side * (way * (street.width * 0.5f + 1.2f));
                // Only the sign of this matters: it tells which side of the rails this traffic
                // comes from.
                const float approach = across(meet - along * way);
                float back = 2.0f;
                // Steps back by half units until the sign is at least 5.3 from the railway's
                // middle and on the approach side. At a right angle that ends at 5.5. On a slant
                // the kerb offset alone can carry the sign across the rails, far enough out to
                // pass the first test, hence the second. The limit of 40 ends the search when
                // street and railway are almost parallel.
                while (back < 40.0f && (std::abs(across(meet - along * (way * back) + kerb)) < 5.3f ||
                                        across(meet - along * (way * back) + kerb) * approach < 0.0f))
                    back += 0.5f;
                signs.signBase[sign] = meet - along * (way * back) + kerb;
                signs.signFacing[sign] = -along * way;
                plan_.landmarks.push_back(
                    {LandmarkKind::CrossingSign, meet, signs.signBase[sign], signs.signFacing[sign]});
            }
            placement.town.push_back(signs);
        }
    }

    // The tram's street: an open track's runs on a little past both ends, so the first and last
    // views show a street rather than its edge.
    void PlanTrackStreet() {
        // The street's samples and their distances are two lists matched by index, so every push
        // to one needs a push to the other. Distances rise from the lead-in's negative values to
        // past the track's length.
        std::vector<PathSample>& street = plan_.streetLine;
        std::vector<float>& along = plan_.streetAlong;
        const int lead = static_cast<int>(-StreetFrom() / kSampleStep);
        for (int k = lead; k > 0; --k) {
            along.push_back(-static_cast<float>(k) * kSampleStep);
            street.push_back(SampleAt(along.back()));
        }
        for (size_t i = 0; i < plan_.track.size(); ++i) {
            street.push_back(plan_.track[i]);
            along.push_back(std::min(static_cast<float>(i) * kSampleStep, length_));
        }
        // Starts at 1 because the track's last sample already stands at its full length.
        for (int k = 1; k <= lead; ++k) {
            along.push_back(length_ + static_cast<float>(k) * kSampleStep);
            street.push_back(SampleAt(along.back()));
        }
    }

    void PlanTriggers() {
        for (const TriggerData& trigger : level_.triggers) {
            const PathSample s = SampleAt(trigger.distance);
            // The position is the volume's centre, so half the height is added to stand it on the
            // track: a height of 6 puts it 3 above.
            plan_.triggers.push_back({trigger, s.position + Vec3(0.0f, trigger.size.y * 0.5f, 0.0f),
                                      platform::LookRotation(s.direction)});
            const Vec3 right = RightOf(s.direction);
            if (trigger.tag == "Finish")
                plan_.landmarks.push_back(
                    {LandmarkKind::FinishArch, s.position, s.position, s.direction, street_ + 1.0f});
            if (trigger.tag == "TUT")
                plan_.landmarks.push_back({LandmarkKind::TramStop, s.position,
                                           s.position + right * (street_ * 0.5f + 1.2f), -right});
            if (trigger.monster) {
                const Vec3 at = s.position + right * (trigger.monster->side * trigger.monster->offset);
                // Half the side of the square kept free for the monster: a scale of 2 reserves
                // 12.8 by 12.8 units around it.
                const float clear = 3.2f * trigger.monster->scale;
                plan_.placed.push_back({at, 0.0f, clear, clear});
            }
            if (trigger.tag == "TUT")
                plan_.placed.push_back(
                    {s.position + right * (street_ * 0.5f + 1.2f), YawOf(-right), 2.5f, 1.5f});
        }
    }

    void PlanTown() {
        if (!level_.scenery.town) return;
        const TownData& town = *level_.scenery.town;
        std::vector<Footprint>& placed = plan_.placed;
        // The front row goes first on both sides, then the row behind it, which has to fit around
        // what is already placed.
        for (int row = 0; row < 2; ++row) {
            for (float side : {-1.0f, 1.0f}) {
                float s = StreetFrom() + 4.0f;
                while (s < StreetTo() - 4.0f) {
                    // Sizes are drawn before the spot is tested, so a refused try uses up random
                    // numbers too, and a change to one crossing can alter the houses after it.
                    const float width = random_.Range(7.0f, 13.0f);
                    const float depth = row == 0 ? random_.Range(8.0f, 12.0f) : random_.Range(10.0f, 16.0f);
                    float height = random_.Range(town.heights.x, town.heights.y);
                    if (row == 1) height = std::min(height * 1.3f, 80.0f);
                    const float centreAt = s + width * 0.5f;
                    if (centreAt > StreetTo()) break;
                    const PathSample at = SampleAt(centreAt);
                    const Vec3 right = RightOf(at.direction);
                    // Half the depth is included so that the facades of a row line up however deep
                    // the houses are; the back row stands 16 units farther out.
                    const float setBack =
                        street_ * 0.5f + kPavement + kFacadeGap + (row == 0 ? 0.0f : 16.0f) + depth * 0.5f;
                    const Vec3 facing = -right * side;
                    const Footprint footprint{at.position + right * (side * setBack), YawOf(facing),
                                              width * 0.5f, depth * 0.5f};
                    // The track's corridor counts here, since a bend can bring another stretch of
                    // the street to where this house would stand.
                    if (Blocked(plan_.corridors, footprint, true) || Overlaps(placed, footprint)) {
                        // Moves on a little and draws a new size, so a smaller house may still fit
                        // where this one didn't.
                        s += 3.0f;
                        continue;
                    }
                    placed.push_back(footprint);
                    const Color color = kFacades[random_.Range(0, static_cast<int>(std::size(kFacades)) - 1)];
                    // The second draw happens only for houses lower than 12, so the height limit
                    // also affects the random sequence that follows.
                    const bool gable = height < 12.0f && random_.Value() < 0.5f;
                    AddHouse(footprint.center, footprint.yaw, Vec3(width, height, depth), color, gable);
                    // s is the near edge of the next house, so the step is this one's width plus a
                    // gap of 0.4 to 2 units.
                    s += width + random_.Range(0.4f, 2.0f);
                }
            }
        }
        if (!town.trees) return;
        // Trees along both pavements, and a few scattered in the fields behind the houses.
        for (float side : {-1.0f, 1.0f}) {
            for (float s = StreetFrom() + random_.Range(4.0f, 10.0f); s < StreetTo();
                 s += random_.Range(10.0f, 16.0f)) {
                const PathSample at = SampleAt(s);
                const Vec3 base = at.position + RightOf(at.direction) * (side * (street_ * 0.5f + 1.5f));
                const Footprint spot{base, 0.0f, 0.6f, 0.6f};
                // Where a crossing has cut the pavement away there is nothing for a tree to stand
                // on.
                if (plan_.PavementBreaksAt(s) || Blocked(plan_.corridors, spot, false) ||
                    Overlaps(placed, spot))
                    continue;
                const float height = random_.Range(4.5f, 7.0f);
                AddTree(base + Vec3(0.0f, kPavementHeight, 0.0f), height);
            }
        }
        // One try for every 8 units of track, 35 on a length of 280. A refused try isn't repeated,
        // so fewer trees may appear.
        const int scattered = static_cast<int>(length_ / 8.0f);
        for (int k = 0; k < scattered; ++k) {
            const PathSample at = SampleAt(random_.Range(0.0f, length_));
            const float side = random_.Value() < 0.5f ? -1.0f : 1.0f;
            const Vec3 base = at.position + RightOf(at.direction) *
                                                (side * (street_ * 0.5f + random_.Range(42.0f, 110.0f)));
            const Footprint spot{base, 0.0f, 2.0f, 2.0f};
            const float height = random_.Range(5.0f, 9.0f);
            if (Blocked(plan_.corridors, spot, true) || Overlaps(placed, spot)) continue;
            placed.push_back(spot);
            AddTree(base, height);
        }
    }

    void PlanScenery() {
        const SceneryData& scenery = level_.scenery;
        // Scenery listed in the level goes exactly where it says, with no test against corridors
        // or footprints.
        for (const BuildingData& b : scenery.buildings)
            AddHouse(b.position, b.yaw, b.size, b.color, b.gable);
        for (const TreeData& t : scenery.trees)
            AddTree(t.position, t.height);
        for (const WindmillData& mill : scenery.windmills) {
            const Quat turn = platform::AngleAxisDegrees(mill.yaw, platform::kWorldUp);
            // The hub's offset is turned with the mill, so the blades stay at its front whatever
            // the yaw.
            plan_.windmills.push_back({mill.position,
                                       mill.yaw,
                                       mill.height,
                                       {mill.position + turn * WindmillHubOffset(mill.height), turn, mill.min,
                                        mill.max, WindmillBladeRadius(mill.height)}});
        }
    }

    void PlanPaths() {
        for (const PathData& path : level_.paths) {
            PathPlan placement{path.curve, {}};
            const float pathLength =
                static_cast<float>(platform::TrackCurve(path.curve.anchors, path.curve.closed).Length());
            const size_t count = path.followers.size();
            for (size_t k = 0; k < count; ++k) {
                const FollowerData& follower = path.followers[k];
                // Props on one path start spread along it rather than on top of each other.
                const float share = static_cast<float>(k) / static_cast<float>(count);
                // Starts are in the follower's own measure. Three on a path 90 long begin at 0, 30
                // and 60 when it moves in world units, or at 0, 1/3 and 2/3 when it moves in
                // fractions.
                placement.props.push_back({follower, share * (follower.units ? pathLength : 1.0f)});
            }
            plan_.paths.push_back(std::move(placement));
        }
    }

    // Where the cameras can be as the tram goes along the track and the street beyond its ends: the
    // chase camera behind and above it (lagging, shaken), the menu's beside and ahead of it, the
    // finish's ahead and to the other side, and the blends between them, all within one box of
    // offsets in the tram's frame; and the garage's camera.
    std::vector<CameraBox> TrackCameras() const {
        // Offsets to the right, up and ahead. They give a box centred 6.75 above the track and 1
        // behind the sample, reaching 12 sideways, 4.25 up and down and 27 along the track.
        const Vec3 low(-12.0f, 2.5f, -28.0f), high(12.0f, 11.0f, 26.0f);
        std::vector<CameraBox> cameras;
        // Running one step past the end and clamping the distance makes sure the street's very end
        // gets a box, even when the step doesn't divide the length.
        for (float s = StreetFrom(); s < StreetTo() + kSampleStep; s += kSampleStep) {
            const PathSample at = SampleAt(std::min(s, StreetTo()));
            CameraBox box;
            box.axes[0] = RightOf(at.direction);
            box.axes[1] = platform::kWorldUp;
            box.axes[2] = at.direction;
            const Vec3 middle = (low + high) * 0.5f;
            box.center =
                at.position + box.axes[0] * middle.x + box.axes[1] * middle.y + box.axes[2] * middle.z;
            box.half = (high - low) * 0.5f;
            cameras.push_back(box);
        }
        CameraBox garage;
        garage.center = game_scene::garage::kTramPos + Vec3(0.0f, 5.4f, -23.0f);
        cameras.push_back(garage);
        return cameras;
    }

    // The places the cameras look from, for what the houses hide: where the level's cameras stand
    // in the tram's frame (beside and ahead of it on the menu, behind and above it as it drives,
    // ahead and to the other side at the finish, half way between as they blend; either side, and
    // swung aside and up and down a little as they lag), each looking at the tram, wherever it is
    // along the street. A camera sees at most 66 degrees off where it looks; 70 allows for its swing.
    std::vector<Eye> Eyes() const {
        // Each stand is an offset to the right, up and ahead of the tram; the last two in the list
        // are the midpoints of the blends.
        const Vec3 start(5.5f, 5.6f, 21.0f), chase(0.0f, 8.5f, -19.0f), finish(-8.0f, 3.5f, 18.0f);
        const Vec3 stands[] = {start, chase, finish, (start + chase) * 0.5f, (chase + finish) * 0.5f};
        const float cosHalf = std::cos(glm::radians(70.0f));
        std::vector<Eye> eyes;
        for (float s = StreetFrom(); s < StreetTo() + 2.0f * kSampleStep; s += 2.0f * kSampleStep) {
            const PathSample at = SampleAt(std::min(s, StreetTo()));
            const Vec3 right = RightOf(at.direction);
            const Vec3 tram = at.position + platform::kWorldUp * 1.5f;
            for (const Vec3& stand : stands)
                for (float side : {-1.0f, 1.0f}) {
                    // A stand on the centre line is its own mirror image, so one side is enough.
                    if (stand.x == 0.0f && side > 0.0f) continue;
                    for (Vec3 swing : {Vec3(0.0f), Vec3(-2.5f, -1.5f, 0.0f), Vec3(2.5f, 1.5f, 0.0f)}) {
                        // Each sample along the street yields 11 eyes: three for the chase stand
                        // with its swings and two for each of the other four.
                        if (swing != Vec3(0.0f) && stand != chase) continue;  // the chase camera lags most
                        const Vec3 offset(stand.x * side + swing.x, stand.y + swing.y, stand.z);
                        Eye eye;
                        eye.position = at.position + right * offset.x + platform::kWorldUp * offset.y +
                                       at.direction * offset.z;
                        eye.forward = glm::normalize(tram - eye.position);
                        eye.cosHalf = cosHalf;
                        eyes.push_back(eye);
                    }
                }
        }
        Eye garage;
        garage.position = game_scene::garage::kTramPos + Vec3(0.0f, 5.4f, -23.0f);
        eyes.push_back(garage);
        return eyes;
    }

    // A house's walls also hide what is behind them.
    void AddHouse(Vec3 position, float yaw, Vec3 size, Color color, bool gable) {
        // The look is drawn here, so each extra or missing house shifts the looks of all houses
        // and trees added after it.
        plan_.houses.push_back({position, yaw, size, color, gable, DrawBuildingLook(size, gable, random_)});
        const Quat turn = platform::AngleAxisDegrees(yaw, platform::kWorldUp);
        Solid solid;
        solid.center = position + Vec3(0.0f, size.y * 0.5f, 0.0f);
        // Only the two horizontal axes are stored: index 1 is the depth direction, although the
        // half sizes stay in width, height, depth order.
        solid.axes[0] = turn * Vec3(1, 0, 0);
        solid.axes[1] = turn * Vec3(0, 0, 1);
        solid.half = size * 0.5f;
        plan_.solids.push_back(solid);
    }

    void AddTree(Vec3 base, float height) { plan_.trees.push_back({base, height, DrawTreeLook(random_)}); }

    void PlanGround() {
        // Starts inside out, so the first sample sets both corners.
        Vec3 low(1e9f), high(-1e9f);
        for (const PathSample& s : plan_.track) {
            low = glm::min(low, s.position);
            high = glm::max(high, s.position);
        }
        plan_.ground = level_.scenery.ground;
        // The middle of the track's bounds at height 0: a straight track from z 0 to 300 gives z
        // 150. The lead-in beyond the ends isn't counted.
        plan_.groundCentre = Vec3((low.x + high.x) * 0.5f, 0.0f, (low.z + high.z) * 0.5f);
    }

    const LevelData& level_;
    const platform::TrackCurve& curve_;
    LevelPlan plan_;
    float length_ = 0.0f;
    float street_ = kDefaultStreet;
    Random random_;
};

}  // namespace

bool Footprint::Contains(Vec3 point, float margin) const {
    // Turning back by the yaw brings the point into the footprint's own axes, where width is x and
    // depth is z. Height is ignored and edges count as inside: with a half width of 4 and a margin
    // of 2, a local x of 6 is still contained.
    const Vec3 local = platform::AngleAxisDegrees(-yaw, platform::kWorldUp) * (point - center);
    return std::abs(local.x) <= halfWidth + margin && std::abs(local.z) <= halfDepth + margin;
}

bool LevelPlan::PavementBreaksAt(float distance) const {
    // Gaps are stored in the order the crossings were planned and may overlap, so each is checked
    // until one matches; both ends belong to the gap.
    for (const auto& [from, to] : pavementGaps)
        if (distance >= from && distance <= to) return true;
    return false;
}

LevelPlan PlanLevel(const LevelData& level) {
    return LevelPlanner(level).Plan();
}

}  // namespace content
