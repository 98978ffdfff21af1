/*
 * Follows a crash through its possible outcomes: a mere warning on the first level, a second
 * chance taken, a countdown run out, or the level skipped. The tests cause a crash with a solid
 * road car or by moving a train onto the tram, then step through the delays that follow. Rewards
 * are simulated by calling the controller's after-video methods directly, with the countdown
 * stopped first where it is running. Times are measured from the recorded crash event.
 */
#include "game/flow/level_fail.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "tests/game/flow/flow_scene.h"
#include "tests/support/told_states.h"

namespace game {
namespace {

using testing::FlowScene;
using testing::kTimeTolerance;

// Taken from the spawner, so the cars placed by hand carry the same tag as real traffic.
constexpr const char* kCar = platform::TrafficSpawner::kCarTag;

bool Has(const std::vector<std::string>& values, const std::string& value) {
    return std::find(values.begin(), values.end(), value) != values.end();
}

// Returns the shared texture itself, so comparing two results tests for the same picture and not
// for equal pixels. Null means that nothing was captured yet.
std::shared_ptr<platform::Texture> Picture(const Ref<GameObject>& panel) {
    return panel->GetComponent<platform::Image>()->sprite;
}

// Returns with the pointer still down; a test that needs the tram idle has to call Release.
void StartDriving(FlowScene& scene, double seconds) {
    scene.Step();
    scene.Hold();
    scene.Run(seconds);
}

TEST(Crash, TheSecondChancePanelCoversTheGameAtHalfASecondAndTheRunHidesAtOne) {
    FlowScene scene;
    // Index 1 is past the first level, where a road car would only warn.
    scene.prefs().SetInt(key::LevelIndex, 1);
    StartDriving(scene, 1.0);
    scene.Touch(kCar, false);
    scene.Step();

    EXPECT_EQ(scene.Values("crash", "tag"), std::vector<std::string>{kCar});
    const double crash = scene.FirstTime("crash");
    EXPECT_FALSE(scene.follower->follow);
    EXPECT_FALSE(scene.game->pauseBtn->interactable);
    EXPECT_EQ(scene.vibrations, 1);
    EXPECT_TRUE(Picture(scene.game->saveMePabel));  // taken at the end of the crash frame
    // Still set in the frame of the crash; it drops only when the panel opens half a second later.
    EXPECT_TRUE(scene.game->hitCheck);
    // The position at the end of the crash frame, compared later to show that the tram still rolls
    // on.
    const double braking = scene.follower->distance();

    scene.Run(0.5);
    EXPECT_NEAR(scene.PanelTime("saveMePabel", true) - crash, 0.5, kTimeTolerance);
    EXPECT_NEAR(scene.PanelTime("GamePanel", false) - crash, 0.5, kTimeTolerance);
    EXPECT_NEAR(scene.FirstTime("save_me_shown") - crash, 0.5, kTimeTolerance);
    EXPECT_FALSE(scene.game->hitCheck);
    EXPECT_FALSE(scene.game->_FollowCamera->GetComponent<platform::ImpulseListener>()->enabled());
    EXPECT_GT(scene.follower->distance(), braking);  // it brakes, it does not halt
    EXPECT_TRUE(scene.tram->activeSelf());

    scene.Run(0.5);
    // Hidden behind the panel, not destroyed.
    EXPECT_FALSE(scene.tram->activeSelf());
    EXPECT_FALSE(scene.level->activeSelf());
    EXPECT_FALSE(scene.cars->activeSelf());
    EXPECT_TRUE(scene.game->_MainTram);
}

TEST(RoadCarsOnTheFirstLevel, OnlyWarnAndTheWarningGoesTwoAndAHalfSecondsAfterTheFirstTouch) {
    FlowScene scene;
    StartDriving(scene, 0.5);
    scene.Touch(kCar, false);
    scene.Step();
    const double first = scene.FirstTime("crash");
    EXPECT_TRUE(scene.Shown("_showCollisionTxt"));
    scene.Run(1.0);
    scene.Touch(kCar, false);
    scene.Step();
    // The second touch comes 51 frames after the first, and 75 more make 126, or 2.52 s: one frame
    // past the end of the warning. Had the second touch restarted the 2.5 s, the text would still
    // be visible.
    scene.Run(1.5);

    auto touches = scene.Events("crash");
    ASSERT_EQ(touches.size(), 2u);
    for (auto& touch : touches)
        EXPECT_EQ(touch["harmless"], true);
    EXPECT_NEAR(scene.PanelTime("_showCollisionTxt", false) - first, 2.5, kTimeTolerance);
    EXPECT_FALSE(scene.Shown("_showCollisionTxt"));
    EXPECT_EQ(scene.vibrations, 2);
    EXPECT_TRUE(scene.follower->follow);
    EXPECT_TRUE(scene.game->hitCheck);
    EXPECT_TRUE(scene.Events("save_me_shown").empty());
}

TEST(Trains, EndTheRunOnTheFirstLevelAndOnlyTheTrainThatHitStops) {
    FlowScene scene;
    // A second train, so that the test can tell stopping the one that hit from stopping every
    // train.
    auto& second = scene.AddTrain();
    StartDriving(scene, 0.5);
    scene.TrainOnTram(second);
    scene.Step();

    EXPECT_EQ(scene.Values("crash", "tag"), std::vector<std::string>{"Train"});
    EXPECT_FALSE(second.GetComponent<TrainMove>()->enabled());
    EXPECT_TRUE(scene.train->GetComponent<TrainMove>()->enabled());
    // No level index is set, so this is the first level: a train ends the run where a car would
    // only warn.
    EXPECT_FALSE(scene.follower->follow);
    scene.Run(1.0);
    EXPECT_TRUE(scene.Shown("saveMePabel"));

    // A second chance sets the same train going again.
    scene.game->_CircleChanceAnim->SetEnabled(false);
    scene.game->_SaveMeAfterWatchVideo();
    EXPECT_TRUE(second.GetComponent<TrainMove>()->enabled());
}

TEST(LoseSequence, TheCountdownsEndShowsTheLosePanelOverTheCrashPicture) {
    FlowScene scene(2.0f);
    StartDriving(scene, 0.5);
    scene.TrainOnTram(*scene.train);
    scene.Step();
    // Kept from the crash frame, because the lose panel must show this very picture and not a new
    // capture.
    const auto picture = Picture(scene.game->saveMePabel);
    ASSERT_TRUE(picture);
    scene.Run(0.5);
    ASSERT_TRUE(scene.Shown("saveMePabel"));
    // 105 frames against a countdown of 2 s, so about five frames remain for the lose panel to
    // open after it ends.
    scene.Run(2.1);  // the countdown runs out

    EXPECT_TRUE(scene.Shown("LevelFailPanel"));
    EXPECT_FALSE(scene.Shown("saveMePabel"));
    EXPECT_EQ(Picture(scene.game->LevelFailPanel), picture);
    EXPECT_EQ(scene.game->levelFailNo->text, "LEVEL 1");
    EXPECT_FALSE(scene.game->lifeBtn1->interactable);
    EXPECT_FALSE(scene.game->lifeBtn2->interactable);
    EXPECT_FALSE(scene.game->_MainTram);
    EXPECT_FALSE(scene.game->_CurrentLevel);
    EXPECT_FALSE(scene.game->carsContainer);
    EXPECT_TRUE(Has(scene.Values("ad_request", "placement"), "Level_Lose"));
    EXPECT_EQ(scene.Values("analytics_event", "name"), std::vector<std::string>{"level1fail"});
    EXPECT_EQ(scene.Events("level_failed").size(), 1u);

    // A reward that comes this late finds no tram to revive.
    scene.game->_SaveMeAfterWatchVideo();
    scene.Step();
    EXPECT_TRUE(scene.Shown("LevelFailPanel"));
    EXPECT_FALSE(scene.Shown("GamePanel"));
}

TEST(SecondChance, RevivesInPlaceUnderAShieldThatHoldsUntilASecondPlusItsFadeAfterDrivingAgain) {
    FlowScene scene;
    scene.prefs().SetInt(key::LevelIndex, 1);
    // The fade time, shortened so that the shield ends 1 + 0.5 = 1.5 s after the tram drives
    // again.
    scene.fail->duration = 0.5f;
    StartDriving(scene, 1.0);
    scene.Touch(kCar, false);
    scene.Step();
    // Lifted before the revive; with the pointer still down the tram would drive off at once and
    // the waiting shield could not be seen.
    scene.Release();
    scene.Run(1.5);
    ASSERT_FALSE(scene.tram->activeSelf());
    // Read while the tram is hidden; the equality after the revive shows that it comes back in
    // place and not at the start of the track.
    const double crashedAt = scene.follower->distance();

    // The reward dispatch stops the countdown before it revives.
    scene.game->_CircleChanceAnim->SetEnabled(false);
    scene.game->_SaveMeAfterWatchVideo();
    EXPECT_TRUE(scene.tram->activeSelf());
    EXPECT_TRUE(scene.level->activeSelf());
    EXPECT_TRUE(scene.cars->activeSelf());
    EXPECT_TRUE(scene.Shown("GamePanel"));
    EXPECT_FALSE(scene.Shown("saveMePabel"));
    EXPECT_TRUE(scene.game->pauseBtn->interactable);
    EXPECT_TRUE(scene.game->lifeBtn1->interactable);
    EXPECT_TRUE(scene.follower->follow);
    EXPECT_EQ(scene.follower->distance(), crashedAt);
    EXPECT_TRUE(scene.game->_CircleChanceAnim->enabled());
    EXPECT_EQ(scene.game->_CircleChanceAnim->stateTime(), 0.0f);  // the next countdown starts afresh
    EXPECT_TRUE(scene.fail->protection->activeSelf());
    const auto tint = scene.shieldMaterial->GetColor("_TintColor");
    // The alpha starts at about 0.016 while the green channel keeps its 0.6, so the revive
    // replaces the alpha alone.
    EXPECT_FLOAT_EQ(tint.a, 4.0f / 255.0f);
    EXPECT_FLOAT_EQ(tint.g, 0.6f);
    EXPECT_TRUE(scene.game->TramSpawnDelay);
    EXPECT_FALSE(scene.game->hitCheck);

    // Standing still, the shield holds however long the player waits.
    scene.Run(2.0);
    EXPECT_FALSE(scene.game->hitCheck);
    EXPECT_TRUE(scene.game->saveMeParticles->isPlaying());

    scene.Hold();
    scene.Step();
    // The first frame of driving clears the flag, and the shield's remaining time counts from
    // here.
    EXPECT_FALSE(scene.game->TramSpawnDelay);
    // 1.44 s is 72 frames, three short of the shield's 75. The tint is already fading but the tram
    // cannot be hit yet; the five frames run below carry it past the end.
    scene.Run(1.0 + 0.5 - 0.06);
    EXPECT_FALSE(scene.game->hitCheck);
    EXPECT_FALSE(scene.game->saveMeParticles->isPlaying());
    EXPECT_LT(scene.shieldMaterial->GetColor("_TintColor").a, 4.0f / 255.0f);
    scene.Run(0.1);
    EXPECT_TRUE(scene.game->hitCheck);
    EXPECT_FALSE(scene.fail->protection->activeSelf());
    EXPECT_TRUE(scene.game->_FollowCamera->GetComponent<platform::ImpulseListener>()->enabled());
}

TEST(RewardedRequests, RaiseTheirFlagOnlineAndShowTheNoConnectionNoticeOffline) {
    struct Case {
        const char* what;
        void (GamePlay::*request)();
        // A plain bool pointer works because the flags are static members, which also means that
        // they outlive a scene.
        bool* flag;
        const char* placement;
    };
    for (const Case& c : std::vector<Case>{
             {"second chance", &GamePlay::SaveMebtn, &GamePlay::_SaveMeRewardedAD,
              "Get_Chance_Rewarded_Video"},
             {"level skip", &GamePlay::SkipLevel, &GamePlay::_LevelSkipRewardedAD,
              "Level_Skipped_Rewarded_Video"},
         }) {
        for (bool online : {true, false}) {
            FlowScene scene;
            *c.flag = true;  // left over from the last scene: start-up clears it
            scene.Step();
            EXPECT_FALSE(*c.flag) << c.what;
            // The connection is cut only after start-up, so both variants begin alike and differ
            // just in the request itself.
            if (!online) scene.device.SetNetworkReachability(platform::NetworkReachability::NotReachable);
            (scene.game->*c.request)();
            EXPECT_EQ(*c.flag, online) << c.what;
            EXPECT_EQ(Has(scene.Values("ad_request", "placement"), c.placement), online) << c.what;
            EXPECT_EQ(scene.Shown("_rewardedVideoPanel"), !online) << c.what;
            EXPECT_EQ(scene.game->_WarningTxt->text, online ? "" : "No connection") << c.what;
        }
    }
}

TEST(LevelSkip, AdvancesBothKeysAlsoInRandomModeAndReloadsTheGameScene) {
    struct Case {
        int levelIndex, completed, random;
        int levelIndexAfter, completedAfter;
    };
    // Random mode makes the difference to a win: there the finish leaves index 7 alone, while a
    // skip moves it to 8. The completions rise by one in both cases.
    for (const Case& c : std::vector<Case>{{0, 0, 0, 1, 1}, {7, 60, 1, 8, 61}}) {
        FlowScene scene;
        scene.prefs().SetInt(key::LevelIndex, c.levelIndex);
        scene.prefs().SetInt(key::LevelCompleteFailNo, c.completed);
        scene.prefs().SetInt(key::levelRandomCheck, c.random);
        scene.Step();
        // Opened by hand in place of a real loss, so that the skip has a panel to close.
        scene.game->LevelFailPanel->SetActive(true);

        // Created after the seeding and the first step, so that only the skip's own writes are
        // judged.
        platform::testing::ToldStates told(
            scene.prefs(), {std::string(key::LevelIndex), std::string(key::LevelCompleteFailNo)});
        scene.game->_SkipLevelAfterWatchVideo();
        EXPECT_FALSE(scene.Shown("LevelFailPanel"));
        EXPECT_EQ(scene.prefs().GetInt(key::LevelIndex), c.levelIndexAfter);
        EXPECT_EQ(scene.prefs().GetInt(key::LevelCompleteFailNo), c.completedAfter);
        EXPECT_TRUE(told.OnlyTheWholeAction()) << "the skip's two keys are one save";
        EXPECT_EQ(scene.prefs().GetInt(key::onNext), 1);  // the loader has started the reload
    }
}

}  // namespace
}  // namespace game
