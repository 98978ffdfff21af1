/*
 * Drives the scene from menu to outcome: it sets up the panels, starts the run on the first held
 * frame, answers the buttons and closes a run that was lost. A crash reported by LevelFail leads
 * to the second-chance panel; from there a rewarded video puts the tram back, or the countdown's
 * end goes through LoseSequence to the lose panel. Rewards come back through handlers registered
 * in the constructor, which reach the scene by the static instance. Wins and losses share
 * outcome_, so one ending owns the run, and hitCheck decides whether contacts count.
 */
#include "game/flow/game_play.h"

#include <nlohmann/json.hpp>

#include "game/ads/ad_manager.h"
#include "game/ads/reward_table.h"
#include "game/app/loading.h"
#include "game/drive/camera_follow.h"
#include "game/drive/spline_follower.h"
#include "game/drive/train_move.h"
#include "game/economy/selection_manager.h"
#include "game/flow/level_fail.h"
#include "game/saved/keys.h"
#include "game/saved/saved_progress.h"
#include "game/saved/saved_values.h"
#include "platform/core/log.h"
#include "platform/device/build_settings.h"
#include "platform/device/device.h"
#include "platform/input/input.h"
#include "platform/prefs/prefs_access.h"
#include "platform/render/render_components.h"
#include "platform/render/screen_capture.h"
#include "platform/scene/service.h"
#include "platform/scene/world.h"
#include "platform/traffic/traffic_spawner.h"

namespace game {

namespace {

// Taken from the spawner's own constant, so the lookups by name below keep matching the object it
// names.
constexpr const char* kCarsContainer = platform::TrafficSpawner::kContainerName;

// The phone's services; a world without them (a tool, a bare test) goes without vibration, screen
// sleep and the network, as the ad facade does.
platform::Device* DeviceOf(platform::World& world) {
    // Null when the world has no such service, so callers test the pointer before use.
    return platform::ServiceOf<platform::Device>(world).get();
}

platform::GameObject& StartCamObject() {
    // Needs CameraFollow::instance and its startCam to be set; neither is tested here.
    return CameraFollow::instance->startCam->gameObject();
}

}  // namespace

// ---- set-up and the run

void GamePlay::Awake() {
    world().System<platform::Input>().multiTouchEnabled = false;
    // The reward handlers test this reference, so before this line a reward finds no game to act
    // on.
    instance = Self();
    if (auto* device = DeviceOf(world())) device->SetSleepTimeout(platform::SleepTimeout::NeverSleep);
    mainMenu->SetActive(true);
    dummyPanel->SetActive(true);
}

// At construction, not at Awake: a reward asked for must find its handler even when the owner's
// object has not been shown yet. The handlers read the static fields only.
GamePlay::GamePlay() {
    // The entry holds the address of a static flag and lambdas that capture nothing, so it keeps
    // no pointer to a GamePlay that may be gone by the time a reward arrives.
    RewardTable::Register(RewardSlot::LevelSkip, {"_SkipLevelAfterWatchVideo", &_LevelSkipRewardedAD,
                                                  [] { return static_cast<bool>(instance); },
                                                  [] { instance->_SkipLevelAfterWatchVideo(); }});
    RewardTable::Register(RewardSlot::SaveMe, {"_SaveMeAfterWatchVideo", &_SaveMeRewardedAD,
                                               [] { return static_cast<bool>(instance); },
                                               [] {
                                                   // Stops the countdown before the tram is put back:
                                                   // its end calls LevelFailedCheck, which would run
                                                   // the lose sequence and destroy the tram just saved.
                                                   // _SaveMeAfterWatchVideo enables the animator again.
                                                   if (instance->_CircleChanceAnim)
                                                       instance->_CircleChanceAnim->SetEnabled(false);
                                                   instance->_SaveMeAfterWatchVideo();
                                               }});
    // The first callback shows the notice with message 1, the second hides it. The size test lets
    // the panel open without a new text when the list holds fewer than two messages.
    RewardTable::SetNotice({[] {
                                auto game = instance;
                                if (!game) return;
                                if (game->_rewardedVideoPanel) game->_rewardedVideoPanel->SetActive(true);
                                if (game->_WarningTxt && game->_WarningMsgs.size() > 1)
                                    game->_WarningTxt->text = game->_WarningMsgs[1];
                            },
                            [] {
                                if (instance && instance->_rewardedVideoPanel)
                                    instance->_rewardedVideoPanel->SetActive(false);
                            }});
}

void GamePlay::Start() {
    // Pause sets the scale to zero; a run begins at normal speed whatever was left behind.
    Time().timeScale = 1.0f;
    // The static flags outlive the scene: a video asked for in the last run grants nothing here.
    TramSpawnDelay = false;
    _LevelSkipRewardedAD = false;
    _SaveMeRewardedAD = false;
    SlidesForward();
    // Arms the contact handlers in LevelFail, which return at once while this is false.
    hitCheck = true;
    // With nothing saved the default 1 counts as on, and the call writes it back. Vibrate reads
    // the key without a default, so it depends on this write.
    VibrationOnOff(Saved(world()).GetInt(key::VibrateCheck, 1) != 0);
    if (AdManager::Instance) AdManager::Instance->ShowBanner();
    trafficSpawnerController();
}

void GamePlay::trafficSpawnerController() {
    auto spawner = _TrafficSpawnerController->GetComponent<platform::TrafficSpawner>();
    // Saved indices 0, 1 and 2 get 6 cars; from index 3 on there are 10.
    const int cars = SavedLevelIndex(Saved(world())) <= 2 ? 6 : 10;
    spawner->totalCarCount = cars;
    spawner->activeCarCount = cars;
}

bool GamePlay::BeginOutcome(Outcome which) {
    // The first ending claims the run and may claim it again; the other gets false and changes
    // nothing. After Win, a call with Loss returns false and Win stays. Only
    // _SaveMeAfterWatchVideo sets the state back to None.
    if (outcome_ != Outcome::None && outcome_ != which) return false;
    outcome_ = which;
    return true;
}

void GamePlay::GameStarted() {
    // This method runs again on later held frames, so the trace needs a guard of its own; the
    // steps below set the same state each time.
    if (!started_) {
        started_ = true;
        world().TraceEvent("game_started");
    }
    SlidesBackward();
    dummyPanel->SetActive(false);
    levelProgressMainMenu->SetActive(false);
    SelectionManager::instance->levelNoMenu->gameObject().SetActive(false);
    tapToPlay->SetActive(false);
    tramSelectionPanel->SetActive(false);
    CameraFollow::instance->FollowCam->gameObject().SetActive(true);
    StartCamObject().SetActive(false);
    GamePanel->SetActive(true);
    pauseSlide->PlayForward();
    // Every held frame starts one more delay; the menu stays up while its buttons slide out.
    StartCoroutine(HideMainMenuLater());
    // Raised by LevelFail::TramCollisionOn after a second chance. The first held frame then starts
    // the end of the shield, and clearing the flag keeps later frames from starting it again.
    if (TramSpawnDelay) {
        StartCoroutine(LevelFail::instance->HideSaveMeParticlesAfterWatchVideo());
        TramSpawnDelay = false;
    }
}

TimedSequence GamePlay::HideMainMenuLater() {
    co_await platform::WaitSeconds(0.8f);
    // Hiding a hidden menu changes nothing, so the copies started by successive held frames may
    // each run to their end.
    mainMenu->SetActive(false);
}

void GamePlay::SlidesForward() {
    // Forward brings the menu buttons in, backward takes them out.
    storeSlide->PlayForward();
    tramsBtnSlide->PlayForward();
    setingsSlide->PlayForward();
}

void GamePlay::SlidesBackward() {
    storeSlide->PlayBackward();
    tramsBtnSlide->PlayBackward();
    setingsSlide->PlayBackward();
}

// ---- buttons

void GamePlay::Pause() {
    Time().timeScale = 0.0f;
    TramFollowEnableDisable(false);
    // Contacts are ignored while the pause panel is up; Resume arms them again.
    hitCheck = false;
    Saved(world()).MakeDurable();
}

void GamePlay::Resume() {
    Time().timeScale = 1.0f;
    TramFollowEnableDisable(true);
    // Also inside the shield after a second chance: the tram can crash again from here.
    hitCheck = true;
}

void GamePlay::TramFollowEnableDisable(bool TramEnable) {
    // Clearing follow lets the tram brake, whereas disabling the component stops it at once. A
    // SplineFollower must exist in the world.
    world().FindObjectOfType<SplineFollower>()->follow = TramEnable;
}

void GamePlay::Restart() {
    // Restores the clock only: follow and hitCheck stay as Pause left them.
    Time().timeScale = 1.0f;
}

void GamePlay::Home() {
    Time().timeScale = 1.0f;
    mainMenu->SetActive(true);
}

void GamePlay::Next() {
    levelCompleteParticles->Stop();
    levelCompleteParticlesSunShine->Stop();
}

void GamePlay::StoreBtn() {
    DestroyLevelTram();
}

void GamePlay::DestroyLevelTram() {
    // A container hidden earlier is not found by name; the one already held is kept then.
    if (auto found = world().Find(kCarsContainer)) carsContainer = found;
    // With the garage open, the level and the main tram are merely hidden, because backBtn shows
    // the same objects again. Otherwise they are destroyed along with the selection tram.
    if (tramSelectionPanel->activeSelf()) {
        if (_MainTram && _MainTram->activeSelf()) _MainTram->SetActive(false);
        if (_SelectionTram) _SelectionTram->SetActive(true);
        _CurrentLevel->SetActive(false);
    } else {
        if (_MainTram && _MainTram->activeSelf()) Destroy(*_MainTram);
        if (_SelectionTram) Destroy(*_SelectionTram);
        Destroy(*_CurrentLevel);
    }
    carsContainer->SetActive(false);
    world().FindObjectOfType<CameraFollow>()->SetEnabled(false);
    followCamera->SetActive(false);
    StartCamObject().SetActive(false);
    world().System<platform::RenderSettings>().fog = false;
}

void GamePlay::Select() {
    dummyPanel->SetActive(true);
    followCamera->SetActive(true);
    StartCamObject().SetActive(true);
    const int index = SelectionManager::instance->tramSelectionIndex;
    Saved(world()).SetInt(key::TramIndex, index);
    world().TraceEvent("tram_selected", {{"index", index}});
    SelectionManager::instance->LevelTramActive();
    // The spawn call comes before AssignPlayer, so the camera is given its player after the chosen
    // tram has been dealt with.
    SelectionManager::instance->SpawnPlayerInGP();
    CameraFollow::instance->AssignPlayer();
    // Works on the reference kept by DestroyLevelTram, since a hidden container is not found by
    // name.
    carsContainer->SetActive(true);
}

void GamePlay::backBtn() {
    // Leaves the garage without a choice by undoing the hiding branch of DestroyLevelTram. It
    // needs _MainTram and _CurrentLevel still alive, so it must not follow the destroying branch.
    SlidesForward();
    StartCamObject().SetActive(true);
    _CurrentLevel->SetActive(true);
    if (!_MainTram->activeSelf()) _MainTram->SetActive(true);
    if (_SelectionTram && _SelectionTram->activeSelf()) _SelectionTram->SetActive(false);
    _MainTram->SetActive(true);
    CameraFollow::instance->AssignPlayer();
    carsContainer->SetActive(true);
    world().System<platform::RenderSettings>().fog = true;
    if (AdManager::Instance) AdManager::Instance->ShowInterstitialAd("Shop_Back");
}

void GamePlay::ResumeTUT() {
    InstructionPanel->SetActive(false);
    auto follower = world().FindObjectOfType<SplineFollower>();
    // LevelComplete::TutorialStop disabled the component and cleared follow, so both have to be
    // set back.
    follower->SetEnabled(true);
    follower->follow = true;  // tempSpeed was kept while the follower stood disabled
}

void GamePlay::VibrationOnOff(bool On) {
    // The two icon sets always show opposite states, in the main menu and in the game alike.
    for (auto& icon : vibrationOn)
        icon->SetEnabled(On);
    for (auto& icon : vibrationOff)
        icon->SetEnabled(!On);
    Saved(world()).SetInt(key::VibrateCheck, On ? 1 : 0);
}

void GamePlay::Vibrate() {
    // Anything but a stored 1 means silence, a missing value included.
    if (Saved(world()).GetInt(key::VibrateCheck) != 1) return;
    if (AdManager::Instance)
        AdManager::Instance->DebugLog("VIbrate");
    else
        platform::LogDebug("VIbrate");
    if (auto* device = DeviceOf(world())) device->Vibrate();
}

void GamePlay::MoreGames() {
    auto* device = DeviceOf(world());
    auto* settings = platform::ServiceOf<platform::BuildSettings>(world()).get();
    // Without a device or build settings the button does nothing.
    if (device && settings) device->OpenUrl(settings->developerPageAddress);
}

// ---- second chance and outcome screens

void GamePlay::RequestReward(bool& pending, const char* placement) {
    auto* device = DeviceOf(world());
    if (device && platform::IsReachable(device->InternetReachability())) {
        // Raised before the video is asked for, so a reward that arrives during that call already
        // finds the request pending.
        pending = true;
        if (AdManager::Instance) AdManager::Instance->ShowRewardedAds(placement);
    } else {
        _rewardedVideoPanel->SetActive(true);
        // Message 0 is the offline notice; at() throws if the list is empty.
        _WarningTxt->text = _WarningMsgs.at(0);
    }
}

void GamePlay::SaveMebtn() {
    RequestReward(_SaveMeRewardedAD, "Get_Chance_Rewarded_Video");
}

void GamePlay::_SaveMeAfterWatchVideo() {
    // A reward that comes after the lose sequence finds the tram gone.
    if (!_MainTram) return;
    // LevelFail::CallTramHit hides these a second after the crash. If the reward comes sooner they
    // are still visible and these calls change nothing.
    _MainTram->SetActive(true);
    _CurrentLevel->SetActive(true);
    if (carsContainer) carsContainer->SetActive(true);
    pauseBtn->interactable = true;
    world().FindObjectOfType<SplineFollower>()->follow = true;
    // Child index 2 exists only from three children up. The reference must be filled before
    // TramCollisionOn below, which plays the particles without a test.
    if (!saveMeParticles && _MainTram->transform().childCount() > 2)
        saveMeParticles =
            _MainTram->transform().GetChild(2).gameObject().GetComponent<platform::ParticleSystem>();
    auto& fail = *LevelFail::instance;
    fail.CrashAnswered();
    outcome_ = Outcome::None;  // the run goes on: the finish can still win it
    // After a train crash the very mover that was stopped runs again, and the reference is emptied
    // so that a later car crash does not restart it. After a car crash the reference is empty and
    // the world is searched instead.
    if (fail.stoppedTrain) {
        fail.stoppedTrain->SetEnabled(true);
        fail.stoppedTrain.Reset();
    } else if (auto train = world().FindObjectOfType<TrainMove>()) {
        train->SetEnabled(true);
    }
    // Raises the shield but leaves hitCheck alone; contacts count again when the shield has faded,
    // or after Resume.
    StartCoroutine(fail.TramCollisionOn());
    saveMePabel->SetActive(false);
    GamePanel->SetActive(true);
    lifeBtn1->interactable = true;
    lifeBtn2->interactable = true;
    // The next crash's countdown starts from its beginning.
    _CircleChanceAnim->SetEnabled(true);
    _CircleChanceAnim->Rebind();
    _CircleChanceAnim->Update(0.0f);
}

void GamePlay::SaveCircleOnAnim() {
    LoseSequence();
}

void GamePlay::SaveMeCircle() {
    LoseSequence();
}

void GamePlay::LoseSequence() {
    // The lose panel shows the picture taken at the crash.
    LevelFailPanel->GetComponent<platform::Image>()->sprite =
        saveMePabel->GetComponent<platform::Image>()->sprite;
    saveMePabel->SetActive(false);
    LevelNo();
    LevelFailPanel->SetActive(true);
    // Destroys the tram, which is what makes a late second-chance reward return at its first test.
    WinLoseObjectsDestruction();
    const int levelIndex = SavedLevelIndex(Saved(world()));
    if (AdManager::Instance) {
        AdManager::Instance->ShowInterstitialAd("Level_Lose");
        AdManager::Instance->LogEvent(LevelEventName(levelIndex, "fail"));
    }
    lifeBtn1->interactable = false;
    lifeBtn2->interactable = false;
    world().TraceEvent("level_failed", {{"LevelIndex", levelIndex}});
    Saved(world()).MakeDurable();
}

void GamePlay::SkipLevel() {
    RequestReward(_LevelSkipRewardedAD, "Level_Skipped_Rewarded_Video");
}

void GamePlay::_SkipLevelAfterWatchVideo() {
    LevelFailPanel->SetActive(false);
    auto& prefs = Saved(world());
    {
        // Both numbers go into one save, so a skipped level never moves one without the other. The
        // inner block ends the group before MakeDurable is called.
        auto together = prefs.WriteTogether();
        prefs.SetInt(key::LevelIndex, Advanced(SavedLevelIndex(prefs)));
        prefs.SetInt(key::LevelCompleteFailNo, Advanced(prefs.GetInt(key::LevelCompleteFailNo)));
    }
    prefs.MakeDurable();
    LevelLoader::instance->LoadLevel(1);
}

void GamePlay::LevelNo() {
    // The count of finished levels. A win has already raised it, a loss has not: with 4 finished,
    // winning the fifth stores 5 and shows LEVEL 5, while losing it shows 4 + 1, also LEVEL 5. The
    // 64-bit type leaves room for the addition.
    const std::int64_t done = Saved(world()).GetInt(key::LevelCompleteFailNo);
    levelcompleteNo->text = "LEVEL " + std::to_string(done);
    levelFailNo->text = "LEVEL " + std::to_string(done + 1);
}

void GamePlay::WinLoseObjectsDestruction() {
    // Shared by both endings. CallWinPanel shows the win panel before calling, so its state tells
    // the two paths apart below.
    _TrafficSpawnerController->SetActive(false);
    // On the lose path the crash has found the container already, and hidden it since.
    if (LevelComplete->activeSelf())
        if (auto found = world().Find(kCarsContainer)) carsContainer = found;
    // Destruction comes at the end of the frame: the caller's remaining steps still run.
    for (auto* gone : {&carsContainer, &_MainTram, &_CurrentLevel})
        if (*gone) Destroy(**gone);
}

TimedSequence GamePlay::ChancePanelBGCapture() {
    return CaptureInto(saveMePabel);
}

TimedSequence GamePlay::LevelCompleteBGCapture() {
    return CaptureInto(LevelComplete);
}

TimedSequence GamePlay::CaptureInto(Ref<GameObject> panel) {
    // Waits until the frame is drawn. The panel itself must still be hidden then or it would be in
    // its own picture; both endings show theirs about half a second later.
    co_await platform::WaitEndOfFrame();
    auto picture = world().System<platform::ScreenCapture>().CaptureScreenshotAsTexture();
    auto image = panel->GetComponent<platform::Image>();
    image->sprite = std::move(picture);
    image->uvRect = {{0.0f, 0.0f}, {1.0f, 1.0f}};  // the whole screen, from the bottom-left corner
}

// ---- the countdown's end

void ChanceGamePlay::Awake() {
    // The animation calls by this string, so it must stay the same as the name set in the
    // animation.
    RegisterOperation("LevelFailedCheck", [this] { LevelFailedCheck(); });
}

void ChanceGamePlay::LevelFailedCheck() {
    GamePlay::instance->SaveCircleOnAnim();
}

}  // namespace game
