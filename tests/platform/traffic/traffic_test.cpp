/*
 * Runs small traffic scenes in fixed steps and checks the cars' counts, spacing, queues, placement
 * and repeatability. MakeTown sets up a spawner with two lanes and a container; the cars
 * themselves appear in the first Step, so a test may still change the counts before it. After that
 * the tests read each car's lane, distance, speed and waiting flag from spawner.cars(). A waiting
 * car is one that is not on the road, and most checks pass over it. The last two tests use
 * TrafficLane alone, without a world.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <stdexcept>
#include <utility>
#include <vector>

#include "platform/physics/physics.h"
#include "platform/traffic/traffic_spawner.h"

namespace platform {
namespace {

constexpr float kDt = 0.02f;

// A crossroads: two straight lanes of 80 units, one each way.
TrafficSpawner& MakeTown(World& world, int total, int active, std::uint64_t seed = 7) {
    // The container hangs below a root object of its own, so a test can move either of them, and
    // it carries the name by which the tests find it again.
    GameObject& root = world.CreateObject("Level");
    GameObject& holder = world.CreateObject(TrafficSpawner::kContainerName, &root.transform());
    TrafficSpawner* made = nullptr;
    world.Build([&] {
        GameObject& object = world.CreateObject("Traffic", &root.transform());
        auto& spawner = object.AddComponent<TrafficSpawner>();
        spawner.totalCarCount = total;
        spawner.activeCarCount = active;
        spawner.seed = seed;
        spawner.speedVariation = 0.4f;
        spawner.container = holder.AsRef();
        spawner.lanes.emplace_back(std::vector<Vec3>{{-40, 0, 2}, {40, 0, 2}}, 8.0f);
        // This lane turns a right angle at (0, 0, -2): 40 units along -x, then 38 along -z.
        spawner.lanes.emplace_back(std::vector<Vec3>{{40, 0, -2}, {0, 0, -2}, {0, 0, -40}}, 6.0f);
        made = &spawner;
    });
    return *made;
}

// Rounds to the nearest whole frame, since the quotient of two floats may fall just below it: 10 s
// is 500 frames, and cutting the fraction off could give 499.
void RunFor(World& world, float seconds) {
    for (int frame = 0; frame < static_cast<int>(std::lround(seconds / kDt)); ++frame)
        world.Step(kDt);
}

TEST(TrafficSpawner, MakesTheTotalAndDrivesTheActiveCount) {
    struct Case {
        int total, active, driving;
    };
    // The cases cover all cars driving, some held back, more asked for than exist (3 of 8) and no
    // cars at all.
    for (auto c : std::vector<Case>{{6, 6, 6}, {10, 10, 10}, {10, 4, 4}, {3, 8, 3}, {0, 5, 0}}) {
        World world;
        auto& spawner = MakeTown(world, c.total, c.active);
        world.Step(kDt);
        ASSERT_EQ(static_cast<int>(spawner.cars().size()), c.total) << c.total << "/" << c.active;
        EXPECT_EQ(spawner.DrivingCarCount(), c.driving) << c.total << "/" << c.active;
        Ref<GameObject> holder = world.Find(TrafficSpawner::kContainerName);
        for (const auto& car : spawner.cars()) {
            EXPECT_EQ(car->gameObject().tag(), TrafficSpawner::kCarTag);
            EXPECT_EQ(car->transform().parent(), &holder->transform());
        }
        // Every car carries the tag, but the search finds only the driving ones: of 10 cars with 4
        // active it returns 4.
        EXPECT_EQ(static_cast<int>(world.FindGameObjectsWithTag(TrafficSpawner::kCarTag).size()), c.driving);
    }
}

// Stands where a tram would and remembers what ran into it.
class Bump final : public Component {
public:
    std::vector<std::string> tags;

protected:
    // The collision names the other object, so a tag from a car shows that a car made the contact.
    void OnCollisionEnter(Collision& collision) override { tags.push_back(collision.gameObject->tag()); }
};

TEST(TrafficSpawner, CarsAreSolidBodiesThatATramMeetsAsContacts) {
    World world;
    auto& spawner = MakeTown(world, 6, 6);
    GameObject& tram = world.CreateObject("Tram");
    tram.transform().SetLocalPosition(Vec3(20, 0, 2));  // on the first lane
    // The long side lies along z, across the first lane: a box centred on the object reaches from
    // z = -3 to z = 7, while the lane runs at z = 2.
    tram.AddComponent<BoxCollider>().size = Vec3(2.5f, 3.0f, 10.0f);
    tram.AddComponent<Rigidbody>();
    auto& bump = tram.AddComponent<Bump>();
    // At the lane's 8 units per second, ten seconds cover 80 units, the first lane's whole length.
    RunFor(world, 10.0f);
    for (const auto& car : spawner.cars()) {
        ASSERT_TRUE(car->gameObject().GetComponent<BoxCollider>());
        EXPECT_FALSE(car->gameObject().GetComponent<BoxCollider>()->isTrigger);
        EXPECT_TRUE(car->gameObject().GetComponent<Rigidbody>()->isKinematic);
    }
    // An assertion that ends the test, because front() on an empty vector is undefined.
    ASSERT_FALSE(bump.tags.empty());
    EXPECT_EQ(bump.tags.front(), TrafficSpawner::kCarTag);
}

TEST(TrafficSpawner, CountsSetAtStartUpAreTheOnesSpawnedAndLaterChangesApply) {
    World world;
    auto& spawner = MakeTown(world, 6, 6);
    spawner.totalCarCount = spawner.activeCarCount = 10;  // as the game's start-up does for later levels
    world.Step(kDt);
    EXPECT_EQ(spawner.cars().size(), 10u);
    // A lower count takes effect in the next step: the surplus cars stop driving but stay in
    // cars().
    spawner.activeCarCount = 2;
    world.Step(kDt);
    EXPECT_EQ(spawner.DrivingCarCount(), 2);
    spawner.activeCarCount = 10;
    RunFor(world, 20.0f);  // the returning drivers enter at their lanes' starts as room opens
    EXPECT_EQ(spawner.DrivingCarCount(), 10);
}

TEST(TrafficSpawner, CarsKeepTheirDistanceAndRespawnAtTheirLaneStart) {
    World world;
    auto& spawner = MakeTown(world, 10, 10);
    // The cars exist only after this step, so the starting distances can't be read before it.
    world.Step(kDt);
    std::vector<float> last(spawner.cars().size());
    for (size_t i = 0; i < last.size(); ++i)
        last[i] = spawner.cars()[i]->distance;
    int wraps = 0;
    for (int frame = 0; frame < 3000; ++frame) {
        world.Step(kDt);
        const auto& cars = spawner.cars();
        for (size_t i = 0; i < cars.size(); ++i) {
            const TrafficCar& a = *cars[i];
            if (a.waiting) continue;
            // Distance grows as a car drives, so a fall between two frames means it has started
            // its lane again.
            if (a.distance < last[i]) {
                ++wraps;
                EXPECT_LT(a.distance, 1e-3f) << "a car goes back only to its lane's start";
                EXPECT_LT(Distance(a.transform().position(), spawner.lanes[a.lane].points().front()), 1e-3f);
            }
            last[i] = a.distance;
            for (size_t j = i + 1; j < cars.size(); ++j) {
                const TrafficCar& b = *cars[j];
                if (b.waiting || b.lane != a.lane) continue;
                // Distances are measured to the cars' middles, so half of each length comes off to
                // get the gap between bumpers: cars 4 units long at 20 and 26 are 6 apart and have
                // 2 free.
                const float free = std::abs(a.distance - b.distance) - (a.length + b.length) * 0.5f;
                ASSERT_GE(free, spawner.minGap * 0.5f - 1e-3f)
                    << "cars " << i << " and " << j << ", frame " << frame;
            }
        }
    }
    EXPECT_GT(wraps, 10);
    int respawns = 0;
    for (const auto& car : spawner.cars())
        respawns += car->respawns;
    // Not an equality: the cars' own counters also include a restart before the first sample, or
    // one that did not lower the recorded distance.
    EXPECT_GE(respawns, wraps);
}

TEST(TrafficSpawner, CarsWaitShortOfAClosedStopAndGoOnWhenItOpens) {
    World world;
    auto& spawner = MakeTown(world, 6, 6);
    spawner.stops.push_back({0, 50.0f, true});  // across the first lane, 10 units past its middle
    // Cars that begin beyond the line have up to 30 units to go, about 4 s at 8 units per second.
    // Half a minute lets them leave, start again and join the queue; one still beyond the line
    // would break the check on the fronts below.
    RunFor(world, 30.0f);
    const auto fronts = [&] {
        std::vector<float> front;
        for (const auto& car : spawner.cars())
            if (!car->waiting && car->lane == 0) front.push_back(car->distance + car->length * 0.5f);
        return front;
    };
    std::vector<float> queued = fronts();
    ASSERT_FALSE(queued.empty());
    float nearest = 0.0f;
    for (const float front : queued) {
        EXPECT_LE(front, 50.0f - spawner.minGap * 0.5f + 1e-3f) << "none stands on the line";
        nearest = std::max(nearest, front);
    }
    EXPECT_GT(nearest, 50.0f - spawner.minGap - 1.0f) << "the first waits close to it";
    // The exact comparison finds the leading car again, because the world has not stepped since
    // its front was worked out with the same expression.
    for (const auto& car : spawner.cars())
        if (car->lane == 0 && car->distance + car->length * 0.5f == nearest) {
            EXPECT_LT(car->speed, 0.05f) << "it stands";
        }

    spawner.stops.front().closed = false;
    RunFor(world, 4.0f);
    float furthest = 0.0f;
    for (const float front : fronts())
        furthest = std::max(furthest, front);
    // The line is at 50, so a front past 55 belongs to a car that has crossed it.
    EXPECT_GT(furthest, 55.0f) << "and the queue drives on";
}

// A queue on one lane holds up no one on the other: the other lane drives as if there were none.
TEST(TrafficSpawner, AQueueHoldsUpOnlyItsOwnLane) {
    // Both runs use the same seed and have a stop at the same place; only its closed flag differs,
    // so any difference in the result comes from the queue.
    auto run = [](bool closed) {
        World world;
        auto& spawner = MakeTown(world, 8, 8);
        spawner.stops.push_back({0, 30.0f, closed});
        RunFor(world, 20.0f);
        std::vector<float> queued, other;
        // A waiting car is entered as -1 and not left out, so that a car's going on or off the
        // road also shows in the comparison.
        for (const auto& car : spawner.cars())
            (car->lane == 0 ? queued : other).push_back(car->waiting ? -1.0f : car->distance);
        return std::pair(queued, other);
    };
    const auto [open, openOther] = run(false);
    const auto [closed, closedOther] = run(true);
    // Checked as well, because equal results on the other lane would prove nothing if the stop had
    // held no one up.
    EXPECT_NE(closed, open);
    EXPECT_EQ(closedOther, openOther);
}

// The cars stand on their lanes in the world wherever the container stands.
TEST(TrafficSpawner, CarsFollowTheirLanesBelowAPlacedContainer) {
    World world;
    auto& spawner = MakeTown(world, 6, 6);
    Transform& holder = world.Find(TrafficSpawner::kContainerName)->transform();
    // The container is moved, turned and scaled, and its parent shifted, before any car exists.
    // Lane points are world positions, so writing them as local ones would put the cars elsewhere,
    // at twice the spacing.
    holder.SetLocalPosition(Vec3(12, 3, -5));
    holder.SetLocalRotation(AngleAxisDegrees(70.0f, Vec3(0, 1, 0)));
    holder.SetLocalScale(Vec3(2.0f));
    holder.parent()->SetLocalPosition(Vec3(0, 0, 9));
    RunFor(world, 3.0f);
    int checked = 0;
    for (const auto& car : spawner.cars()) {
        if (car->waiting) continue;
        const TrafficLane& lane = spawner.lanes[static_cast<size_t>(car->lane)];
        const Transform& t = car->transform();
        EXPECT_LT(Distance(t.position(), lane.PositionAt(car->distance)), 1e-3f);
        // A dot product above 0.9999 allows less than one degree between the two directions.
        EXPECT_GT(glm::dot(t.forward(), lane.DirectionAt(car->distance)), 0.9999f);
        ++checked;
    }
    // Keeps the test from passing with every car skipped as waiting.
    EXPECT_GT(checked, 2);
}

TEST(TrafficSpawner, TheSameSeedGivesTheSameTraffic) {
    auto positions = [](std::uint64_t seed) {
        World world;
        auto& spawner = MakeTown(world, 10, 8, seed);
        RunFor(world, 30.0f);
        std::vector<Vec3> out;
        for (const auto& car : spawner.cars())
            out.push_back(car->transform().position());
        return out;
    };
    const auto first = positions(3);
    // Compared exactly, so the whole run has to repeat to the last bit; the other seed below shows
    // that the seed matters at all.
    EXPECT_EQ(first, positions(3));
    EXPECT_NE(first, positions(4));
}

TEST(TrafficSpawner, AnInactiveSpawnerStopsAndAnInactiveContainerHidesAndFreezes) {
    World world;
    auto& spawner = MakeTown(world, 6, 6);
    RunFor(world, 1.0f);
    auto snapshot = [&] {
        std::vector<float> out;
        for (const auto& car : spawner.cars())
            out.push_back(car->distance);
        return out;
    };

    const auto before = snapshot();
    spawner.gameObject().SetActive(false);
    RunFor(world, 1.0f);
    EXPECT_EQ(snapshot(), before);
    // Switching the spawner off stops the driving but hides nothing: cars on the road stay visible
    // where they are.
    for (const auto& car : spawner.cars())
        EXPECT_EQ(car->gameObject().activeInHierarchy(), !car->waiting);

    spawner.gameObject().SetActive(true);
    Ref<GameObject> holder = world.Find(TrafficSpawner::kContainerName);
    // Now the spawner is active and only the container is off. The cars are its children, so they
    // vanish with it, and their distances must not run on unseen.
    holder->SetActive(false);
    RunFor(world, 1.0f);
    EXPECT_EQ(snapshot(), before);
    for (const auto& car : spawner.cars())
        EXPECT_FALSE(car->gameObject().activeInHierarchy());

    holder->SetActive(true);
    RunFor(world, 0.1f);
    EXPECT_NE(snapshot(), before);
}

TEST(TrafficSpawner, MakesItsContainerWhenTheSceneHasNone) {
    World world;
    TrafficSpawner* spawner = nullptr;
    world.Build([&] {
        spawner = &world.CreateObject("Traffic").AddComponent<TrafficSpawner>();
        spawner->lanes.emplace_back(std::vector<Vec3>{{0, 0, 0}, {0, 0, 100}}, 5.0f);
    });
    world.Step(kDt);
    ASSERT_TRUE(world.Find(TrafficSpawner::kContainerName));
    // No count is set here, so six is the spawner's own default.
    EXPECT_EQ(spawner->cars().size(), 6u);
}

TEST(TrafficLane, RefusesLanesACarCannotDrive) {
    struct Case {
        std::vector<Vec3> points;
        float speed;
    };
    // Every ordered comparison with NaN is false, so a test such as speed <= 0 alone would let it
    // through.
    const float nan = std::nanf("");
    for (const auto& c : std::vector<Case>{{{{0, 0, 0}}, 5.0f},
                                           {{{0, 0, 0}, {1, 0, 0}}, 0.0f},
                                           {{{0, 0, 0}, {1, 0, 0}}, nan},
                                           {{{0, 0, 0}, {nan, 0, 0}}, 5.0f},
                                           {{{2, 0, 2}, {2, 0, 2}}, 5.0f}})
        EXPECT_THROW(TrafficLane(c.points, c.speed), std::invalid_argument) << c.points.size();
    TrafficLane lane({{0, 0, 0}, {10, 0, 0}, {10, 0, 10}}, 5.0f);
    EXPECT_FLOAT_EQ(lane.length(), 20.0f);
    // 15 is 10 along the first segment and 5 along the second; distances before the start or past
    // the end give the end points.
    EXPECT_EQ(lane.PositionAt(15.0f), Vec3(10, 0, 5));
    EXPECT_EQ(lane.PositionAt(-3.0f), Vec3(0, 0, 0));
    EXPECT_EQ(lane.PositionAt(99.0f), Vec3(10, 0, 10));
}

// A car's heading comes from the segment's own where the averaging span lies on one segment, and is
// averaged near corners, ends and a repeated point: either way it is the averaged direction's.
TEST(TrafficLane, APlacementIsThePositionAndTheHeadingOfTheAveragedDirection) {
    // The points include a repeated one, whose segment has no length or direction, a square
    // corner, a slope and a last segment only 1 unit long.
    const TrafficLane lane({{0, 0, 0}, {10, 0, 0}, {10, 0, 0}, {10, 0, 10}, {3, 1, 17}, {3, 1, 18}}, 5.0f);
    // The step is a power of two, which a float holds exactly, so the sum does not drift; the
    // sweep also begins and finishes 2 units outside the lane.
    for (float distance = -2.0f; distance < lane.length() + 2.0f; distance += 0.0625f) {
        Vec3 position;
        Quat heading;
        lane.PlacementAt(distance, position, heading);
        EXPECT_EQ(position, lane.PositionAt(distance)) << distance;
        const Quat averaged = LookRotation(lane.DirectionAt(distance));
        // A quaternion and its negative are the same rotation, so the sign of the dot product is
        // dropped.
        EXPECT_GT(std::fabs(glm::dot(heading, averaged)), 1.0f - 1e-6f) << distance;
        EXPECT_LT(glm::distance(heading * Vec3(0, 0, 1), lane.DirectionAt(distance)), 1e-5f) << distance;
    }
}

}  // namespace
}  // namespace platform
