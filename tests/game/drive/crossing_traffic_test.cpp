#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include "game/drive/crossing_traffic.h"
#include "game/drive/train_move.h"
#include "platform/physics/physics.h"
#include "platform/scene/world.h"

namespace game {
namespace {

using platform::Vec3;
constexpr float kDt = 0.02f;

TEST(CrossingTraffic, FindsWhereEachLaneMeetsTheRailway) {
    // The railway runs along z through x = 0, from z = -30 to z = 30.
    std::vector<platform::TrafficLane> lanes;
    lanes.emplace_back(std::vector<Vec3>{{-20, 0, 5}, {20, 0, 5}}, 5.0f);     // square across
    lanes.emplace_back(std::vector<Vec3>{{10, 0, -10}, {-10, 0, 10}}, 5.0f);  // at 45 degrees
    lanes.emplace_back(std::vector<Vec3>{{5, 0, -40}, {5, 0, 40}}, 5.0f);     // beside it
    lanes.emplace_back(std::vector<Vec3>{{-20, 0, 50}, {20, 0, 50}}, 5.0f);   // past its end
    lanes.emplace_back(std::vector<Vec3>{{-8, 0, 0}, {8, 0, 0}, {8, 0, 10}, {-8, 0, 10}}, 5.0f);  // twice
    const auto found = CrossingTraffic::FindCrossings(lanes, Vec3(0, 0, -30), Vec3(0, 0, 30));
    struct Expected {
        int lane;
        float distance, sine;
        Vec3 point;
    };
    const Expected expected[] = {{0, 20.0f, 1.0f, {0, 0, 5}},
                                 {1, std::sqrt(200.0f), std::sqrt(0.5f), {0, 0, 0}},
                                 {4, 8.0f, 1.0f, {0, 0, 0}},
                                 {4, 34.0f, 1.0f, {0, 0, 10}}};
    ASSERT_EQ(found.size(), std::size(expected));
    for (size_t i = 0; i < found.size(); ++i) {
        EXPECT_EQ(found[i].lane, expected[i].lane) << i;
        EXPECT_NEAR(found[i].distance, expected[i].distance, 1e-3f) << i;
        EXPECT_NEAR(found[i].sine, expected[i].sine, 1e-3f) << i;
        EXPECT_NEAR(glm::distance(found[i].point, expected[i].point), 0.0f, 1e-3f) << i;
    }
}

// One road car drives along x towards a railway at x = 0 that a 40-unit train crosses along z at
// 20 units a second, timed so that it comes as the car reaches the rails.
struct LevelCrossing {
    platform::World world;
    platform::TrafficSpawner* spawner = nullptr;
    CrossingTraffic* crossing = nullptr;
    platform::GameObject& train = world.CreateObject("Train");

    LevelCrossing() {
        auto& start = world.CreateObject("TrainStart");
        auto& end = world.CreateObject("TrainTarget");
        start.transform().SetLocalPosition(Vec3(0, 0, -70));
        end.transform().SetLocalPosition(Vec3(0, 0, 200));
        train.transform().SetPositionAndRotation(Vec3(0, 0, -70), platform::LookRotation(Vec3(0, 0, 1)));
        auto& mover = train.AddComponent<TrainMove>();
        mover.target = end.TransformRef();
        mover.startposition = start.TransformRef();
        mover.speed = 20.0f;
        world.Build([&] {
            auto& traffic = world.CreateObject("Traffic");
            spawner = &traffic.AddComponent<platform::TrafficSpawner>();
            spawner->totalCarCount = 1;
            spawner->activeCarCount = 1;
            spawner->speedVariation = 0.0f;
            spawner->lanes.emplace_back(std::vector<Vec3>{{-40, 0, 0}, {60, 0, 0}}, 8.0f);
            crossing = &world.CreateObject("CrossingTraffic").AddComponent<CrossingTraffic>();
            crossing->spawner = spawner->Self();
            crossing->train = mover.Self();
            crossing->trainLength = 40.0f;
            crossing->nearDistance = 30.0f;
        });
    }
    // The first frame makes the pool; the car then starts 10 units down its lane, 3 s from the line.
    void Begin() {
        world.Step(kDt);
        ASSERT_EQ(spawner->cars().size(), 1u);
        spawner->cars().front()->distance = 10.0f;
    }
    const platform::TrafficCar& car() const { return *spawner->cars().front(); }
    float front() const { return car().distance + car().length * 0.5f; }  // along the lane
};

TEST(CrossingTraffic, ACarSlowsToTheLineWaitsForTheTrainAndGoesOnAfterIt) {
    LevelCrossing level;
    level.Begin();
    ASSERT_EQ(level.crossing->crossings().size(), 1u);
    ASSERT_EQ(level.spawner->stops.size(), 1u);
    const float line = level.spawner->stops.front().distance;
    EXPECT_NEAR(line, 40.0f - level.crossing->clearance, 1e-3f) << "the stop line is short of the rails";

    bool waited = false, closedAhead = false, passedWhileClosed = false;
    float slowest = 8.0f, lastSpeed = level.car().speed;
    float crossedAt = -1.0f;
    for (int frame = 1; frame < 1000 && crossedAt < 0.0f; ++frame) {
        const float before = level.front();
        level.world.Step(kDt);
        const bool closed = level.spawner->stops.front().closed;
        EXPECT_EQ(closed, level.crossing->closed());
        const float trainZ = level.train.transform().position().z;
        // Closed from the front 30 units away until the last wagon is 2 units past the road.
        EXPECT_EQ(closed, trainZ >= -30.0f && trainZ - 40.0f <= 2.0f) << "train at " << trainZ;
        if (closed && before <= line) {
            closedAhead = true;
            EXPECT_LE(level.front(), line) << "a car never runs a closed stop";
            // Braking, not a wall: the speed falls by at most the spawner's braking each frame.
            EXPECT_GE(level.car().speed, lastSpeed - level.spawner->braking * kDt - 1e-3f);
        }
        if (closed && level.front() > 40.0f - 2.0f) passedWhileClosed = true;
        slowest = std::min(slowest, level.car().speed);
        waited = waited || (closed && level.car().speed < 0.5f);
        lastSpeed = level.car().speed;
        if (level.car().distance > 40.0f) crossedAt = trainZ;
    }
    EXPECT_TRUE(closedAhead) << "the train came while the car was short of the rails";
    EXPECT_TRUE(waited) << "the car all but stood at the line, slowest " << slowest;
    EXPECT_FALSE(passedWhileClosed);
    EXPECT_GT(crossedAt, 42.0f) << "the car went on only after the last wagon had passed";
}

TEST(CrossingTraffic, ForeseesTheClosingFromTheTrainsSpeed) {
    LevelCrossing level;
    level.Begin();
    // The front is 70 units off: closed once it is 30 away, so in 2 s at 20 units a second.
    EXPECT_FALSE(level.crossing->closed());
    EXPECT_FALSE(level.crossing->ClosedWithin(1.9f));
    EXPECT_TRUE(level.crossing->ClosedWithin(2.1f));
}

}  // namespace
}  // namespace game
