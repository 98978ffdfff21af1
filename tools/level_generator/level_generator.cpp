#include "tools/level_generator/level_generator.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <iterator>
#include <vector>

#include "content/level_file.h"
#include "platform/core/random.h"
#include "platform/spline/track_curve.h"

namespace levelgen {
namespace {

using platform::Random;
using platform::TrackAnchor;
using platform::TrackCurve;
using platform::Vec3;

// ---------------------------------------------------------------------------------------------------
// The rules every level keeps

// Between two crossings' centres along the track. Tram 0 brakes from 16 u/s at 5 u/s² in 26 units; with
// the crossings' own width and the tram's length this leaves room to stop and stand clear of both.
constexpr int kMinSpacing = 60;
constexpr int kFirstCrossing = 65;  // the tram is still gathering speed before it
constexpr float kFinishBeforeEnd = 12.0f;
constexpr float kCameraBeforeFinish = 40.0f;
// The longest tram (27.9 bumper to bumper) and the content check's margin of 10: its tail is clear of the
// last crossing when the cruise takes over.
constexpr float kLastCrossingBeforeCamera = 38.0f;
constexpr float kMonsterClearance = 28.0f;  // a monster stands on a stretch with no crossing this near
// A train leaves the crossing free for at least this long on every run: time for a careful player to
// pull away from a stop and clear the rails.
constexpr float kTrainFreeSeconds = 4.5f;
constexpr float kTrainBlock = 8.0f;  // beyond its own length, how much of its run a train blocks the track

// What holding all the way meets. The first tram cruises at 16 u/s, so it reaches each crossing at its
// distance / 16 seconds after a moment that depends only on when the player starts. The trains of a level
// share one timetable (same run, speed and length) and are set off so that, whenever that moment comes,
// a train is on one of the crossings just as a tram at full speed gets there: every start needs a release.
constexpr float kCruiseSpeed = 16.0f;
constexpr float kTramHalfLength = 6.5f, kTramHalfWidth = 1.5f;
constexpr float kTrainHalfWidth = 1.5f;
// Seconds taken off each side of a train's window, for what the sums above leave out (frames, the
// tram's exact length, where the train's end trigger fires).
constexpr float kTimingMargin = 0.5f;
// How long a timetable's train leaves its crossing free: time for the tram to stop before it, pull away
// and clear the rails.
constexpr float kTimetableFreeSeconds = 6.5f;

// The planner's measures of the tram's street and of the crossings, used to keep crossings apart.
constexpr float kTrackHalfStreet = 18.0f * 0.5f + 3.0f;  // street and pavement
// Half widths on each side of a centre line: 7.5 for a crossing street against 12 for the tram's
// own street above.
constexpr float kStreetHalfBand = 9.0f * 0.5f + 3.0f;
constexpr float kRailHalfBand = 4.5f;
constexpr float kTrackLeadIn = 40.0f;  // the tram's street runs on past both ends
// Clearances are measured from points this far apart, so a larger step makes the checks in Fits
// and MakeWindmills coarser.
constexpr float kSampleStep = 2.0f;

// Indexed by level number minus kFirstLevel, so the order here decides which level gets which
// name.
const char* const kNames[] = {
    "Station square", "Market day",      "Canal bridge",    "Goods yard",     "Orchard lane",
    "Clock tower",    "Signal box",      "Harbour road",    "Mill street",    "Points and sleepers",
    "Bakery corner",  "Night mail",      "Viaduct view",    "Tulip fields",   "Depot run",
    "Cathedral hill", "Express hour",    "Windmill row",    "Ferry terminal", "Copper beech",
    "Level best",     "Brewery lane",    "Sunday service",  "Old town",       "Freight line",
    "Pumpkin fair",   "Lantern street",  "Quarry road",     "Double track",   "Fish market",
    "Museum quarter", "Through train",   "Rooftop gardens", "Stockyard",      "Bell foundry",
    "Rain or shine",  "Crossing keeper", "Tannery bend",    "Lighthouse way", "Last tram home",
    "Cargo rush",     "Hilltop loop",    "Timetable",       "Full steam",     "Carnival night",
    "Grand junction", "End of the line",
};
// Also catches a dropped comma, which would silently join two neighbouring names into one.
static_assert(std::size(kNames) == kLastLevel - kFirstLevel + 1, "one name per generated level");

const char* const kMonsterColors[] = {"#9b6bff", "#3fc6a0", "#ff7a3d", "#b45cff",
                                      "#ff4f86", "#4aa3ff", "#f2c230", "#6fd16b"};
const char* const kTrainColors[] = {"#2b6fd6", "#d6412b", "#2f9e5b", "#8a3fd1",
                                    "#e08a1e", "#1e9fb0", "#c23b6e", "#55606e"};
const char* const kPropColors[] = {"#ff5a5f", "#4aa3ff", "#ffb13d", "#f2c230", "#7ad151", "#ff8fd0"};
const char* const kGroundColors[] = {"#86c765", "#8cc968", "#80c160", "#7fbf5e", "#8fcb6a", "#84c462"};

// Takes one draw. The upper bound passed is the last valid index, so the array needs no sentinel.
template <typename T, size_t N>
T Pick(Random& random, const T (&items)[N]) {
    return items[random.Range(0, static_cast<int>(N) - 1)];
}

// Rounds to the nearest multiple of step, halves away from zero: Snap(7.7, 0.5) gives 7.5 and
// Snap(165, 10) gives 170. The step must not be zero.
float Snap(float value, float step) {
    return std::round(value / step) * step;
}

// Numbers as a person would type them: no trailing zeros, at most two decimals.
std::string Num(double value) {
    char text[32];
    std::snprintf(text, sizeof text, "%.2f", value);
    std::string s = text;
    // The two decimals guarantee a point that stops this loop before it reaches the whole part:
    // "100.00" becomes "100." and then "100", not "1".
    while (s.back() == '0')
        s.pop_back();
    if (s.back() == '.') s.pop_back();
    // A tiny negative such as -0.001 prints as "-0.00" and is trimmed to "-0".
    return s == "-0" ? "0" : s;
}

std::string Point(Vec3 p) {
    return "[" + Num(p.x) + ", " + Num(p.y) + ", " + Num(p.z) + "]";
}

// Escapes nothing, so the text must hold no quotes, backslashes or control characters. The callers
// here pass only constants from this file.
std::string Quoted(const std::string& text) {
    return "\"" + text + "\"";
}

// One entry per line, as the hand-made levels are laid out.
std::string Lines(const std::vector<std::string>& items, const std::string& indent) {
    // JSON allows no comma after the last item. An empty list gives an empty string, which leaves
    // a valid empty array between the caller's brackets.
    std::string out;
    for (size_t i = 0; i < items.size(); ++i)
        out += indent + items[i] + (i + 1 < items.size() ? ",\n" : "\n");
    return out;
}

// Headings in degrees from +z, clockwise seen from above, as crossing angles are.
Vec3 Heading(float degrees) {
    // Sine goes to x and cosine to z, so 0 degrees is +z and 90 degrees is +x.
    const float r = degrees * 3.14159265358979f / 180.0f;
    return Vec3(std::sin(r), 0.0f, std::cos(r));
}

// The inverse of Heading, in the range -180 to 180. The arguments are x then z because the angle
// is measured from +z.
float HeadingOf(Vec3 v) {
    return std::atan2(v.x, v.z) * 180.0f / 3.14159265358979f;
}

// Drops the height and rescales to unit length. When nothing horizontal is left to normalise, +z
// stands in, so callers still get a usable direction.
Vec3 Flat(Vec3 v) {
    const Vec3 flat = platform::Normalize(Vec3(v.x, 0.0f, v.z));
    return flat == Vec3(0.0f) ? Vec3(0.0f, 0.0f, 1.0f) : flat;
}

// For a heading of +z this gives +x. MakeWindmills multiplies it by -1 to reach the left side.
Vec3 RightOf(Vec3 direction) {
    return Flat(glm::cross(platform::kWorldUp, direction));
}

float Distance2D(Vec3 a, Vec3 b) {
    return std::hypot(a.x - b.x, a.z - b.z);
}

// Projects p onto the segment and clamps to its ends, ignoring height. For a segment from x = 0 to
// x = 10 on z = 0, the point (3, 4) gives t = 0.3 and distance 4, while (13, 4) clamps to t = 1
// and gives 5. A segment of no length counts as its point a.
float PointToSegment(Vec3 p, Vec3 a, Vec3 b) {
    const float dx = b.x - a.x, dz = b.z - a.z;
    const float span = dx * dx + dz * dz;
    const float t = span > 0.0f ? std::clamp(((p.x - a.x) * dx + (p.z - a.z) * dz) / span, 0.0f, 1.0f) : 0.0f;
    return std::hypot(p.x - (a.x + t * dx), p.z - (a.z + t * dz));
}

// The sign tells on which side of the line from o through a the point b lies, and zero means it is
// on the line.
float Cross2D(Vec3 o, Vec3 a, Vec3 b) {
    return (a.x - o.x) * (b.z - o.z) - (a.z - o.z) * (b.x - o.x);
}

// Zero when each segment's ends lie on opposite sides of the other. Otherwise the shortest gap has
// an endpoint at one side of it, so four point checks are enough; they also give zero for segments
// that only touch or overlap in line.
float SegmentToSegment(Vec3 a, Vec3 b, Vec3 c, Vec3 d) {
    const float d1 = Cross2D(c, d, a), d2 = Cross2D(c, d, b), d3 = Cross2D(a, b, c), d4 = Cross2D(a, b, d);
    if (((d1 > 0) != (d2 > 0)) && ((d3 > 0) != (d4 > 0))) return 0.0f;
    return std::min(std::min(PointToSegment(a, c, d), PointToSegment(b, c, d)),
                    std::min(PointToSegment(c, a, b), PointToSegment(d, a, b)));
}

// ---------------------------------------------------------------------------------------------------
// The track

// Gentle bends, never turning far from the first heading: a straight crossing then meets the track once.
std::vector<TrackAnchor> MakeTrack(Random& random, float targetLength) {
    std::vector<Vec3> positions{Vec3(0.0f)};
    std::vector<float> headings{0.0f}, segments;
    float travelled = 0.0f;
    while (travelled < targetLength) {
        float segment = random.Range(150.0f, 200.0f);
        const bool last = travelled + segment + 120.0f > targetLength;
        if (last) segment = std::max(120.0f, targetLength - travelled);
        // One draw after the other: the operands of one expression may be evaluated in either order.
        float turn = random.Range(12.0f, 30.0f);
        if (random.Value() < 0.5f) turn = -turn;
        if (std::abs(headings.back() + turn) > 40.0f) turn = -turn;
        // The last stretch straightens out towards the finish.
        const float next = last ? Snap(headings.back() * 0.3f, 1.0f) : headings.back() + turn;
        const Vec3 chord = Heading((headings.back() + next) * 0.5f) * segment;
        positions.push_back(glm::round(positions.back() + chord));
        headings.push_back(next);
        segments.push_back(segment);
        travelled += segment;
    }
    std::vector<TrackAnchor> anchors;
    for (size_t i = 0; i < positions.size(); ++i) {
        const float before = i > 0 ? segments[i - 1] * 0.35f : 30.0f;
        const float after = i + 1 < positions.size() ? segments[i] * 0.35f : 50.0f;
        const Vec3 dir = Heading(headings[i]);
        anchors.push_back(
            {positions[i], glm::round(positions[i] - dir * before), glm::round(positions[i] + dir * after)});
    }
    return anchors;
}

// The track walked by distance, running straight on past its ends as its street does.
class TrackGeometry {
public:
    // Sampling calls At, which needs curve_ and length_, so both are set before the body runs. The
    // samples include the lead-in at each end, so crossings and windmills keep clear of the street
    // there too.
    explicit TrackGeometry(const TrackCurve& curve)
        : curve_(curve), length_(static_cast<float>(curve.Length())) {
        for (float s = -kTrackLeadIn; s <= length_ + kTrackLeadIn; s += kSampleStep)
            samples_.push_back({s, At(s)});
    }

    float length() const { return length_; }

    Vec3 Direction(float distance) const {
        // Clamped, so a distance past either end gets the direction at that end.
        return Flat(curve_.Direction(std::clamp(distance / length_, 0.0f, 1.0f)));
    }

    Vec3 At(float distance) const {
        // Past an end the point continues in a straight line: a distance of -10 lies 10 behind the
        // start, against its direction.
        Vec3 p = curve_.Evaluate(std::clamp(distance / length_, 0.0f, 1.0f));
        if (distance < 0.0f) p += Direction(0.0f) * distance;
        if (distance > length_) p += Direction(length_) * (distance - length_);
        return p;
    }

    // The nearest the track comes to a segment, leaving out the stretch within `skip` of `around`.
    float Nearest(Vec3 a, Vec3 b, float around, float skip) const {
        // Callers pass the crossing's own distance as `around`, because the crossing meets the
        // track there and would otherwise measure close to zero. If the skip covers all the
        // samples, the result stays at 1e9.
        float nearest = 1e9f;
        for (const auto& [s, p] : samples_)
            if (std::abs(s - around) > skip) nearest = std::min(nearest, PointToSegment(p, a, b));
        return nearest;
    }

    float NearestTo(Vec3 point) const {
        float nearest = 1e9f;
        for (const auto& sample : samples_)
            nearest = std::min(nearest, Distance2D(sample.second, point));
        return nearest;
    }

    void Bounds(Vec3& low, Vec3& high) const {
        low = Vec3(1e9f);
        high = Vec3(-1e9f);
        // Leaves out the lead-ins, so the ground and the flight path are sized by the track
        // itself.
        for (const auto& [s, p] : samples_)
            if (s >= 0.0f && s <= length_) {
                low = glm::min(low, p);
                high = glm::max(high, p);
            }
    }

private:
    // Held by reference, so the curve must outlive this object.
    const TrackCurve& curve_;
    float length_;
    std::vector<std::pair<float, Vec3>> samples_;
};

// ---------------------------------------------------------------------------------------------------
// Crossings

struct Crossing {
    bool train = false;
    int distance = 0;
    int angle = 90;
    // The run written to the level. The run-off that Lay adds for trains goes into from and to
    // only.
    float length = 160.0f;
    float speed = 6.0f;
    int lanes = 2;
    int wagons = 3;
    float startAt = 0.0f;
    const char* color = "";
    Vec3 from, to;  // the street, or the railway with the run-off at both ends
    float halfBand = kStreetHalfBand;
};

// Where the crossing's street or railway lies; the same placement the level planner makes.
void Lay(const TrackGeometry& track, Crossing& c) {
    const float d = static_cast<float>(c.distance);
    const Vec3 at = track.At(d);
    // An angle of 90 crosses the track squarely; smaller and larger angles slant it.
    const Vec3 along = Flat(platform::AngleAxisDegrees(static_cast<float>(c.angle), platform::kWorldUp) *
                            track.Direction(d));
    c.from = at - along * (c.length * 0.5f);
    c.to = at + along * (c.length * 0.5f);
    if (c.train) {
        // The run-off is longer at the start, with room there for the whole train and 4 more,
        // against 6 past the far end.
        c.from -= along * (content::TrainLength(c.wagons) + 4.0f);
        c.to += along * 6.0f;
    }
    c.halfBand = c.train ? kRailHalfBand : kStreetHalfBand;
}

// Clear of the rest of the track and of every crossing laid before it but `meets`, which it may cross.
bool Fits(const TrackGeometry& track, const Crossing& c, const std::vector<Crossing>& laid,
          const Crossing* meets = nullptr) {
    if (track.Nearest(c.from, c.to, static_cast<float>(c.distance), 45.0f) <
        c.halfBand + kTrackHalfStreet + 4.0f)
        return false;
    for (const Crossing& other : laid)
        if (&other != meets &&
            SegmentToSegment(c.from, c.to, other.from, other.to) < c.halfBand + other.halfBand + 4.0f)
            return false;
    return true;
}

// Where a street meets a railway in the town, away from the tram's track: its cars wait there while
// the train passes. Far enough out that the cars queueing behind the stop line stay off the tram's
// street, never at a glancing angle, and well inside both ends, so the lanes' cars come in and the
// train runs through before either ends.
constexpr float kMeetingFromTrack = 36.0f;    // the nearest the meeting comes to the track's middle
constexpr float kMeetingAlongStreet = 44.0f;  // from the street's crossing of the track, along it
constexpr float kMeetingFromEnds = 14.0f;
constexpr float kMeetingMinSine = 0.6f;
// The most a meeting street or railway slants off square to the track: a slanted train blocks more of
// it, and for longer, than the timetable allows for.
constexpr int kStreetSlant = 40, kRailwaySlant = 20;
constexpr int kMeetingsAtMost = 3;  // a level's town keeps most of its streets free

// Where segments ab and cd cross, with how far along each; false when they do not.
bool Intersect(Vec3 a, Vec3 b, Vec3 c, Vec3 d, Vec3& at, float& alongAB, float& alongCD) {
    const float rx = b.x - a.x, rz = b.z - a.z, sx = d.x - c.x, sz = d.z - c.z;
    const float denominator = rx * sz - rz * sx;
    if (std::abs(denominator) < 1e-6f) return false;
    const float t = ((c.x - a.x) * sz - (c.z - a.z) * sx) / denominator;
    const float u = ((c.x - a.x) * rz - (c.z - a.z) * rx) / denominator;
    if (t < 0.0f || t > 1.0f || u < 0.0f || u > 1.0f) return false;
    at = Vec3(a.x + t * rx, 0.0f, a.z + t * rz);
    alongAB = t * std::hypot(rx, rz);
    alongCD = u * std::hypot(sx, sz);
    return true;
}

// Whether street and railway, both laid, meet in the town as above.
bool MeetsWell(const TrackGeometry& track, const Crossing& street, const Crossing& railway) {
    Vec3 at;
    float onStreet, onRailway;
    if (!Intersect(street.from, street.to, railway.from, railway.to, at, onStreet, onRailway)) return false;
    const float streetLength = Distance2D(street.from, street.to),
                railwayLength = Distance2D(railway.from, railway.to);
    const Vec3 s = Flat(street.to - street.from), r = Flat(railway.to - railway.from);
    const float sine = std::abs(s.x * r.z - s.z * r.x);
    return sine >= kMeetingMinSine && track.NearestTo(at) >= kMeetingFromTrack &&
           std::abs(onStreet - streetLength * 0.5f) >= kMeetingAlongStreet &&
           std::min(onStreet, streetLength - onStreet) >= kMeetingFromEnds &&
           std::min(onRailway, railwayLength - onRailway) >= kMeetingFromEnds;
}

// Lays `c` at an angle, and a street a little longer, that meets `other` of the other kind in the
// town; the mildest slant first. False, and `c` as it was, when no angle does.
bool LayToMeet(const TrackGeometry& track, Crossing& c, const Crossing& other,
               const std::vector<Crossing>& laid, float longest) {
    const Crossing before = c;
    for (int slant = 0; slant <= (c.train ? kRailwaySlant : kStreetSlant); slant += 5)
        for (int side : {-1, 1}) {
            if (slant == 0 && side > 0) continue;
            for (float longer = 0.0f; longer <= (c.train ? 0.0f : 60.0f); longer += 10.0f) {
                c.angle = 90 + side * slant;
                c.length = longest + longer;
                Lay(track, c);
                const Crossing& street = c.train ? other : c;
                const Crossing& railway = c.train ? c : other;
                if (MeetsWell(track, street, railway) && Fits(track, c, laid, &other)) return true;
            }
        }
    c = before;
    return false;
}

std::vector<int> CrossingDistances(Random& random, float progress, float lastAt) {
    // The average gap shrinks from 92 to 66 as levels progress. With the jitter that is 80 to 104
    // in the first level and 54 to 78 in the last, where kMinSpacing raises the low draws to 60.
    const float spacing = 92.0f - 26.0f * progress;
    std::vector<int> distances;
    for (int d = kFirstCrossing + random.Range(0, 15); static_cast<float>(d) <= lastAt;
         d += std::max(kMinSpacing, static_cast<int>(std::lround(spacing + random.Range(-12.0f, 12.0f)))))
        distances.push_back(d);
    return distances;
}

// One timetable for all of a level's trains.
struct Timetable {
    int wagons = 3;
    float speed = 27.0f;
    float length = 160.0f;

    // The distance a train's origin runs from the start of its line until its front meets the volume
    // at the end and it jumps back: one unit before the end, the box's front half a wagon ahead.
    float run() const { return length - 1.0f - (content::kWagonLength - 0.8f) * 0.5f; }
    float period() const { return run() / speed; }
    // How far apart in time a tram at full speed and the train may reach the crossing and still touch.
    float window() const {
        const float trainHalf = (content::kWagonLength * static_cast<float>(wagons + 1) - 0.8f) * 0.5f;
        return (kTramHalfLength + kTrainHalfWidth) / kCruiseSpeed + (trainHalf + kTramHalfWidth) / speed -
               kTimingMargin;
    }
    // With a tenth of the period to spare: the windows of trains met a minute into the run drift.
    bool covers(int trains) const { return static_cast<float>(trains) * 2.0f * window() >= 1.1f * period(); }
};

// The shortest line that still leaves the crossing free long enough, at least as long as the train
// needs to leave the crossing with its tail before it jumps.
Timetable MakeTimetable(int wagons, float speed) {
    Timetable t;
    t.wagons = wagons;
    t.speed = speed;
    const float train = content::TrainLength(wagons);
    t.length = std::max(2.0f * (train + 8.0f) + 20.0f,
                        std::ceil(kTimetableFreeSeconds * speed + train + kTrainBlock));
    return t;
}

// Sets the trains off a period / n apart as a tram at full speed sees them, each within the part of its
// line where a train may start; false when no offset lets every one start there.
bool SetOff(std::vector<Crossing*>& trains, const Timetable& t) {
    const int n = static_cast<int>(trains.size());
    const float period = t.period(), reach = 0.8f * t.length / t.speed;
    std::vector<int> order(static_cast<size_t>(n));
    for (int i = 0; i < n; ++i)
        order[static_cast<size_t>(i)] = i;
    // A few orders of the phases, each with every offset tried.
    for (int turn = 0; turn < n * 8; ++turn) {
        std::rotate(order.begin(), order.begin() + (turn % n == 0 ? 0 : 1), order.end());
        if (turn % n == 0 && turn > 0) std::swap(order[0], order[static_cast<size_t>((turn / n) % n)]);
        for (int step = 0; step < 100; ++step) {
            const float offset = period * static_cast<float>(step) / 100.0f;
            bool fits = true;
            std::vector<float> starts;
            for (int i = 0; i < n && fits; ++i) {
                const float phase = offset + period * static_cast<float>(order[static_cast<size_t>(i)]) /
                                                 static_cast<float>(n);
                float lead = std::fmod(
                    phase - static_cast<float>(trains[static_cast<size_t>(i)]->distance) / kCruiseSpeed,
                    period);
                if (lead < 0.0f) lead += period;
                // Two decimals, as the file keeps it.
                const float startAt = std::round(lead * t.speed / t.length * 100.0f) / 100.0f;
                fits = lead <= reach - 0.01f && startAt <= 0.8f;
                starts.push_back(startAt);
            }
            if (!fits) continue;
            for (int i = 0; i < n; ++i)
                trains[static_cast<size_t>(i)]->startAt = starts[static_cast<size_t>(i)];
            return true;
        }
    }
    return false;
}

std::vector<Crossing> LayCrossings(Random& random, const TrackGeometry& track, float progress,
                                   const std::vector<int>& distances, const std::vector<bool>& isTrain,
                                   const Timetable& timetable) {
    const int count = static_cast<int>(distances.size());
    std::vector<Crossing> laid;
    int meetings = 0;
    bool prepared = false;  // the last crossing laid slants for the next to meet it
    for (int i = 0; i < count; ++i) {
        Crossing c;
        c.train = isTrain[static_cast<size_t>(i)];
        c.distance = distances[static_cast<size_t>(i)];
        float longest;
        if (c.train) {
            c.wagons = timetable.wagons;
            c.speed = timetable.speed;
            longest = timetable.length;
            c.color = Pick(random, kTrainColors);
        } else {
            // The traffic's ten cars share the lanes one by one, so fewer and shorter lanes bring each
            // car back to the crossing sooner: later streets are busier.
            c.speed = Snap(7.5f + 4.5f * progress + random.Range(-0.75f, 0.75f), 0.5f);
            c.lanes = random.Value() < 0.2f + 0.3f * progress ? 1 : 2;
            longest = Snap(165.0f - 50.0f * progress, 10.0f) + 10.0f * static_cast<float>(random.Range(0, 2));
        }
        // From the second generated level on, a street and a railway next to each other along the
        // track may slant to meet in the town, so its cars wait there for the train: the first of the
        // two slants well off square, the second slants back to meet it.
        bool fits = false, slants = false;
        if (prepared && laid.back().train != c.train && LayToMeet(track, c, laid.back(), laid, longest)) {
            fits = true;
            ++meetings;
        }
        const bool nextMeets = i + 1 < count && isTrain[static_cast<size_t>(i + 1)] != c.train;
        if (!fits && progress > 0.0f && nextMeets && meetings < kMeetingsAtMost &&
            random.Value() < 0.5f + 0.3f * progress) {
            // The next one as long as it can be, to see which slant of this one it could meet.
            Crossing next;
            next.train = !c.train;
            next.distance = distances[static_cast<size_t>(i + 1)];
            next.wagons = timetable.wagons;
            const float nextLongest = next.train ? timetable.length : Snap(165.0f - 50.0f * progress, 10.0f);
            const int side = random.Value() < 0.5f ? -1 : 1;
            for (int slant : {25, 20, 15})
                if (slant <= (c.train ? kRailwaySlant : kStreetSlant))
                    for (int s : {side, -side})
                        if (!fits) {
                            c.angle = 90 + s * slant;
                            c.length = longest;
                            Lay(track, c);
                            Crossing probe = next;
                            fits = slants =
                                Fits(track, c, laid) && LayToMeet(track, probe, c, {}, nextLongest);
                        }
        }
        // Steeper angles and then shorter runs until it keeps clear of the rest; a crossing that
        // fits nowhere is left out.
        for (int attempt = 0; attempt < 24 && !fits; ++attempt) {
            c.angle = 90 + 5 * random.Range(-4, 4);
            const float shorter = attempt < 12 ? 0.0f : 30.0f;
            c.length = c.train ? longest : longest - shorter;
            Lay(track, c);
            fits = Fits(track, c, laid);
        }
        if (fits) laid.push_back(c);
        prepared = fits && slants;
    }
    return laid;
}

std::vector<Crossing> MakeCrossings(Random& random, const TrackGeometry& track, float progress,
                                    float lastAt) {
    const std::vector<int> distances = CrossingDistances(random, progress, lastAt);
    const int count = static_cast<int>(distances.size());

    // Trains take a growing share, never the first crossing: a level opens with a street. Four at
    // least, so that their timetable can cover every start.
    const int trains = std::clamp(static_cast<int>(std::lround(count * (0.3f + 0.3f * progress))), 4,
                                  std::max(4, count - 1));
    std::vector<int> order;
    for (int i = 1; i < count; ++i)
        order.push_back(i);
    for (int i = static_cast<int>(order.size()) - 1; i > 0; --i)
        std::swap(order[static_cast<size_t>(i)], order[static_cast<size_t>(random.Range(0, i))]);
    std::vector<bool> isTrain(static_cast<size_t>(count), false);
    for (int i = 0; i < trains && i < static_cast<int>(order.size()); ++i)
        isTrain[static_cast<size_t>(order[static_cast<size_t>(i)])] = true;

    // Later levels have longer and faster trains, as far as their timetable still covers every start
    // with the trains the level has: fewer trains run slower, and then longer (a long slow train on a
    // slanted railway blocks so much of the track that a tram waiting between two has no room).
    const int fewest = std::min(5, 2 + static_cast<int>(2.0f * progress) + random.Range(0, 1));
    const float fastest = std::round(27.0f + 14.0f * progress + random.Range(-2.0f, 2.0f));
    constexpr float kSlowest = 12.0f;
    const Random before = random;
    std::vector<Crossing> laid;
    for (int wagons = fewest; wagons <= std::max(fewest, 3); ++wagons)
        for (float speed = fastest; speed >= kSlowest; speed -= 1.0f) {
            random = before;
            const Timetable timetable = MakeTimetable(wagons, speed);
            laid = LayCrossings(random, track, progress, distances, isTrain, timetable);
            std::vector<Crossing*> laidTrains;
            for (Crossing& c : laid)
                if (c.train) laidTrains.push_back(&c);
            if (timetable.covers(static_cast<int>(laidTrains.size())) && SetOff(laidTrains, timetable))
                return laid;
        }
    return laid;  // the slowest and longest: holding may slip through
}

// ---------------------------------------------------------------------------------------------------
// Triggers and scenery

struct Trigger {
    // Kept beside the finished JSON so that the triggers can be sorted without reading the text
    // back.
    float distance;
    std::string text;
};

std::string Monster(Random& random, const char* tag, int distance) {
    const char* side = random.Value() < 0.5f ? "left" : "right";
    // Drawn one after the other, the colour first, as the shipped levels were: the operands of one
    // expression may be evaluated in either order.
    const char* color = Pick(random, kMonsterColors);
    const int offset = random.Range(13, 14);
    std::string monster =
        "{\"side\": " + Quoted(side) + ", \"offset\": " + Num(offset) + ", \"color\": " + Quoted(color);
    if (random.Value() < 0.2f) monster += ", \"scale\": 1.2";
    return "{\"tag\": " + Quoted(tag) + ", \"distance\": " + Num(distance) + ", \"monster\": " + monster +
           "}}";
}

// Monsters stand midway along stretches free of crossings.
std::vector<Trigger> MakeTriggers(Random& random, const std::vector<Crossing>& crossings, float camera,
                                  float finish) {
    std::vector<int> spots;
    float previous = 0.0f;
    for (size_t i = 0; i <= crossings.size(); ++i) {
        // The stretches run from the track's start to the first crossing, between neighbours, and
        // from the last crossing to the camera trigger. Crossings at 65 and 145 leave 80, at least
        // the 56 required, so a monster may stand at 105; a gap of 50 is passed over.
        const float next = i < crossings.size() ? static_cast<float>(crossings[i].distance) : camera;
        if (next - previous >= 2.0f * kMonsterClearance)
            spots.push_back(static_cast<int>((previous + next) * 0.5f));
        previous = next;
    }
    std::vector<Trigger> triggers;
    const int monsters = std::min(static_cast<int>(spots.size()), random.Value() < 0.55f ? 2 : 1);
    const bool wakeFirst = random.Value() < 0.5f;
    for (int k = 0; k < monsters; ++k) {
        const size_t at = static_cast<size_t>(random.Range(0, static_cast<int>(spots.size()) - 1));
        const int distance = spots[at];
        // Removes the spot so that a second monster cannot stand in the same place.
        spots.erase(spots.begin() + static_cast<long>(at));
        // The first monster's tag depends on wakeFirst and the second gets the other one, so a
        // pair never shares a tag.
        const char* tag = (k == 0) == wakeFirst ? "WobboTrig" : "MouthAnim";
        triggers.push_back({static_cast<float>(distance), Monster(random, tag, distance)});
    }
    triggers.push_back({camera, "{\"tag\": \"CameraTrig\", \"distance\": " + Num(camera) + "}"});
    triggers.push_back({finish, "{\"tag\": \"Finish\", \"distance\": " + Num(finish) + "}"});
    // The monsters were drawn in random order and the camera and finish added last, so the list
    // needs sorting by distance.
    std::sort(triggers.begin(), triggers.end(),
              [](const Trigger& a, const Trigger& b) { return a.distance < b.distance; });
    return triggers;
}

// Out in the fields beyond the houses, clear of every street and railway.
std::vector<std::string> MakeWindmills(Random& random, const TrackGeometry& track,
                                       const std::vector<Crossing>& crossings) {
    std::vector<std::string> mills;
    std::vector<Vec3> placed;
    const int count = random.Range(2, 3);
    // The limit on tries ends the search when little room is left, so a level can have fewer
    // windmills than count, or none.
    for (int attempt = 0; attempt < 60 && static_cast<int>(placed.size()) < count; ++attempt) {
        const float s = random.Range(40.0f, track.length() - 40.0f);
        const float side = random.Value() < 0.5f ? -1.0f : 1.0f;
        const Vec3 right = RightOf(track.Direction(s));
        const Vec3 at = glm::round(track.At(s) + right * (side * random.Range(70.0f, 140.0f)));
        // Checked even though the spot lies at least 70 to the side, because the track may bend
        // back towards it.
        bool clear = track.NearestTo(at) >= 65.0f;
        for (const Crossing& c : crossings)
            clear = clear && PointToSegment(at, c.from, c.to) >= c.halfBand + 15.0f;
        for (const Vec3& other : placed)
            clear = clear && Distance2D(at, other) >= 60.0f;
        // Height and slow are drawn before a refused spot is skipped, so a try takes the same
        // number of draws whether or not it succeeds.
        const int height = random.Range(13, 17);
        const bool slow = random.Value() < 0.3f;
        if (!clear) continue;
        placed.push_back(at);
        // Turned to face the track: on the right of a track heading +z, the mill looks towards -x,
        // a yaw of -90.
        const float yaw = Snap(HeadingOf(-right * side), 5.0f);
        std::string mill =
            "{\"position\": " + Point(at) + ", \"yaw\": " + Num(yaw) + ", \"height\": " + Num(height);
        if (slow) mill += ", \"min\": 40, \"max\": 120";
        mills.push_back(mill + "}");
    }
    return mills;
}

// A closed loop high over the town for the balloons, planes and birds.
std::string MakePath(Random& random, Vec3 low, Vec3 high) {
    const float cx = std::round((low.x + high.x) * 0.5f), cz = std::round((low.z + high.z) * 0.5f);
    const float rx =
        std::round(std::max(150.0f, (high.x - low.x) * 0.5f + 90.0f) + random.Range(0.0f, 40.0f));
    const float rz = std::round(std::max(150.0f, (high.z - low.z) * 0.4f));
    const float kx = std::round(rx * 0.55f), kz = std::round(rz * 0.55f);
    const float y = static_cast<float>(random.Range(65, 90));
    auto anchor = [&](float x, float z, float height, Vec3 handle) {
        const Vec3 p(x, height, z);
        return "{\"position\": " + Point(p) + ", \"handleA\": " + Point(p - handle) +
               ", \"handleB\": " + Point(p + handle) + "}";
    };
    const std::vector<std::string> anchors = {
        anchor(cx + rx, cz, y, Vec3(0, 0, kz)),
        anchor(cx, cz + rz, y + 5.0f, Vec3(-kx, 0, 0)),
        anchor(cx - rx, cz, y, Vec3(0, 0, -kz)),
        anchor(cx, cz - rz, y - 5.0f, Vec3(kx, 0, 0)),
    };
    std::vector<std::string> followers;
    auto follower = [&](const char* kind, float speed, const char* color) {
        followers.push_back("{\"kind\": " + Quoted(kind) + ", \"speed\": " + Num(speed) +
                            ", \"color\": " + Quoted(color) + "}");
    };
    // The colour is drawn before the speed, in statements of their own: the arguments of one call
    // may be evaluated in either order, and the shipped levels were made with the colour first.
    auto balloon = [&] {
        const char* color = Pick(random, kPropColors);
        follower("balloon", Snap(random.Range(3.5f, 4.5f), 0.5f), color);
    };
    auto plane = [&] {
        const char* color = Pick(random, kPropColors);
        follower("plane", std::round(random.Range(20.0f, 24.0f)), color);
    };
    switch (random.Range(0, 3)) {
        case 0:
            balloon();
            balloon();
            break;
        case 1:
            plane();
            break;
        case 2:
            balloon();
            follower("bird", 9, "#f5f5f5");
            follower("bird", 9, "#f5f5f5");
            break;
        default:
            plane();
            balloon();
            break;
    }
    return "        {\n            \"closed\": true,\n            \"anchors\": [\n" +
           Lines(anchors, "                ") + "            ],\n            \"followers\": [\n" +
           Lines(followers, "                ") + "            ]\n        }\n";
}

std::string Street(const Crossing& c) {
    std::string text = "{\"distance\": " + Num(c.distance) + ", \"angle\": " + Num(c.angle) +
                       ", \"length\": " + Num(c.length) + ", \"speed\": " + Num(c.speed);
    // Two lanes are left out of the text, so a street without this key relies on the reader's
    // default.
    if (c.lanes != 2) text += ", \"lanes\": " + Num(c.lanes);
    return text + "}";
}

std::string Train(const Crossing& c) {
    return "{\"distance\": " + Num(c.distance) + ", \"angle\": " + Num(c.angle) +
           ", \"length\": " + Num(c.length) + ", \"speed\": " + Num(c.speed) +
           ", \"wagons\": " + Num(c.wagons) + ", \"startAt\": " + Num(c.startAt) +
           ", \"color\": " + Quoted(c.color) + "}";
}

}  // namespace

// Throws ContentError for a number outside the generated range, for a train that blocks its
// crossing too long, and when the parser refuses the result, so a caller never receives a partial
// level.
std::string GenerateLevel(int number, std::uint64_t seed) {
    const std::string file = std::to_string(number) + ".json";
    if (number < kFirstLevel || number > kLastLevel)
        throw content::ContentError(file + ": the generator makes levels " + std::to_string(kFirstLevel) +
                                    " to " + std::to_string(kLastLevel));
    const float progress =
        static_cast<float>(number - kFirstLevel) / static_cast<float>(kLastLevel - kFirstLevel);
    // Mixes the number into the seed so that levels made from one seed differ. The multiplier is
    // odd, so distinct numbers stay distinct even when the product wraps around 64 bits.
    Random random(seed ^ (0x9e3779b97f4a7c15ULL * static_cast<std::uint64_t>(number)));

    const std::vector<TrackAnchor> anchors =
        MakeTrack(random, 700.0f + 300.0f * progress + random.Range(-25.0f, 25.0f));
    const TrackCurve curve(anchors, false);
    const TrackGeometry track(curve);
    // Rounded down to a whole unit, which keeps the camera trigger on a whole unit too.
    const float finish = std::floor(track.length() - kFinishBeforeEnd);
    const float camera = finish - kCameraBeforeFinish;

    const std::vector<Crossing> crossings =
        MakeCrossings(random, track, progress, camera - kLastCrossingBeforeCamera);
    // If a train measured 40, a run of 260 at speed 27 would leave (260 - 40 - 8) / 27, about 7.9
    // seconds. The generator stops here instead of adjusting the train, so another seed is needed
    // when this throws.
    for (const Crossing& c : crossings)
        if (c.train &&
            (c.length - content::TrainLength(c.wagons) - kTrainBlock) / c.speed < kTrainFreeSeconds)
            throw content::ContentError(file + ": a train at " + Num(c.distance) +
                                        " leaves the crossing free for too short a time");
    const std::vector<Trigger> triggers = MakeTriggers(random, crossings, camera, finish);
    const std::vector<std::string> windmills = MakeWindmills(random, track, crossings);

    Vec3 low, high;
    track.Bounds(low, high);
    const float extent = std::max(high.x - low.x, high.z - low.z);
    // Rounds up to a whole hundred with room around the track: an extent of 760 gives 1460 and
    // then 1500, while 600 gives 1300 and is raised to 1400.
    const float ground = std::max(1400.0f, std::ceil((extent + 700.0f) / 100.0f) * 100.0f);
    // The ranges do not overlap, so the low height stays below the high one.
    const int heightLow = random.Range(6, 9), heightHigh = random.Range(16, 26);

    std::string out = "{\n";
    out += "    \"name\": " + Quoted(kNames[number - kFirstLevel]) + ",\n";
    out += "    \"theme\": " + Num((number - 1) % content::kThemeCount) + ",\n";
    out += "    \"track\": {\n        \"closed\": false,\n        \"anchors\": [\n";
    std::vector<std::string> lines;
    for (const TrackAnchor& a : anchors)
        lines.push_back("{\"position\": " + Point(a.position) + ", \"handleA\": " + Point(a.handleA) +
                        ", \"handleB\": " + Point(a.handleB) + "}");
    out += Lines(lines, "            ") + "        ]\n    },\n";

    // The list is reused, and without clearing it the anchors would be written among the triggers.
    lines.clear();
    for (const Trigger& t : triggers)
        lines.push_back(t.text);
    out += "    \"triggers\": [\n" + Lines(lines, "        ") + "    ],\n";

    std::vector<std::string> streets, trains;
    // Splits the crossings into the two arrays the level format keeps, each still in order of
    // distance.
    for (const Crossing& c : crossings)
        (c.train ? trains : streets).push_back(c.train ? Train(c) : Street(c));
    out += "    \"streets\": [\n" + Lines(streets, "        ") + "    ],\n";
    out += "    \"trains\": [\n" + Lines(trains, "        ") + "    ],\n";
    // The added digit stays below ten, so two levels cannot share a traffic seed: level 12 gets
    // one from 121 to 129.
    out += "    \"traffic\": {\"seed\": " + Num(number * 10 + random.Range(1, 9)) +
           ", \"minGap\": " + Num(progress < 0.5f ? 3.0f : 2.5f) + "},\n";

    out += "    \"scenery\": {\n";
    out += "        \"ground\": {\"size\": " + Num(ground) +
           ", \"color\": " + Quoted(Pick(random, kGroundColors)) + "},\n";
    out += "        \"town\": {\"seed\": " + Num(number) + ", \"street\": 18, \"heights\": [" +
           Num(heightLow) + ", " + Num(heightHigh) + "], \"trees\": true},\n";
    out += "        \"windmills\": [\n" + Lines(windmills, "            ") + "        ]\n    },\n";
    out += "    \"paths\": [\n" + MakePath(random, low, high) + "    ]\n}\n";

    content::ParseLevel(out, file);  // refuses what the game would refuse
    return out;
}

}  // namespace levelgen
