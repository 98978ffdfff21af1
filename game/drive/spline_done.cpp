/*
 * Evaluates a path of cubic curves between anchors, either by t from 0 to 1 or by distance in
 * world units. Distances come from walking the path in small steps of t and adding up the straight
 * pieces; the steps are kept in one table, which is rebuilt when the path or the step size differs
 * from what it was made for. Positions are computed from the anchors, while forwards are blended
 * from pointList, so the samples must exist before a forward is asked for. Awake measures the
 * length and then fills the samples; after an edit SetDirty refreshes both and tells the
 * listeners.
 */
#include "game/drive/spline_done.h"

#include <algorithm>
#include <cmath>
#include <sstream>
#include <stdexcept>

#include "platform/core/log.h"
#include "platform/scene/game_object.h"
#include "platform/time/time.h"

namespace game {
namespace {

using platform::Distance;
using platform::Lerp;
using platform::Normalize;
using platform::SameBits;

// Below this the repeated addition t += step stops moving t short of 1 and the walks never end.
constexpr float kMinStep = 1.0f / 16777216.0f;
// A sample list larger than this is a mistake in the density, not a path.
constexpr float kMaxPointAmount = 1'000'000.0f;
// Step in t for measuring the length and for the follower, about a hundred steps over the path.
// Sharing one value lets these callers share the walk table, which holds a single step size at a
// time.
constexpr float kEditStep = 0.01f;
// A walk of more steps than this is not kept (a table of megabytes); it is walked anew on each call.
constexpr float kMaxTableSamples = 100'000.0f;

}  // namespace

// ---------------------------------------------------------------------------------------------------
// The event

int SplineDone::DirtyEvent::AddListener(Listener listener) {
    // Ids count up and are not reused after a removal, so an old id cannot remove a later
    // listener.
    listeners_.emplace_back(nextId_, std::move(listener));
    return nextId_++;
}

void SplineDone::DirtyEvent::RemoveListener(int id) {
    std::erase_if(listeners_, [id](const auto& entry) { return entry.first == id; });
}

void SplineDone::DirtyEvent::Raise(SplineDone& sender) const {
    // A copy, so that a listener may remove itself or others while the event runs.
    const auto listeners = listeners_;
    // The loop runs over the copy, so a listener removed during the event is still called in this
    // round, and one added waits for the next.
    for (const auto& [id, listener] : listeners)
        if (listener) listener(sender);
}

// ---------------------------------------------------------------------------------------------------
// Checks

std::string SplineDone::Name() const {
    return "SplineDone on '" + gameObject().name() + "'";
}

const Anchor& SplineDone::AnchorAt(int index, const char* operation, float t) const {
    const int count = static_cast<int>(anchorList.size());
    // The range is tested before the element is read; an empty pointer inside the range counts as
    // a missing anchor too.
    if (index < 0 || index >= count || !anchorList[static_cast<size_t>(index)]) {
        std::ostringstream out;
        out << Name() << ": " << operation << "(" << t << ") needs anchor " << index << " of "
            << (closedLoop ? "a closed" : "an open") << " path with " << count << " anchor"
            << (count == 1 ? "" : "s");
        if (index >= 0 && index < count) out << ", and that anchor is empty";
        throw std::out_of_range(out.str());
    }
    return *anchorList[static_cast<size_t>(index)];
}

void SplineDone::RequireStep(float stepSize, const char* operation) const {
    // Written as a test for the good case, so that NaN, which fails every comparison, goes on to
    // the throw.
    if (stepSize >= kMinStep) return;
    std::ostringstream out;
    out << Name() << ": " << operation << " needs a stepSize of at least " << kMinStep << ", got "
        << stepSize;
    throw std::invalid_argument(out.str());
}

void SplineDone::RequirePoints(const char* operation) const {
    if (pointList.empty())
        throw std::out_of_range(Name() + ": " + operation + " needs samples; pointList is empty");
}

// ---------------------------------------------------------------------------------------------------
// Curve evaluation

Vec3 SplineDone::QuadraticLerp(Vec3 a, Vec3 b, Vec3 c, float t) {
    // Repeated blending: two points on the sides a-b and b-c, then one between them. CubicLerp
    // blends two of these results in the same way, which gives a cubic Bézier curve.
    return Lerp(Lerp(a, b, t), Lerp(b, c, t), t);
}

Vec3 SplineDone::CubicLerp(Vec3 a, Vec3 b, Vec3 c, Vec3 d, float t) {
    return Lerp(QuadraticLerp(a, b, c, t), QuadraticLerp(b, c, d, t), t);
}

// The curve leaves the first anchor by its handle B and enters the second by its handle A. local
// is the place on this one curve; t is passed along for the error text alone. The result is
// relative to the path's transform, whose position the caller adds.
Vec3 SplineDone::CurvePoint(int from, int to, float local, float t) const {
    const Anchor& a = AnchorAt(from, "GetPositionAt", t);
    const Anchor& b = AnchorAt(to, "GetPositionAt", t);
    return CubicLerp(a.position, a.handleBPosition, b.handleAPosition, b.position, local);
}

Vec3 SplineDone::GetPositionAt(float t) const {
    const int n = static_cast<int>(anchorList.size());
    // Infinity and NaN are refused first, since the code below turns the floor of a product with t
    // into an int index.
    if (!std::isfinite(t)) {
        std::ostringstream out;
        out << Name() << ": GetPositionAt(" << t << "): t is not a number on the path";
        throw std::out_of_range(out.str());
    }
    // A closed path can do with one anchor, as its only curve runs from that anchor back to
    // itself.
    const int needed = closedLoop ? 1 : 2;
    if (n < needed) {
        std::ostringstream out;
        out << Name() << ": GetPositionAt(" << t << ") needs " << needed << " anchor"
            << (needed == 1 ? "" : "s") << " on " << (closedLoop ? "a closed" : "an open")
            << " path, and it has " << n;
        throw std::out_of_range(out.str());
    }
    const Vec3 origin = transform().position();
    // The end is handled apart: on an open path t = 1 would give whole = n - 1, an index that
    // starts no curve.
    if (t == 1.0f)
        return origin + (closedLoop ? CurvePoint(n - 1, 0, 1.0f, t) : CurvePoint(n - 2, n - 1, 1.0f, t));

    const int curves = n - 1 + (closedLoop ? 1 : 0);
    // The whole part of x picks the curve and the fraction the place on it. With 4 anchors on an
    // open path there are 3 curves, so t = 0.5 gives x = 1.5: halfway from anchor 1 to anchor 2.
    const float x = static_cast<float>(curves) * t;
    const float whole = std::floor(x);
    const float f = x - whole;
    if (whole < 0.0f) {
        std::ostringstream out;
        out << Name() << ": GetPositionAt(" << t << ") reads an anchor before the first: t is below 0";
        throw std::out_of_range(out.str());
    }
    if (whole < static_cast<float>(n - 1)) {
        const int i = static_cast<int>(whole);
        return origin + CurvePoint(i, i + 1, f, t);
    }
    if (closedLoop) return origin + CurvePoint(n - 1, 0, f, t);
    // An open path past its end: the last anchor, as long as anchor i exists.
    if (whole > static_cast<float>(n - 1)) AnchorAt(n, "GetPositionAt", t);
    // Reached when whole equals n - 1. With 3 anchors, t = 1.2 gives x = 2.4 and stays at the last
    // anchor, while t = 1.5 gives 3 and has thrown above.
    return origin + CurvePoint(n - 2, n - 1, 1.0f, t);
}

// The length is a sum of straight pieces, so on a bend it comes out slightly short of the true
// curve, and a smaller step brings it closer.
float SplineDone::GetSplineLength(float stepSize) const {
    RequireStep(stepSize, "GetSplineLength");
    if (WalkTable* table = TableFor(stepSize)) {
        while (!table->finished)
            ExtendWalk(*table);
        // The table's samples stop below t = 1, so the last piece up to the end is added here.
        return table->total + Distance(GetPositionAt(1.0f), table->previous);
    }
    // Too many steps for a table: the same walk without storing it. The first round measures from
    // the start to itself and adds 0.
    Vec3 previous = GetPositionAt(0.0f);
    float t = 0.0f;
    float total = 0.0f;
    do {
        const Vec3 position = GetPositionAt(t);
        total += Distance(position, previous);
        previous = position;
        t += stepSize;
    } while (t < 1.0f);
    return total + Distance(GetPositionAt(1.0f), previous);
}

// ---------------------------------------------------------------------------------------------------
// Samples

void SplineDone::SetupPointList() {
    // The negated comparison also catches NaN.
    if (!(pointAmountPerUnitInCurve > 0.0f) || !std::isfinite(pointAmountPerUnitInCurve)) {
        std::ostringstream out;
        out << Name() << ": pointAmountPerUnitInCurve must be positive, got " << pointAmountPerUnitInCurve;
        throw std::invalid_argument(out.str());
    }
    pointList.clear();
    // splineLength must be up to date before this. A density of 2 over 50 units gives 100, hence a
    // step of 0.01.
    pointAmountInCurve = pointAmountPerUnitInCurve * splineLength;
    if (pointAmountInCurve > kMaxPointAmount) {
        std::ostringstream out;
        out << Name() << ": " << pointAmountInCurve << " samples (" << pointAmountPerUnitInCurve
            << " per unit over " << splineLength << " units) is more than " << kMaxPointAmount;
        throw std::invalid_argument(out.str());
    }
    // A path of length 0 gives a step of infinity: only the samples at 0 and 1.
    const float step = 1.0f / pointAmountInCurve;
    // A NaN length passes the limit test above, and converting it to size_t would be undefined, so
    // room is reserved only for a finite amount.
    if (std::isfinite(pointAmountInCurve)) pointList.reserve(static_cast<size_t>(pointAmountInCurve) + 3);
    for (float t = 0.0f; t < 1.0f; t += step)
        pointList.push_back({t, GetPositionAt(t), Vec3(0.0f), normal});
    // Repeated addition need not land on 1, so the end gets its own sample, at exactly t = 1.
    pointList.push_back({1.0f, GetPositionAt(1.0f), Vec3(0.0f), normal});
    UpdateForwardVectors();
}

void SplineDone::UpdateForwardVectors() {
    RequirePoints("UpdateForwardVectors");
    const size_t last = pointList.size() - 1;
    // Each sample points at the next one, so the last has no direction of its own and borrows one
    // below.
    for (size_t i = 0; i < last; ++i)
        pointList[i].forward = Normalize(pointList[i + 1].position - pointList[i].position);
    if (closedLoop) {
        // On a closed path the last sample lies where the first does, so the heading carries over
        // the seam without a jump.
        pointList[last].forward = pointList[0].forward;
    } else {
        if (last == 0) throw std::out_of_range(Name() + ": UpdateForwardVectors needs a last-but-one sample");
        pointList[last].forward = pointList[last - 1].forward;
    }
}

void SplineDone::UpdatePointList() {
    if (pointList.empty()) return;
    // The samples keep their number and their t; only positions and forwards are renewed. A longer
    // path is therefore sampled more thinly until SetupPointList runs again.
    for (Point& point : pointList)
        point.position = GetPositionAt(point.t);
    UpdateForwardVectors();
}

size_t SplineDone::PreviousIndex(float t, const char* operation) const {
    RequirePoints(operation);
    // The last sample at or before t (the first when t comes before them all): the samples ascend in t.
    const auto after = std::upper_bound(pointList.begin() + 1, pointList.end(), t,
                                        [](float at, const Point& point) { return at < point.t; });
    return static_cast<size_t>(after - pointList.begin()) - 1;
}

Point SplineDone::GetPreviousPoint(float t) const {
    return pointList[PreviousIndex(t, "GetPreviousPoint")];
}

Point SplineDone::GetClosestPoint(float t) const {
    RequirePoints("GetClosestPoint");
    size_t best = 0;
    // Looks at every sample, so the order does not matter here; of two equally near samples the
    // earlier one wins.
    for (size_t i = 1; i < pointList.size(); ++i)
        if (std::fabs(t - pointList[i].t) < std::fabs(t - pointList[best].t)) best = i;
    return pointList[best];
}

Vec3 SplineDone::GetForwardAt(float t) const {
    const size_t i = PreviousIndex(t, "GetForwardAt");
    const Point& p = pointList[i];
    // The wrap keeps the index inside the list when p is the last sample. At t = 1 the blend
    // factor is 0 then, so the first sample has no effect.
    const Point& q = pointList[(i + 1) % pointList.size()];
    const float span = std::fabs(p.t - q.t);
    // Two samples at the same t (a hand-made list) would give 0 / 0: take the earlier one.
    const float f = span > 0.0f ? std::clamp((t - p.t) / span, 0.0f, 1.0f) : 0.0f;
    // The blend is not normalised: between samples that point different ways the result is shorter
    // than 1, so callers who need a unit vector must normalise it.
    return p.forward + (q.forward - p.forward) * f;
}

// ---------------------------------------------------------------------------------------------------
// By distance: the walk from the start, its steps kept in a table

SplineDone::WalkTable* SplineDone::TableFor(float stepSize) const {
    // Returns null when the walk would take more than kMaxTableSamples steps, and the callers then
    // walk without a table. A step of 0.01 gives 1000 here and gets one; 0.000001 gives 0.1 and
    // does not.
    if (!(stepSize * kMaxTableSamples >= 1.0f)) return nullptr;
    WalkTable& table = walk_;
    const Vec3 origin = transform().position();
    // The table is compared with all that GetPositionAt reads: the transform's position,
    // closedLoop and the anchors. Anchors can be changed from outside without SetDirty, so their
    // values are checked on every call instead of trusting a flag.
    bool same = table.valid && SameBits(table.stepSize, stepSize) && SameBits(table.origin, origin) &&
                table.closedLoop == closedLoop && table.anchors.size() == anchorList.size();
    for (size_t i = 0; same && i < anchorList.size(); ++i) {
        const WalkTable::SeenAnchor& seen = table.anchors[i];
        const Anchor* now = anchorList[i].get();
        same = now ? seen.present && SameBits(seen.anchor.position, now->position) &&
                         SameBits(seen.anchor.handleAPosition, now->handleAPosition) &&
                         SameBits(seen.anchor.handleBPosition, now->handleBPosition)
                   : !seen.present;
    }
    if (same) return &table;

    // The table stays invalid until it is filled in completely. If GetPositionAt throws below, the
    // next call starts over rather than using a half-built table.
    table.valid = false;
    table.anchors.clear();
    for (const auto& anchor : anchorList)
        table.anchors.push_back({anchor != nullptr, anchor ? *anchor : Anchor()});
    table.samples.clear();
    table.samples.reserve(static_cast<size_t>(std::ceil(1.0f / stepSize)) + 1);
    table.finite = 0;
    table.previous = GetPositionAt(0.0f);  // a path that cannot be evaluated throws here, as the walk does
    table.nextT = 0.0f;
    table.total = 0.0f;
    table.finished = false;
    table.stepSize = stepSize;
    table.origin = origin;
    table.closedLoop = closedLoop;
    table.valid = true;
    return &table;
}

void SplineDone::ExtendWalk(WalkTable& table) const {
    // One step of the walk below, exactly; an evaluation that throws leaves the table as it was.
    const Vec3 position = GetPositionAt(table.nextT);
    const float d = Distance(position, table.previous);
    table.total += d;
    table.samples.push_back({table.nextT, table.total, d, position});
    // finite counts the samples before the first NaN total. Once one is left out, the two counts
    // no longer match and finite stops growing, which keeps the range searched in WalkTo ordered.
    if (table.finite + 1 == table.samples.size() && !std::isnan(table.total)) ++table.finite;
    table.previous = position;
    table.nextT += table.stepSize;
    table.finished = !(table.nextT < 1.0f);
}

// Finds the first step whose total is at least unitDistance. The table grows only as far as the
// request needs, and a later request for a shorter distance is answered from the samples already
// there.
SplineDone::Walk SplineDone::WalkTo(float unitDistance, float stepSize) const {
    WalkTable* table = TableFor(stepSize);
    if (!table) return WalkFromStart(unitDistance, stepSize);
    auto reached = [&] {
        // After a NaN total the counts differ, so this stays false and the walk runs on to the end
        // of the path.
        return table->finite == table->samples.size() && !table->samples.empty() &&
               table->samples.back().total >= unitDistance;
    };
    while (!table->finished && !reached())
        ExtendWalk(*table);
    // The totals only grow up to the first that is not a number (which no distance reaches): the first
    // sample the walk would have stopped at is found by bisection.
    const auto end = table->samples.begin() + static_cast<long>(table->finite);
    // With totals 0, 1.0 and 2.1, a distance of 1.5 finds the third sample. It overshoots by 0.6,
    // which PositionAlong and ForwardAlong take back.
    const auto found = std::partition_point(
        table->samples.begin(), end,
        [unitDistance](const WalkTable::Sample& s) { return !(s.total >= unitDistance); });
    if (found == end) return {false, table->nextT, table->total, 0.0f, table->previous};
    return {true, found->t, found->total, found->step, found->position};
}

// Must add in the same order and precision as ExtendWalk, so that a distance gives the same answer
// with or without a table.
SplineDone::Walk SplineDone::WalkFromStart(float unitDistance, float stepSize) const {
    Vec3 previous = GetPositionAt(0.0f);
    float t = 0.0f;
    float total = 0.0f;
    do {
        const Vec3 position = GetPositionAt(t);
        const float d = Distance(position, previous);
        total += d;
        if (total >= unitDistance) return {true, t, total, d, position};
        previous = position;
        t += stepSize;
    } while (t < 1.0f);
    return {false, t, total, 0.0f, previous};
}

Vec3 SplineDone::PositionAlong(const Walk& walk, float unitDistance, float stepSize) const {
    // At 0 or less the walk would step back before the start.
    if (unitDistance <= 0.0f) return GetPositionAt(0.0f);
    if (!walk.reached) return GetPositionAt(1.0f);
    // The first sample has a total of 0, so a positive distance is reached at the second one at
    // the earliest. That keeps t - stepSize from falling below 0, where GetPositionAt throws.
    const Vec3 direction = Normalize(walk.position - GetPositionAt(walk.t - stepSize));
    // The total is at or past the distance, so the factor is 0 or negative and moves back along
    // the last piece: 1.5 - 2.1 = -0.6 units.
    return walk.position + (unitDistance - walk.total) * direction;
}

Vec3 SplineDone::ForwardAlong(const Walk& walk, float unitDistance, float stepSize) const {
    if (unitDistance <= 0.0f) return GetForwardAt(0.0f);
    if (!walk.reached) return GetForwardAt(1.0f);
    // Turns the overshoot into a share of the last step: 0.6 over a piece of 1.1 is 0.545, so from
    // t = 0.02 with step 0.01 it reads the forward at about 0.0145. The piece cannot be 0 long,
    // since it carried the total from below the distance up to it.
    return GetForwardAt(walk.t - ((walk.total - unitDistance) / walk.step) * stepSize);
}

// A distance past the end gives the end point; nothing is extended beyond the path.
Vec3 SplineDone::GetPositionAtUnits(float unitDistance, float stepSize) const {
    RequireStep(stepSize, "GetPositionAtUnits");
    if (unitDistance <= 0.0f) return GetPositionAt(0.0f);
    return PositionAlong(WalkTo(unitDistance, stepSize), unitDistance, stepSize);
}

Vec3 SplineDone::GetForwardAtUnits(float unitDistance, float stepSize) const {
    RequireStep(stepSize, "GetForwardAtUnits");
    if (unitDistance <= 0.0f) return GetForwardAt(0.0f);
    return ForwardAlong(WalkTo(unitDistance, stepSize), unitDistance, stepSize);
}

void SplineDone::GetPlacementAtUnits(float unitDistance, float stepSize, Vec3& position,
                                     Vec3& forward) const {
    RequireStep(stepSize, "GetPlacementAtUnits");
    // One walk serves both results. The empty Walk for a distance of 0 or less is not read,
    // because both helpers return the start before looking at it.
    const Walk walk = unitDistance <= 0.0f ? Walk{} : WalkTo(unitDistance, stepSize);
    position = PositionAlong(walk, unitDistance, stepSize);
    forward = ForwardAlong(walk, unitDistance, stepSize);
}

// ---------------------------------------------------------------------------------------------------
// Editing

void SplineDone::AddAnchor() {
    if (anchorList.empty())
        throw std::out_of_range(Name() + ": AddAnchor needs an anchor to copy; the path has none");
    const Anchor& last = AnchorAt(static_cast<int>(anchorList.size()) - 1, "AddAnchor", 0.0f);
    const Vec3 offset(1.0f, 1.0f, 0.0f);
    auto added = std::make_shared<Anchor>();
    added->position = last.position + offset;
    added->handleAPosition = last.handleAPosition + offset;
    added->handleBPosition = last.handleBPosition + offset;
    // splineLength and pointList still describe the path without this anchor until SetDirty is
    // called. The walk table notices the change by itself.
    anchorList.push_back(std::move(added));
}

void SplineDone::RemoveLastAnchor() {
    if (anchorList.empty()) throw std::out_of_range(Name() + ": RemoveLastAnchor: the path has no anchor");
    anchorList.pop_back();
}

void SplineDone::SetAllZZero() {
    for (size_t i = 0; i < anchorList.size(); ++i) {
        // Called for its check alone: it throws on an empty anchor before the next line
        // dereferences it. Anchors earlier in the list have been flattened by then.
        AnchorAt(static_cast<int>(i), "SetAllZZero", 0.0f);
        Anchor& a = *anchorList[i];
        a.position.z = a.handleAPosition.z = a.handleBPosition.z = 0.0f;
    }
}

void SplineDone::SetAllYZero() {
    for (size_t i = 0; i < anchorList.size(); ++i) {
        AnchorAt(static_cast<int>(i), "SetAllYZero", 0.0f);
        Anchor& a = *anchorList[i];
        a.position.y = a.handleAPosition.y = a.handleBPosition.y = 0.0f;
    }
}

void SplineDone::SetDirty() {
    // The length and the samples are renewed before the event, so listeners read the edited path.
    splineLength = GetSplineLength(kEditStep);
    UpdatePointList();
    if (OnDirty.HasListeners()) OnDirty.Raise(*this);
}

void SplineDone::PrintPath() {
    if (!dots) throw std::invalid_argument(Name() + ": PrintPath needs a dots template");
    for (size_t i = 0; i < pointList.size(); ++i) {
        platform::GameObject& dot = Instantiate(*dots, pointList[i].position, platform::IdentityRotation());
        auto& marker = dot.AddComponent<SplinePointMarker>();
        marker.path = Self();
        // The marker stores an index, not a position, so it follows its sample when
        // UpdatePointList moves it.
        marker.index = i;
    }
}

void SplineDone::Awake() {
    // The order matters: SetupPointList works out its number of samples from splineLength.
    splineLength = GetSplineLength(kEditStep);
    SetupPointList();
}

void SplinePointMarker::Update() {
    const SplineDone* spline = path.get();
    // The list may have become shorter since the marker was made; a marker without a sample stays
    // where it is.
    if (spline && index < spline->pointList.size())
        transform().SetPosition(spline->pointList[index].position);
}

// ---------------------------------------------------------------------------------------------------
// Follower

void splineFollower::Start() {
    if (!spline) {
        platform::LogWarning("splineFollower on '", gameObject().name(), "' has no path; it stands still");
        return;
    }
    // The limit at which moveAmount wraps: the length in units, or 1 when moveAmount is a t. It is
    // read once, so a path edited later keeps the old limit here.
    maxMoveAmount = movementType == MovementType::Units ? spline->GetSplineLength(kEditStep) : 1.0f;
}

void splineFollower::Update() {
    if (!spline) return;
    // A path of length 0 has nowhere to go; fmod by 0 would leave moveAmount NaN for good.
    moveAmount =
        maxMoveAmount > 0.0f ? std::fmod(moveAmount + Time().deltaTime * speed, maxMoveAmount) : 0.0f;
    Vec3 position, forward;
    if (movementType == MovementType::Units) {
        // Uses the step that measured maxMoveAmount, so on an unchanged path the frames read the
        // table that Start filled.
        spline->GetPlacementAtUnits(moveAmount, kEditStep, position, forward);
    } else {
        position = spline->GetPositionAt(moveAmount);
        forward = spline->GetForwardAt(moveAmount);
    }
    transform().SetPosition(position);
    // A zero forward (a standing stretch) keeps the heading it had.
    if (Normalize(forward) != Vec3(0.0f)) transform().SetRotation(platform::LookRotation(forward));
}

}  // namespace game
