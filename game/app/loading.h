#pragma once
// LoadingBar: the boot scene's bar; it loads the game scene in the background while it fills, and
// carries the privacy panel's accept button. LevelLoader: the game scene's reload behind a loading
// screen with a slider, marking the load for the garage's start-up.

#include <memory>
#include <string>

#include "platform/scene/component.h"
#include "platform/scene/game_object.h"
#include "platform/sequence/timed_sequence.h"
#include "platform/ui/controls.h"
#include "platform/ui/graphic.h"

namespace game {

class LoadingBar final : public platform::Component {
public:
    static constexpr const char* PRIVACY_POLICY_KEY = "Privacy Policy Accepted";
    platform::Ref<platform::Image> fill;
    bool customLoadingTime = true;  // true: fill by time; false: by the load's progress
    float loadingTime = 3.0f;
    // Where the bar starts, 0..1: a page that showed its own bar for the download hands over here.
    float startFill = 0.0f;
    platform::Ref<platform::GameObject> privacyPolicy;

    void AcceptPolicy();

protected:
    void Start() override;

private:
    platform::TimedSequence Builunits();
};

class LevelLoader final : public platform::Component {
public:
    // The shortest time the loading screen shows, seconds.
    static constexpr double kLoadingScreenSeconds = 0.35;
    static inline platform::Ref<LevelLoader> instance;
    platform::Ref<platform::GameObject> loadingScreen;
    platform::Ref<platform::Slider> slider;

    void LoadLevel(int sceneIndex);

protected:
    void Awake() override;

private:
    platform::TimedSequence LoadAsynchronously(int sceneIndex);
    std::shared_ptr<platform::AsyncOperation> loading_;  // the load under way, if any
};

}  // namespace game
