/*
 * BeforeFrame answers whatever advert or panel stands in front and hands over to Drive once none
 * needs a press. Drive samples the track into points, collects cars and trains with the place
 * where their path cuts it, turns them into stretches of track blocked for a span of time, and
 * lets Decide choose between holding and lifting the finger. Crossings are cached per lane and per
 * train, and movers point into those caches, so SampleTrack must run before GatherMovers, and both
 * before AddStretches. NewScene drops everything tied to the old scene. The plan read by ParsePlan
 * or LoadPlan switches on the optional presses.
 */
#include "play/autopilot.h"

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <vector>

#include "game/economy/selection_manager.h"
#include "game/flow/game_play.h"
#include "game/saved/keys.h"
#include "game/saved/saved_progress.h"
#include "platform/input/input.h"
#include "platform/physics/collider.h"
#include "platform/prefs/prefs_access.h"
#include "platform/ui/controls.h"
#include "platform/ui/event_system.h"
#include "platform/ui/press_target.h"
#include "platform/ui/rect_transform.h"

namespace play {
namespace {

using platform::Vec2;
using platform::Vec3;

// Room kept between the tram's body and a car's or train's, beyond touching.
constexpr double kSpaceMargin = 1.0;
// Seconds by which a mover's time on the track is widened, before its earliest arrival and after
// its latest departure.
constexpr double kCarTimeMargin = 0.15;
constexpr double kTrainTimeMargin = 0.25;
// How far ahead the traffic is foreseen: cars only until new ones may have entered their street;
// trains keep their timetable, so further.
constexpr double kCarHorizon = 6.0;
constexpr double kTrainHorizon = 16.0;
// Measure skips movers whose centre lies farther off than this plus their half length, so the
// closest distances in the report keep their last value, or kNever, while nothing is near.
constexpr double kMeasureRange = 40.0;

// The ground plane: world z becomes the y of the result, and code going back to Vec3 puts y into z
// again.
Vec2 Flat(Vec3 v) {
    return {v.x, v.z};
}

// A vector too short to have a direction gives (0, 1), world +z, so callers get a unit vector
// without dividing by zero.
Vec2 Unit(Vec2 v) {
    const float length = std::hypot(v.x, v.y);
    return length > 1e-5f ? v / length : Vec2(0.0f, 1.0f);
}

// Zero for parallel vectors; for two unit vectors its size is the sine of the angle between them,
// which FindCrossing uses.
float Cross(Vec2 a, Vec2 b) {
    return a.x * b.y - a.y * b.x;
}

// A body seen from above.
struct Footprint {
    Vec2 centre, along, across;
    float halfLength, halfWidth;

    // The box's local z is taken as its length and local x as its width. Height is dropped, so
    // bodies at different heights can still overlap here.
    explicit Footprint(const platform::OrientedBox& box)
        : centre(Flat(box.center)),
          along(Unit(Flat(box.axes[2]))),
          across(Unit(Flat(box.axes[0]))),
          halfLength(box.halfExtents.z),
          halfWidth(box.halfExtents.x) {}

    void Corners(Vec2 out[4]) const {
        const Vec2 l = along * halfLength, w = across * halfWidth;
        out[0] = centre + l + w;
        out[1] = centre + l - w;
        out[2] = centre - l - w;
        out[3] = centre - l + w;
    }
    // Measures along the body's own axes and clamps at zero inside it. With half sizes 2 and 1, a
    // point 5 along and 5 across is 3 and 4 outside, so 5 away.
    float DistanceTo(Vec2 p) const {
        const Vec2 d = p - centre;
        const float x = std::max(std::abs(glm::dot(d, along)) - halfLength, 0.0f);
        const float y = std::max(std::abs(glm::dot(d, across)) - halfWidth, 0.0f);
        return std::hypot(x, y);
    }
    // Half the body's shadow on a direction.
    float Reach(Vec2 axis) const {
        return halfLength * std::abs(glm::dot(along, axis)) + halfWidth * std::abs(glm::dot(across, axis));
    }
};

// The gap between two bodies; 0 when they overlap.
double Gap(const Footprint& a, const Footprint& b) {
    bool apart = false;
    // Two rectangles are apart exactly when, on one of their four edge directions, the centres lie
    // farther apart than both reaches together. Bodies that just touch count as overlapping.
    for (Vec2 axis : {a.along, a.across, b.along, b.across})
        apart = apart || std::abs(glm::dot(b.centre - a.centre, axis)) > a.Reach(axis) + b.Reach(axis);
    if (!apart) return 0.0;
    Vec2 ca[4], cb[4];
    a.Corners(ca);
    b.Corners(cb);
    // Between separate rectangles the shortest distance always involves a corner of one, so eight
    // corner distances are enough. Rectangles laid crosswise may overlap with every corner outside
    // the other, which is why the overlap test has to come first.
    float gap = 1e9f;
    for (int i = 0; i < 4; ++i)
        gap = std::min({gap, b.DistanceTo(ca[i]), a.DistanceTo(cb[i])});
    return gap;
}

platform::Ref<platform::BoxCollider> BoxOf(const platform::GameObject& object) {
    return object.GetComponent<platform::BoxCollider>();
}

}  // namespace

// ---------------------------------------------------------------------------------------------------
// Plans

PlanParse ParsePlan(const std::string& text, const std::string& source) {
    // Parsing stops at the first bad line, and the plan returned beside the error keeps what
    // earlier lines set. A repeated setting takes its last value.
    PlanParse result;
    AutopilotPlan& plan = result.plan;
    std::istringstream lines(text);
    std::string line;
    int number = 0;
    while (std::getline(lines, line)) {
        ++number;
        if (const auto hash = line.find('#'); hash != std::string::npos) line.erase(hash);
        std::istringstream words(line);
        std::string word, value, extra;
        // Extraction skips whitespace, carriage returns included, so Windows line ends do no harm
        // to a file read in binary. Lines left empty after the comment is cut still count in the
        // line number.
        if (!(words >> word)) continue;
        const bool hasValue = static_cast<bool>(words >> value);
        const bool hasExtra = static_cast<bool>(words >> extra);
        const std::string at = source + ":" + std::to_string(number) + ": ";
        // Both helpers return an empty string for success and leave the setting untouched on an
        // error.
        auto flag = [&](bool& setting) {
            if (hasValue) return at + word + " takes no value, got \"" + value + "\"";
            setting = true;
            return std::string();
        };
        auto number_ = [&](double& setting, double max) {
            if (!hasValue || hasExtra) return at + word + " needs one number";
            char* end = nullptr;
            // The whole word must be a number: "12x" stops at the x, "nan" fails the comparison
            // with 0 because that test is written negated, and "inf" is above any maximum.
            const double parsed = std::strtod(value.c_str(), &end);
            if (*end != '\0' || !(parsed >= 0) || parsed > max)
                return at + word + ": expected seconds from 0 to " + std::to_string(int(max)) + ", got \"" +
                       value + "\"";
            setting = parsed;
            return std::string();
        };
        std::string error;
        if (word == "garage")
            error = flag(plan.garage);
        else if (word == "second-chance")
            error = flag(plan.secondChance);
        else if (word == "skip")
            error = flag(plan.skip);
        else if (word == "double")
            error = flag(plan.doubleReward);
        else if (word == "free-coins")
            error = flag(plan.freeCoins);
        else if (word == "crash")
            error = flag(plan.crash);
        else if (word == "start-delay")
            error = number_(plan.startDelay, 600);
        else if (word == "outcome-delay")
            error = number_(plan.outcomeDelay, 600);
        else if (word == "levels") {
            // Read as a double first, so that "levels 2.5" is refused instead of being cut to 2.
            // The maximum of a million keeps the conversion to int in range.
            double levels = 0;
            error = number_(levels, 1e6);
            if (error.empty() && levels != std::floor(levels)) error = at + "levels: expected a whole number";
            plan.levels = static_cast<int>(levels);
        } else {
            error = at + "unknown setting \"" + word +
                    "\" (expected garage, second-chance, skip, double, free-coins, crash, start-delay, "
                    "outcome-delay or levels)";
        }
        if (!error.empty()) {
            result.error = error;
            return result;
        }
    }
    return result;
}

PlanParse LoadPlan(const std::string& path) {
    // With an error code the folder test does not throw; a missing path gives false here and is
    // reported when opening fails.
    std::error_code error;
    if (std::filesystem::is_directory(path, error))
        return {{}, path + ": is a folder; --autopilot-plan takes a plan file"};
    std::ifstream in(path, std::ios::binary);
    if (!in) return {{}, path + ": cannot read the plan"};
    // Read in pieces up to the cap: the file may be a device that never ends.
    std::string text;
    std::vector<char> buffer(16 * 1024);
    // The last piece is usually short, which makes read fail although bytes arrived; gcount keeps
    // that tail. The next read on the failed stream yields nothing and ends the loop.
    while (in.read(buffer.data(), static_cast<std::streamsize>(buffer.size())) || in.gcount() > 0) {
        text.append(buffer.data(), static_cast<size_t>(in.gcount()));
        // Checked after each piece, so at most one 16 KB piece beyond the cap is ever held.
        if (text.size() > kMaxPlanBytes)
            return {{}, path + ": more than " + std::to_string(kMaxPlanBytes) + " bytes; a plan is smaller"};
    }
    // A normal end of file sets only the eof and fail bits; bad means the reading itself broke
    // off, and a partial plan must not be parsed.
    if (in.bad()) return {{}, path + ": cannot read the plan"};
    return ParsePlan(text, path);
}

// ---------------------------------------------------------------------------------------------------
// Looking

Autopilot::Autopilot(platform::World& world, platform::SimulatedAdNetwork* ads, AutopilotPlan plan,
                     std::function<bool()> closeAdvert)
    : world_(world), ads_(ads), plan_(plan), closeAdvert_(std::move(closeAdvert)) {
    // Both vectors are cleared and refilled while driving; clearing keeps their capacity, so
    // memory is seldom allocated again.
    movers_.reserve(64);
    blocked_.reserve(256);
}

// Several of these sets and maps are keyed by raw address, and a new object may lie where an old
// one did, so they must be emptied with the scene. The finger's state, a tap waiting for its
// release and levelsEnded_ carry over on purpose, as they span scenes.
void Autopilot::NewScene() {
    scene_ = game::GamePlay::instance;
    tram_ = {};
    spawner_ = {};
    trains_.clear();
    roadStops_.clear();
    sampledTrack_ = nullptr;
    laneCrossings_.clear();
    trainCrossings_.clear();
    met_.clear();
    shownSince_.clear();
    done_.clear();
    garage_ = GarageStep::Closed;
    wasCrashed_ = false;
    report_ = {};
    report_.level = game::Advanced(world_.System<platform::Prefs>().store().GetInt(game::key::LevelIndex));
    // Comes last, so the callback sees the fresh report and can change the plan before any press
    // in this scene.
    if (onSceneStart) onSceneStart();
}

bool Autopilot::Shown(const platform::Ref<platform::GameObject>& panel) const {
    return panel && panel->activeInHierarchy();
}

bool Autopilot::After(const void* what, double seconds) {
    const double now = world_.time().unscaledTimeAsDouble;
    // emplace keeps an existing entry, so the clock starts at the first question about `what`, not
    // at each one. First asked at 10.0 with 0.3 seconds, the answer turns true at 10.3; with 0
    // seconds it is true at once. The 1e-9 below absorbs rounding, and unscaled time runs on while
    // the game is paused.
    const double since = shownSince_.emplace(what, now).first->second;
    return now - since + 1e-9 >= seconds;
}

void Autopilot::SampleTrack() {
    const platform::Track* track = tram_->track().get();
    // Crossings are computed from the sampled points, so a change of track throws away both caches
    // with them.
    if (track == sampledTrack_) return;
    sampledTrack_ = track;
    trackPoints_.clear();
    laneCrossings_.clear();
    trainCrossings_.clear();
    const double length = tram_->trackLength();
    // One more point than pieces, the last clamped to the track's end: a length of 10.4 gives 11
    // pieces and points at 0, 1, up to 10, then 10.4.
    const int count = static_cast<int>(std::ceil(length));
    for (int i = 0; i <= count; ++i)
        trackPoints_.push_back(track->PositionAt(std::min(1.0, static_cast<double>(i) / length)));
}

// Tests the pieces in track order on the ground plane, so the crossing nearest the track's start
// wins if the line cuts it more than once. With no cut, `found` stays false and AddStretches
// ignores the mover.
Autopilot::Crossing Autopilot::FindCrossing(Vec3 from3, Vec3 to3) const {
    // The first piece of track that the line from `from` to `to` cuts.
    Crossing crossing;
    const Vec2 from = Flat(from3), to = Flat(to3), line = to - from;
    for (size_t i = 0; i + 1 < trackPoints_.size(); ++i) {
        const Vec2 a = Flat(trackPoints_[i]), b = Flat(trackPoints_[i + 1]), piece = b - a;
        const float denominator = Cross(line, piece);
        // Parallel lines have no single cutting point, and dividing by a value this small would
        // throw the result far off.
        if (std::abs(denominator) < 1e-6f) continue;
        // Both are fractions from 0 to 1. For a line from (0, 0) to (10, 0) and a piece from (4,
        // -0.5) to (4, 0.5) the denominator is 10, giving 0.4 along the line and 0.5 on the piece;
        // as piece 7 that is track distance 7.5.
        const float along = Cross(a - from, piece) / denominator;  // on the line
        const float on = Cross(a - from, line) / denominator;      // on the piece
        // Crossings lie on whole distances, where two pieces meet: either piece may claim the point.
        constexpr float kSlack = 1e-3f;
        if (along < -kSlack || along > 1.0f + kSlack || on < -kSlack || on > 1.0f + kSlack) continue;
        crossing.found = true;
        crossing.distance = static_cast<double>(i) + on;
        crossing.point = platform::Vec3(a.x + piece.x * on, 0.0f, a.y + piece.y * on);
        const Vec2 track = Unit(piece), path = Unit(line);
        // AddStretches divides by the sine. The floor of 0.2 keeps a path nearly parallel to the
        // track from blocking an endless stretch.
        crossing.sine = std::max(0.2, static_cast<double>(std::abs(Cross(track, path))));
        crossing.cosine = std::abs(glm::dot(track, path));
        return crossing;
    }
    return crossing;
}

void Autopilot::GatherMovers() {
    movers_.clear();
    if (!spawner_) {
        spawner_ = world_.FindObjectOfType<platform::TrafficSpawner>();
        laneCrossings_.clear();
    }
    // A differing size means the cache was cleared or the lanes changed. It is rebuilt whole
    // before any car is read, because movers keep pointers into this vector. A lane counts as the
    // straight line between its first and last point.
    if (spawner_ && laneCrossings_.size() != spawner_->lanes.size()) {
        laneCrossings_.clear();
        for (const platform::TrafficLane& lane : spawner_->lanes)
            laneCrossings_.push_back(FindCrossing(lane.points().front(), lane.points().back()));
    }
    // Trains are searched for again when none are known or a known one is gone; the road stops are
    // refreshed only along with them.
    bool stale = trains_.empty();
    for (const auto& train : trains_)
        stale = stale || !train;
    if (stale) {
        trains_ = world_.FindObjectsOfType<game::TrainMove>();
        roadStops_ = world_.FindObjectsOfType<game::CrossingTraffic>();
    }
    // Whether a car on `lane` at `distance` has a railway ahead that is closed to it now or may close
    // before the traffic's horizon, seen from the trains and the lamps as a player sees them.
    auto mayWait = [this](int lane, float distance) {
        for (const auto& stops : roadStops_) {
            if (!stops || !stops->ClosedWithin(static_cast<float>(kCarHorizon))) continue;
            for (const auto& crossing : stops->crossings())
                if (crossing.lane == lane && crossing.distance > distance) return true;
        }
        return false;
    };
    if (spawner_) {
        for (const auto& ref : spawner_->cars()) {
            // Cars marked waiting or inactive are no obstacle and are left out.
            if (!ref || ref->waiting || !ref->gameObject().activeInHierarchy()) continue;
            const platform::TrafficCar& car = *ref;
            const auto box = BoxOf(car.gameObject());
            if (!box || car.lane < 0 || car.lane >= static_cast<int>(laneCrossings_.size())) continue;
            const Footprint body(box->WorldBox());
            Mover m;
            m.centre = Vec3(body.centre.x, 0.0f, body.centre.y);
            m.heading = Vec3(body.along.x, 0.0f, body.along.y);
            m.speed = std::max(0.0f, car.speed);
            // A slowed car may speed up again, so its earliest arrival is reckoned from the larger
            // speed: one doing 2 with a cruise speed of 8 counts as 8.
            m.topSpeed = std::max(car.speed, car.cruiseSpeed);
            m.halfLength = body.halfLength;
            m.halfWidth = body.halfWidth;
            m.crossing = &laneCrossings_[static_cast<size_t>(car.lane)];
            // Half a car length is taken off, so a stop still counts as ahead until car.distance
            // is that far past it.
            m.mayWait = mayWait(car.lane, car.distance - car.length * 0.5f);
            m.id = &car;
            movers_.push_back(m);
        }
    }

    for (const auto& ref : trains_) {
        if (!ref || !ref->gameObject().activeInHierarchy() || !ref->target || !ref->startposition) continue;
        const game::TrainMove& train = *ref;
        const auto box = BoxOf(train.gameObject());
        if (!box) continue;
        const Footprint body(box->WorldBox());
        Mover m;
        m.train = true;
        m.id = &train;
        m.lineStart = train.startposition->position();
        m.lineEnd = train.target->position();
        const Vec3 origin = train.transform().position();
        const Vec2 toEnd = Flat(m.lineEnd - origin);
        const Vec2 heading = Unit(Flat(m.lineEnd - m.lineStart));
        m.heading = Vec3(heading.x, 0.0f, heading.y);
        m.centre = Vec3(body.centre.x, 0.0f, body.centre.y);
        m.centreOffset = glm::dot(body.centre - Flat(origin), heading);
        // A train at the end of its line, or stopped after a crash, stands still.
        m.speed = train.enabled() && glm::dot(toEnd, heading) > 0.01f ? std::max(0.0f, train.speed) : 0.0;
        m.topSpeed = m.speed;
        m.halfLength = body.halfLength;
        m.halfWidth = body.halfWidth;
        // Each train's line is intersected once, when the train is first seen. Elements of an
        // unordered_map keep their address when it grows, so pointers held by earlier movers stay
        // valid as later trains are added.
        auto [it, added] = trainCrossings_.try_emplace(&train);
        if (added) {
            // The line is lengthened by four half lengths behind its start and four units past its
            // end, so that a track cut just outside the line, where the train's body can still
            // reach, is found too.
            const Vec3 back = m.lineStart - m.heading * static_cast<float>(4.0 * m.halfLength);
            it->second = FindCrossing(back, m.lineEnd + m.heading * 4.0f);
        }
        m.crossing = &it->second;
        movers_.push_back(m);
    }
}

// Appends to blocked_ entries of track from, track to, start and end, the times in seconds from
// now. One mover may add several overlapping ones; none replaces another.
void Autopilot::AddStretches(const Mover& m, double tramHalfWidth) {
    const Crossing& c = *m.crossing;
    if (!c.found) return;
    // While the mover's centre is within `reach` of the crossing along its path, its body may touch
    // the tram's; meanwhile it covers the track within `halfStretch` of the crossing.
    const double reach =
        (tramHalfWidth + m.halfLength * c.sine + m.halfWidth * c.cosine) / c.sine + kSpaceMargin;
    const double halfStretch =
        reach * c.cosine + m.halfLength * c.cosine + m.halfWidth * c.sine + kSpaceMargin;
    // For a right-angled crossing at 50, a tram half width of 1 and a car with half length 2 and
    // half width 1, reach is 4 and halfStretch 2, so the track from 48 to 52 is blocked. The
    // tram's own length is not included; Drive passes it to Decide as motion.halfLength.
    const double from = c.distance - halfStretch, to = c.distance + halfStretch;
    const double horizon = m.train ? kTrainHorizon : kCarHorizon;
    // Beyond what can be foreseen, standing on a crossing is never safe.
    blocked_.push_back({from, to, horizon, kNever});

    const Vec2 heading = Unit(Flat(m.heading));
    const double margin = m.train ? kTrainTimeMargin : kCarTimeMargin;
    // Arrival is reckoned with the fast speed and departure with the slow one, so the real pass
    // falls inside the window. A car doing 10 at its top speed gets 10.8 and 8.7; a train doing 20
    // gets 20.5 and 19.6. The added constant keeps `fast` above zero.
    const double fast = m.train ? m.speed * 1.02 + 0.1 : m.topSpeed * 1.05 + 0.3;
    const double slow = m.train ? m.speed * 0.98 : std::max(0.0, m.speed * 0.9 - 0.3);
    double along = glm::dot(Flat(m.centre - c.point), heading);  // negative while it comes closer
    if (m.mayWait) {
        // It comes no sooner than at full speed, and may stand on the track in a queue for the rails.
        if (along < reach)
            blocked_.push_back({from, to, std::max(0.0, (-reach - along) / fast - margin), kNever});
        return;
    }
    // A mover standing within reach blocks the crossing from now on. One standing farther away
    // adds nothing beyond the stretch past the horizon. This return also keeps a zero speed out of
    // the divisions below.
    if (m.speed < 0.05) {
        if (std::abs(along) < reach) blocked_.push_back({from, to, 0.0, kNever});
        return;
    }
    if (along < reach) {
        // With reach 4, a car 24 units short of the crossing and speeds 10.8 and 8.7, the window
        // runs from 20 / 10.8 - 0.15, about 1.7 seconds, to 28 / 8.7 + 0.15, about 3.4. Once the
        // car is within reach, the start clamps to 0.
        const double start = std::max(0.0, (-reach - along) / fast - margin);
        // A car so slow that its low estimate is almost nothing has no foreseeable departure, so
        // the stretch stays blocked for good.
        const double end = slow > 0.05 ? (reach - along) / slow + margin : kNever;
        blocked_.push_back({from, to, start, end});
    }
    if (!m.train) return;
    // Its next runs: at the end of its line it jumps back to the start and comes again. Its box's
    // centre trails its origin by the same amount on every run.
    const double startAlong = glm::dot(Flat(m.lineStart - c.point), heading) + m.centreOffset;
    // Signed like `along`: where the box's centre stands relative to the crossing at the end of
    // the line, negative when short of it.
    const double endAlong = glm::dot(Flat(m.lineEnd - c.point), heading) + m.centreOffset;
    // The front meets the volume at the end of the line a unit before the end.
    const double runTime = (endAlong - 1.0 - m.halfLength - startAlong) / m.speed;
    // The loop below advances by runTime, so a zero or negative value would never end it and a
    // tiny one would flood blocked_.
    if (runTime <= 0.1) return;
    // jumpAt is the time until a jump back to the start. At speed 20 with half length 10,
    // startAlong -100, endAlong 111 and the train now on the crossing, a run takes 10 seconds and
    // the jumps fall at 5 and 15; 25 is past the horizon, so two windows are added.
    for (double jumpAt = (endAlong - 1.0 - m.halfLength - along) / m.speed; jumpAt < kTrainHorizon;
         jumpAt += runTime) {
        const double start = std::max(0.0, jumpAt + (-reach - startAlong) / fast - margin);
        const double end = jumpAt + (reach - startAlong) / slow + margin;
        blocked_.push_back({from, to, start, end});
    }
}

// Only fills the report; nothing here influences the driving.
void Autopilot::Measure(const game::SplineFollower& tram) {
    const auto box = BoxOf(tram.gameObject());
    if (!box || !tram.gameObject().activeInHierarchy()) return;
    const Footprint body(box->WorldBox());
    for (const Mover& m : movers_) {
        if (glm::distance(Flat(m.centre), body.centre) > kMeasureRange + m.halfLength) continue;
        // The untyped id is cast back by the train flag, so GatherMovers must set the two
        // together.
        const auto& object = m.train ? static_cast<const game::TrainMove*>(m.id)->gameObject()
                                     : static_cast<const platform::TrafficCar*>(m.id)->gameObject();
        const auto moverBox = BoxOf(object);
        if (!moverBox) continue;
        const double gap = Gap(body, Footprint(moverBox->WorldBox()));
        double& closest = m.train ? report_.closestTrain : report_.closestCar;
        closest = std::min(closest, gap);
        // The insertion succeeds once per mover, so a car that stays near for many frames counts
        // as met once in a scene.
        if (gap < kMetDistance && met_.insert(m.id).second) ++(m.train ? report_.trainsMet : report_.carsMet);
    }
}

// ---------------------------------------------------------------------------------------------------
// Acting

void Autopilot::Hold(bool down) {
    // An event goes out only when the state changes, so callers may ask for the same state every
    // frame.
    if (down == holding_) return;
    auto& input = world_.System<platform::Input>();
    const Vec2 centre = input.screenSize() * 0.5f;
    if (down) {
        input.PointerDown(centre);
    } else {
        input.PointerUp(centre);
        // Releases count from the first held frame until the win or loss is recorded, not on menus
        // or result panels.
        if (report_.started && !report_.ended()) ++report_.releases;
    }
    holding_ = down;
}

bool Autopilot::Tap(const std::string& handler) {
    // There is one finger: a held one is lifted first and the tap reported as not made. Callers
    // must therefore advance their own state only when this returns true, and ask again in a later
    // frame.
    if (holding_) {
        Hold(false);
        return false;
    }
    const platform::PressTarget target = platform::FindPressTarget(world_, handler);
    if (!target.found) return false;
    world_.System<platform::Input>().PointerDown(target.position);
    // The press is lifted at the start of the next BeforeFrame, which then does nothing else.
    tapRelease_ = target.position;
    return true;
}

// Needs a live panel, as it is used without a check; the caller asks Shown first.
bool Autopilot::TapButtonUnder(const platform::Ref<platform::GameObject>& panel) {
    if (holding_) {
        Hold(false);
        return false;
    }
    auto& events = world_.System<platform::EventSystem>();
    for (const auto& button : panel->GetComponentsInChildren<platform::Button>()) {
        if (!button->IsInteractable()) continue;
        const auto rect = button->gameObject().GetComponent<platform::RectTransform>();
        if (!rect) continue;
        const Vec2 centre = rect->ScreenRect().center();
        const auto reached = events.HandlerAt(centre);
        // The event system must deliver a press at the centre to this very button. One covered by
        // something else is passed over for the next.
        if (!reached || &reached->gameObject() != &button->gameObject()) continue;
        world_.System<platform::Input>().PointerDown(centre);
        tapRelease_ = centre;
        return true;
    }
    return false;
}

void Autopilot::EndLevel(bool won) {
    // Called on every frame the result panel shows; the first call sets won or lost, so the count
    // and the callback happen once per level.
    if (report_.ended()) return;
    (won ? report_.won : report_.lost) = true;
    ++levelsEnded_;
    if (onLevelEnd) onLevelEnd(report_);
}

// One player's look at the screen each frame, in the order a player meets things: a tap to lift, a
// new scene, an advert over the game, the panels (tutorial, second chance, win, lose, menu, garage),
// then the drive. Kept as one list so the order of those checks stays visible.
void Autopilot::BeforeFrame() {
    if (tapRelease_) {
        world_.System<platform::Input>().PointerUp(*tapRelease_);
        tapRelease_.reset();
        return;
    }
    const auto game = game::GamePlay::instance;
    // Runs before any panel is looked at, so timers and one-off marks from the old scene cannot
    // affect the new one.
    if (game && (!scene_ || scene_.get() != game.get())) NewScene();

    if (ads_) {
        const platform::AdOverlay advert = ads_->Overlay();
        if (advert.showing) {
            // A rewarded video pays only when watched to its end.
            const bool watched = advert.format != platform::AdFormat::Rewarded || advert.secondsLeft <= 0.0f;
            // The finger is lifted in one frame and the advert closed in a later one. While an
            // advert shows, nothing behind it is touched.
            if (holding_)
                Hold(false);
            else if (advert.closeVisible && watched && closeAdvert_)
                closeAdvert_();
            return;
        }
    }
    // levelsEnded_ is not reset by a new scene, so once the limit is reached the autopilot stays
    // idle unless the plan changes.
    if (!game || (plan_.levels > 0 && levelsEnded_ >= plan_.levels)) {
        Hold(false);
        return;
    }
    game::GamePlay& g = *game;
    auto shownFor = [&](const platform::Ref<platform::GameObject>& panel, double seconds) {
        if (!Shown(panel)) {
            shownSince_.erase(panel.get());
            return false;
        }
        return After(panel.get(), seconds);
    };
    // True the first time in a scene. Callers erase the mark again when the tap did not go out, so
    // a failed press is not taken for a made one.
    auto once = [&](const std::string& what) { return done_.insert(what).second; };

    if (Shown(g._rewardedVideoPanel)) {
        if (shownFor(g._rewardedVideoPanel, 0.3))
            TapButtonUnder(g._rewardedVideoPanel);
        else
            Hold(false);
        return;
    }
    // Checked ahead of the tutorial, the results and the menu, so none of them is answered while
    // the game clock stands still.
    if (world_.time().timeScale == 0.0f) {
        Hold(false);
        Tap("GamePlay.Resume");
        return;
    }
    if (Shown(g.InstructionPanel)) {
        if (shownFor(g.InstructionPanel, 0.3))
            Tap("GamePlay.ResumeTUT");
        else
            Hold(false);
        return;
    }
    const auto selection = game::SelectionManager::instance;
    if (selection && Shown(selection->TramUnlockPanel)) {
        // Marks the purchase only when the tap went out; Garage then goes on to select the tram.
        if (shownFor(selection->TramUnlockPanel, 0.5) && Tap("SelectionManager.TramSelectionLateBtn"))
            garage_ = GarageStep::Bought;
        return;
    }
    if (Shown(g.tramSelectionPanel)) {
        Garage();
        return;
    }
    if (Shown(g.LevelComplete)) {
        Hold(false);
        EndLevel(true);
        if (plan_.doubleReward && shownFor(g.LevelComplete, plan_.outcomeDelay) && once("double")) {
            if (!Tap("StoreManager.DoubleReward")) done_.erase("double");
            return;
        }
        // Leaves half a second after the doubling press: with the default delay of 0.6, Next is
        // pressed 1.1 seconds in at the earliest.
        const double wait = plan_.outcomeDelay + (plan_.doubleReward ? 0.5 : 0.0);
        if (shownFor(g.LevelComplete, wait)) Tap("GamePlay.Next");
        return;
    }
    if (Shown(g.LevelFailPanel)) {
        Hold(false);
        EndLevel(false);
        if (plan_.skip && shownFor(g.LevelFailPanel, plan_.outcomeDelay) && once("skip")) {
            if (!Tap("GamePlay.SkipLevel")) done_.erase("skip");
            return;
        }
        // Without a video to skip with, try again.
        const double wait = plan_.outcomeDelay + (plan_.skip ? 2.0 : 0.0);
        if (shownFor(g.LevelFailPanel, wait)) Tap("GamePlay.Restart");
        return;
    }
    if (Shown(g.saveMePabel)) {
        Hold(false);
        // The crash count is part of the mark, so every counted crash gets its own one press
        // instead of one for the whole scene.
        if (plan_.secondChance && shownFor(g.saveMePabel, 0.4) &&
            once("second chance " + std::to_string(report_.crashes))) {
            if (!Tap("GamePlay.SaveMebtn")) done_.erase("second chance " + std::to_string(report_.crashes));
        }
        return;  // otherwise the countdown runs out
    }
    if (Shown(g.mainMenu) && !Shown(g.GamePanel)) {
        if (plan_.freeCoins && shownFor(g.mainMenu, 0.5) && once("free coins")) {
            if (!Tap("StoreManager.RewardedAdCoins")) done_.erase("free coins");
            return;
        }
        // garage_ leaves Closed on a successful tap, so the garage is opened once per scene.
        if (plan_.garage && garage_ == GarageStep::Closed && shownFor(g.mainMenu, 0.5)) {
            if (Tap("GamePlay.StoreBtn")) garage_ = GarageStep::Open;
            return;
        }
        // The extra 0.6 outlasts the 0.5 second waits above. Without it, a start delay of 0 would
        // begin the drive before the coins or garage button had been pressed.
        if (!shownFor(g.mainMenu, plan_.startDelay + (plan_.garage || plan_.freeCoins ? 0.6 : 0.0))) {
            Hold(false);
            return;
        }
    }
    Drive();
}

void Autopilot::Garage() {
    Hold(false);
    const auto selection = game::SelectionManager::instance;
    if (!selection) return;
    // After a purchase the steps are select, then back. Each moves on only when its tap went out,
    // so a failed one is repeated next frame.
    if (garage_ == GarageStep::Bought) {
        if (Tap("GamePlay.Select")) garage_ = GarageStep::Finished;
        return;
    }
    if (garage_ == GarageStep::Finished ||
        (selection->noEnoughCoins && selection->noEnoughCoins->gameObject().activeInHierarchy())) {
        if (Tap("GamePlay.backBtn")) garage_ = GarageStep::Finished;
        return;
    }
    // The next tram on sale: browse right past the ones owned.
    if (Tap("SelectionManager.TramBuy")) return;
    // Reached when no buy button could be pressed. Buying itself leaves garage_ alone; the unlock
    // panel handled in BeforeFrame sets it to Bought.
    if (Tap("SelectionManager.RightButton")) return;
    // With nothing to buy and no way further right, it leaves, and Finished keeps the menu from
    // opening the garage again.
    if (Tap("GamePlay.backBtn")) garage_ = GarageStep::Finished;
}

void Autopilot::Drive() {
    if (!tram_ || !tram_->gameObject().activeInHierarchy())
        tram_ = world_.FindObjectOfType<game::SplineFollower>();
    if (!tram_ || !tram_->HasTrack()) {
        Hold(false);
        return;
    }
    game::SplineFollower& tram = *tram_;
    const double now = world_.time().timeAsDouble;
    // A crash drops `follow` while the follower stays on; the tutorial stop and the finish switch it off.
    const bool crashed = tram.enabled() && !tram.follow;
    // Comparing with the last frame counts a crash once however long it lasts, and a revival once
    // when following resumes.
    if (crashed && !wasCrashed_) {
        ++report_.crashes;
        if (report_.crashes == 1 && report_.started) report_.endedAt = now;
    }
    if (wasCrashed_ && !crashed) ++report_.revived;
    wasCrashed_ = crashed;
    report_.levelEnd = report_.levelEnd || tram.levelEnd;
    // endedAt not being past startedAt stands for "no end recorded yet", so the finish time is
    // taken on the first frame after the follower stops and is not overwritten. A run with a crash
    // keeps the crash time.
    if (tram.levelEnd && !tram.enabled() && report_.started && report_.endedAt <= report_.startedAt &&
        report_.crashes == 0)
        report_.endedAt = now;

    SampleTrack();
    GatherMovers();
    // Comes before the exits below, so the frame of a crash still enters the closest distances.
    if (report_.started && !report_.ended()) Measure(tram);
    if (!tram.enabled() || !tram.follow || tram.levelEnd || crashed) {
        Hold(false);
        return;
    }
    const auto box = BoxOf(tram.gameObject());
    const platform::OrientedBox body = box ? box->WorldBox() : platform::OrientedBox{};
    blocked_.clear();
    for (const Mover& m : movers_)
        AddStretches(m, body.halfExtents.x);
    TramMotion motion;
    motion.distance = tram.distance();
    motion.speed = tram.tempSpeed;
    motion.acceleration = tram.acceleration;
    motion.topSpeed = tram.followSpeed;
    motion.halfLength = body.halfExtents.z;
    // A planned crash holds without asking Decide at all.
    const bool hold =
        plan_.crash || Decide(motion, blocked_, static_cast<double>(world_.time().unscaledDeltaTime)).hold;
    // The level's clock starts at the first held frame, so time spent on the menu is not part of
    // it.
    if (hold && !report_.started) {
        report_.started = true;
        report_.startedAt = now;
    }
    Hold(hold);
}

}  // namespace play
