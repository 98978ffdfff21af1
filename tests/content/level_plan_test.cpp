#include "content/level_plan.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>

#include "content/levels.h"

namespace content {
namespace {

const std::string kAssets = TRAM_SOURCE_DIR "/assets";

LevelData Shipped(int number) {
    return LoadLevel(LevelPath(kAssets, number));
}

// A straight track along +z, 400 long, with a street and a railway across it and a town beside it.
LevelData Straight(float trainAngle) {
    const std::string text = R"({
        "name": "Straight",
        "track": {"closed": false, "anchors": [
            {"position": [0, 0, 0], "handleA": [0, 0, -100], "handleB": [0, 0, 100]},
            {"position": [0, 0, 400], "handleA": [0, 0, 300], "handleB": [0, 0, 500]}]},
        "triggers": [{"tag": "CameraTrig", "distance": 350}, {"tag": "Finish", "distance": 390}],
        "streets": [{"distance": 100, "angle": 90, "length": 160, "width": 9, "speed": 6}],
        "trains": [{"distance": 250, "angle": )" +
                             std::to_string(trainAngle) + R"(, "length": 240, "speed": 20, "wagons": 2,
                     "startAt": 0.25}],
        "scenery": {"town": {"seed": 7, "street": 18, "heights": [6, 20], "trees": true}}
    })";
    return ParseLevel(text, "straight.json");
}

void ExpectNear(Vec3 actual, Vec3 expected, const char* what) {
    EXPECT_LT(platform::Distance(actual, expected), 1e-3f)
        << what << ": (" << actual.x << ", " << actual.y << ", " << actual.z << ")";
}

TEST(LevelPlan, PlanningTheSameDataAgainGivesTheSamePlanWhateverWasPlannedBetween) {
    const LevelData level = Shipped(50);
    const LevelPlan first = PlanLevel(level);
    PlanLevel(Shipped(10));
    const LevelPlan again = PlanLevel(level);

    ASSERT_FALSE(first.houses.empty());
    ASSERT_EQ(first.houses.size(), again.houses.size());
    for (size_t i = 0; i < first.houses.size(); ++i) {
        const HousePlan &a = first.houses[i], &b = again.houses[i];
        ASSERT_TRUE(a.position == b.position && a.yaw == b.yaw && a.size == b.size && a.color == b.color &&
                    a.gable == b.gable && a.look.litWindows == b.look.litWindows &&
                    a.look.awning == b.look.awning && a.look.roof == b.look.roof &&
                    a.look.roofBox == b.look.roofBox && a.look.roofBoxAt == b.look.roofBoxAt)
            << "house " << i;
    }
    ASSERT_EQ(first.trees.size(), again.trees.size());
    for (size_t i = 0; i < first.trees.size(); ++i)
        ASSERT_TRUE(first.trees[i].base == again.trees[i].base &&
                    first.trees[i].height == again.trees[i].height &&
                    first.trees[i].look.leaves == again.trees[i].look.leaves &&
                    first.trees[i].look.conifer == again.trees[i].look.conifer)
            << "tree " << i;
    EXPECT_EQ(first.landmarks.size(), again.landmarks.size());
    EXPECT_EQ(first.eyes.size(), again.eyes.size());
}

// The town's houses keep off the track, the streets, the lanes and the railways, with their
// clearances, on every shipped level and on a small one whose crossings are known.
TEST(LevelPlan, NoTownHouseStandsOnACorridor) {
    std::vector<LevelData> levels;
    for (int number = 1; number <= kLevelCount; ++number)
        levels.push_back(Shipped(number));
    levels.push_back(Straight(90.0f));
    for (const LevelData& level : levels) {
        const LevelPlan plan = PlanLevel(level);
        ASSERT_GE(plan.houses.size(), level.scenery.buildings.size());
        const size_t town = plan.houses.size() - level.scenery.buildings.size();
        if (level.scenery.town) {
            EXPECT_GT(town, 0u) << level.file;
        }
        for (size_t i = 0; i < town; ++i) {
            const HousePlan& house = plan.houses[i];
            const Quat unturn = platform::AngleAxisDegrees(-house.yaw, platform::kWorldUp);
            for (const Corridor& corridor : plan.corridors)
                for (const Vec3& point : corridor.points) {
                    // How far the point is from the house's walls, on the ground: no nearer than its
                    // distance from the centre less the reach of the corners.
                    const float fromCentre =
                        std::hypot(point.x - house.position.x, point.z - house.position.z);
                    if (fromCentre - std::hypot(house.size.x, house.size.z) * 0.5f > corridor.clearance)
                        continue;
                    const Vec3 local = unturn * (Vec3(point.x, house.position.y, point.z) - house.position);
                    const float outX = std::max(std::abs(local.x) - house.size.x * 0.5f, 0.0f);
                    const float outZ = std::max(std::abs(local.z) - house.size.z * 0.5f, 0.0f);
                    ASSERT_GE(std::hypot(outX, outZ), corridor.clearance - 1e-3f)
                        << level.file << ": house " << i << " at (" << house.position.x << ", "
                        << house.position.z << ") is too near a corridor at (" << point.x << ", " << point.z
                        << ")";
                }
        }
    }
}

// A train runs its length centred on where it crosses, starts where the level says and is signed on
// both sides of the track; the tram's pavements break for it and for the street.
TEST(LevelPlan, TrainsRunWhereAndAsTheLevelAsks) {
    for (const float angle : {90.0f, 60.0f, 120.0f}) {
        SCOPED_TRACE("angle " + std::to_string(angle));
        const LevelPlan plan = PlanLevel(Straight(angle));
        ASSERT_EQ(plan.trains.size(), 1u);
        const TrainPlan& train = plan.trains[0];
        const Vec3 crossing(0.0f, 0.0f, 250.0f);
        ExpectNear(train.crossing, crossing, "crossing");
        ExpectNear((train.start + train.target) * 0.5f, crossing, "the run's middle");
        EXPECT_NEAR(platform::Distance(train.start, train.target), 240.0f, 1e-2f);
        ExpectNear(train.position, platform::Lerp(train.start, train.target, 0.25f), "start");
        const Vec3 run = platform::Normalize(train.target - train.start);
        EXPECT_NEAR(glm::dot(run, Vec3(0, 0, 1)), std::cos(glm::radians(angle)), 1e-3f);
        EXPECT_EQ(train.data.speed, 20.0f);
        EXPECT_EQ(train.data.wagons, 2);
        // The railway reaches past the start by the train's length, so its tail never hangs in the air.
        EXPECT_GE(glm::dot(train.start - train.railFrom, run), TrainLength(2));
        EXPECT_GT(glm::dot(train.railTo - train.target, run), 0.0f);
        // One sign either side of the track, one before the crossing and one after.
        EXPECT_LT(train.signBase[0].x * train.signBase[1].x, 0.0f);
        EXPECT_LT(train.signBase[0].z, crossing.z);
        EXPECT_GT(train.signBase[1].z, crossing.z);

        EXPECT_TRUE(plan.PavementBreaksAt(250.0f));
        EXPECT_TRUE(plan.PavementBreaksAt(100.0f));
        EXPECT_FALSE(plan.PavementBreaksAt(175.0f));
        EXPECT_FALSE(plan.PavementBreaksAt(350.0f));
    }
}

}  // namespace
}  // namespace content
