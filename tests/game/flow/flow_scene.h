/*
 * Builds a playable run in memory and lets a test drive it and read back what happened. The
 * constructor connects the trace and the device first and then wires the objects in one build, so
 * the build already runs traced. After that a test alternates input and placed objects with fixed
 * steps of 0.02 s; the tram meets a placed object in the next step. Results come from the live
 * objects or from the recorded events, where a panel carries the same name that Panel and Shown
 * look it up by.
 */
#pragma once
// A small game scene for the flow's tests: the controller with every panel it holds, a tram on a
// straight track with its level-end components, a train standing aside, the camera rig, the wallet,
// the ad facade and the scene loader, wired by hand. The test reads the run's trace from memory.

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <cmath>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "game/ads/ad_manager.h"
#include "game/app/loading.h"
#include "game/drive/camera_follow.h"
#include "game/drive/spline_follower.h"
#include "game/drive/train_move.h"
#include "game/economy/selection_manager.h"
#include "game/economy/store_manager.h"
#include "game/flow/game_play.h"
#include "game/flow/level_complete.h"
#include "game/flow/level_fail.h"
#include "game/flow/panel_trace.h"
#include "game/saved/keys.h"
#include "platform/core/trace.h"
#include "platform/device/device.h"
#include "platform/input/input.h"
#include "platform/physics/collider.h"
#include "platform/prefs/prefs_access.h"
#include "platform/scene/service.h"
#include "platform/scene/world.h"
#include "platform/spline/track.h"
#include "platform/traffic/traffic_spawner.h"
#include "platform/vcam/impulse.h"
#include "platform/vcam/virtual_camera.h"

namespace game::testing {

using platform::GameObject;
using platform::Vec3;

inline constexpr float kFrame = 0.02f;
// Trace times are single-precision sums of frame steps.
inline constexpr double kTimeTolerance = 1e-3;

// The object pointers below point into the world and are not owned here. The rumble hook captures
// this, so a scene has to stay where it was constructed: a copy's vibrations would still be
// counted in the original.
class FlowScene {
public:
    // Online from the start, so a test of the offline path has to cut the network itself.
    platform::Device device{
        platform::DeviceOverrides{1000, platform::NetworkReachability::ReachableViaLocalAreaNetwork, false}};
    platform::World world;  // after the device, which must outlive it

    GamePlay* game = nullptr;
    // Plain pointers: once the win or lose sequence has destroyed the tram, the level and the
    // cars, these dangle. Ask the Refs in game instead (_MainTram, _CurrentLevel, carsContainer),
    // which turn false.
    GameObject* tram = nullptr;
    game::SplineFollower* follower = nullptr;
    LevelFail* fail = nullptr;
    GameObject* level = nullptr;
    GameObject* cars = nullptr;
    GameObject* train = nullptr;
    GameObject* countdown = nullptr;  // the second-chance circle, under its panel
    CameraFollow* rig = nullptr;
    // Shared with the tram's LevelFail, so a test can read the tint that the shield fades.
    std::shared_ptr<platform::Material> shieldMaterial;
    int vibrations = 0;

    // countdownSeconds is the length of the second-chance countdown. The default of 3 s leaves
    // tests that look at the first second or two after a crash clear of the lose panel.
    explicit FlowScene(float countdownSeconds = 3.0f) {
        // Attached before the build, so that events from the components' own set-up are recorded
        // too. trace_ is declared last but is already constructed when this body runs.
        world.trace().AddSink(trace_);
        device.SetTrace(&world.trace());
        device.SetRumbleHook([this] { ++vibrations; });
        platform::ServiceOf<platform::Device>(world).Attach(device);
        // Gives a reload a scene to load; its empty builder adds no objects.
        world.scenes().AddScene(1, "Game", [](platform::World&) {});
        world.Build([&] { BuildScene(countdownSeconds); });
        // The garage would set the level up at start-up; here only its labels are needed.
        SelectionManager::instance = garage_->GetComponent<SelectionManager>();
    }

    platform::PrefsStore& prefs() { return world.System<platform::Prefs>().store(); }

    void Step(int frames = 1) {
        for (int i = 0; i < frames; ++i)
            world.Step(kFrame);
    }
    // Rounds to whole frames, because 0.02f and many decimal durations are not exact in binary and
    // truncation could lose a frame. 0.5 s gives 25 frames, 1.44 s gives 72.
    void Run(double seconds) { Step(static_cast<int>(std::lround(seconds / kFrame))); }

    // The pointer stays down over the following steps until Release, which is how the tests keep
    // the tram driving.
    void Hold() { world.System<platform::Input>().PointerDown({10.0f, 10.0f}); }
    void Release() { world.System<platform::Input>().PointerUp({10.0f, 10.0f}); }

    // An object on the tram, so that the next frame's physics reports it: a trigger volume, or a
    // solid body such as a road car.
    GameObject& Touch(const std::string& tag, bool trigger) {
        GameObject* made = nullptr;
        // Created inside a build, like the scene itself, so the object is complete with tag, place
        // and collider before a step sees it.
        world.Build([&] {
            made = &world.CreateObject(tag);
            made->SetTag(tag);
            made->transform().SetPosition(tram->transform().position());
            auto& box = made->AddComponent<platform::BoxCollider>();
            box.isTrigger = trigger;
            // Larger than the tram's box of 2, and centred on the tram. At speed 10 the tram moves
            // only 0.2 in a frame, so the two still overlap when the next step's physics runs.
            box.size = Vec3(3.0f);
            if (!trigger) made->AddComponent<platform::Rigidbody>();
        });
        return *made;
    }
    // Moves the train onto the tram; its trigger reaches the tram in the next frame's physics.
    void TrainOnTram(GameObject& which) { which.transform().SetPosition(tram->transform().position()); }
    // Stands further aside than the first train, at z 60 instead of 40, and is not parented to the
    // level.
    GameObject& AddTrain() {
        GameObject* made = nullptr;
        world.Build([&] { made = &MakeTrain("Train 2", {0.0f, 0.0f, 60.0f}); });
        return *made;
    }

    // at() throws on an unknown name, so a misspelt panel fails the test instead of adding a null
    // entry as operator[] would.
    GameObject& Panel(const std::string& field) { return *panels_.at(field); }
    // Reads the panel's own flag only; an inactive parent would not show here.
    bool Shown(const std::string& field) { return Panel(field).activeSelf(); }

    // ---- the trace

    std::vector<nlohmann::json> Trace() const { return trace_->Events(); }
    // Keeps the order of recording. Trace() hands out a copy, so looking up a key that a line
    // lacks cannot alter the recorded events.
    std::vector<nlohmann::json> Events(const std::string& name) const {
        std::vector<nlohmann::json> found;
        for (auto& line : Trace())
            if (line["event"] == name) found.push_back(line);
        return found;
    }
    // The time of the first panel event that shows (or hides) the panel; -1 when there is none.
    double PanelTime(const std::string& field, bool active) const {
        // Only the first match counts: a panel shown, hidden and shown again reports its first
        // showing.
        for (auto& line : Events("panel"))
            if (line["name"] == field && line["active"] == active) return line["time"].get<double>();
        return -1.0;
    }
    // Gives -1 when the event never came, so a time difference built on it misses the expected
    // value rather than crashing.
    double FirstTime(const std::string& event) const {
        auto found = Events(event);
        return found.empty() ? -1.0 : found.front()["time"].get<double>();
    }
    // For text fields only: get<std::string>() throws when the field is missing or holds a number.
    // Duplicates are kept, so comparing with a list of one also proves that the event came once.
    std::vector<std::string> Values(const std::string& event, const std::string& field) const {
        std::vector<std::string> values;
        for (auto& line : Events(event))
            values.push_back(line[field].get<std::string>());
        return values;
    }

private:
    GameObject& Object(const std::string& name, bool active = true, platform::Transform* parent = nullptr) {
        auto& made = world.CreateObject(name, parent);
        made.SetActive(active);
        return made;
    }
    // The field name serves three times, as object name, as the name in the trace and as the key
    // in panels_, so Shown and PanelTime take the same string. withImage is for the panels that
    // display a captured picture of the game.
    Ref<GameObject> MakePanel(const std::string& field, bool active, bool withImage = false) {
        auto& panel = Object(field, active);
        panel.AddComponent<PanelTrace>().panelName = field;
        if (withImage) panel.AddComponent<platform::Image>();
        panels_[field] = &panel;
        return panel.AsRef();
    }
    template <typename T>
    Ref<T> With(const std::string& name, bool active = true) {
        // The Ref pairs the object's cell with the component's address, so it can be built
        // straight after the component is added.
        auto& made = Object(name, active);
        return Ref<T>(made.Cell(), &made.AddComponent<T>());
    }
    Ref<platform::ParticleSystem> Particles(GameObject& on) {
        auto& particles = on.AddComponent<platform::ParticleSystem>();
        // Off, so that isPlaying() in a test means the controller started the effect.
        particles.playOnAwake = false;
        return on.GetComponent<platform::ParticleSystem>();
    }
    Ref<platform::VirtualCamera> Camera(const std::string& name, bool active) {
        return With<platform::VirtualCamera>(name, active);
    }
    GameObject& MakeTrain(const std::string& name, Vec3 at) {
        auto& made = Object(name);
        made.SetTag("Train");
        made.transform().SetPosition(at);
        auto& box = made.AddComponent<platform::BoxCollider>();
        box.isTrigger = true;
        box.size = Vec3(3.0f);
        auto& mover = made.AddComponent<TrainMove>();
        mover.speed = 0.0f;  // standing: the tests move it by hand
        // Target and start are the train's own transform. With speed 0 as well, the train stays
        // wherever a test puts it.
        mover.target = made.TransformRef();
        mover.startposition = made.TransformRef();
        return made;
    }

    // Runs once, inside the constructor's build. Some order matters here: the panels come before
    // the countdown that hangs under one of them, and the tram's parts come before its shield.
    void BuildScene(float countdownSeconds) {
        auto& manager = Object("Game Manager");
        game = &manager.AddComponent<GamePlay>();
        auto& g = *game;

        g.mainMenu = MakePanel("mainMenu", false);
        g.dummyPanel = MakePanel("dummyPanel", false);
        g.GamePanel = MakePanel("GamePanel", false);
        g.LevelComplete = MakePanel("LevelComplete", false, true);
        g.LevelFailPanel = MakePanel("LevelFailPanel", false, true);
        g.saveMePabel = MakePanel("saveMePabel", false, true);
        g.tramSelectionPanel = MakePanel("tramSelectionPanel", false);
        g.InstructionPanel = MakePanel("InstructionPanel", false);
        // These two belong to the menu and start visible; the other panels start hidden, so their
        // first showing is an event of the run.
        g.levelProgressMainMenu = MakePanel("levelProgressMainMenu", true);
        g.tapToPlay = MakePanel("tapToPlay", true);
        g._rewardedVideoPanel = MakePanel("_rewardedVideoPanel", false);
        g._showCollisionTxt = MakePanel("_showCollisionTxt", false);
        g.rateUs = Object("rateUs", false).AsRef();
        g.mainCamera = Object("Main Camera").AsRef();
        g.followCamera = Object("followCamera").AsRef();

        g._WarningTxt = With<platform::Text>("Warning");
        // The order matters: the offline test expects the first entry, "No connection", as its
        // notice.
        g._WarningMsgs = {"No connection", "No video"};
        g.levelcompleteNo = With<platform::Text>("levelcompleteNo");
        g.levelFailNo = With<platform::Text>("levelFailNo");
        g.pauseBtn = With<platform::Button>("pauseBtn");
        g.lifeBtn1 = With<platform::Button>("lifeBtn1");
        g.lifeBtn2 = With<platform::Button>("lifeBtn2");
        g.DoubleRewardButton = With<platform::Button>("DoubleRewardButton");
        g.storeSlide = With<platform::PositionTween>("storeSlide");
        g.tramsBtnSlide = With<platform::PositionTween>("tramsBtnSlide");
        g.setingsSlide = With<platform::PositionTween>("setingsSlide");
        g.pauseSlide = With<platform::PositionTween>("pauseSlide");
        for (int i = 0; i < 2; ++i) {
            g.vibrationOn[i] = With<platform::Image>("vibrationOn" + std::to_string(i));
            g.vibrationOff[i] = With<platform::Image>("vibrationOff" + std::to_string(i));
        }
        auto& effects = Object("Win effects");
        g.levelCompleteParticles = Particles(effects);
        auto& sunshine = Object("Sunshine");
        g.levelCompleteParticlesSunShine = Particles(sunshine);

        // A child of the hidden saveMePabel, so it is not active in the hierarchy until that panel
        // opens.
        countdown = &Object("Countdown", true, &g.saveMePabel->transform());
        auto& circle = countdown->AddComponent<platform::Animator>();
        platform::AnimationClip run("Countdown");
        run.length = countdownSeconds;
        // The end of the clip is what turns an unanswered second chance into a loss. With 2 s and
        // the panel opening 0.5 s after the crash, the lose panel follows about 2.5 s after the
        // crash.
        run.AddEndEvent("LevelFailedCheck");
        circle.AddState("Run", run);
        countdown->AddComponent<ChanceGamePlay>();
        g._CircleChanceAnim = countdown->GetComponent<platform::Animator>();

        // Traffic: the spawner and the container it fills.
        auto& traffic = Object("Traffic");
        traffic.AddComponent<platform::TrafficSpawner>().totalCarCount = 3;
        g._TrafficSpawnerController = traffic.AsRef();
        // Named by the spawner's own constant. carsContainer is not wired here, unlike the
        // controller's other references to the run's objects.
        cars = &Object(platform::TrafficSpawner::kContainerName);

        // The level content with its track, and the tram on it.
        level = &Object("Level");
        g._CurrentLevel = level->AsRef();
        auto& trackObject = Object("Track", true, &level->transform());
        trackObject.SetTag("TramTrack");
        // Both knots and their handles lie on the x axis, so the track is a straight 1000 units.
        // At speed 10 the few seconds a test drives stay far from its end.
        auto& track = trackObject.AddComponent<platform::Track>(
            platform::TrackCurve({{{0, 0, 0}, {}, {300, 0, 0}}, {{1000, 0, 0}, {700, 0, 0}, {}}}, false));
        train = &MakeTrain("Train", {0.0f, 0.0f, 40.0f});
        // Being a child of the level, this train is hidden and destroyed together with it. Its box
        // of 3 at z 40 is well clear of the tram, which runs along z 0.
        train->transform().SetParent(&level->transform());

        tram = &Object("Tram");
        tram->SetTag("Player");
        tram->AddComponent<platform::Rigidbody>();
        tram->AddComponent<platform::BoxCollider>().size = Vec3(2.0f);
        follower = &tram->AddComponent<game::SplineFollower>();
        follower->followSpeed = 10.0f;
        // Changes the speed by 5 × 0.02 = 0.1 in a frame, so the full 10 takes about 2 s and a
        // test that drives for 1 s is still speeding up.
        follower->acceleration = 5.0f;
        follower->SetTrack(Ref<platform::Track>(trackObject.Cell(), &track));
        tram->AddComponent<game::LevelComplete>();
        fail = &tram->AddComponent<LevelFail>();
        // Part 2 becomes the tram's third child. Keep these ahead of the shield, so that the
        // shield does not take its place among the children.
        for (int i = 0; i < 3; ++i) {
            auto& part = Object("Part " + std::to_string(i), true, &tram->transform());
            if (i == 2) Particles(part);  // the revive effect the controller looks for
        }
        auto& shield = Object("Shield", false, &tram->transform());
        fail->protection = shield.AsRef();
        shieldMaterial = std::make_shared<platform::Material>("Shield");
        // Each channel differs from the alpha the revive sets, so a test can tell that only the
        // alpha was changed.
        shieldMaterial->SetColor("_TintColor", {0.2f, 0.6f, 1.0f, 1.0f});
        fail->protectionMat = shieldMaterial;
        g._MainTram = tram->AsRef();

        // Cameras: the menu's start camera is live; the chase camera shakes on impacts.
        auto& rigObject = Object("Camera Rig");
        rig = &rigObject.AddComponent<CameraFollow>();
        rig->startCam = Camera("startCam", true);
        rig->FollowCam = Camera("FollowCam", false);
        rig->LevelEndCam = Camera("LevelEndCam", false);
        auto& chase = rig->FollowCam->gameObject();
        // The tag and the listener sit on the same object that _FollowCamera refers to; the tests
        // watch the listener go off after a crash and come back with the end of the shield.
        chase.SetTag("FollowCamera");
        chase.AddComponent<platform::ImpulseListener>();
        g._FollowCamera = chase.AsRef();

        // The garage stays asleep: only its main-menu level label is used.
        garage_ = &Object("Garage", false);
        auto& selection = garage_->AddComponent<SelectionManager>();
        selection.levelNoMenu = With<platform::Text>("levelNoMenu");

        auto& wallet = Object("Wallet").AddComponent<StoreManager>();
        wallet.coinsText.push_back(With<platform::Text>("Coins"));
        wallet.levelCompleteCoinsText = With<platform::Text>("Level coins");

        auto& adsObject = Object("Ads");
        auto& ads = adsObject.AddComponent<AdManager>();
        ads._InGameDebugConsole = Object("Debug console").AsRef();

        auto& loader = Object("Loader").AddComponent<LevelLoader>();
        loader.loadingScreen = Object("Loading screen", false).AsRef();
        loader.slider = With<platform::Slider>("Loading slider");
    }

    std::shared_ptr<platform::MemoryTraceSink> trace_ = std::make_shared<platform::MemoryTraceSink>();
    // Filled by MakePanel alone, so objects made directly through Object, such as rateUs, cannot
    // be looked up with Panel.
    std::map<std::string, GameObject*> panels_;
    GameObject* garage_ = nullptr;
};

}  // namespace game::testing
