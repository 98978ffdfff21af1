/*
 * Checks how a run ends well, and the two triggers that change the drive before the end. Each test
 * starts a fresh scene, holds the pointer to drive, drops a tagged volume on the tram and steps
 * once so that physics reports it. What must happen in the contact's own frame, such as saving
 * progress and reward, is checked before further frames run; the screens are then checked against
 * the time of the finish event.
 */
#include "game/flow/level_complete.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "platform/render/render_components.h"
#include "tests/game/flow/flow_scene.h"
#include "tests/support/told_states.h"

namespace game {
namespace {

using testing::FlowScene;
using testing::kTimeTolerance;

bool Has(const std::vector<std::string>& values, const std::string& value) {
    return std::find(values.begin(), values.end(), value) != values.end();
}

// Starts the run, drives for a moment and crosses the finish line.
double DriveToFinish(FlowScene& scene, const std::function<void()>& started = {}) {
    // The first step lets the components start. The callback comes after it, so a recorder set up
    // there misses the start-up's writes but sees those of the finish. An empty callback is
    // skipped.
    scene.Step();
    if (started) started();
    scene.Hold();
    scene.Run(0.5);
    scene.Touch("Finish", true);
    scene.Step();
    // Returns -1 if the finish did not register, which then shows up in the callers' time checks.
    return scene.FirstTime("level_complete");
}

TEST(FinishLine, AdvancesTheProgressAndNamesTheWinByTheLevelIndexRead) {
    // An empty optional leaves the key unwritten, which tests the defaults. The event's number is
    // the stored index after the finish plus one: 4 becomes 5 and gives level6win, while random
    // mode keeps 7 and gives level8win. The label follows the completions instead, so 60 becomes
    // 61 and shows LEVEL 61.
    struct Case {
        const char* what;
        std::optional<int> levelIndex, completed;
        int random;
        int levelIndexAfter, completedAfter;
        int reward;  // paid onto a balance of 0
        const char* event;
        const char* shown;
    };
    for (const Case& c : std::vector<Case>{
             {"fresh install", std::nullopt, std::nullopt, 0, 1, 1, 500, "level2win", "LEVEL 1"},
             {"in order", 4, 7, 0, 5, 8, 500, "level6win", "LEVEL 8"},
             {"random mode, the 61st completion raises the reward", 7, 60, 1, 7, 61, 1000, "level8win",
              "LEVEL 61"},
             {"negative index, read as the first level", -3, 0, 0, 1, 1, 500, "level2win", "LEVEL 1"},
         }) {
        FlowScene scene;
        if (c.levelIndex) scene.prefs().SetInt(key::LevelIndex, *c.levelIndex);
        if (c.completed) scene.prefs().SetInt(key::LevelCompleteFailNo, *c.completed);
        scene.prefs().SetInt(key::levelRandomCheck, c.random);
        // Declared after the scene, so that it is destroyed first even when an ASSERT leaves the
        // test early; it holds on to the scene's preferences.
        std::optional<platform::testing::ToldStates> told;
        DriveToFinish(scene, [&] {
            told.emplace(
                scene.prefs(),
                std::vector<std::string>{std::string(key::LevelIndex), std::string(key::LevelCompleteFailNo),
                                         std::string(key::LevelCompleteCoins), std::string(key::coinsIndex)});
        });

        // Written in the frame of the finish, before any screen, the reward with the advance: no
        // moment, and so no crash, keeps the level passed but unpaid.
        EXPECT_EQ(scene.prefs().GetInt(key::LevelIndex), c.levelIndexAfter) << c.what;
        EXPECT_EQ(scene.prefs().GetInt(key::LevelCompleteFailNo), c.completedAfter) << c.what;
        EXPECT_EQ(scene.prefs().GetInt(key::LevelCompleteCoins), c.reward) << c.what;
        EXPECT_EQ(scene.prefs().GetInt(key::coinsIndex), c.reward) << c.what;
        EXPECT_TRUE(told->OnlyTheWholeAction()) << c.what;
        // Ends the recording here, so that it covers the finish and not the frames of the win
        // screens.
        told.reset();
        const auto paid = scene.Events("coins_paid");
        // An ASSERT, because the next lines index the first entry.
        ASSERT_EQ(paid.size(), 1u) << c.what;
        EXPECT_EQ(paid[0]["amount"], c.reward) << c.what;
        EXPECT_EQ(paid[0]["balance"], c.reward) << c.what;
        auto done = scene.Events("level_complete");
        ASSERT_EQ(done.size(), 1u) << c.what;
        EXPECT_EQ(done[0]["LevelIndex"], c.levelIndexAfter) << c.what;
        EXPECT_EQ(done[0]["LevelCompleteFailNo"], c.completedAfter) << c.what;

        // 50 frames, just enough for the win panel, which opens one second after the finish and
        // fills in the label.
        scene.Run(1.0);
        EXPECT_EQ(scene.Values("analytics_event", "name"), std::vector<std::string>{c.event}) << c.what;
        EXPECT_EQ(scene.game->levelcompleteNo->text, c.shown) << c.what;
        EXPECT_EQ(scene.prefs().GetInt(key::coinsIndex), c.reward) << "the win panel pays nothing more";
        EXPECT_EQ(scene.Events("coins_paid").size(), 1u) << c.what;
    }
}

TEST(WinSequence, TheWinPanelOpensOneSecondAfterTheFinishOverTheCapturedGame) {
    FlowScene scene;
    // Switched on first, so that finding it off later proves the win sequence did it.
    scene.world.System<platform::RenderSettings>().fog = true;
    const double finish = DriveToFinish(scene);
    // Stopped in the frame of the contact: no coasting.
    EXPECT_FALSE(scene.follower->enabled());
    const double stoppedAt = scene.follower->distance();
    // The speed is kept although the tram stands: it stops because the follower is disabled, not
    // because it brakes to zero.
    EXPECT_GT(scene.follower->tempSpeed, 0.0f);
    scene.Run(0.5);
    EXPECT_EQ(scene.follower->distance(), stoppedAt);

    // The capture is taken 0.5 s after the finish, once the in-game panel has gone.
    EXPECT_NEAR(scene.PanelTime("GamePanel", false) - finish, 0.5, kTimeTolerance);
    // The picture must exist before the panel that shows it opens; otherwise the panel itself
    // could end up in the capture.
    EXPECT_TRUE(scene.game->LevelComplete->GetComponent<platform::Image>()->sprite);
    EXPECT_FALSE(scene.Shown("LevelComplete"));

    scene.Run(0.5);
    // The tolerance of 0.001 s is a twentieth of a frame, so opening one frame early or late fails
    // here.
    EXPECT_NEAR(scene.PanelTime("LevelComplete", true) - finish, 1.0, kTimeTolerance);
    EXPECT_EQ(scene.game->levelcompleteNo->text, "LEVEL 1");
    EXPECT_FALSE(scene.world.System<platform::RenderSettings>().fog);
    EXPECT_TRUE(scene.game->levelCompleteParticles->isPlaying());
    EXPECT_TRUE(scene.game->levelCompleteParticlesSunShine->isPlaying());
    // The run's objects are gone, the traffic stands still.
    EXPECT_FALSE(scene.game->_MainTram);
    EXPECT_FALSE(scene.game->_CurrentLevel);
    EXPECT_FALSE(scene.game->carsContainer);
    EXPECT_FALSE(scene.game->_TrafficSpawnerController->activeSelf());
    // Searches rather than compares the whole list, since other placements may be requested during
    // the run as well.
    EXPECT_TRUE(Has(scene.Values("ad_request", "placement"), "Level_Win"));
    EXPECT_EQ(scene.Values("analytics_event", "name"), std::vector<std::string>{"level2win"});
}

TEST(RunOutcome, TheFirstToBeginOwnsTheRunAndTheOtherIsIgnored) {
    // AnsweredCrash is the exception to the rule: once the second chance is taken, the crash no
    // longer owns the run and a finish counts again.
    enum class First { Crash, Finish, AnsweredCrash };
    for (First first : {First::Crash, First::Finish, First::AnsweredCrash}) {
        FlowScene scene;
        scene.Step();
        scene.Hold();
        scene.Run(0.5);
        if (first == First::Finish) {
            scene.Touch("Finish", true);
            scene.Step();
            scene.TrainOnTram(*scene.train);
        } else {
            scene.TrainOnTram(*scene.train);
            scene.Step();
            if (first == First::AnsweredCrash) {
                // A second chance: the run goes on, and the finish wins it.
                scene.Run(0.6);
                // 0.6 s is past the panel's opening at 0.5 s. The countdown is stopped before the
                // revive, in the same order as when a reward arrives.
                scene.game->_CircleChanceAnim->SetEnabled(false);
                scene.game->_SaveMeAfterWatchVideo();
            }
            scene.Touch("Finish", true);
        }
        scene.Step();
        // Long enough for the win panel at 1 s, yet short of the 3 s countdown, so an ignored
        // finish leaves the second chance still open.
        scene.Run(1.5);
        const bool won = first != First::Crash;
        EXPECT_EQ(scene.Events("level_complete").size(), won ? 1u : 0u) << int(first);
        EXPECT_EQ(scene.prefs().GetInt(key::LevelCompleteFailNo), won ? 1 : 0) << int(first);
        EXPECT_EQ(scene.Shown("LevelComplete"), won) << int(first);
        // Counts the showings: an answered crash showed the panel once too, and only a finish that
        // came first prevents it.
        EXPECT_EQ(scene.Events("save_me_shown").size(), first == First::Finish ? 0u : 1u) << int(first);
        if (first == First::Finish) {
            EXPECT_TRUE(scene.Events("crash").empty());
        }
    }
}

TEST(LevelEndTrigger, HandsTheTramToTheCruiseAndTheLevelEndCamera) {
    FlowScene scene;
    scene.Step();
    scene.Hold();
    scene.Run(0.2);
    scene.Touch("CameraTrig", true);
    scene.Step();
    EXPECT_FALSE(scene.game->pauseBtn->interactable);
    EXPECT_TRUE(scene.follower->levelEnd);
    EXPECT_TRUE(scene.rig->LevelEndCam->gameObject().activeSelf());
    EXPECT_FALSE(scene.rig->FollowCam->gameObject().activeSelf());

    // Letting go no longer matters: the cruise carries the tram on.
    scene.Release();
    // Gives the cruise time to settle, so that the single frame measured next runs at a constant
    // speed.
    scene.Run(5.0);
    const double at = scene.follower->distance();
    scene.Step();
    // The cruise runs at 1.4 times the follower's speed. At a speed of 10, one frame would cover
    // 10 × 1.4 × 0.02 = 0.28.
    EXPECT_NEAR(scene.follower->distance() - at, scene.follower->speed * 1.4 * testing::kFrame, 1e-4);
}

TEST(TutorialStop, HaltsTheTramAtOnceAndResumeGoesOnFromTheKeptSpeed) {
    FlowScene scene;
    scene.Step();
    scene.Hold();
    scene.Run(1.0);
    const float speed = scene.follower->tempSpeed;
    ASSERT_GT(speed, 0.0f);
    // Read before the volume is placed, so the equality below shows that the tram does not move
    // even in the frame of the contact.
    const double before = scene.follower->distance();
    auto& stop = scene.Touch("TUT", true);
    scene.Step();

    EXPECT_EQ(scene.Events("tutorial_stop").size(), 1u);
    EXPECT_TRUE(scene.Shown("InstructionPanel"));
    EXPECT_FALSE(stop.GetComponent<platform::BoxCollider>()->enabled());  // fires once per run
    // Holding on does nothing while the tram stands.
    scene.Run(1.0);
    EXPECT_EQ(scene.follower->distance(), before);
    EXPECT_EQ(scene.follower->tempSpeed, speed);

    scene.Release();
    scene.Step();  // the lifted finger is still reported in the frame it ends
    scene.game->ResumeTUT();
    EXPECT_FALSE(scene.Shown("InstructionPanel"));
    scene.Step();
    // With the finger up, the first frame after the resume already brakes, and the distance uses
    // the reduced speed. From 5.0 the speed would drop by 5 × 0.02 to 4.9, moving the tram 0.098.
    const float braked = speed - scene.follower->acceleration * testing::kFrame;
    EXPECT_FLOAT_EQ(scene.follower->tempSpeed, braked);
    EXPECT_NEAR(scene.follower->distance() - before, braked * testing::kFrame, 1e-4);
}

}  // namespace
}  // namespace game
