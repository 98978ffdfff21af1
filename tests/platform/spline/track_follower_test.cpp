/*
 * Puts a tram on a 10-unit track and checks where each kind of move leaves it, what it reports and
 * when in the frame it acts. Scene joins the world, the track and the tram; Follower() then adds
 * the follower under test and hands it the track, which places the tram at once. From there a test
 * either calls Move directly or lets Run step the world in frames of 0.02 s. The two follower
 * subclasses override protected hooks to count end reports and ticks.
 */
#include "platform/spline/track_follower.h"

#include <gtest/gtest.h>

#include <stdexcept>

#include "platform/core/log.h"
#include "platform/scene/world.h"

namespace platform {
namespace {

// A 10-unit straight along +x; its object stands at (0, 0, 5).
TrackCurve Straight() {
    // Each knot is its position, then its incoming and outgoing handles in the same coordinates as
    // the position; the last argument says whether the curve closes. The handles lie on the line
    // itself, so the length is 10.
    return TrackCurve({{{0, 0, 0}, {}, {3, 0, 0}}, {{10, 0, 0}, {7, 0, 0}, {}}}, false);
}

// Four knots 10 units from the origin, with handles 5.5 units along the tangents, make nearly a
// circle.
TrackCurve Loop() {
    return TrackCurve({{{10, 0, 0}, {10, 0, -5.5f}, {10, 0, 5.5f}},
                       {{0, 0, 10}, {5.5f, 0, 10}, {-5.5f, 0, 10}},
                       {{-10, 0, 0}, {-10, 0, 5.5f}, {-10, 0, -5.5f}},
                       {{0, 0, -10}, {-5.5f, 0, -10}, {5.5f, 0, -10}}},
                      true);
}

class CountingFollower final : public TrackFollower {
public:
    int endHooks = 0;

protected:
    void OnEndReached() override { ++endHooks; }
};

// A drive model's shape: its own step in place of the constant-speed following.
class SteppingFollower final : public TrackFollower {
public:
    float step = 0.0f;
    int ticks = 0;
    Vec3 placeAtTick{0.0f};

protected:
    void OnTrackTick(float dt) override {
        ++ticks;
        // Read before Move, so it holds where the follower stood when the hook was called and not
        // where this step takes it.
        placeAtTick = transform().position();
        Move(step * dt);
    }
};

// Moves its object along +x by one unit in every Update.
class Slide final : public Component {
protected:
    void Update() override {
        transform().SetLocalPosition(transform().localPosition() + Vec3(1.0f, 0.0f, 0.0f));
    }
};

// Members are built in the order they are declared: the world has to come first, and the track
// object before the track that is added to it.
struct Scene {
    World world;
    GameObject& trackObject = world.CreateObject("Track");
    Track& track = trackObject.AddComponent<Track>(Straight());
    GameObject& tram = world.CreateObject("Tram");

    Scene() { trackObject.transform().SetLocalPosition(Vec3(0, 0, 5)); }

    template <typename T = TrackFollower>
    T& Follower() {
        T& follower = tram.AddComponent<T>();
        follower.SetTrack(track.Self());
        return follower;
    }
    void Run(int frames) {
        for (int i = 0; i < frames; ++i)
            world.Step(0.02f);
    }
};

TEST(TrackFollower, AssigningATrackPlacesTheObjectAtItsStartFacingAlongIt) {
    Scene scene;
    scene.tram.transform().SetLocalPosition(Vec3(40, 3, -7));
    auto& follower = scene.Follower();
    EXPECT_EQ(scene.tram.transform().position(), Vec3(0, 0, 5));
    EXPECT_NEAR(glm::distance(scene.tram.transform().forward(), Vec3(1, 0, 0)), 0.0f, 1e-5f);
    EXPECT_NEAR(glm::distance(scene.tram.transform().up(), Vec3(0, 1, 0)), 0.0f, 1e-5f);
    EXPECT_EQ(follower.fraction(), 0.0);
    EXPECT_NEAR(follower.trackLength(), 10.0, 1e-6);

    follower.Move(4.0);
    follower.SetTrack(scene.track.Self());  // assigned again: back to the start
    EXPECT_EQ(follower.fraction(), 0.0);
    EXPECT_NEAR(scene.tram.transform().position().x, 0.0f, 1e-6f);
}

TEST(TrackFollower, StopsAtTheEndOfAnOpenTrackAndReportsItOnce) {
    Scene scene;
    auto& follower = scene.Follower<CountingFollower>();
    int heard = 0;
    follower.endReachedListener = [&] {
        ++heard;
        EXPECT_NEAR(follower.transform().position().x, 10.0f, 1e-4f);  // placed before the news
    };
    follower.Move(6.0);
    EXPECT_NEAR(follower.distance(), 6.0, 1e-9);
    EXPECT_FALSE(follower.endReached());
    // 6 + 6 passes the 10-unit end and stops there, which is the one arrival; the moves of 3 and 0
    // that follow start at the end and must not report it again.
    follower.Move(6.0);
    follower.Move(3.0);
    follower.Move(0.0);
    EXPECT_EQ(follower.fraction(), 1.0);
    EXPECT_TRUE(follower.endReached());
    EXPECT_NEAR(scene.tram.transform().position().x, 10.0f, 1e-4f);
    EXPECT_EQ(follower.endHooks, 1);
    EXPECT_EQ(heard, 1);

    follower.Move(-2.0);  // off the end again: arriving once more is news again
    EXPECT_NEAR(follower.distance(), 8.0, 1e-9);
    follower.Move(5.0);
    EXPECT_EQ(follower.endHooks, 2);
    EXPECT_EQ(heard, 2);
}

TEST(TrackFollower, WrapsRoundAClosedTrackWithoutAnEnd) {
    Scene scene;
    scene.track.SetCurve(Loop());
    auto& follower = scene.Follower<CountingFollower>();
    const double length = follower.trackLength();
    // Two and a quarter laps: the whole laps drop out and a fraction of 0.25 is left.
    follower.Move(length * 2.25);
    EXPECT_NEAR(follower.fraction(), 0.25, 1e-9);
    EXPECT_NEAR(glm::distance(scene.tram.transform().position(), scene.track.PositionAt(0.25)), 0.0f, 1e-5f);
    EXPECT_EQ(follower.endHooks, 0);
    EXPECT_FALSE(follower.endReached());
}

TEST(TrackFollower, OwnFollowingRunsAtFollowSpeedWhileFollowIsSet) {
    Scene scene;
    auto& follower = scene.Follower();
    follower.followSpeed = 2.0f;
    scene.Run(50);
    EXPECT_NEAR(follower.distance(), 2.0, 1e-5);  // single-precision frame times, 50 of them
    EXPECT_NEAR(scene.tram.transform().position().x, 2.0f, 1e-4f);

    follower.follow = false;
    scene.Run(10);
    EXPECT_NEAR(follower.distance(), 2.0, 1e-5);

    follower.follow = true;
    scene.world.time().timeScale = 0.0f;  // paused: scaled time stands still
    scene.Run(10);
    EXPECT_NEAR(follower.distance(), 2.0, 1e-5);

    scene.world.time().timeScale = 1.0f;
    // 10 s at 2 units per second is 20 units, more than the 8 that are left, so the follower
    // finishes at the track's end.
    scene.Run(500);
    EXPECT_EQ(follower.fraction(), 1.0);
}

TEST(TrackFollower, TickHookRunsInLateUpdateAfterThePlaceIsRefreshed) {
    Scene scene;
    scene.trackObject.AddComponent<Slide>();  // the track moves in Update
    auto& follower = scene.Follower<SteppingFollower>();
    follower.step = 50.0f;  // one unit per frame, in place of the own following
    scene.Run(1);
    EXPECT_EQ(follower.ticks, 1);
    // At the tick the tram already stands on the track as it is after this frame's Update.
    EXPECT_NEAR(follower.placeAtTick.x, 1.0f, 1e-5f);
    // The track slid to x = 1 and the tram was placed there; the tick then moved it 1 unit along,
    // so it ends the frame at x = 2.
    EXPECT_NEAR(follower.distance(), 1.0, 1e-5);
    scene.Run(1);
    EXPECT_NEAR(follower.placeAtTick.x, 3.0f, 1e-5f);  // track at 2, tram 1 unit along it
    EXPECT_NEAR(scene.tram.transform().position().x, 4.0f, 1e-5f);
}

TEST(TrackFollower, WithoutATrackItStandsStill) {
    Scene scene;
    // Added directly, because Scene::Follower would assign the track.
    auto& follower = scene.tram.AddComponent<SteppingFollower>();
    LogCapture log;
    scene.Run(3);
    EXPECT_EQ(follower.ticks, 0);
    try {
        follower.Move(1.0);
        ADD_FAILURE() << "moved without a track";
    } catch (const std::logic_error& error) {
        EXPECT_NE(std::string(error.what()).find("'Tram'"), std::string::npos) << error.what();
    }

    follower.SetTrack(scene.track.Self());
    // The destroyed track still serves the first of the next three frames, so only that one ticks;
    // the others pass without an error in the log.
    scene.world.Destroy(scene.trackObject);
    scene.Run(3);
    EXPECT_EQ(follower.ticks, 1);  // the frame the track was still there
    EXPECT_EQ(log.Count("error:"), 0) << log.Text();
}

}  // namespace
}  // namespace platform
