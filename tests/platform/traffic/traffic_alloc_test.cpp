// Counts the heap allocations of the whole program, to show the traffic drives without any.
#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <new>

#include "platform/traffic/traffic_spawner.h"

#pragma GCC diagnostic ignored "-Wmismatched-new-delete"
namespace {
std::atomic<long long> allocations{0};
}

void* operator new(std::size_t size) {
    allocations.fetch_add(1, std::memory_order_relaxed);
    if (void* p = std::malloc(size ? size : 1)) return p;
    throw std::bad_alloc();
}
void operator delete(void* p) noexcept {
    std::free(p);
}
void operator delete(void* p, std::size_t) noexcept {
    std::free(p);
}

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
    const long long before = allocations.load();
    for (int frame = 0; frame < 500; ++frame)
        world.Step(0.02f);
    EXPECT_EQ(allocations.load() - before, 0);
    int respawns = 0;
    for (const auto& car : spawner->cars())
        respawns += car->respawns;
    EXPECT_GT(respawns, 10);
}

}  // namespace
}  // namespace platform
