#include "game/flow/level_complete.h"

#include <nlohmann/json.hpp>

#include "game/ads/ad_manager.h"
#include "game/drive/camera_follow.h"
#include "game/drive/spline_follower.h"
#include "game/economy/store_manager.h"
#include "game/flow/game_play.h"
#include "game/saved/keys.h"
#include "game/saved/saved_progress.h"
#include "game/saved/saved_values.h"
#include "game/settings/audio_settings.h"
#include "platform/prefs/prefs_access.h"
#include "platform/render/animator.h"
#include "platform/render/render_components.h"
#include "platform/scene/world.h"

namespace game {

namespace {

// The animator of the trigger object's first child: the monster beside the track.
platform::Ref<platform::Animator> MonsterAnimator(platform::GameObject& trigger) {
    // GetChild(0) needs a child; the empty reference returned here makes the callers leave the
    // monster alone.
    if (trigger.transform().childCount() == 0) return {};
    return trigger.transform().GetChild(0).gameObject().GetComponent<platform::Animator>();
}

}  // namespace

void LevelComplete::Awake() {
    // The name must be registered before Finish runs, since Invoke finds the second stage by this
    // text.
    instance = Self();
    RegisterOperation("levelCompletePanel", [this] { levelCompletePanel(); });
}

void LevelComplete::OnTriggerEnter(platform::Collider& other) {
    auto& trigger = other.gameObject();
    if (trigger.CompareTag("Finish")) {
        Finish();
    } else if (trigger.CompareTag("CameraTrig")) {
        LevelEndCruise();
    } else if (trigger.CompareTag("WobboTrig")) {
        if (auto monster = MonsterAnimator(trigger)) monster->SetEnabled(true);
    } else if (trigger.CompareTag("TUT")) {
        TutorialStop(trigger);
    } else if (trigger.CompareTag("MouthAnim")) {
        if (auto monster = MonsterAnimator(trigger)) monster->SetBool("Mouth_Open", true);
    }
}

game::SplineFollower& LevelComplete::Follower() {
    // The scene is searched only while the reference is empty; later calls reuse the follower
    // found.
    if (!SplineFollower) SplineFollower = world().FindObjectOfType<game::SplineFollower>();
    return *SplineFollower;
}

void LevelComplete::Finish() {
    if (!GamePlay::instance->BeginOutcome(GamePlay::Outcome::Win)) return;  // a crash owns the run
    Invoke("levelCompletePanel", 0.5f);
    Follower().SetEnabled(false);  // stops at once, no coasting
    auto& prefs = Saved(world());
    // The advance and the reward it earns are one save: quitting before the win panel loses neither.
    {
        auto together = prefs.WriteTogether();
        // Random levels are drawn afresh at every start; only the count of finished levels grows.
        if (prefs.GetInt(key::levelRandomCheck) == 0)
            prefs.SetInt(key::LevelIndex, Advanced(SavedLevelIndex(prefs)));
        prefs.SetInt(key::LevelCompleteFailNo, Advanced(prefs.GetInt(key::LevelCompleteFailNo)));
        world().TraceEvent("level_complete",
                           {{"LevelIndex", prefs.GetInt(key::LevelIndex)},
                            {"LevelCompleteFailNo", prefs.GetInt(key::LevelCompleteFailNo)}});
        StoreManager::instance->EarnLevelReward();
    }
    prefs.MakeDurable();
}

void LevelComplete::levelCompletePanel() {
    auto& game = *GamePlay::instance;
    game.LevelNo();
    StoreManager::instance->LevelCompleteCoins();
    game.GamePanel->SetActive(false);
    // Captured at the end of this frame, just after the in-game controls went.
    StartCoroutine(game.LevelCompleteBGCapture());
    StartCoroutine(CallWinPanel());
}

platform::TimedSequence LevelComplete::CallWinPanel() {
    co_await platform::WaitSeconds(0.5f);
    world().System<platform::RenderSettings>().fog = false;
    auto& game = *GamePlay::instance;
    game.LevelComplete->SetActive(true);
    SoundManager::PlayClip(2);
    game.levelCompleteParticles->Play();
    game.levelCompleteParticlesSunShine->Play();
    // This component goes with the tram at the end of the frame; the last steps still run now.
    game.WinLoseObjectsDestruction();
    if (AdManager::Instance) {
        AdManager::Instance->ShowInterstitialAd("Level_Win");
        const int levelIndex = SavedLevelIndex(Saved(world()));
        AdManager::Instance->LogEvent(LevelEventName(levelIndex, "win"));
    }
}

void LevelComplete::LevelEndCruise() {
    auto& follower = Follower();
    GamePlay::instance->pauseBtn->interactable = false;  // no pause from here to the finish
    follower.levelEnd = true;
    auto& cameras = *CameraFollow::instance;
    // The end camera goes on before the follow camera goes off, so at no point are both inactive.
    cameras.LevelEndCam->gameObject().SetActive(true);
    cameras.AssignPlayer();
    cameras.FollowCam->gameObject().SetActive(false);
}

void LevelComplete::TutorialStop(platform::GameObject& trigger) {
    trigger.GetComponent<platform::BoxCollider>()->SetEnabled(false);  // once per run
    auto follower = gameObject().GetComponent<game::SplineFollower>();
    // Disabling halts the tram at once. With follow cleared too, enabling the component alone does
    // not make it follow again.
    follower->SetEnabled(false);
    follower->follow = false;
    GamePlay::instance->InstructionPanel->SetActive(true);
    world().TraceEvent("tutorial_stop");
}

}  // namespace game
