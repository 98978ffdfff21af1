/*
 * Tests a path of Bézier segments between anchors, and the follower that moves an object along it.
 * The path can be read by parameter t from 0 to 1, worked out from the anchors, or by distance,
 * found by walking the curve in steps of t. Forward directions come from a list of samples
 * instead, and these stay as they were after an edit until SetDirty recomputes them and tells the
 * listeners. PathScene builds a world with one path, and FollowerScene adds a follower to it. The
 * last test measures the walk against a separate curve class.
 */
#include "game/drive/spline_done.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "platform/core/log.h"
#include "platform/scene/world.h"
#include "platform/spline/track_curve.h"
#include "tests/support/comparison_track.h"

namespace game {
namespace {

using platform::Vec3;

// Single precision over a walk of many steps.
constexpr float kNear = 1e-4f;

// The comparison includes the tolerance itself, so passing 0 asks for equal positions.
void ExpectNear(Vec3 actual, Vec3 expected, float tolerance, const std::string& what) {
    EXPECT_LE(glm::distance(actual, expected), tolerance)
        << what << ": (" << actual.x << ", " << actual.y << ", " << actual.z << ") instead of (" << expected.x
        << ", " << expected.y << ", " << expected.z << ")";
}

struct PathScene {
    platform::World world;
    platform::GameObject* object = nullptr;
    SplineDone* path = nullptr;

    // Built as a scene is, so the path wakes with its anchors in place.
    PathScene(const std::vector<Anchor>& anchors, bool closed, Vec3 at = Vec3(0.0f)) {
        world.Build([&] {
            object = &world.CreateObject("Path");
            object->transform().SetLocalPosition(at);
            path = &object->AddComponent<SplineDone>();
            path->closedLoop = closed;
            // Each anchor is copied into an object of its own, so edits made through anchorList do
            // not reach the caller's vector.
            for (const Anchor& a : anchors)
                path->anchorList.push_back(std::make_shared<Anchor>(a));
        });
    }
};

// 10 units along +x at an even pace: handles at a third and two thirds.
std::vector<Anchor> Straight() {
    // An anchor lists its position, then handle A towards the previous anchor and handle B towards
    // the next. The segment here has control points 0, 3, 7 and 10, so x = 9t + 3t² - 2t³: 5 at t
    // = 0.5 but 2.916 at t = 0.3. Equal steps of t are therefore not equal distances. The outer
    // handles, -3 and 13, play no part while the path is open.
    return {{{0, 0, 0}, {-3, 0, 0}, {3, 0, 0}}, {{10, 0, 0}, {7, 0, 0}, {13, 0, 0}}};
}

TEST(BezierPath, PositionByParameterFollowsTheAnchorsFromTheObjectsPosition) {
    const std::vector<Anchor> two = {{{0, 0, 0}, {0, 0, 0}, {2, 0, 4}}, {{10, 0, 0}, {6, 2, 4}, {0, 0, 0}}};
    const std::vector<Anchor> three = {{{0, 0, 0}, {-1, 0, -1}, {1, 0, 1}},
                                       {{6, 0, 0}, {5, 0, 1}, {7, 0, -1}},
                                       {{3, 0, 6}, {4, 0, 5}, {2, 0, 5}}};
    const Vec3 at(5, 1, -2);
    struct Case {
        const char* what;
        bool closed;
        float t;
        Vec3 expected;  // relative to the object
    };
    // In the middle of a cubic the control points weigh 1/8, 3/8, 3/8 and 1/8; the first is zero
    // here, which leaves (4.25, 0.75, 3). A closed path through three anchors has three segments,
    // so t = 1/3 lands on the second anchor and t = 1 comes back to the first.
    for (const Case& c : std::vector<Case>{
             {"open start", false, 0.0f, {0, 0, 0}},
             {"open end", false, 1.0f, {10, 0, 0}},
             {"open middle: the single cubic at 0.5", false, 0.5f,
              (Vec3(2, 0, 4) + Vec3(6, 2, 4)) * 3.0f / 8.0f + Vec3(10, 0, 0) / 8.0f},
             {"open, t a little above 1", false, 1.2f, {10, 0, 0}},
             {"closed, a third", true, 1.0f / 3.0f, {6, 0, 0}},
             {"closed, two thirds", true, 2.0f / 3.0f, {3, 0, 6}},
             {"closed, the end is the start", true, 1.0f, {0, 0, 0}},
         }) {
        PathScene scene(c.closed ? three : two, c.closed, at);
        ExpectNear(scene.path->GetPositionAt(c.t), at + c.expected, 1e-5f, c.what);
    }

    // Only the object's position counts: turning or scaling it changes nothing.
    PathScene scene(two, false, at);
    scene.object->transform().SetLocalRotation(platform::EulerDegrees(Vec3(0, 90, 0)));
    scene.object->transform().SetLocalScale(Vec3(3.0f));
    ExpectNear(scene.path->GetPositionAt(1.0f), at + Vec3(10, 0, 0), 1e-5f, "turned and scaled");
    scene.object->transform().SetLocalPosition(Vec3(0.0f));
    ExpectNear(scene.path->GetPositionAt(1.0f), Vec3(10, 0, 0), 1e-5f, "moved");
}

TEST(BezierPath, AStraightPathMeasuresTenAndEverySampleFacesAlongIt) {
    PathScene scene(Straight(), false);
    const SplineDone& path = *scene.path;
    EXPECT_NEAR(path.splineLength, 10.0f, kNear);
    EXPECT_NEAR(path.pointAmountInCurve, 20.0f, kNear);
    ASSERT_EQ(path.pointList.size(), 21u);  // t = 0, 0.05, … 0.95 and the end
    EXPECT_NEAR(path.pointList[19].t, 0.95f, 1e-5f);
    EXPECT_EQ(path.pointList.back().t, 1.0f);
    for (const Point& p : path.pointList) {
        ExpectNear(p.forward, Vec3(1, 0, 0), 1e-5f, "forward at t=" + std::to_string(p.t));
        EXPECT_EQ(p.normal, Vec3(0, 0, -1));
    }
}

TEST(BezierPath, ReadingAMissingAnchorOrSampleIsOutOfRange) {
    struct Case {
        const char* what;
        std::vector<Anchor> anchors;
        bool closed;
        float t;
        const char* message;
    };
    const Anchor one{{1, 0, 0}, {0, 0, 0}, {2, 0, 0}};
    for (const Case& c : std::vector<Case>{
             {"open, one anchor", {one}, false, 0.5f, "needs 2 anchors on an open path, and it has 1"},
             {"closed, no anchor", {}, true, 0.0f, "needs 1 anchor on a closed path, and it has 0"},
             {"t below 0", Straight(), false, -0.01f, "below 0"},
             {"open, t at n / (n - 1)", Straight(), false, 2.0f, "needs anchor 2"},
         }) {
        platform::LogCapture log;  // a path that cannot wake logs why
        PathScene scene(c.anchors, c.closed);
        try {
            scene.path->GetPositionAt(c.t);
            ADD_FAILURE() << c.what << ": no error";
        } catch (const std::out_of_range& error) {
            const std::string message = error.what();
            EXPECT_NE(message.find(c.message), std::string::npos) << c.what << ": " << message;
            EXPECT_NE(message.find("'Path'"), std::string::npos) << c.what << ": " << message;
        }
    }

    PathScene scene(Straight(), false);
    SplineDone& path = *scene.path;
    path.pointList.clear();
    EXPECT_THROW(path.GetPreviousPoint(0.5f), std::out_of_range);
    EXPECT_THROW(path.GetClosestPoint(0.5f), std::out_of_range);
    EXPECT_THROW(path.GetForwardAt(0.5f), std::out_of_range);
    EXPECT_THROW(path.UpdateForwardVectors(), std::out_of_range);
    // An empty pointer in the list counts as a missing anchor, the same as a list that is too
    // short.
    path.anchorList[1].reset();
    EXPECT_THROW(path.GetPositionAt(0.5f), std::out_of_range);
    path.anchorList.clear();
    EXPECT_THROW(path.AddAnchor(), std::out_of_range);
    EXPECT_THROW(path.RemoveLastAnchor(), std::out_of_range);

    // A step that never finishes the walk is refused rather than run.
    path.anchorList = {std::make_shared<Anchor>(Straight()[0]), std::make_shared<Anchor>(Straight()[1])};
    // The path has two good anchors again, so what is thrown here is down to the step. Steps of 0
    // and NaN never get t to 1, a negative one leads away from it, and 1e-9 is lost to rounding
    // once a float t has grown to about 0.03.
    for (float step : {0.0f, -0.01f, NAN, 1e-9f}) {
        EXPECT_THROW(path.GetSplineLength(step), std::invalid_argument) << step;
        EXPECT_THROW(path.GetPositionAtUnits(1.0f, step), std::invalid_argument) << step;
    }
}

TEST(BezierPath, SampleLookupsByParameter) {
    PathScene scene(Straight(), false);
    // A reference to the path's own list, so the assignment below replaces the samples that the
    // lookups read. The fields set there are t and forward; the last forward has length 2, which
    // shows up unchanged in the result at t = 1.
    auto& points = scene.path->GetPointList();
    points = {{0.0f, {}, {1, 0, 0}, {}},
              {0.25f, {}, {0, 1, 0}, {}},
              {0.5f, {}, {0, 0, 1}, {}},
              {1.0f, {}, {0, 0, 2}, {}}};
    struct Case {
        float t;
        float previous;
        float closest;
    };
    // The previous sample is the last one whose t is not above the query, or the first when the
    // query lies before them all. At 0.4 that is 0.25, while the closest is 0.5, at a gap of 0.1
    // against 0.15.
    for (const Case& c : std::vector<Case>{
             {-1.0f, 0.0f, 0.0f},
             {0.125f, 0.0f, 0.0f},  // halfway: the earlier sample
             {0.25f, 0.25f, 0.25f},
             {0.4f, 0.25f, 0.5f},
             {0.75f, 0.5f, 0.5f},  // halfway again
             {2.0f, 1.0f, 1.0f},
         }) {
        EXPECT_EQ(scene.path->GetPreviousPoint(c.t).t, c.previous) << c.t;
        EXPECT_EQ(scene.path->GetClosestPoint(c.t).t, c.closest) << c.t;
    }
    // 0.375 is halfway from 0.25 to 0.5, so the two forwards are averaged to a vector of length
    // about 0.71; a caller who needs length 1 has to normalise it.
    ExpectNear(scene.path->GetForwardAt(0.375f), Vec3(0, 0.5f, 0.5f), 1e-6f,
               "between samples, not re-normalised");
    ExpectNear(scene.path->GetForwardAt(1.0f), Vec3(0, 0, 2), 1e-6f, "at the end");
}

TEST(BezierPath, ByDistanceTheStartAndEndAreMended) {
    PathScene scene(Straight(), false);
    const SplineDone& path = *scene.path;
    const float step = 0.3f;  // walks t = 0, 0.3, 0.6, 0.9: the last stretch to 1 is never stepped
    struct Case {
        float distance;
        Vec3 expected;
    };
    // The walk stops at x = 0, 2.916, 6.048 and 9.072. A distance of 4 falls between the second
    // and third stops and is interpolated to x = 4; 9.5 lies past the last stop, so the answer
    // jumps to the end at 10. Distances below 0 give the start.
    for (const Case& c : std::vector<Case>{
             {-3.0f, {0, 0, 0}},
             {0.0f, {0, 0, 0}},
             {4.0f, {4, 0, 0}},
             {9.5f, {10, 0, 0}},  // within the final step: the end
             {50.0f, {10, 0, 0}},
         }) {
        ExpectNear(path.GetPositionAtUnits(c.distance, step), c.expected, kNear, std::to_string(c.distance));
        ExpectNear(path.GetForwardAtUnits(c.distance, step), Vec3(1, 0, 0), kNear,
                   std::to_string(c.distance));
        // Both from one walk, as a follower reads them: the same to the bit.
        Vec3 position, forward;
        path.GetPlacementAtUnits(c.distance, step, position, forward);
        EXPECT_EQ(position, path.GetPositionAtUnits(c.distance, step)) << c.distance;
        EXPECT_EQ(forward, path.GetForwardAtUnits(c.distance, step)) << c.distance;
    }
}

TEST(BezierPath, ByDistanceAMovedOrEditedPathAnswersAsAFreshOne) {
    // Each call is answered from the walk of earlier calls while nothing changed: after any change
    // the answers are exactly those of a path built anew with the same inputs. (Forward directions
    // come from the samples, which wait for SetDirty.)
    const std::vector<Anchor> loop = {{{10, 0, 0}, {10, 0, -5}, {10, 0, 5}},
                                      {{0, 0, 10}, {5, 0, 10}, {-5, 0, 10}},
                                      {{-10, 0, 0}, {-10, 0, 5}, {-10, 0, -5}}};
    PathScene scene(loop, false);
    const float step = 0.01f;
    // Builds a second path from copies of the present anchors, loop flag and position, and asks
    // both the same questions. The results are compared for equality, so an answer left over from
    // before the change shows up.
    auto expectAsFresh = [&](const char* after) {
        std::vector<Anchor> anchors;
        for (const auto& a : scene.path->anchorList)
            anchors.push_back(*a);
        PathScene fresh(anchors, scene.path->closedLoop, scene.object->transform().position());
        for (float d : {0.5f, 7.0f, 3.0f, 25.0f, 100.0f})
            EXPECT_EQ(scene.path->GetPositionAtUnits(d, step), fresh.path->GetPositionAtUnits(d, step))
                << after << ", at " << d;
        EXPECT_EQ(scene.path->GetSplineLength(step), fresh.path->GetSplineLength(step)) << after;
    };
    expectAsFresh("built");
    scene.object->transform().SetLocalPosition(Vec3(0, 2, 0));
    expectAsFresh("moved");
    // Edited through the shared anchor, with no call that tells the path; the next query has to
    // notice by itself.
    scene.path->anchorList[1]->handleBPosition.y = 3.0f;
    expectAsFresh("a handle edited");
    scene.path->closedLoop = true;
    expectAsFresh("closed");
    scene.path->anchorList.pop_back();
    expectAsFresh("an anchor removed");

    // An anchor emptied after the walk has been kept still fails the walk that reaches it.
    scene.path->anchorList.push_back(nullptr);
    EXPECT_THROW(scene.path->GetPositionAtUnits(100.0f, 0.01f), std::out_of_range);
}

TEST(BezierPath, EditsWaitForSetDirtyWhichRecomputesAndTellsListeners) {
    PathScene scene(Straight(), false);
    SplineDone& path = *scene.path;
    const size_t samples = path.pointList.size();

    // The new anchor is the last one shifted by (1, 1, 0), handles included: 10 becomes 11, 7
    // becomes 8 and 13 becomes 14.
    path.AddAnchor();
    ASSERT_EQ(path.GetAnchorList().size(), 3u);
    EXPECT_EQ(path.anchorList[2]->position, Vec3(11, 1, 0));
    EXPECT_EQ(path.anchorList[2]->handleAPosition, Vec3(8, 1, 0));
    EXPECT_EQ(path.anchorList[2]->handleBPosition, Vec3(14, 1, 0));
    path.SetAllYZero();
    EXPECT_EQ(path.anchorList[2]->position, Vec3(11, 0, 0));
    path.RemoveLastAnchor();
    EXPECT_NEAR(path.splineLength, 10.0f, kNear);  // nothing recomputed yet

    int heard = 0, removedHeard = 0;
    path.OnDirty.AddListener([&](SplineDone& sender) {
        ++heard;
        EXPECT_EQ(&sender, &path);
        EXPECT_NEAR(sender.splineLength, 20.0f, kNear);  // already recomputed
    });
    const int removed = path.OnDirty.AddListener([&](SplineDone&) { ++removedHeard; });
    path.OnDirty.RemoveListener(removed);

    for (const auto& a : path.anchorList) {
        a->position *= 2.0f;
        a->handleAPosition *= 2.0f;
        a->handleBPosition *= 2.0f;
    }
    // A stray z that would lengthen the path; SetAllZZero has to clear it before SetDirty
    // measures, or the length would not be 20.
    path.anchorList[1]->position.z = 5.0f;
    path.SetAllZZero();
    path.SetDirty();
    EXPECT_EQ(heard, 1);
    EXPECT_EQ(removedHeard, 0);
    EXPECT_NEAR(path.splineLength, 20.0f, kNear);
    EXPECT_EQ(path.pointList.size(), samples);  // refreshed in place, not rebuilt
    ExpectNear(path.pointList.back().position, Vec3(20, 0, 0), 1e-5f, "end sample");
    ExpectNear(path.pointList[10].position, path.GetPositionAt(path.pointList[10].t), 0.0f, "a sample");
}

TEST(BezierPath, MarkersStandOnTheirSamplesAndFollowThem) {
    PathScene scene(Straight(), false);
    SplineDone& path = *scene.path;
    path.dots = std::make_shared<platform::Template>("Dot", nullptr);
    path.PrintPath();
    // Markers are matched with samples by index below, which relies on the search returning them
    // in the order of the samples.
    const auto markers = scene.world.FindObjectsOfType<SplinePointMarker>();
    ASSERT_EQ(markers.size(), path.pointList.size());
    ExpectNear(markers[3]->transform().position(), path.pointList[3].position, 0.0f, "placed");

    // Samples hold world positions, so after the object moves they need SetDirty to catch up; the
    // step after it gives the markers their turn to follow.
    scene.object->transform().SetLocalPosition(Vec3(0, 4, 0));
    path.SetDirty();
    scene.world.Step(0.02f);
    ExpectNear(markers[3]->transform().position(), path.pointList[3].position, 0.0f, "followed");
    EXPECT_NEAR(markers[3]->transform().position().y, 4.0f, 1e-6f);
}

// The path is built first, in the base class, so it is awake with its samples in place when the
// second build wakes the follower that refers to it.
struct FollowerScene : PathScene {
    splineFollower* follower = nullptr;

    FollowerScene(const std::vector<Anchor>& anchors, bool closed, MovementType type, float speed)
        : PathScene(anchors, closed) {
        world.Build([&] {
            follower = &world.CreateObject("Mover").AddComponent<splineFollower>();
            follower->spline = path->Self();
            follower->movementType = type;
            follower->speed = speed;
        });
    }
    void Run(int frames) {
        for (int i = 0; i < frames; ++i)
            world.Step(0.02f);
    }
};

TEST(SplineFollower, NormalizedAtHalfSpeedTakesTwoSecondsPerLap) {
    const std::vector<Anchor> loop = {{{10, 0, 0}, {10, 0, -5}, {10, 0, 5}},
                                      {{0, 0, 10}, {5, 0, 10}, {-5, 0, 10}},
                                      {{-10, 0, 0}, {-10, 0, 5}, {-10, 0, -5}},
                                      {{0, 0, -10}, {-5, 0, -10}, {5, 0, -10}}};
    FollowerScene scene(loop, true, MovementType::Normalized, 0.5f);
    // 50 frames of 0.02 s at 0.5 a second make t = 0.5, two of the loop's four segments, which is
    // the third anchor at (-10, 0, 0).
    scene.Run(50);
    EXPECT_NEAR(scene.follower->moveAmount, 0.5f, 1e-5f);
    EXPECT_EQ(scene.follower->maxMoveAmount, 1.0f);
    const platform::Transform& mover = scene.follower->transform();
    ExpectNear(mover.position(), Vec3(-10, 0, 0), 1e-4f, "half a lap");
    EXPECT_GT(glm::dot(mover.forward(), Vec3(0, 0, -1)), 0.99f);  // heading round the loop
    scene.Run(50);
    const float m = scene.follower->moveAmount;
    // Rounding can leave the amount just under 1 or already wrapped to just over 0; the smaller of
    // the two gaps accepts either.
    EXPECT_LT(std::min(m, 1.0f - m), 1e-5f) << m;  // back at the start after two seconds
}

TEST(SplineFollower, UnitsMovesThatManyUnitsPerSecondAndStandsStillWhenPaused) {
    FollowerScene scene(Straight(), false, MovementType::Units, 3.0f);
    platform::LogCapture log;
    scene.world.time().timeScale = 0.0f;  // at the start with moveAmount exactly 0
    scene.Run(5);
    ExpectNear(scene.follower->transform().position(), Vec3(0, 0, 0), kNear, "paused at the start");
    scene.world.time().timeScale = 1.0f;
    scene.Run(50);
    // In Units mode the amount runs up to the path's length rather than to 1. The 200 unpaused
    // frames of this test give 4 s × 3 = 12, and 12 - 10 leaves 2.
    EXPECT_NEAR(scene.follower->maxMoveAmount, 10.0f, kNear);
    ExpectNear(scene.follower->transform().position(), Vec3(3, 0, 0), 1e-3f, "one second in");
    scene.Run(150);  // 12 units in all: wrapped round to 2
    ExpectNear(scene.follower->transform().position(), Vec3(2, 0, 0), 1e-3f, "after the wrap");
    EXPECT_FALSE(log.Contains("error:")) << log.Text();
}

// One step is 1/2000 of t, on average 0.3 units of the 600-unit track used below.
constexpr float kBenchWalkStep = 0.0005f;

TEST(BezierPath, WalkAgreesWithTheTrackToolkitWithinAMillimetre) {
    const auto track = platform::testing::ComparisonTrack();
    const platform::TrackCurve curve(track, false);
    std::vector<Anchor> anchors;
    for (const auto& a : track)
        anchors.push_back({a.position, a.handleA, a.handleB});
    PathScene scene(anchors, false);
    ASSERT_NEAR(curve.Length(), 600.0, 1.0);
    // Up to the walk's final step, where it gives the end instead.
    double worst = 0.0;
    for (double d = 0.0; d < curve.Length() - 1.0; d += 0.913) {
        const Vec3 walked = scene.path->GetPositionAtUnits(static_cast<float>(d), kBenchWalkStep);
        const Vec3 travelled = curve.Evaluate(curve.Travel(0.0, d));
        worst = std::max(worst, glm::length(glm::dvec3(walked) - glm::dvec3(travelled)));
    }
    EXPECT_LT(worst, 0.001);
}

}  // namespace
}  // namespace game
