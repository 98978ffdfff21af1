/*
 * Exercises the game controller from start-up through play, pause, garage and vibration settings.
 * Each test builds its own scene, writes saved values before the first step so that start-up reads
 * them, and then acts through a held pointer or a direct call on the controller. Checks read live
 * flags for the present state and the trace for when or how often something happened.
 */
#include "game/flow/game_play.h"

#include <gtest/gtest.h>

#include <optional>
#include <vector>

#include "platform/render/render_components.h"
#include "tests/game/flow/flow_scene.h"

namespace game {
namespace {

using testing::FlowScene;
using testing::kTimeTolerance;

TEST(TrafficDensity, SixCarsOnTheFirstThreeLevelsTenFromTheFourth) {
    struct Case {
        std::optional<int> levelIndex;
        int cars;
    };
    for (const Case& c : std::vector<Case>{
             {std::nullopt, 6},
             {0, 6},
             {1, 6},
             {2, 6},
             {3, 10},
             {5, 10},
             {48, 10},  // random mode draws from 5 to 48
             {-4, 6},   // read as the first level
         }) {
        FlowScene scene;
        // An absent value leaves the key unwritten, which is a different case from saving 0. It
        // has to be decided before the step below.
        if (c.levelIndex) scene.prefs().SetInt(key::LevelIndex, *c.levelIndex);
        scene.Step();
        auto spawner = scene.game->_TrafficSpawnerController->GetComponent<platform::TrafficSpawner>();
        // The total is the controller's choice and the active count is what the spawner made of
        // it; -100 just marks the absent case in a failure message.
        EXPECT_EQ(spawner->totalCarCount, c.cars) << c.levelIndex.value_or(-100);
        EXPECT_EQ(spawner->activeCarCount, c.cars) << c.levelIndex.value_or(-100);
    }
}

TEST(GameStart, TheFirstHeldFrameStartsTheRunAndTheMenuGoesAfterItsSlide) {
    FlowScene scene;
    scene.Step();
    EXPECT_TRUE(scene.Shown("mainMenu"));
    EXPECT_TRUE(scene.Shown("dummyPanel"));
    EXPECT_TRUE(scene.game->hitCheck);

    // Holding for seconds calls GameStarted on every frame.
    scene.Hold();
    // These 150 held frames must yield one start event, and they outlast the menu's 0.8 s slide of
    // 40 frames.
    scene.Run(3.0);

    ASSERT_EQ(scene.Events("game_started").size(), 1u);
    const double start = scene.FirstTime("game_started");
    EXPECT_NEAR(scene.PanelTime("mainMenu", false) - start, 0.8, kTimeTolerance);
    EXPECT_FALSE(scene.Shown("mainMenu"));
    // The run's panel appears at the moment of the start, not after the menu has slid away.
    EXPECT_NEAR(scene.PanelTime("GamePanel", true), start, kTimeTolerance);
    for (const char* hidden : {"dummyPanel", "levelProgressMainMenu", "tapToPlay", "tramSelectionPanel"})
        EXPECT_FALSE(scene.Shown(hidden)) << hidden;
    EXPECT_FALSE(SelectionManager::instance->levelNoMenu->gameObject().activeSelf());
    EXPECT_TRUE(scene.rig->FollowCam->gameObject().activeSelf());
    EXPECT_FALSE(scene.rig->startCam->gameObject().activeSelf());
    EXPECT_TRUE(scene.game->pauseSlide->playingForward());
    EXPECT_FALSE(scene.game->storeSlide->playingForward());
}

TEST(Pause, HoldsTheTramAndResumeGoesOnWithItsSpeedAndArmedContacts) {
    FlowScene scene;
    scene.prefs().SetInt(key::LevelIndex, 1);
    scene.Step();
    scene.Hold();
    scene.Run(1.0);
    // Required to be above zero, as a tram at rest would pass the pause checks without proving
    // anything.
    const float speed = scene.follower->tempSpeed;
    ASSERT_GT(speed, 0.0f);

    scene.game->Pause();
    const double at = scene.follower->distance();
    scene.Run(1.0);
    // Exact equality is intended: across 50 paused frames the distance must not move at all, and
    // the speed is kept for the resume.
    EXPECT_EQ(scene.follower->distance(), at);
    EXPECT_EQ(scene.follower->tempSpeed, speed);
    EXPECT_FALSE(scene.follower->follow);
    EXPECT_FALSE(scene.game->hitCheck);

    scene.game->Resume();
    scene.Step();
    // One frame adds 5 * 0.02 = 0.1 to the kept speed. After 1 s that speed is about 5, so the
    // limit of 10 does not interfere.
    EXPECT_FLOAT_EQ(scene.follower->tempSpeed, speed + scene.follower->acceleration * testing::kFrame);
    EXPECT_GT(scene.follower->distance(), at);
    EXPECT_TRUE(scene.game->hitCheck);
    // A contact after Resume must count again; the solid car overlaps the tram and the next step's
    // physics reports it.
    scene.Touch(platform::TrafficSpawner::kCarTag, false);
    scene.Step();
    EXPECT_EQ(scene.Events("crash").size(), 1u);
}

TEST(Garage, OpenedFromItsPanelHidesTheRunAndBackRestoresIt) {
    FlowScene scene;
    scene.Step();
    // A reference to the world's own setting, so the later checks see its current value. It is set
    // to true first to make both the switching off and the restoring visible.
    auto& fog = scene.world.System<platform::RenderSettings>().fog;
    fog = true;
    // Whether this panel is open decides what StoreBtn does: open, the run is hidden and can come
    // back; closed, as in the next test, it is removed.
    scene.game->tramSelectionPanel->SetActive(true);
    scene.game->StoreBtn();
    scene.Step();
    EXPECT_TRUE(scene.game->_MainTram);
    EXPECT_FALSE(scene.tram->activeSelf());
    EXPECT_FALSE(scene.level->activeSelf());
    EXPECT_FALSE(scene.cars->activeSelf());
    EXPECT_FALSE(scene.rig->enabled());
    EXPECT_FALSE(scene.rig->startCam->gameObject().activeSelf());
    EXPECT_FALSE(fog);

    scene.game->backBtn();
    EXPECT_TRUE(scene.tram->activeSelf());
    EXPECT_TRUE(scene.level->activeSelf());
    EXPECT_TRUE(scene.cars->activeSelf());
    EXPECT_TRUE(scene.rig->startCam->gameObject().activeSelf());
    EXPECT_TRUE(fog);
    // Earlier requests may be in the trace as well, so the latest one is compared.
    auto placements = scene.Values("ad_request", "placement");
    EXPECT_EQ(placements.back(), "Shop_Back");
}

TEST(Garage, OpenedWithoutItsPanelRemovesTheRun) {
    FlowScene scene;
    scene.Step();
    scene.game->StoreBtn();
    scene.Step();
    // These Refs turn false once their objects are gone. The scene's own tram and level pointers
    // must not be used after this point.
    EXPECT_FALSE(scene.game->_MainTram);
    EXPECT_FALSE(scene.game->_CurrentLevel);
    EXPECT_FALSE(scene.cars->activeSelf());  // hidden, not destroyed
}

TEST(Vibration, FollowsTheSavedSwitchAndAnAbsentOneStartsOn) {
    struct Case {
        std::optional<int> saved;
        int written;  // by the start-up read
    };
    // A saved 2 is written back as 1, so start-up leaves the key at 0 or 1 whatever it found.
    for (const Case& c : std::vector<Case>{{std::nullopt, 1}, {1, 1}, {0, 0}, {2, 1}}) {
        FlowScene scene;
        if (c.saved) scene.prefs().SetInt(key::VibrateCheck, *c.saved);
        scene.Step();
        const bool on = c.written == 1;
        // The default of -1 is not a value start-up writes, so a key left unwritten would fail
        // here.
        EXPECT_EQ(scene.prefs().GetInt(key::VibrateCheck, -1), c.written) << c.saved.value_or(-1);
        for (int i = 0; i < 2; ++i) {
            EXPECT_EQ(scene.game->vibrationOn[i]->enabled(), on) << i;
            EXPECT_EQ(scene.game->vibrationOff[i]->enabled(), !on) << i;
        }
        // The scene is new in each pass, so its rumble count starts at zero.
        scene.game->Vibrate();
        EXPECT_EQ(scene.vibrations, on ? 1 : 0) << c.saved.value_or(-1);
    }

    // The switch of the settings panel.
    FlowScene scene;
    scene.Step();
    // The switch takes effect at once and is saved too. The count runs on through both halves: 0
    // after the muted call, 1 after the next.
    scene.game->VibrationOnOff(false);
    scene.game->Vibrate();
    EXPECT_EQ(scene.vibrations, 0);
    EXPECT_EQ(scene.prefs().GetInt(key::VibrateCheck, -1), 0);
    scene.game->VibrationOnOff(true);
    scene.game->Vibrate();
    EXPECT_EQ(scene.vibrations, 1);
}

}  // namespace
}  // namespace game
