/*
 * Checks TrackCurve against a slow, independent model of the same Bezier curves. Smooth and Shapes
 * supply the anchors, Reference chops them into tiny chords, and the tests compare lengths, points
 * and directions with it or with figures worked out by hand. Positions along a curve are fractions
 * of its length from 0 to 1: Travel turns a start fraction and a distance into a new fraction,
 * which Evaluate and Direction then take. Shapes are picked by index in several tests, so their
 * order matters.
 */
#include "platform/spline/track_curve.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <stdexcept>
#include <string>
#include <vector>

namespace platform {
namespace {

// Bernstein form, independent of the power basis the curve evaluates with.
glm::dvec3 BezierPoint(const TrackAnchor& from, const TrackAnchor& to, double u) {
    // The curve leaves `from` by its handleB and arrives at `to` by its handleA; the other two
    // handles play no part. At u = 0 only from.position remains, at u = 1 only to.position.
    const double v = 1.0 - u;
    return v * v * v * glm::dvec3(from.position) + 3.0 * v * v * u * glm::dvec3(from.handleB) +
           3.0 * v * u * u * glm::dvec3(to.handleA) + u * u * u * glm::dvec3(to.position);
}

// The curve stepped into fine chords: what lengths and positions are checked against.
class Reference {
public:
    // Needs at least one anchor. points_ and lengths_ grow together, so lengths_[i] is the
    // distance walked to points_[i]. A closed curve has one more piece, from the last anchor back
    // to the first, which the modulo below supplies. Chords cut corners, so the sum comes out
    // slightly short unless stepsPerCurve is large.
    Reference(const std::vector<TrackAnchor>& anchors, bool closed, int stepsPerCurve) {
        const size_t curves = closed ? anchors.size() : anchors.size() - 1;
        points_.push_back(glm::dvec3(anchors[0].position));
        lengths_.push_back(0.0);
        for (size_t c = 0; c < curves; ++c)
            for (int k = 1; k <= stepsPerCurve; ++k) {
                const glm::dvec3 p = BezierPoint(anchors[c], anchors[(c + 1) % anchors.size()],
                                                 static_cast<double>(k) / stepsPerCurve);
                lengths_.push_back(lengths_.back() + glm::length(p - points_.back()));
                points_.push_back(p);
            }
    }
    double Length() const { return lengths_.back(); }
    glm::dvec3 At(double distance) const {
        // Finds the first point beyond the distance, so the wanted place lies on the chord that
        // ends there. The distance must be 0 or more: lengths_[0] is 0, which keeps i at 1 or
        // above and i - 1 valid. Points at equal distances are skipped over.
        const size_t i = static_cast<size_t>(std::upper_bound(lengths_.begin(), lengths_.end(), distance) -
                                             lengths_.begin());
        // At or beyond the full length no point lies further on, so the last one is the answer.
        if (i >= lengths_.size()) return points_.back();
        const double span = lengths_[i] - lengths_[i - 1];
        // Share of the chord already covered: with lengths 4 and 6 around a distance of 4.5, f is
        // 0.25.
        const double f = span > 0.0 ? (distance - lengths_[i - 1]) / span : 0.0;
        return points_[i - 1] + (points_[i] - points_[i - 1]) * f;
    }

private:
    std::vector<glm::dvec3> points_;
    std::vector<double> lengths_;
};

// Handles a third of the way to the neighbours, except where `sharp` puts them on the anchor.
std::vector<TrackAnchor> Smooth(const std::vector<Vec3>& points, bool closed, int sharp = -1) {
    std::vector<TrackAnchor> anchors;
    const int n = static_cast<int>(points.size());
    for (int i = 0; i < n; ++i) {
        // Adding n keeps the index from going negative at i = 0. At an open end the missing
        // neighbour is the point itself, so only one gap is divided by 6 and the handle there
        // covers a sixth of it.
        const Vec3 prev = closed ? points[(i + n - 1) % n] : points[std::max(i - 1, 0)];
        const Vec3 next = closed ? points[(i + 1) % n] : points[std::min(i + 1, n - 1)];
        // Between evenly spaced neighbours next - prev spans two gaps, so a sixth of it is a third
        // of one gap: points at x = 0, 12 and 24 give the middle one handles at 8 and 16.
        const Vec3 along = (next - prev) / 6.0f;
        TrackAnchor a{points[i], points[i] - along, points[i] + along};
        if (i == sharp) a.handleA = a.handleB = points[i];
        anchors.push_back(a);
    }
    return anchors;
}

// About 1.2 km of town: long straights, tight corners, a climb, one corner with handles on the anchor.
std::vector<TrackAnchor> KilometreTrack() {
    return Smooth({{0, 0, 0},
                   {150, 0, 10},
                   {190, 0, 60},
                   {200, 5, 250},
                   {120, 12, 330},
                   {40, 12, 300},
                   {-60, 6, 420},
                   {-20, 0, 560},
                   {180, 0, 600},
                   {260, 0, 520}},
                  false, 5);
}

struct Shape {
    const char* name;
    std::vector<TrackAnchor> anchors;
    bool closed;
};

// Handles given as {} belong to the outer side of an open curve's end anchors, where no piece uses
// them. New shapes belong at the end: indices 0, 1 and 5 are used below.
std::vector<Shape> Shapes() {
    return {
        {"straight, uneven handles",
         {{{0, 0, 0}, {0, 0, 0}, {1, 0, 0}}, {{10, 0, 0}, {9.9f, 0, 0}, {0, 0, 0}}},
         false},
        {"corner with handles on anchors",
         {{{0, 0, 0}, {0, 0, 0}, {0, 0, 0}},
          {{10, 0, 0}, {10, 0, 0}, {10, 0, 0}},
          {{10, 0, 10}, {10, 0, 10}, {}}},
         false},
        {"s-bend", {{{0, 0, 0}, {}, {30, 0, 0}}, {{30, 0, 30}, {0, 0, 30}, {}}}, false},
        {"climbing spiral", Smooth({{0, 0, 0}, {20, 5, 0}, {20, 10, 20}, {0, 15, 20}, {0, 20, 0}}, false),
         false},
        {"one-anchor loop", {{{0, 0, 0}, {-8, 0, 6}, {8, 0, 6}}}, true},
        {"near circle", Smooth({{10, 0, 0}, {0, 0, 10}, {-10, 0, 0}, {0, 0, -10}}, true), true},
        {"kilometre track", KilometreTrack(), false},
    };
}

TEST(TrackCurve, LengthIsWithinFiveHundredthsOfAPercentOfAFineSteppedReference) {
    for (const Shape& shape : Shapes()) {
        const TrackCurve curve(shape.anchors, shape.closed);
        const double reference = Reference(shape.anchors, shape.closed, 200000).Length();
        EXPECT_LT(std::fabs(curve.Length() - reference) / reference, 0.0005) << shape.name;
        // On the closed shapes 0 and 1 are the same place, yet the stretch between them must count
        // as a full lap and not as nothing.
        EXPECT_DOUBLE_EQ(curve.LengthBetween(0.0, 1.0), curve.Length()) << shape.name;
    }
}

TEST(TrackCurve, EvaluateAfterTravelIsWithinAMillimetreOnAKilometreTrack) {
    const auto anchors = KilometreTrack();
    const TrackCurve curve(anchors, false);
    const Reference reference(anchors, false, 100000);
    ASSERT_GT(curve.Length(), 1000.0);
    double worst = 0.0;
    // The second start lies part-way along, so distance has to be measured from inside a piece as
    // well as from an anchor.
    for (double from : {0.0, 0.37}) {
        // Odd steps, so that the checks fall at every kind of place, anchors crossed on the way.
        for (double d = 0.0; from * curve.Length() + d <= curve.Length(); d += 0.731) {
            const double reached = curve.Travel(from, d);
            // The start is located with the curve's own length, so an error in that length counts
            // towards the deviation too.
            const glm::dvec3 expected = reference.At(from * curve.Length() + d);
            worst = std::max(worst, glm::length(glm::dvec3(curve.Evaluate(reached)) - expected));
        }
    }
    EXPECT_LT(worst, 0.001);
}

TEST(TrackCurve, TravelCrossesAnchorsAtTheirDistance) {
    // Two 10-unit straights meeting at a right angle, handles on the anchors.
    const TrackCurve curve(Shapes()[1].anchors, false);
    ASSERT_NEAR(curve.Length(), 20.0, 1e-6);
    const double reached = curve.Travel(0.2, 9.0);  // from 4 units along to 13
    // 4 + 9 = 13 of 20 units is 0.65, which is 3 units past the corner at (10, 0, 0). With handles
    // on the anchors the Bezier parameter runs unevenly: a quarter of the way through the first
    // piece x is 1.5625, not 2.5, so it cannot stand in for distance.
    EXPECT_NEAR(reached, 0.65, 1e-9);
    const Vec3 at = curve.Evaluate(reached);
    EXPECT_NEAR(at.x, 10.0f, 1e-4f);
    EXPECT_NEAR(at.z, 3.0f, 1e-4f);
    EXPECT_NEAR(curve.LengthBetween(0.2, reached), 9.0, 1e-9);
    // The tangent vanishes at the anchors; the direction still points along the track.
    EXPECT_NEAR(glm::distance(curve.Direction(0.0), Vec3(1, 0, 0)), 0.0f, 1e-3f);
    EXPECT_NEAR(glm::distance(curve.Direction(reached), Vec3(0, 0, 1)), 0.0f, 1e-5f);
    EXPECT_NEAR(glm::distance(curve.Direction(1.0), Vec3(0, 0, 1)), 0.0f, 1e-3f);
}

TEST(TrackCurve, AnOpenCurveStopsAtItsEndsAndAClosedOneWraps) {
    struct Case {
        bool closed;
        double from;
        // In multiples of the curve's length, so one table serves both curves.
        double distanceInLengths;
        double expected;
    };
    const auto circle = Shapes()[5].anchors;
    const auto straight = Shapes()[0].anchors;
    for (const Case& c : std::vector<Case>{
             {false, 0.0, 1.0, 1.0},    // exactly to the end
             {false, 0.5, 0.75, 1.0},   // past the end
             {false, 0.5, -0.75, 0.0},  // back past the start
             {false, 0.25, 0.5, 0.75},
             {false, 1.0, 0.0, 1.0},
             {true, 0.75, 0.5, 0.25},
             {true, 0.25, -0.5, 0.75},
             {true, 0.0, 3.0, 0.0},  // whole laps come back to the start
             {true, 0.5, 2.25, 0.75},
         }) {
        const TrackCurve curve(c.closed ? circle : straight, c.closed);
        // The sum of start and distance is clamped on the open curve and wrapped on the closed
        // one: 0.5 + 0.75 gives 1.0 open, while 0.75 + 0.5 gives 0.25 closed and 0.25 - 0.5 gives
        // 0.75.
        EXPECT_NEAR(curve.Travel(c.from, c.distanceInLengths * curve.Length()), c.expected, 1e-9)
            << (c.closed ? "closed " : "open ") << c.from << " + " << c.distanceInLengths;
    }
    const TrackCurve closed(circle, true);
    EXPECT_NEAR(closed.Travel(0.0, closed.Length() * 0.999999), 0.999999, 1e-9);  // no wrap yet
    EXPECT_NEAR(glm::distance(closed.Evaluate(1.0), closed.Evaluate(0.0)), 0.0f, 1e-5f);
    // Half a lap whichever way round it is measured; the result must stay positive although the
    // second fraction is the smaller.
    EXPECT_NEAR(closed.LengthBetween(0.75, 0.25), 0.5 * closed.Length(), 1e-9);
    const TrackCurve open(straight, false);
    EXPECT_NEAR(open.LengthBetween(0.75, 0.25), 0.5 * open.Length(), 1e-9);
    EXPECT_EQ(open.Evaluate(1.5), open.Evaluate(1.0));
}

TEST(TrackCurve, DirectionIsTheUnitTangentPointingForward) {
    for (const Shape& shape : Shapes()) {
        const TrackCurve curve(shape.anchors, shape.closed);
        // Staying within 0.01 and 0.99 leaves room for the 1e-4 on both sides that the next
        // comparison needs.
        for (double f = 0.01; f < 0.99; f += 0.0493) {
            const Vec3 direction = curve.Direction(f);
            // A direction taken from two nearby points, without using the tangent. A dot product
            // above 0.999 allows about 2.6 degrees and also rules out a reversed tangent.
            const Vec3 ahead = glm::normalize(curve.Evaluate(f + 1e-4) - curve.Evaluate(f - 1e-4));
            EXPECT_NEAR(glm::length(direction), 1.0f, 1e-5f) << shape.name << " at " << f;
            EXPECT_GT(glm::dot(direction, ahead), 0.999f) << shape.name << " at " << f;
        }
    }
}

TEST(TrackCurve, NearestFractionFindsThePointBesideTheTrack) {
    const TrackCurve track(KilometreTrack(), false);
    const TrackCurve loop(Shapes()[5].anchors, true);
    for (const TrackCurve* curve : {&track, &loop})
        for (double f : {0.0005, 0.1, 0.3333, 0.5, 0.77, 0.9995}) {
            // Perpendicular to the track and level, so stepping half a unit that way should leave
            // f as the nearest place.
            const Vec3 side = glm::normalize(glm::cross(curve->Direction(f), Vec3(0, 1, 0)));
            const double found = curve->NearestFraction(curve->Evaluate(f) + 0.5f * side);
            // Multiplied by the length, the tolerance is a distance on the track and means the
            // same for both curves.
            EXPECT_NEAR(found * curve->Length(), f * curve->Length(), 1e-3) << f;
        }
    EXPECT_NEAR(track.NearestFraction(Vec3(-50, 0, -50)), 0.0, 1e-9);  // before the start
}

TEST(TrackCurve, RefusesCurvesItCannotMeasure) {
    struct Case {
        const char* why;
        std::vector<TrackAnchor> anchors;
        bool closed;
        const char* message;
    };
    const float inf = std::numeric_limits<float>::infinity();
    for (const Case& c : std::vector<Case>{
             {"one anchor, open", {{{0, 0, 0}, {}, {1, 0, 0}}}, false, "needs at least 2 anchors, got 1"},
             {"no anchor, closed", {}, true, "needs at least 1 anchor, got 0"},
             {"not finite", {{}, {{1, 0, 0}, {NAN, 0, 0}, {}}}, false, "anchors[1].handleA is not finite"},
             {"infinite", {{{0, 0, inf}, {}, {}}, {}}, false, "anchors[0].position is not finite"},
             {"no length",
              {{{2, 2, 2}, {2, 2, 2}, {2, 2, 2}}, {{2, 2, 2}, {2, 2, 2}, {2, 2, 2}}},
              false,
              "no length"},
             {"too long", {{}, {{0, 0, 1e6f}, {0, 0, 1e6f}, {}}}, false, "more than the 100000"},
         }) {
        try {
            TrackCurve curve(c.anchors, c.closed);
            ADD_FAILURE() << c.why << ": accepted";
        } catch (const std::invalid_argument& error) {
            // Looks for a part of the message only, so the rest of the wording may change. Another
            // exception type would not be caught here and would fail the test.
            EXPECT_NE(std::string(error.what()).find(c.message), std::string::npos)
                << c.why << ": " << error.what();
        }
    }
    // A valid curve must still refuse arguments that are not finite.
    const TrackCurve curve(Shapes()[0].anchors, false);
    EXPECT_THROW(curve.Travel(0.0, NAN), std::invalid_argument);
    EXPECT_THROW(curve.Evaluate(INFINITY), std::invalid_argument);
}

}  // namespace
}  // namespace platform
