#pragma once
// LevelComplete: on the player's tram. The level's trigger volumes reach it by tag: the finish line
// (a win), the level-end camera trigger (the cruise), the tutorial stop and the monster's two zones.

#include "platform/physics/collider.h"
#include "platform/scene/component.h"
#include "platform/sequence/timed_sequence.h"

namespace game {

class SplineFollower;

class LevelComplete final : public platform::Component {
public:
    static inline platform::Ref<LevelComplete> instance;
    platform::Ref<game::SplineFollower> SplineFollower;  // filled on first need

    void levelCompletePanel();               // second stage of a win, called by name
    platform::TimedSequence CallWinPanel();  // third stage

protected:
    void Awake() override;
    void OnTriggerEnter(platform::Collider& other) override;

private:
    game::SplineFollower& Follower();
    void Finish();
    void LevelEndCruise();
    void TutorialStop(platform::GameObject& trigger);
};

}  // namespace game
