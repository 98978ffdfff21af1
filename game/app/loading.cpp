#include "game/app/loading.h"

#include <algorithm>

#include "game/saved/keys.h"
#include "game/saved/saved_values.h"
#include "platform/core/log.h"
#include "platform/prefs/prefs_access.h"
#include "platform/scene/world.h"

namespace game {

// ---- the boot bar

void LoadingBar::Start() {
    StartCoroutine(Builunits());
}

platform::TimedSequence LoadingBar::Builunits() {
    if (fill) fill->fillAmount = startFill;
    co_await platform::WaitSeconds(0.1f);
    auto load = world().scenes().LoadSceneAsync(1);
    load->allowSceneActivation = false;
    if (customLoadingTime) {
        // The bar fills by time; the game scene takes over once the time is up and the load is ready.
        float t = 0.0f;
        while (t < loadingTime) {
            if (fill) fill->fillAmount = startFill + (1.0f - startFill) * t / loadingTime;
            t += Time().deltaTime;
            co_await platform::NextFrame();
        }
        load->allowSceneActivation = true;
        co_return;
    }
    platform::LogDebug("Default Loading");
    while (!load->isDone) {
        if (fill) fill->fillAmount = startFill + (1.0f - startFill) * load->progress;
        if (load->progress >= 0.9f) load->allowSceneActivation = true;
        co_await platform::NextFrame();
    }
}

void LoadingBar::AcceptPolicy() {
    Saved(world()).SetInt(PRIVACY_POLICY_KEY, 1);
    if (privacyPolicy) privacyPolicy->SetActive(false);
}

// ---- the scene loader

void LevelLoader::Awake() {
    instance = Self();
}

void LevelLoader::LoadLevel(int sceneIndex) {
    // A second press while the scene is already loading would queue a second reload.
    if (loading_ && !loading_->isDone) return;
    StartCoroutine(LoadAsynchronously(sceneIndex));
    Saved(world()).SetInt(key::onNext, 1);
}

platform::TimedSequence LevelLoader::LoadAsynchronously(int sceneIndex) {
    loading_ = world().scenes().LoadSceneAsync(sceneIndex);
    auto load = loading_;
    if (loadingScreen) loadingScreen->SetActive(true);
    // A quick load would show the screen for two or three frames, a flash: the new scene waits until
    // the screen has stood long enough to be read, its bar filling over that time too. Real time,
    // since a reload may start while the game time stands still.
    const double shownAt = world().time().unscaledTimeAsDouble;
    load->allowSceneActivation = false;
    while (!load->isDone) {
        const double shown = world().time().unscaledTimeAsDouble - shownAt;
        if (shown >= kLoadingScreenSeconds) load->allowSceneActivation = true;
        const float fill = std::min(load->progress / 0.9f, float(shown / kLoadingScreenSeconds));
        if (slider) slider->SetValue(std::clamp(fill, 0.0f, 1.0f));
        co_await platform::NextFrame();
    }
}

}  // namespace game
