#pragma once
// LevelFail: on the player's tram. Decides when a contact ends the run (a road car from the second
// level content on, a train always), runs the crash, and owns the shield after a second chance.

#include "platform/physics/collider.h"
#include "platform/render/material.h"
#include "platform/scene/component.h"
#include "platform/scene/game_object.h"
#include "platform/sequence/timed_sequence.h"

namespace game {

class TrainMove;

class LevelFail final : public platform::Component {
public:
    static inline platform::Ref<LevelFail> instance;  // set at start-up
    platform::Ref<platform::GameObject> protection;   // the shield, inactive but after a second chance
    platform::MaterialPtr protectionMat;              // "_TintColor" carries the shield's opacity
    float duration = 1.0f;                            // the shield's fade-out, seconds
    // The train the last crash stopped; a second chance starts that one again, since a level may
    // have several trains.
    platform::Ref<TrainMove> stoppedTrain;

    // A second chance answers the crash: what the crash still had pending then leaves the tram be.
    void CrashAnswered() { answeredCrash_ = crashes_; }

    void SaveMePanel();  // called by name 0.5 s after a crash
    void HideTXT();      // called by name 2.5 s after a harmless car contact
    platform::TimedSequence CallTramHit();
    platform::TimedSequence TramCollisionOff();
    platform::TimedSequence TramCollisionOn();
    platform::TimedSequence HideSaveMeParticlesAfterWatchVideo();
    platform::TimedSequence ProtectionColor();

protected:
    void Awake() override;
    void Start() override;
    void OnCollisionEnter(platform::Collision& collision) override;
    void OnTriggerEnter(platform::Collider& other) override;

private:
    bool WinBegun() const;
    void CarCrash();
    void HarmlessTouch();
    void TrainCrash(platform::GameObject& train);

    int crashes_ = 0;
    int answeredCrash_ = 0;
};

}  // namespace game
