// Counts the heap allocations of the whole program, to show the traffic drives without any.
#include <gtest/gtest.h>

#include "platform/traffic/traffic_spawner.h"
#include "tests/support/allocation_counter.h"

namespace platform {
namespace {

TEST(TrafficSpawner, DrivesWithoutAllocatingOnceSpawned) {
    World world;
    TrafficSpawner* spawner = nullptr;
    world.Build([&] {
        spawner = &world.CreateObject("Traffic").AddComponent<TrafficSpawner>();
        spawner->totalCarCount = spawner->activeCarCount = 10;
        spawner->lanes.emplace_back(std::vector<Vec3>{{-30, 0, 0}, {30, 0, 0}}, 9.0f);
        spawner->lanes.emplace_back(std::vector<Vec3>{{0, 0, -30}, {0, 0, 30}}, 7.0f);
    });
    // Long enough for every car to have reached its lane's end and started again.
    for (int frame = 0; frame < 500; ++frame)
        world.Step(0.02f);
    testing::StartCountingAllocations();
    for (int frame = 0; frame < 500; ++frame)
        world.Step(0.02f);
    EXPECT_EQ(testing::StopCountingAllocations(), 0);
    int respawns = 0;
    for (const auto& car : spawner->cars())
        respawns += car->respawns;
    EXPECT_GT(respawns, 10);
}

}  // namespace
}  // namespace platform
