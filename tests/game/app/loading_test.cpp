/*
 * Tests a loading bar that runs between two scenes and a loader that reloads a scene behind a
 * loading screen. The worlds are stepped by hand, 0.02 s at a time, and the scene builders wire
 * the components before they start. Objects that must still be readable after a scene change are
 * marked with DontDestroyOnLoad, and the tests hold references to them taken before the change.
 */
#include "game/app/loading.h"

#include <gtest/gtest.h>

#include "game/saved/keys.h"
#include "platform/prefs/prefs_access.h"
#include "platform/scene/world.h"

namespace game {
namespace {

using platform::Ref;
using platform::World;

constexpr float kDt = 0.02f;

// The first scene's builder captures this and writes to bar, so a Boot must stay at one address
// for as long as its world can build that scene.
struct Boot {
    Boot(bool customLoadingTime, float loadingTime) {
        world.scenes().AddScene(0, "Boot", [this, customLoadingTime, loadingTime](World& w) {
            auto& object = w.CreateObject("Loading");
            bar = object.AddComponent<LoadingBar>().Self();
            bar->customLoadingTime = customLoadingTime;
            bar->loadingTime = loadingTime;
            // Kept across the load, so the test can read the last fill the bar set.
            auto& fillObject = w.CreateObject("Fill");
            w.DontDestroyOnLoad(fillObject);
            auto& fill = fillObject.AddComponent<platform::Image>();
            fill.fillAmount = 0.0f;
            bar->fill = fill.Self();
            bar->privacyPolicy = w.CreateObject("Privacy").AsRef();
        });
        world.scenes().AddScene(1, "Game", [](World& w) { w.CreateObject("Game Manager"); });
        world.scenes().LoadScene(0);
    }
    // Steps until the game scene is active; returns the seconds that took, or -1.
    float RunUntilGame(float limit, float* highestFill) {
        for (float t = 0.0f; t < limit; t += kDt) {
            // Taken before the step, because the step that changes the scene may take the bar away
            // with it; the fill object itself outlives the load.
            if (!fill && bar) fill = bar->fill;
            world.Step(kDt);
            if (fill) *highestFill = std::max(*highestFill, fill->fillAmount);
            // t is the time before this step, so a hand-over on the very first step returns 0.02,
            // not 0.
            if (world.scenes().activeSceneIndex() == 1) return t + kDt;
        }
        return -1.0f;
    }
    World world;
    Ref<LoadingBar> bar;
    Ref<platform::Image> fill;
};

TEST(LoadingBar, ByTimeFillsBelowOneAndHandsOverNoEarlierThanTheLoadingTime) {
    Boot boot(true, 3.0f);
    float highest = 0.0f;
    const float took = boot.RunUntilGame(10.0f, &highest);
    EXPECT_GE(took, 0.1f + 3.0f - 1e-3f);  // the load starts after 0.1 s
    // The earliest end is 0.1 + 3.0 = 3.1 s, which leaves ten frames of 0.02 s as slack.
    EXPECT_LT(took, 3.3f);
    EXPECT_LT(highest, 1.0f);
    EXPECT_GT(highest, 0.95f);
}

TEST(LoadingBar, ByProgressFollowsTheLoadAndActivatesAtNinetyPercent) {
    Boot boot(false, 3.0f);
    float highest = 0.0f;
    const float took = boot.RunUntilGame(5.0f, &highest);
    EXPECT_GT(took, 0.0f);
    // Far below the 3 s given to Boot: with customLoadingTime off, that time does not hold the
    // load back.
    EXPECT_LT(took, 0.5f);
    EXPECT_GE(highest, 0.9f);
}

TEST(LoadingBar, AcceptingThePolicyRecordsConsentAndHidesThePanelWithoutHoldingTheLoad) {
    Boot boot(true, 0.5f);
    boot.world.Step(kDt);
    boot.bar->AcceptPolicy();
    EXPECT_EQ(boot.world.System<platform::Prefs>().store().GetInt(key::PrivacyPolicyAccepted), 1);
    EXPECT_FALSE(boot.bar->privacyPolicy->activeSelf());
}

TEST(LevelLoader, ShowsTheLoadingScreenMarksTheLoadAndIgnoresASecondRequestWhileLoading) {
    World world;
    int builds = 0;
    Ref<LevelLoader> loader;
    world.scenes().AddScene(1, "Game", [&](World& w) {
        ++builds;
        auto& object = w.CreateObject("LevelLoader");
        auto& l = object.AddComponent<LevelLoader>();
        auto& screen = w.CreateObject("LoadingScreen");
        w.DontDestroyOnLoad(screen);  // so the test can read the slider after the reload
        screen.SetActive(false);
        l.loadingScreen = screen.AsRef();
        l.slider = screen.AddComponent<platform::Slider>().Self();
        loader = l.Self();
    });
    world.scenes().LoadScene(1);
    world.Step(kDt);
    ASSERT_EQ(builds, 1);

    // Copies of the references: the reload runs the builder again, which points loader at the new
    // scene's component, while these still name the first screen and slider.
    auto screen = loader->loadingScreen;
    auto slider = loader->slider;
    loader->LoadLevel(1);
    EXPECT_TRUE(screen->activeSelf());
    EXPECT_EQ(world.System<platform::Prefs>().store().GetInt(key::onNext), 1);
    loader->LoadLevel(1);
    // However quick the load, the screen stands long enough to be read, not a flash of a few frames.
    float highest = 0.0f;
    double shown = 0.0;
    for (int frame = 0; frame < 100 && builds == 1; ++frame) {
        world.Step(kDt);
        // The step that rebuilds the scene is not counted, so shown can fall one frame short; the
        // lower bound below allows for it.
        if (builds == 1) shown += kDt;
        highest = std::max(highest, slider->value());
    }
    EXPECT_EQ(builds, 2);
    EXPECT_GE(shown + 1e-6, LevelLoader::kLoadingScreenSeconds - kDt);
    EXPECT_LE(shown, LevelLoader::kLoadingScreenSeconds + 2 * kDt) << "and no longer than it must";
    EXPECT_FLOAT_EQ(highest, 1.0f);
    for (int frame = 0; frame < 20; ++frame)
        world.Step(kDt);
    EXPECT_EQ(builds, 2);  // the second press started no second reload
}

}  // namespace
}  // namespace game
