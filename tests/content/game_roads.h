#pragma once
// The roads through the shipped levels that several scenarios take: winning the first level as its
// tutorial asks, and stopping on the second level's railway crossing until the train comes.

#include <gtest/gtest.h>

#include "game/drive/spline_follower.h"
#include "game/flow/game_play.h"
#include "platform/physics/collider.h"
#include "tests/support/game_harness.h"

namespace content::testing {

using play::testing::GameHarness;

// Along the track, also while the tram is hidden behind a panel.
inline double TramDistance(GameHarness&) {
    const auto& tram = game::GamePlay::instance->_MainTram;
    const auto follower = tram ? tram->GetComponent<game::SplineFollower>() : nullptr;
    return follower ? follower->distance() : 0.0;
}

// Holds until the tram has come `distance` units along the track, then lets go.
inline bool DriveTo(GameHarness& game, double distance, float maxSeconds = 40.0f) {
    game.Hold();
    const bool reached = game.RunUntil([&] { return TramDistance(game) >= distance; }, maxSeconds);
    game.Release();
    return reached;
}

// From the main menu of level content "1": drive, stop at the tutorial, drive on to the finish, until
// the win panel shows.
inline void WinLevelOne(GameHarness& game) {
    game.Hold();
    ASSERT_TRUE(game.RunUntilEvent("tutorial_stop", 20.0f));
    game.Release();
    game.Frame();
    ASSERT_TRUE(game.Press("GamePlay.ResumeTUT"));
    game.Hold();
    ASSERT_TRUE(
        game.RunUntil([] { return game::GamePlay::instance->LevelComplete->activeInHierarchy(); }, 60.0f));
    game.Release();
}

// From the main menu of level content "2": let go early enough that the tram brakes to a stop on the
// railway, and wait there for the train (it crosses about every eleven seconds).
inline void CrashIntoTheTrainOnLevelTwo(GameHarness& game) {
    constexpr double kBrakeToTheCrossing = 265.0;
    ASSERT_TRUE(DriveTo(game, kBrakeToTheCrossing));
    ASSERT_TRUE(game.RunUntilEvent("crash", 20.0f));
    ASSERT_TRUE(game.HasEvent("crash", {{"tag", "Train"}}));
}

// Level content "1" has no railway: a train made here, where the tram stands, as a crossing train
// would reach it (a kinematic trigger tagged "Train").
inline void TrainReachesTheTram(GameHarness& game) {
    auto& train = game.world().CreateObject("Train");
    train.SetTag("Train");
    train.transform().SetPosition(game::GamePlay::instance->_MainTram->transform().position());
    auto& box = train.AddComponent<platform::BoxCollider>();
    box.isTrigger = true;
    box.size = platform::Vec3(3.0f, 3.4f, 20.0f);
    box.center = platform::Vec3(0.0f, 2.3f, 0.0f);
    train.AddComponent<platform::Rigidbody>().isKinematic = true;
    ASSERT_TRUE(game.RunUntilEvent("crash", 2.0f));
}

}  // namespace content::testing
