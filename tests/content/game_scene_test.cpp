// The two scenes as the game's components meet them: every reference they are given, the names the
// builders promise, a handler behind every button, the trams' drive values, and a short run.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "content/boot_scene.h"
#include "content/game_scene/audio.h"
#include "content/game_scene/cameras.h"
#include "content/game_scene/colour_themes.h"
#include "content/game_scene/game_panel.h"
#include "content/game_scene/game_scene.h"
#include "content/game_scene/garage.h"
#include "content/game_scene/impact_cues.h"
#include "content/game_scene/loading_screen.h"
#include "content/game_scene/main_menu.h"
#include "content/game_scene/notices.h"
#include "content/game_scene/outcome_panels.h"
#include "content/game_scene/pause_panel.h"
#include "content/game_scene/rate_us_panel.h"
#include "content/game_scene/settings_panel.h"
#include "content/game_scene/templates.h"
#include "content/level_file.h"
#include "content/levels.h"
#include "content/themes.h"
#include "content/trams.h"
#include "game/ads/ad_manager.h"
#include "game/drive/camera_follow.h"
#include "game/drive/level_progress_bar.h"
#include "game/drive/spline_follower.h"
#include "game/flow/level_complete.h"
#include "game/flow/level_fail.h"
#include "game/flow/panel_trace.h"
#include "game/saved/keys.h"
#include "game/settings/rate_us.h"
#include "platform/android/class_bridge.h"
#include "platform/android/desktop_activity.h"
#include "platform/core/log.h"
#include "platform/device/device.h"
#include "platform/input/input.h"
#include "platform/prefs/prefs_access.h"
#include "platform/render/render_components.h"
#include "platform/scene/service.h"
#include "platform/ui/event_system.h"

namespace content {
namespace {

namespace audio = game_scene::audio;
namespace cameras = game_scene::cameras;
namespace colour_themes = game_scene::colour_themes;
namespace game_panel = game_scene::game_panel;
namespace garage = game_scene::garage;
namespace impact_cues = game_scene::impact_cues;
namespace loading_screen = game_scene::loading_screen;
namespace main_menu = game_scene::main_menu;
namespace notices = game_scene::notices;
namespace outcome_panels = game_scene::outcome_panels;
namespace pause_panel = game_scene::pause_panel;
namespace rate_us_panel = game_scene::rate_us_panel;
namespace settings_panel = game_scene::settings_panel;
using platform::GameObject;
using platform::World;

// TRAM_SOURCE_DIR has to be a macro holding a string literal, as the compiler joins it to
// "/assets" by their standing side by side. The path then doesn't depend on the directory the
// tests run from, as long as the macro is absolute.
const std::string kAssets = TRAM_SOURCE_DIR "/assets";

// The first component of type T anywhere in the world, on an active object or not.
template <typename T>
platform::Ref<T> AnyComponent(World& world) {
    // ForEachObject offers no early way out here, so the walk goes on to the end and the !found
    // test keeps the first hit. With no match the result is an empty Ref, which the callers assert
    // on before they follow it.
    platform::Ref<T> found;
    world.ForEachObject([&](GameObject& object) {
        if (!found) found = object.GetComponent<T>();
    });
    return found;
}

// True when the list has exactly count entries and none is empty. The size is compared first, so a
// list that came out short fails even if what it holds is set; with count 3, two good references
// are a failure.
template <typename T>
bool AllSet(const std::vector<platform::Ref<T>>& refs, size_t count) {
    if (refs.size() != count) return false;
    for (const auto& ref : refs)
        if (!ref) return false;
    return true;
}

// The program's set-up in small: a debug device with no network, the game's scenes, a 1280×720 screen.
struct Game {
    // Declared before the world, because members are destroyed in reverse order: the world, which
    // is handed this device in the constructor, goes first and the device outlives it.
    platform::Device device{
        platform::DeviceOverrides{std::nullopt, platform::NetworkReachability::NotReachable, true}};
    World world;
    // A reference into the world's own input system, so it must be declared after world. Tests
    // press and release the pointer and change the screen size through it.
    platform::Input& input = world.System<platform::Input>();

    // Registers the scenes but loads none. That leaves a test room to write saved values, attach
    // services or choose another screen size first, so that the scene starts up with them in
    // place.
    Game() {
        platform::ServiceOf<platform::Device>(world).Attach(device);
        input.SetScreenSize({1280.0f, 720.0f});
        RegisterGameScenes(world, {kAssets});
    }
    // Time moves in fixed steps of 0.02 seconds, fifty frames to the second, whatever the
    // machine's speed. The frame counts in the tests are durations on that scale: Step(30) is 0.6
    // seconds.
    void Step(int frames = 1) {
        for (int i = 0; i < frames; ++i)
            world.Step(0.02f);
    }
    // The game scene, loaded and started (the garage has placed the level and the tram).
    void LoadGameScene() {
        // Loading alone isn't enough for the tests: the components need frames to start and to
        // place what they build, so three follow before anything is looked up.
        world.scenes().LoadScene(kGameScene);
        Step(3);
    }
    // Counts hidden objects along with visible ones, so the panels that start closed are in the
    // tally. A name used by two objects shows as 2 instead of being merged.
    std::map<std::string, int> NameCounts() {
        std::map<std::string, int> counts;
        world.ForEachObject([&](GameObject& object) { ++counts[object.name()]; });
        return counts;
    }
};

// Gathers the scene's components, then runs a table of named checks over their public fields.
// Counts that depend on the trams come from the tram file, so adding a tram there raises what the
// scene has to provide.
TEST(GameScene, EveryReferenceTheComponentsAreGivenInTheSceneIsSet) {
    Game game;
    game.LoadGameScene();
    World& world = game.world;
    const auto gp = AnyComponent<game::GamePlay>(world);
    const auto sm = AnyComponent<game::SelectionManager>(world);
    const auto wallet = AnyComponent<game::StoreManager>(world);
    const auto themes = AnyComponent<game::MaterialColorChanger>(world);
    const auto music = AnyComponent<game::MusicManager>(world);
    const auto sound = AnyComponent<game::SoundManager>(world);
    const auto rig = AnyComponent<game::CameraFollow>(world);
    const auto bar = AnyComponent<game::LevelProgressBar>(world);
    const auto loader = AnyComponent<game::LevelLoader>(world);
    const auto rate = AnyComponent<game::RateUs>(world);
    // Stops the test here if a component is missing, since the references and lambdas below follow
    // these Refs without looking again.
    ASSERT_TRUE(gp && sm && wallet && themes && music && sound && rig && bar && loader && rate);
    const size_t trams = LoadTrams(TramsPath(kAssets)).size();

    struct Field {
        const char* name;
        // A callable rather than a plain pointer, because the checks differ in kind: one
        // reference, a pair, a list of a given length, or clips in a given order.
        std::function<bool()> set;
    };
    const game::GamePlay& g = *gp;
    const game::SelectionManager& s = *sm;
    // The lambdas capture the locals by reference and run in the loop below, while those are still
    // alive. For n trams there must be n info cards but n - 1 buy buttons, as the first tram has
    // none: five trams mean five cards and four buttons. Trams and TramsSelection are checked by
    // their length and their last entry.
    const std::vector<Field> fields = {
        {"GamePlay._TrafficSpawnerController", [&] { return bool(g._TrafficSpawnerController); }},
        {"GamePlay._rewardedVideoPanel", [&] { return bool(g._rewardedVideoPanel); }},
        {"GamePlay._WarningTxt", [&] { return bool(g._WarningTxt); }},
        {"GamePlay._WarningMsgs", [&] { return g._WarningMsgs.size() == 2 && !g._WarningMsgs[0].empty(); }},
        {"GamePlay.DoubleRewardButton", [&] { return bool(g.DoubleRewardButton); }},
        {"GamePlay._FollowCamera", [&] { return bool(g._FollowCamera); }},
        {"GamePlay.LevelFailPanel", [&] { return bool(g.LevelFailPanel); }},
        {"GamePlay.GamePanel", [&] { return bool(g.GamePanel); }},
        {"GamePlay.LevelComplete", [&] { return bool(g.LevelComplete); }},
        {"GamePlay.mainMenu", [&] { return bool(g.mainMenu); }},
        {"GamePlay.tramSelectionPanel", [&] { return bool(g.tramSelectionPanel); }},
        {"GamePlay.saveMePabel", [&] { return bool(g.saveMePabel); }},
        {"GamePlay.dummyPanel", [&] { return bool(g.dummyPanel); }},
        {"GamePlay.mainCamera", [&] { return bool(g.mainCamera); }},
        {"GamePlay.followCamera", [&] { return bool(g.followCamera); }},
        {"GamePlay.levelProgressMainMenu", [&] { return bool(g.levelProgressMainMenu); }},
        {"GamePlay.tapToPlay", [&] { return bool(g.tapToPlay); }},
        {"GamePlay.InstructionPanel", [&] { return bool(g.InstructionPanel); }},
        {"GamePlay.storeSlide", [&] { return bool(g.storeSlide); }},
        {"GamePlay.tramsBtnSlide", [&] { return bool(g.tramsBtnSlide); }},
        {"GamePlay.setingsSlide", [&] { return bool(g.setingsSlide); }},
        {"GamePlay.pauseSlide", [&] { return bool(g.pauseSlide); }},
        {"GamePlay.levelcompleteNo", [&] { return bool(g.levelcompleteNo); }},
        {"GamePlay.levelFailNo", [&] { return bool(g.levelFailNo); }},
        {"GamePlay.pauseBtn", [&] { return bool(g.pauseBtn); }},
        {"GamePlay.levelCompleteParticles", [&] { return bool(g.levelCompleteParticles); }},
        {"GamePlay.levelCompleteParticlesSunShine", [&] { return bool(g.levelCompleteParticlesSunShine); }},
        {"GamePlay.vibrationOn", [&] { return g.vibrationOn[0] && g.vibrationOn[1]; }},
        {"GamePlay.vibrationOff", [&] { return g.vibrationOff[0] && g.vibrationOff[1]; }},
        {"GamePlay.lifeBtn1", [&] { return bool(g.lifeBtn1); }},
        {"GamePlay.lifeBtn2", [&] { return bool(g.lifeBtn2); }},
        {"GamePlay._CircleChanceAnim", [&] { return bool(g._CircleChanceAnim); }},
        {"GamePlay._showCollisionTxt", [&] { return bool(g._showCollisionTxt); }},
        {"GamePlay.rateUs", [&] { return bool(g.rateUs); }},
        {"SelectionManager.LeftBtn", [&] { return bool(s.LeftBtn); }},
        {"SelectionManager.Rightbtn", [&] { return bool(s.Rightbtn); }},
        {"SelectionManager.Trams", [&] { return s.Trams.size() == trams && s.Trams.back(); }},
        {"SelectionManager.TramsSelection",
         [&] { return s.TramsSelection.size() == trams && s.TramsSelection.back(); }},
        {"SelectionManager.mainMenu", [&] { return bool(s.mainMenu); }},
        {"SelectionManager.gamePanel", [&] { return bool(s.gamePanel); }},
        {"SelectionManager.TramUnlockPanel", [&] { return bool(s.TramUnlockPanel); }},
        {"SelectionManager.levelNo", [&] { return bool(s.levelNo); }},
        {"SelectionManager.selectedText", [&] { return bool(s.selectedText); }},
        {"SelectionManager.levelNoMenu", [&] { return bool(s.levelNoMenu); }},
        {"SelectionManager.currentLevel", [&] { return bool(s.currentLevel); }},
        {"SelectionManager.nextLevel", [&] { return bool(s.nextLevel); }},
        {"SelectionManager.tramInfo", [&] { return AllSet(s.tramInfo, trams); }},
        {"SelectionManager.tramsBtn", [&] { return AllSet(s.tramsBtn, trams - 1); }},
        {"SelectionManager.selectBtn", [&] { return bool(s.selectBtn); }},
        {"SelectionManager.noEnoughCoins", [&] { return bool(s.noEnoughCoins); }},
        {"SelectionManager.tramBuyParticles", [&] { return bool(s.tramBuyParticles); }},
        {"SelectionManager.glowParticles", [&] { return bool(s.glowParticles); }},
        {"SelectionManager.tramSelectionCam", [&] { return bool(s.tramSelectionCam); }},
        {"StoreManager.coinsText", [&] { return AllSet(wallet->coinsText, 3); }},
        {"StoreManager.levelCompleteCoinsText", [&] { return bool(wallet->levelCompleteCoinsText); }},
        {"MaterialColorChanger.colorCombos", [&] { return !themes->colorCombos.empty(); }},
        {"MaterialColorChanger.materials",
         [&] { return !themes->materials.empty() && themes->materials[0]; }},
        {"MaterialColorChanger.skyMats", [&] { return themes->skyMats.size() == 1 && themes->skyMats[0]; }},
        {"MaterialColorChanger.lights", [&] { return AllSet(themes->lights, 1); }},
        {"MusicManager.musicSlider", [&] { return AllSet(music->musicSlider, 2); }},
        {"MusicManager.musicOnIcon", [&] { return AllSet(music->musicOnIcon, 2); }},
        {"MusicManager.musicOffIcon", [&] { return AllSet(music->musicOffIcon, 2); }},
        {"MusicManager.musicSliderOpacity", [&] { return AllSet(music->musicSliderOpacity, 2); }},
        {"SoundManager.soundSlider", [&] { return AllSet(sound->soundSlider, 2); }},
        {"SoundManager.soundOnIcon", [&] { return AllSet(sound->soundOnIcon, 2); }},
        {"SoundManager.soundOffIcon", [&] { return AllSet(sound->soundOffIcon, 2); }},
        {"SoundManager.sliderOpacity", [&] { return AllSet(sound->sliderOpacity, 2); }},
        {"SoundManager.Sounds",
         [&] {
             // The size test comes first and && stops there on a mismatch, so the indexing after
             // it isn't reached with a short list. Sounds are picked by position, so a reordered
             // list would play the wrong clip with every reference still set; comparing the names
             // at the four fixed indices catches that.
             return sound->Sounds.size() == std::size(audio::kSounds) &&
                    sound->Sounds[audio::kWinSound]->name() == "win" &&
                    sound->Sounds[audio::kCrashSound]->name() == "crash" &&
                    sound->Sounds[audio::kSquealSound]->name() == "squeal" &&
                    sound->Sounds[audio::kCrossingSound]->name() == "crossing";
         }},
        {"CameraFollow.FollowCam", [&] { return bool(rig->FollowCam); }},
        {"CameraFollow.startCam", [&] { return bool(rig->startCam); }},
        {"CameraFollow.LevelEndCam", [&] { return bool(rig->LevelEndCam); }},
        {"LevelProgressBar.uiFillImage", [&] { return bool(bar->uiFillImage); }},
        {"LevelProgressBar.currentLevel", [&] { return bool(bar->currentLevel); }},
        {"LevelProgressBar.nextLevel", [&] { return bool(bar->nextLevel); }},
        {"LevelLoader.loadingScreen", [&] { return bool(loader->loadingScreen); }},
        {"LevelLoader.slider", [&] { return bool(loader->slider); }},
        {"RateUs.starsBtn", [&] { return AllSet(rate->starsBtn, size_t(rate_us_panel::kStars)); }},
        {"RateUs.Thanks", [&] { return bool(rate->Thanks); }},
    };
    // EXPECT rather than ASSERT, so one run names all the fields that are unset and not just the
    // first.
    for (const Field& field : fields)
        EXPECT_TRUE(field.set()) << field.name << " is not set";

    // The pairs hold the main menu's control first, the in-game one second.
    EXPECT_EQ(music->musicSlider[0]->gameObject().name(), settings_panel::kMenu.musicSlider);
    EXPECT_EQ(music->musicSlider[1]->gameObject().name(), settings_panel::kGame.musicSlider);
    // The rig's follow camera is the one the crash finds by its tag.
    EXPECT_TRUE(rig->FollowCam->gameObject().CompareTag(cameras::kFollowCameraTag));
    // GamePlay holds the camera's object while the rig holds a component on it, so the two are
    // compared by the address of the object. Two cameras that merely looked alike would fail.
    EXPECT_EQ(g._FollowCamera.get(), &rig->FollowCam->gameObject());
}

// The boot scene is loaded by itself and given a single frame, enough for the ad facade to have
// hidden its console, which the last check needs.
TEST(BootScene, TheLoadingBarAndTheAdFacadeAreGivenTheirObjects) {
    Game game;
    game.world.scenes().LoadScene(kBootScene);
    game.Step();
    const auto bar = AnyComponent<game::LoadingBar>(game.world);
    const auto ads = AnyComponent<game::AdManager>(game.world);
    ASSERT_TRUE(bar && ads);
    EXPECT_TRUE(bar->fill);
    EXPECT_TRUE(bar->privacyPolicy);
    EXPECT_TRUE(bar->customLoadingTime);
    EXPECT_GE(bar->loadingTime, 2.0f);
    EXPECT_TRUE(ads->_InGameDebugConsole);
    EXPECT_FALSE(ads->_InGameDebugConsole->activeSelf()) << "the facade hides its console";
}

// Names are how these tests find and click things, so a name built twice is as much a failure as
// one not built. The boot scene is counted before the game scene replaces it, then the game scene
// is compared with the names its builders publish.
TEST(GameScene, EveryNameTheBuildersPromiseIsBuiltOnce) {
    Game game;
    game.world.scenes().LoadScene(kBootScene);
    game.Step();
    // The map isn't const because operator[] is used for the lookups: a name that wasn't built is
    // inserted with 0, and the comparison with 1 then reports it.
    std::map<std::string, int> boot = game.NameCounts();
    for (const char* name : boot_scene::kNames)
        EXPECT_EQ(boot[name], 1) << name;

    game.LoadGameScene();
    std::map<std::string, int> built = game.NameCounts();
    std::vector<std::string> promised;
    // Takes whatever std::begin accepts, so the builders' name lists and the vector made for the
    // settings panels go through the same code. The names are copied into strings.
    const auto add = [&](const auto& names) {
        promised.insert(promised.end(), std::begin(names), std::end(names));
    };
    add(game_scene::kNames);
    add(main_menu::kNames);
    add(garage::kNames);
    add(game_panel::kNames);
    add(pause_panel::kNames);
    add(rate_us_panel::kNames);
    add(outcome_panels::kNames);
    add(notices::kNames);
    add(loading_screen::kNames);
    add(cameras::kNames);
    add(audio::kNames);
    add(colour_themes::kNames);
    add(impact_cues::kNames);
    // The settings card is built twice, once for the menu and once for the game, each copy with
    // its own set of names; if both shared a set, the counts would come out as 2.
    for (const settings_panel::Names& place : {settings_panel::kMenu, settings_panel::kGame})
        add(std::vector<const char*>{place.panel, place.close, place.musicButton, place.musicSlider,
                                     place.soundButton, place.soundSlider, place.vibrationOnButton,
                                     place.vibrationOffButton});
    // These three aren't part of the per-place sets, so they are expected once in the whole scene
    // and not once for each settings card.
    promised.insert(promised.end(), {settings_panel::kRateUsButton, settings_panel::kShareButton,
                                     settings_panel::kCopiedNotice});
    // Stars are numbered from 1 up to and including kStars, while the trams below are numbered
    // from 0. Mixing the two up would ask for a name that isn't built.
    for (int star = 1; star <= rate_us_panel::kStars; ++star) {
        promised.push_back(rate_us_panel::StarName(star));
        promised.push_back(rate_us_panel::MarkerName(star));
    }
    const size_t trams = LoadTrams(TramsPath(kAssets)).size();
    // Tram 0 gets an info card but no buy button, which is why the button names start at 1; this
    // agrees with the trams - 1 entries expected in tramsBtn.
    for (size_t i = 0; i < trams; ++i) {
        promised.push_back(garage::TramInfoName(int(i)));
        if (i > 0) promised.push_back(garage::BuyButtonName(int(i)));
    }
    // The ad facade came with the boot scene and stays: one, not two.
    promised.push_back(boot_scene::kAdManager);
    for (const std::string& name : promised)
        EXPECT_EQ(built[name], 1) << name;
    // Not one of the builders' published names. It is a sign that a level was put into the scene
    // after loading, which the fixed panels alone wouldn't show.
    EXPECT_EQ(built["TrafficCarsContainer"], 1) << "the level is placed";
}

// Looks at buttons on hidden panels too, so a button needn't be reachable in the opening state to
// be checked. The first part asks for at least one handler on each, the second for one particular
// handler on four of them.
TEST(GameScene, EveryButtonOfBothScenesCallsSomething) {
    Game game;
    const auto check = [&](const char* scene) {
        game.world.ForEachObject([&](GameObject& object) {
            if (auto button = object.GetComponent<platform::Button>()) {
                EXPECT_FALSE(button->handlers().empty())
                    << scene << ": " << object.name() << " has no handler";
            }
        });
    };
    game.world.scenes().LoadScene(kBootScene);
    game.Step();
    check("boot");
    game.LoadGameScene();
    check("game");

    // The buttons that only set the time scale also bring the game scene back.
    for (const char* name : {pause_panel::kHomeButton, pause_panel::kRestartButton,
                             outcome_panels::kNextButton, outcome_panels::kRetryButton}) {
        // Declared inside the loop, so a name that isn't found leaves it empty and the assertion
        // fails, instead of passing on the button of the name before. The walk over the objects
        // also reaches these buttons while their panels are closed.
        platform::Ref<platform::Button> button;
        game.world.ForEachObject([&](GameObject& object) {
            if (object.name() == name) button = object.GetComponent<platform::Button>();
        });
        ASSERT_TRUE(button) << name;
        EXPECT_TRUE(button->HasHandler("LevelLoader.LoadLevel")) << name;
    }
}

// Follows the main camera through one visit: menu, garage, purchase, unlock card, garage again and
// menu. The steps depend on each other, so a click that doesn't land ends the test at once.
TEST(GameScene, TheGarageIsDrawnThroughItsOwnCameraExactlyWhileItShows) {
    Game game;
    // Written before the scene loads, so the wallet starts with it. The amount has to cover the
    // price of tram 1, which is bought further down.
    game.world.System<platform::Prefs>().store().SetInt(game::key::coinsIndex, 5000);
    game.LoadGameScene();
    World& world = game.world;
    const auto garageCamera = AnyComponent<game::SelectionManager>(world)->tramSelectionCam;
    // A lambda, so that the main camera is asked for afresh at each check; a stored pointer would
    // go on naming the camera from the menu.
    const auto drawn = [&] { return platform::Camera::Main(world).get(); };
    // Without this a missing main camera would satisfy the next line, since null also differs from
    // the garage's camera.
    ASSERT_NE(drawn(), nullptr);
    EXPECT_NE(drawn(), garageCamera.get()) << "the menu shows the town";

    game.Step(30);  // the menu's buttons have slid in
    ASSERT_TRUE(platform::ClickControl(world, main_menu::kGarageButton));
    game.Step(3);
    EXPECT_EQ(drawn(), garageCamera.get()) << "the garage shows its stage";
    EXPECT_TRUE(game::GamePlay::instance->_SelectionTram) << "with the preview on it";

    // A purchase hides the garage for the unlock card; the stage stays in view with its new tram.
    ASSERT_TRUE(platform::ClickControl(world, garage::kRightButton));
    game.Step(3);
    // The garage opened on tram 0 and one press to the right brought up tram 1, so this is the
    // button on the card in view.
    ASSERT_TRUE(platform::ClickControl(world, garage::BuyButtonName(1)));
    game.Step(3);
    // The camera check below can't prove a purchase by itself: after a refused one the garage
    // would stay open and be drawn through the same camera. The unlock panel tells the two apart.
    ASSERT_TRUE(AnyComponent<game::SelectionManager>(world)->TramUnlockPanel->activeSelf()) << "bought";
    EXPECT_EQ(drawn(), garageCamera.get()) << "the unlock card shows the stage too";
    ASSERT_TRUE(platform::ClickControl(world, garage::kUnlockButton));
    game.Step(3);

    ASSERT_TRUE(platform::ClickControl(world, garage::kBackButton));
    game.Step(3);
    EXPECT_NE(drawn(), garageCamera.get()) << "back in the menu";
    EXPECT_TRUE(game::GamePlay::instance->mainMenu->activeSelf());
    EXPECT_TRUE(game::GamePlay::instance->_MainTram->activeSelf());
}

// Sideways the tram stands between the garage's heading and its card; upright it fits the width too.
// Every tram, turned every way it turns on the stage, is projected through the garage's camera.
TEST(GameScene, TheGarageFramesEachTramBetweenTheHeadingAndTheCard) {
    // The three shapes have width to height ratios of about 1.78, 2.22 and 0.45. Each gets a game
    // of its own with the size set before loading, so nothing laid out for one shape carries over
    // to the next.
    for (const platform::Vec2 screen : {platform::Vec2{1280.0f, 720.0f}, platform::Vec2{2400.0f, 1080.0f},
                                        platform::Vec2{1080.0f, 2400.0f}}) {
        Game game;
        game.input.SetScreenSize(screen);
        game.LoadGameScene();
        World& world = game.world;
        game.Step(30);
        ASSERT_TRUE(platform::ClickControl(world, main_menu::kGarageButton));
        game.Step(3);
        const auto selection = AnyComponent<game::SelectionManager>(world);
        const platform::Camera& lens = *selection->tramSelectionCam;
        const platform::Transform& eye = lens.transform();
        // Half the height of the view at a depth of one unit. The lens is asked with the screen's
        // ratio because its vertical angle may depend on it; an angle of 60 degrees would give tan
        // 30, about 0.577.
        const float tanHalf = std::tan(glm::radians(lens.VerticalFieldOfView(screen.x / screen.y)) * 0.5f);
        // Returns an all-zero rectangle if no active object has the name. For the card that would
        // make the lower limit 0 and let a badly placed tram pass, hence the assertion on the
        // card's height below.
        const auto rectOf = [&](const std::string& name) {
            platform::Rect rect{};
            world.ForEachObject([&](GameObject& object) {
                if (object.name() == name && object.activeInHierarchy())
                    rect = object.GetComponent<platform::RectTransform>()->ScreenRect(screen);
            });
            return rect;
        };
        const platform::Rect heading = rectOf(garage::kHeading);
        for (int tram = 0; tram < int(selection->tramInfo.size()); ++tram) {
            const platform::Rect card = rectOf(garage::TramInfoName(tram));
            ASSERT_GT(card.height(), 0.0f) << tram;
            // Fetched inside the loop, after the press that moved the garage on, so it is the
            // preview of the tram whose card was just measured.
            GameObject& preview = *game::GamePlay::instance->_SelectionTram;
            // Twenty-four turns, from 0 to 345 degrees. No frame is stepped between setting the
            // rotation and reading the vertices, so the preview's own spin can't change the angle
            // under test.
            for (float yaw = 0.0f; yaw < 360.0f; yaw += 15.0f) {
                preview.transform().SetLocalRotation(platform::AngleAxisDegrees(yaw, {0.0f, 1.0f, 0.0f}));
                // Starts inside out, the minimum huge and the maximum hugely negative, so the
                // first vertex replaces both and the box then grows to fit the rest.
                platform::Rect drawn{{1e9f, 1e9f}, {-1e9f, -1e9f}};
                for (const auto& part : preview.GetComponentsInChildren<platform::MeshRenderer>())
                    for (const platform::Vertex& vertex : part->mesh->vertices) {
                        // From the mesh's own space to the world, then into the camera's space,
                        // where z is the distance ahead of the lens and serves as the divisor in
                        // the projection.
                        const platform::Vec3 p =
                            eye.InverseTransformPoint(part->transform().TransformPoint(vertex.position));
                        // Dividing by the depth and the half width of the view gives -1 at the
                        // left edge and 1 at the right, which is then scaled to pixels. On a 1280
                        // wide screen 0 lands at 640 and 0.5 at 960.
                        const float x =
                            (p.x / (p.z * tanHalf * screen.x / screen.y) + 1.0f) * 0.5f * screen.x;
                        // The same for the height, without the ratio since tanHalf is already
                        // vertical. The result counts upwards from the bottom, like the rectangles
                        // it is compared with: on a 720 high screen -1 gives 0 and 1 gives 720.
                        const float y = (p.y / (p.z * tanHalf) + 1.0f) * 0.5f * screen.y;
                        drawn.min = glm::min(drawn.min, platform::Vec2(x, y));
                        drawn.max = glm::max(drawn.max, platform::Vec2(x, y));
                    }
                const std::string at = std::to_string(int(screen.x)) + "x" + std::to_string(int(screen.y)) +
                                       " tram " + std::to_string(tram) + " turned " +
                                       std::to_string(int(yaw));
                // With y counting upwards, min.y is the heading's lower edge and the card's max.y
                // its upper edge, so the tram has to fit in the band between them.
                EXPECT_LE(drawn.max.y, heading.min.y) << at << ": under the heading";
                EXPECT_GE(drawn.min.y, card.max.y) << at << ": behind the card";
                EXPECT_GE(drawn.min.x, 0.0f) << at << ": off the left edge";
                EXPECT_LE(drawn.max.x, screen.x) << at << ": off the right edge";
            }
            // Moves on to the next tram and has to succeed for each but the last. There the click
            // is still tried, but the second half of the condition accepts that it may have
            // nowhere to go.
            ASSERT_TRUE(platform::ClickControl(world, garage::kRightButton) ||
                        tram + 1 == int(selection->tramInfo.size()));
            game.Step(3);
        }
    }
}

// A state is shown, never implied: a bought tram's card says OWNED in place of its price, a price the
// balance reaches shows at full strength, one it does not is in the danger colour on a dimmed button
// that still answers a press with the notice.
TEST(GameScene, TheGarageCardShowsOwnedAffordableAndUnaffordableTrams) {
    Game game;
    platform::PrefsStore& store = game.world.System<platform::Prefs>().store();
    store.SetInt(game::key::coinsIndex, 3500);  // Clover's price to the coin; Sunflower costs more
    // A stored 1 marks the tram as bought. It is written before loading, so the garage meets it as
    // a purchase from an earlier session.
    store.SetInt(game::key::TramBuy(1), 1);
    game.LoadGameScene();
    World& world = game.world;
    game.Step(30);
    ASSERT_TRUE(platform::ClickControl(world, main_menu::kGarageButton));
    game.Step(3);
    const auto shown = [&](const std::string& name) {
        const auto object = world.Find(name);
        return object && object->activeInHierarchy();
    };
    struct Case {
        int tram;
        bool owned, affordable;
    };
    // The order matters: the garage opens on tram 0 and each round presses right once, so the
    // rounds see trams 1, 2 and 3. Tram 2 costs exactly the 3500 coins held, which pins down that
    // a price equal to the balance counts as affordable.
    for (const Case c : {Case{1, true, true}, Case{2, false, true}, Case{3, false, false}}) {
        ASSERT_TRUE(platform::ClickControl(world, garage::kRightButton)) << c.tram;
        game.Step(3);
        const std::string card = garage::TramInfoName(c.tram);
        EXPECT_EQ(shown(card + " Owned"), c.owned) << c.tram;
        EXPECT_EQ(shown(card + " Price"), !c.owned) << c.tram;
        EXPECT_EQ(shown(garage::kSelectButton), c.owned) << c.tram;
        EXPECT_EQ(shown(garage::BuyButtonName(c.tram)), !c.owned) << c.tram;
        // An owned tram has no price or buy button in view, so the price checks below don't apply
        // to it and its affordable value isn't read.
        if (c.owned) {
            EXPECT_EQ(world.Find(card + " Owned")->GetComponent<platform::Text>()->text, "OWNED");
            EXPECT_EQ(world.Find(card + " Owned")->GetComponent<platform::Text>()->color, palette::kSuccess);
            continue;
        }
        const auto buy = world.Find(garage::BuyButtonName(c.tram))->GetComponent<platform::Button>();
        // Checked along with the faded colour on purpose: the dimming is done through the normal
        // colour's alpha, 0.4 against 1, and not by switching the button off, or the press further
        // down couldn't bring up the notice.
        EXPECT_TRUE(buy->interactable) << c.tram;
        EXPECT_EQ(buy->colors.normalColor.a, c.affordable ? 1.0f : 0.4f) << c.tram;
        EXPECT_EQ(world.Find(card + " Price")->GetComponent<platform::Text>()->color,
                  c.affordable ? palette::kInk : palette::kDanger)
            << c.tram;
        if (!c.affordable) {
            ASSERT_TRUE(platform::ClickControl(world, garage::BuyButtonName(c.tram)));
            game.Step(2);
            EXPECT_TRUE(shown(garage::kNotEnoughCoins)) << "the press still says why";
            // The refused press must leave no trace in the saved values: the coins stay at 3500
            // and the tram isn't marked as bought.
            EXPECT_EQ(store.GetInt(game::key::coinsIndex), 3500);
            EXPECT_NE(store.GetInt(game::key::TramBuy(c.tram)), 1);
        }
    }
}

// The desktop's share puts the text on the clipboard; the settings card says so for a moment.
TEST(GameScene, ASharedTextPutOnTheClipboardIsAnnouncedForAMoment) {
    Game game;
    platform::android::ClassBridge bridge;
    platform::android::DesktopActivity activity;
    activity.Install(bridge);
    // Attached before the scene is loaded, so the bridge with the activity's classes is there when
    // the scene's components start.
    platform::ServiceOf<platform::android::ClassBridge>(game.world).Attach(bridge);
    // Joins the activity, which knows when text was copied, to the link object that shows the
    // notice. The object is looked up at the moment of copying because the scene that holds it
    // isn't loaded yet when the hook is set.
    activity.SetCopiedHook([&] {
        if (auto link = game.world.FindObjectOfType<game::ShareAppLink>()) link->ShowCopied();
    });
    game.LoadGameScene();
    World& world = game.world;
    game.Step(30);
    // The notice is built along with the scene and is hidden, not absent, between shares. The
    // check therefore rests on Find passing over inactive objects.
    const auto shown = [&] { return bool(world.Find(settings_panel::kCopiedNotice)); };
    ASSERT_TRUE(platform::ClickControl(world, main_menu::kSettingsButton));
    game.Step(3);
    EXPECT_FALSE(shown());
    ASSERT_TRUE(platform::ClickControl(world, settings_panel::kShareButton));
    game.Step(3);  // the click lands
    EXPECT_FALSE(activity.ClipboardText().empty());
    EXPECT_TRUE(shown());
    EXPECT_EQ(world.Find(settings_panel::kCopiedNotice)->GetComponent<platform::Text>()->text,
              "COPIED TO THE CLIPBOARD");
    // These 47 frames and the 3 above make 50, one second after the first share.
    game.Step(47);  // a second share a second later keeps it up for its own full time
    ASSERT_TRUE(platform::ClickControl(world, settings_panel::kShareButton));
    // 75 frames are 1.5 seconds, so the first share is now 2.5 seconds old and the second 1.5. A
    // notice that didn't start its time again on the second share would be gone by now.
    game.Step(75);  // past the first share's two seconds
    EXPECT_TRUE(shown());
    // Another 0.8 seconds put the second share 2.3 seconds back, beyond its two seconds, so the
    // notice must have closed.
    game.Step(40);  // past the second's
    EXPECT_FALSE(shown());
}

// Goes over both scenes with hidden panels included, so a small button or label is found without
// opening the panel it is on.
TEST(GameScene, EveryControlIsAFullTouchTargetAndNoTextIsSmallerThanTheSmallestType) {
    Game game;
    const platform::Vec2 screen = game.input.screenSize();
    const auto check = [&](const char* scene) {
        game.world.ForEachObject([&](GameObject& object) {
            // The loading bar is a slider nobody touches; every other control is pressed.
            if (auto control = object.GetComponent<platform::Selectable>();
                control && control->interactable) {
                // Measured in canvas units rather than screen pixels, so the limit means the same
                // on screens of different resolution.
                const platform::Rect rect =
                    object.GetComponent<platform::RectTransform>()->CanvasRect(screen);
                // The shorter side decides: a control of 300 by 130 fails although it is wide. The
                // 0.01 leaves room for rounding in the layout sums.
                EXPECT_GE(std::min(rect.width(), rect.height()), 140.0f - 0.01f)
                    << scene << ": " << object.name();
            }
            if (auto text = object.GetComponent<platform::Text>()) {
                EXPECT_GE(text->fontSize, type_size::kSmallest) << scene << ": " << object.name();
            }
        });
    };
    game.world.scenes().LoadScene(kBootScene);
    game.Step();
    check("boot");
    game.LoadGameScene();
    check("game");
}

TEST(GameScene, EachLevelShowsTheColourThemeItsFileNames) {
    for (const int number : {1, 2, 4}) {
        // The expected theme is read from the level file itself, so giving a level another theme
        // doesn't call for a change here.
        const int theme = LoadLevel(LevelPath(kAssets, number)).theme;
        Game game;
        // The saved index counts from 0 while the level files count from 1, so level 4 is stored
        // as 3. It has to be written before loading, as the scene picks its level when it starts.
        game.world.System<platform::Prefs>().store().SetInt(game::key::LevelIndex, number - 1);
        game.LoadGameScene();
        game.Step(2);
        // The theme number is used directly as a position in Themes(). Fog and camera background
        // must both have its light colour, while the rim of the buildings takes the dark one.
        const platform::Color expected = Themes()[static_cast<size_t>(theme)].lightColor;
        const platform::Color fog = game.world.System<platform::RenderSettings>().fogColor;
        EXPECT_EQ(fog, expected) << "level " << number;
        EXPECT_EQ(platform::Camera::Main(game.world)->backgroundColor, expected) << "level " << number;
        EXPECT_EQ(game.world.System<SharedMaterials>().buildings->GetColor("_RimColor"),
                  Themes()[static_cast<size_t>(theme)].darkColor)
            << "level " << number;
    }
}

TEST(GameScene, NoControlOfAnyPanelSitsWhereTheBannerShows) {
    // The banner is 1280 by 120 units of a 1920 by 1080 screen, at the bottom centre, scaled to fit
    // the screen's narrower way: on a canvas that matches height that is 1280 by 120 canvas units,
    // upright (matching width) 720 by 67.5. Phone sizes of the web page at three pixels a point too.
    for (const platform::Vec2 screen :
         {platform::Vec2{1280.0f, 720.0f}, platform::Vec2{2400.0f, 1080.0f}, platform::Vec2{1080.0f, 2400.0f},
          platform::Vec2{1170.0f, 2532.0f}, platform::Vec2{2532.0f, 1170.0f}}) {
        Game game;
        game.input.SetScreenSize(screen);
        game.LoadGameScene();
        const bool upright = screen.y > screen.x;
        // Sideways the canvas is 1080 high and its width follows the screen: 1280 by 720 gives
        // 1920, 2400 by 1080 gives 2400. Upright it is 1080 wide.
        const float canvasWidth = upright ? 1080.0f : screen.x * 1080.0f / screen.y;
        const platform::Vec2 banner =
            upright ? platform::Vec2{720.0f, 67.5f} : platform::Vec2{1280.0f, 120.0f};
        // Centred and resting on the bottom edge. On a canvas 1920 wide the strip runs from 320 to
        // 1600 and up to 120; upright it runs from 180 to 900 and up to 67.5.
        const platform::Rect strip{{(canvasWidth - banner.x) * 0.5f, 0.0f},
                                   {(canvasWidth + banner.x) * 0.5f, banner.y}};
        // The panels are collected first and opened afterwards, so the walk that finds them isn't
        // mixed with the changes made to them. Carrying a PanelTrace is what makes an object count
        // as a panel here.
        std::vector<platform::Ref<GameObject>> panels;
        game.world.ForEachObject([&](GameObject& object) {
            if (object.GetComponent<game::PanelTrace>()) panels.push_back(object.AsRef());
        });
        // Guards against an empty pass: if the panels lost their PanelTrace, the loop below would
        // have nothing to check and the test would succeed.
        ASSERT_GE(panels.size(), 10u);
        for (const auto& panel : panels) {
            const bool was = panel->activeSelf();
            panel->SetActive(true);
            // Controls that take turns in one place (buy, select) all show, as each may.
            std::vector<platform::Ref<GameObject>> hidden;
            // Climbs from each inactive control through its parents until it meets the panel, and
            // switches on those that belong to it. They are noted in hidden, so that exactly these
            // are switched off again afterwards.
            game.world.ForEachObject([&](GameObject& object) {
                if (!object.GetComponent<platform::Selectable>() || object.activeSelf()) return;
                for (const platform::Transform* t = object.transform().parent(); t; t = t->parent())
                    if (&t->gameObject() == panel.get()) {
                        hidden.push_back(object.AsRef());
                        object.SetActive(true);
                        break;
                    }
            });
            // 40 frames are 0.8 seconds. Measured earlier, a control still sliding in could be
            // caught away from the place where it comes to rest.
            game.Step(40);  // past every slide-in
            int controls = 0;
            game.world.ForEachObject([&](GameObject& object) {
                const auto control = object.GetComponent<platform::Selectable>();
                if (!control || !control->interactable || !object.activeInHierarchy()) return;
                const platform::Rect rect =
                    object.GetComponent<platform::RectTransform>()->CanvasRect(screen);
                ++controls;
                // The comparisons are strict, so touching isn't overlapping: a control whose lower
                // edge is at 120 on a sideways screen passes, while one at 119 above the strip's
                // width fails.
                const bool overlaps = rect.min.x < strip.max.x && rect.max.x > strip.min.x &&
                                      rect.min.y < strip.max.y && rect.max.y > strip.min.y;
                EXPECT_FALSE(overlaps) << screen.x << "x" << screen.y << " " << panel->name() << ": "
                                       << object.name() << " at " << rect.min.x << "," << rect.min.y;
            });
            EXPECT_GT(controls, 0) << panel->name();
            // Puts the controls and the panel back as they were, so that the next panel is
            // measured without leftovers from this one.
            for (const auto& object : hidden)
                object->SetActive(false);
            panel->SetActive(was);
        }
    }
}

// Needs no scene: the templates are registered in a bare world and instantiated from there, and
// their components are compared with the values read from the tram file. Position i in the
// returned list is also the number in the template's name.
TEST(PlayerTrams, EachTramDrivesWithItsValuesFromTheTramFileAndItsPreviewSpins) {
    World world;
    const std::vector<TramData> trams = game_scene::RegisterPlayerTrams(world, kAssets);
    ASSERT_GE(trams.size(), 2u);
    for (size_t i = 0; i < trams.size(); ++i) {
        // Adds the tram's name to failures inside this round, as the checks themselves don't say
        // which tram they were looking at.
        SCOPED_TRACE(trams[i].name);
        GameObject& tram = world.Instantiate(*world.resources().Load(TramTemplateName(int(i))));
        EXPECT_TRUE(tram.CompareTag("Player"));
        const auto follower = tram.GetComponent<game::SplineFollower>();
        ASSERT_TRUE(follower);
        EXPECT_EQ(follower->followSpeed, trams[i].followSpeed);
        EXPECT_EQ(follower->speed, trams[i].speed);
        EXPECT_EQ(follower->acceleration, trams[i].acceleration);
        EXPECT_TRUE(tram.GetComponent<game::LevelComplete>());
        const auto fail = tram.GetComponent<game::LevelFail>();
        ASSERT_TRUE(fail);
        ASSERT_TRUE(fail->protection);
        EXPECT_EQ(fail->protection->name(), game_scene::kProtection);
        EXPECT_TRUE(fail->protectionMat);

        // The garage's preview is a template separate from the driving tram, so it is made and
        // checked by itself. Its spin must come from the same entry of the tram file, and its
        // layer mask has to include the layer of the previews.
        GameObject& preview = world.Instantiate(*world.resources().Load(TramPreviewTemplateName(int(i))));
        const auto rotation = preview.GetComponent<game::TramRotation>();
        ASSERT_TRUE(rotation);
        EXPECT_TRUE(rotation->tramSelection);
        EXPECT_EQ(rotation->yAngle, trams[i].previewSpin.y);
        EXPECT_TRUE(rotation->targetLayer.Contains(kTramPreviewLayer));
    }
}

TEST(GameScene, AHeadlessRunFromTheBootThroughTheTutorialStopRunsWithoutAnError) {
    // Made before the game, so that it also catches what is logged while the world and its scenes
    // are set up, and is still there when the errors are counted at the end.
    platform::LogCapture log;
    Game game;
    World& world = game.world;
    world.scenes().LoadScene(kBootScene);
    // 200 frames are 4 seconds. The game scene isn't asked for here; the boot scene has to bring
    // it up by itself, which the next line confirms.
    game.Step(200);  // the bar fills, the game scene takes over
    ASSERT_EQ(world.scenes().activeSceneIndex(), kGameScene);

    const auto tram = game::GamePlay::instance->_MainTram;
    ASSERT_TRUE(tram);
    const platform::Vec3 start = tram->transform().position();
    // Holding the pointer down is what drives the tram. It stays down through the loop except
    // around the tutorial's button.
    game.input.PointerDown({640.0f, 200.0f});
    bool resumed = false;
    // 600 rounds are about 12 seconds of play, in which the tram has to reach the tutorial stop,
    // be sent on and cover the rest of the distance checked below.
    for (int frame = 0; frame < 600; ++frame) {
        game.Step();
        // The resumed flag lets this happen once. The pointer is lifted and a frame passes before
        // the button is clicked, then three more frames let the click take effect before the
        // pointer goes down again to drive on.
        if (!resumed && game::GamePlay::instance->InstructionPanel->activeSelf()) {
            game.input.PointerUp({640.0f, 200.0f});
            game.Step();
            ASSERT_TRUE(platform::ClickControl(world, notices::kInstructionsResume));
            game.Step(3);
            game.input.PointerDown({640.0f, 200.0f});
            resumed = true;
        }
    }
    EXPECT_TRUE(resumed) << "level 1 stops for its tutorial";
    EXPECT_FALSE(game::GamePlay::instance->InstructionPanel->activeSelf());
    EXPECT_TRUE(game::GamePlay::instance->GamePanel->activeSelf());
    // The straight line between start and present position, not the length of track covered, so on
    // a bending track the tram has driven at least this far.
    EXPECT_GT(platform::Distance(tram->transform().position(), start), 50.0f) << "the tram drove on";
    EXPECT_EQ(log.Count("error:"), 0) << log.Text();
}

}  // namespace
}  // namespace content
