/*
 * Turns the tram's contacts with road cars and trains into a warning or a crash, and runs what
 * follows. A crash claims the loss, brakes the tram and starts timed steps: after half a second
 * contacts are disarmed and the second-chance panel appears, after a full second the tram and
 * level are hidden. If the chance is taken, TramCollisionOn raises a shield, the next held frame
 * starts its end, and ProtectionColor fades it and arms contacts again. GamePlay's hitCheck and
 * outcome gate both contact handlers.
 */
#include "game/flow/level_fail.h"

#include <nlohmann/json.hpp>

#include "game/drive/spline_follower.h"
#include "game/drive/train_move.h"
#include "game/flow/crash_impact.h"
#include "game/flow/game_play.h"
#include "game/saved/saved_values.h"
#include "game/settings/audio_settings.h"
#include "platform/prefs/prefs_access.h"
#include "platform/scene/world.h"
#include "platform/traffic/traffic_spawner.h"
#include "platform/vcam/impulse.h"

namespace game {

namespace {

// About 0.016 on the 0 to 1 scale. The shield appears with this alpha and its fade starts from it,
// so there is no jump between the two.
constexpr float kShieldAlpha = 4.0f / 255.0f;

void StopFollowing(platform::World& world) {
    world.FindObjectOfType<SplineFollower>()->follow = false;  // the tram brakes, it does not halt
}

// The mover of the train that reached the tram: on the entering collider's object or above it.
platform::Ref<TrainMove> MoverOf(platform::GameObject& train) {
    // The nearest mover going up from the collider's object wins.
    for (platform::Transform* at = &train.transform(); at; at = at->parent())
        if (auto mover = at->gameObject().GetComponent<TrainMove>()) return mover;
    // With none on the way up, whichever mover the world finds is taken; the result may be empty,
    // and TrainCrash tests it.
    return train.world().FindObjectOfType<TrainMove>();
}

}  // namespace

void LevelFail::Awake() {
    // Invoke finds these operations by name, so the strings must match those passed in the crash
    // and touch methods.
    RegisterOperation("SaveMePanel", [this] { SaveMePanel(); });
    RegisterOperation("HideTXT", [this] { HideTXT(); });
}

void LevelFail::Start() {
    // Set at Start, so another component's Awake cannot count on it.
    instance = Self();
}

// Once the finish has won the run, nothing that touches the standing tram counts.
bool LevelFail::WinBegun() const {
    return GamePlay::instance->outcome() == GamePlay::Outcome::Win;
}

void LevelFail::OnCollisionEnter(platform::Collision& collision) {
    auto other = collision.gameObject;
    // A loss already begun is not filtered out: until TramCollisionOff clears hitCheck half a
    // second later, a further contact starts the crash steps again.
    if (!other || !GamePlay::instance->hitCheck || WinBegun()) return;
    if (!other->CompareTag(platform::TrafficSpawner::kCarTag)) return;
    // On the first level content road cars only warn.
    const bool harmless = SavedLevelIndex(world().System<platform::Prefs>().store()) < 1;
    // Index 0 only warns; from index 1 on the same touch is a crash.
    if (!harmless)
        CarCrash();
    else
        HarmlessTouch();
    if (auto impact = gameObject().GetComponent<CrashImpact>()) {
        if (harmless)
            impact->Warn(*other, collision.point, collision.normal);
        else
            impact->Hit(*other, collision.point, collision.normal, false);
    }
}

void LevelFail::OnTriggerEnter(platform::Collider& other) {
    if (!GamePlay::instance->hitCheck || WinBegun()) return;
    // There is no first-level exception here: a train is a crash on index 0 too.
    if (!other.gameObject().CompareTag("Train")) return;
    TrainCrash(other.gameObject());
    if (auto impact = gameObject().GetComponent<CrashImpact>()) {
        // A trigger reports no contact: the blow comes from the train's side of the tram.
        const platform::Vec3 tram = transform().position();
        // The point of the train's box nearest the tram, with the normal pointing from it to the
        // tram. For a tram at x = 0 and a box from x = 2 to 5, the point is at 2 and the normal is
        // -1 along x.
        const platform::Vec3 point = other.WorldBox().ClosestPoint(tram);
        impact->Hit(other.gameObject(), point, platform::Normalize(tram - point), true);
    }
}

void LevelFail::CarCrash() {
    auto& game = *GamePlay::instance;
    // The result can be ignored: the handler has already returned if a win owns the run, and a
    // repeated loss is accepted.
    game.BeginOutcome(GamePlay::Outcome::Loss);
    world().TraceEvent("crash", {{"tag", platform::TrafficSpawner::kCarTag}});
    ++crashes_;
    // Drops a shield ending still waiting for a held frame; otherwise it would arm contacts again
    // after this new crash.
    game.TramSpawnDelay = false;
    game.pauseBtn->interactable = false;
    game.Vibrate();
    SoundManager::PlayClip(5);
    StopFollowing(world());
    StartCoroutine(TramCollisionOff());
    Invoke("SaveMePanel", 0.5f);
    // The picture is taken at the end of this frame, well before SaveMePanel covers the view.
    StartCoroutine(game.ChancePanelBGCapture());
    StartCoroutine(CallTramHit());
}

void LevelFail::HarmlessTouch() {
    auto& game = *GamePlay::instance;
    // No outcome is claimed and the tram is not braked, so the run simply goes on.
    world().TraceEvent("crash", {{"tag", platform::TrafficSpawner::kCarTag}, {"harmless", true}});
    SoundManager::PlayClip(5);
    game.Vibrate();
    if (!game._showCollisionTxt->activeSelf()) game._showCollisionTxt->SetActive(true);
    Invoke("HideTXT", 2.5f);
}

void LevelFail::TrainCrash(platform::GameObject& train) {
    auto& game = *GamePlay::instance;
    game.BeginOutcome(GamePlay::Outcome::Loss);
    world().TraceEvent("crash", {{"tag", train.tag()}});
    ++crashes_;
    game.TramSpawnDelay = false;
    game.pauseBtn->interactable = false;
    StartCoroutine(TramCollisionOff());
    SoundManager::PlayClip(5);
    // The assignment inside the condition is intended: it keeps the mover for the second chance,
    // or empties the reference when none is found.
    if ((stoppedTrain = MoverOf(train))) stoppedTrain->SetEnabled(false);  // it stands where it is
    StopFollowing(world());
    game.Vibrate();
    Invoke("SaveMePanel", 0.5f);
    StartCoroutine(game.ChancePanelBGCapture());
    StartCoroutine(CallTramHit());
}

void LevelFail::SaveMePanel() {
    auto& game = *GamePlay::instance;
    game.saveMePabel->SetActive(true);
    game.GamePanel->SetActive(false);
    world().TraceEvent("save_me_shown");
}

void LevelFail::HideTXT() {
    GamePlay::instance->_showCollisionTxt->SetActive(false);
}

platform::TimedSequence LevelFail::TramCollisionOff() {
    // The same delay as SaveMePanel's, so contacts go dead at about the moment the panel appears.
    co_await platform::WaitSeconds(0.5f);
    // Past the level-end trigger the follow camera is hidden and cannot be found by its tag; the
    // contacts must still be disarmed.
    if (auto camera = world().FindWithTag("FollowCamera"))
        if (auto shake = camera->GetComponent<platform::ImpulseListener>()) shake->SetEnabled(false);
    GamePlay::instance->hitCheck = false;
}

platform::TimedSequence LevelFail::CallTramHit() {
    auto& game = *GamePlay::instance;
    // Looked up while the container is still visible, because once hidden it is not found by name
    // and the second chance needs the reference.
    if (auto found = world().Find(platform::TrafficSpawner::kContainerName)) game.carsContainer = found;
    // Copied before the wait, so this sequence answers for its own crash. If crash 1 has been
    // answered, 1 >= 1 ends it here, while a later crash 2 still hides the tram.
    const int crash = crashes_;
    co_await platform::WaitSeconds(1.0f);
    // A second chance taken within the second (the game stands still under its video) has already
    // put the tram back.
    if (answeredCrash_ >= crash) co_return;
    // Hidden, not destroyed: a second chance shows them again.
    game._MainTram->SetActive(false);
    game._CurrentLevel->SetActive(false);
    if (game.carsContainer) game.carsContainer->SetActive(false);
}

platform::TimedSequence LevelFail::TramCollisionOn() {
    auto& game = *GamePlay::instance;
    // The caller must have filled saveMeParticles. Despite the name, contacts stay disarmed.
    game.saveMeParticles->Play();
    protection->SetActive(true);
    auto tint = protectionMat->GetColor("_TintColor");
    tint.a = kShieldAlpha;
    protectionMat->SetColor("_TintColor", tint);
    game.TramSpawnDelay = true;
    // The body's only co_await; without it the function would not be a coroutine.
    co_await platform::NextFrame();
}

platform::TimedSequence LevelFail::HideSaveMeParticlesAfterWatchVideo() {
    // The shield stays at full strength for one more second after the run is taken up again.
    co_await platform::WaitSeconds(1.0f);
    GamePlay::instance->saveMeParticles->Stop();
    StartCoroutine(ProtectionColor());
}

platform::TimedSequence LevelFail::ProtectionColor() {
    auto initial = protectionMat->GetColor("_TintColor");
    initial.a = kShieldAlpha;
    auto faded = initial;
    faded.a = 0.0f;
    // Runs on game time, so a pause holds the fade. With a duration of 2 and frames of 0.5 the
    // colors are 0, 0.25, 0.5 and 0.75 of the way; a duration of zero skips the loop and the
    // division with it.
    for (float elapsed = 0.0f; elapsed < duration;) {
        protectionMat->SetColor("_TintColor", platform::Lerp(initial, faded, elapsed / duration));
        elapsed += Time().deltaTime;
        co_await platform::NextFrame();
    }
    protectionMat->SetColor(faded);
    protection->SetActive(false);
    auto& game = *GamePlay::instance;
    // Turns back on the camera shake that TramCollisionOff disabled, unless the follow camera is
    // hidden, as it is past the level-end trigger.
    if (game._FollowCamera->activeSelf())
        if (auto shake = game._FollowCamera->GetComponent<platform::ImpulseListener>())
            shake->SetEnabled(true);
    // The protection ends here, whether or not the camera was found active.
    game.hitCheck = true;
}

}  // namespace game
