// One physics step over a level-sized scene: a 600-unit track with the tram, road cars crossing it,
// trains, trigger volumes along the way and static scenery on both sides, all on one ground box.

#include <benchmark/benchmark.h>

#include <cmath>
#include <string>
#include <vector>

#include "platform/core/random.h"
#include "platform/physics/physics.h"
#include "platform/scene/world.h"

namespace {

using platform::BoxCollider;
using platform::GameObject;
using platform::Vec3;

// Times the physics step alone on a scene that is built once per run and then moved by hand. Box
// makes the colliders; BM_PhysicsStep lays out the ground, the moving bodies and the triggers,
// then adds scenery up to the requested collider count. Each iteration places the tram, cars and
// trains from one running time and calls PhysicsStep directly, so the rest of a world frame is not
// timed, but the moves are.
constexpr float kTrackLength = 600.0f;
constexpr float kDt = 0.02f;

// The position is the box's centre, relative to the parent if there is one: the ground, 1 thick at
// y = -0.5, has its top at 0. The returned object lets the caller add a Rigidbody or make the box
// a trigger.
GameObject& Box(platform::World& world, const std::string& name, Vec3 position, Vec3 size,
                platform::Transform* parent = nullptr) {
    GameObject& object = world.CreateObject(name, parent);
    object.transform().SetLocalPosition(position);
    object.AddComponent<BoxCollider>().size = size;
    return object;
}

void BM_PhysicsStep(benchmark::State& state) {
    const int total = static_cast<int>(state.range(0));
    platform::World world;
    // A fixed seed, so that repetitions measure the same scenery.
    platform::Random random(7);
    auto& physics = world.System<platform::Physics>();

    Box(world, "ground", Vec3(kTrackLength / 2, -0.5f, 0), Vec3(kTrackLength + 100, 1, 200));
    GameObject& tram = Box(world, "tram", Vec3(0, 1.5f, 0), Vec3(2.5f, 3, 10));
    tram.AddComponent<platform::Rigidbody>();

    std::vector<GameObject*> cars;
    for (int i = 0; i < 8; ++i) {
        GameObject& car = Box(world, "car", Vec3(40.0f + 70.0f * i, 0.8f, -40), Vec3(2, 1.6f, 4));
        car.AddComponent<platform::Rigidbody>();
        cars.push_back(&car);
    }
    std::vector<GameObject*> trains;
    for (int i = 0; i < 2; ++i) {
        GameObject& train = Box(world, "train", Vec3(150.0f + 250.0f * i, 2, -60), Vec3(3, 4, 30));
        train.GetComponent<BoxCollider>()->isTrigger = true;
        trains.push_back(&train);
        Box(world, "trigger_train", Vec3(150.0f + 250.0f * i, 2, 60), Vec3(6, 4, 2))
            .GetComponent<BoxCollider>()
            ->isTrigger = true;
    }
    // Trigger volumes across the track: tutorial stop, camera trigger, monsters, finish.
    const int volumes = 36;
    for (int i = 0; i < volumes; ++i)
        Box(world, "volume", Vec3(15.0f + 16.0f * i, 2, 0), Vec3(1, 4, 8))
            .GetComponent<BoxCollider>()
            ->isTrigger = true;

    // The rest is scenery under one container, turned at random, clear of the track.
    GameObject& scenery = world.CreateObject("Scenery");
    // 50 colliders exist by now, so an argument of 500 adds 450 buildings and one of 50 or less
    // adds none. The loop ends only because each new box raises the count at once.
    while (physics.colliderCount() < total) {
        const float side = random.Value() < 0.5f ? -1.0f : 1.0f;
        const Vec3 position(random.Range(-40.0f, kTrackLength + 40.0f), 3, side * random.Range(8.0f, 95.0f));
        GameObject& building =
            Box(world, "building", position, Vec3(random.Range(2.0f, 10.0f), 6, random.Range(2.0f, 10.0f)),
                &scenery.transform());
        building.transform().SetLocalRotation(
            platform::AngleAxisDegrees(random.Range(0.0f, 90.0f), Vec3(0, 1, 0)));
    }

    float time = 0.0f;
    for (auto _ : state) {
        time += kDt;
        // 20 units a second is 0.4 a step, so the tram starts over after 1500 steps. That is less
        // than a volume's thickness of 1, so it passes through volumes over several steps instead
        // of jumping them.
        tram.transform().SetLocalPosition({std::fmod(time * 20.0f, kTrackLength),
                                           tram.transform().localPosition().y,
                                           tram.transform().localPosition().z});
        // The 11 units between neighbours stagger the cars, so they cross the track at z = 0 at
        // different times.
        for (size_t i = 0; i < cars.size(); ++i)
            cars[i]->transform().SetLocalPosition({cars[i]->transform().localPosition().x,
                                                   cars[i]->transform().localPosition().y,
                                                   std::fmod(time * 12.0f + 11.0f * i, 80.0f) - 40.0f});
        // Trains go from z = -60 towards 60 and start over after 4.8 seconds. Being 30 long, they
        // reach the trigger boxes at z = 60 from about z = 44.
        for (auto* train : trains)
            train->transform().SetLocalPosition({train->transform().localPosition().x,
                                                 train->transform().localPosition().y,
                                                 std::fmod(time * 25.0f, 120.0f) - 60.0f});
        physics.PhysicsStep(kDt);
    }
    // Read once after the loop, so the overlaps are those of the last step.
    state.counters["colliders"] = physics.colliderCount();
    state.counters["overlaps"] = physics.overlapCount();
}
BENCHMARK(BM_PhysicsStep)
    ->Arg(500)
    ->Unit(benchmark::kMicrosecond)
    ->Repetitions(9)
    ->ReportAggregatesOnly(true);

}  // namespace
