/*
 * Registers two small scenes by index and checks how loading swaps them. The tests step the world
 * after a load request before they look at its result. An asynchronous load can be held short of
 * activation, during which the old scene stays alive.
 */
#include <gtest/gtest.h>

#include "platform/scene/world.h"

namespace platform {
namespace {

class Marker : public Component {};

void AddScenes(World& world) {
    world.scenes().AddScene(0, "Boot", [](World& w) { w.CreateObject("BootThing"); });
    world.scenes().AddScene(1, "Game", [](World& w) { w.CreateObject("GameThing").AddComponent<Marker>(); });
}

TEST(SceneLoading, AsyncProgressHoldsAtNineTenthsUntilActivationIsAllowed) {
    World world;
    AddScenes(world);
    world.scenes().LoadScene(0);
    world.Step(0.02f);
    ASSERT_TRUE(world.Find("BootThing"));

    auto op = world.scenes().LoadSceneAsync(1);
    op->allowSceneActivation = false;
    // Starts below any real progress so that the first comparison passes; from then on progress
    // may not fall.
    float last = -1;
    for (int i = 0; i < 10; ++i) {
        world.Step(0.02f);
        EXPECT_GE(op->progress, last);
        last = op->progress;
    }
    EXPECT_FLOAT_EQ(op->progress, 0.9f);
    EXPECT_FALSE(op->isDone);
    EXPECT_TRUE(world.Find("BootThing"));

    op->allowSceneActivation = true;
    world.Step(0.02f);
    EXPECT_TRUE(op->isDone);
    EXPECT_FLOAT_EQ(op->progress, 1.0f);
    EXPECT_FALSE(world.Find("BootThing"));
    EXPECT_TRUE(world.Find("GameThing"));
    EXPECT_EQ(world.scenes().activeSceneIndex(), 1);
}

TEST(SceneLoading, KeptObjectsSurviveAReloadAndOthersAreRebuilt) {
    World world;
    AddScenes(world);
    world.scenes().LoadScene(1);
    world.Step(0.02f);
    auto& kept = world.CreateObject("AdManager");
    // Never marked as kept itself, so it survives the reload through its parent.
    world.CreateObject("Child", &kept.transform());
    world.DontDestroyOnLoad(kept);
    // Points at the object of the first load. After the reload it must be empty although an object
    // of the same name exists, which tells a rebuild from a survivor.
    Ref<GameObject> oldGameThing = world.Find("GameThing");

    world.scenes().LoadScene(1);
    world.Step(0.02f);
    EXPECT_FALSE(oldGameThing);
    EXPECT_TRUE(world.Find("GameThing"));
    EXPECT_TRUE(world.Find("AdManager"));
    EXPECT_TRUE(world.Find("Child"));
    EXPECT_THROW(world.scenes().LoadSceneAsync(7), std::out_of_range);
}

}  // namespace
}  // namespace platform
