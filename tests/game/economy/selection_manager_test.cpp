/*
 * Runs the garage and the level set-up on a hand-wired scene and checks the saved values, the
 * objects placed and the controls on show. A test builds a Garage, writes the saved values it
 * wants, and then calls Start, which activates the manager and steps one frame. That order
 * matters, as the set-up reads the saved values when it runs. Later steps call the button methods
 * directly. The last test needs no garage: it drags a preview model with the pointer.
 */
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "game/drive/camera_follow.h"
#include "game/drive/spline_follower.h"
#include "game/economy/material_color_changer.h"
#include "game/economy/selection_manager.h"
#include "game/economy/store_manager.h"
#include "game/flow/game_play.h"
#include "game/saved/keys.h"
#include "platform/core/log.h"
#include "platform/core/trace.h"
#include "platform/input/input.h"
#include "platform/physics/physics.h"
#include "platform/prefs/prefs_access.h"
#include "platform/scene/world.h"
#include "platform/spline/track.h"
#include "tests/support/told_states.h"

namespace game {
namespace {

using platform::GameObject;
using platform::Vec3;
constexpr float kDt = 0.02f;
// Three is the smallest count that gives a first, a middle and a last tram to browse.
constexpr int kTramCount = 3;

// A level: its track, tagged as the drive looks for it.
std::shared_ptr<const platform::Template> Level(const std::string& name) {
    // The function runs when the template is instantiated. It hangs the track under the level's
    // root, so that track and level belong together and a test can tell whose track a follower
    // uses.
    return std::make_shared<platform::Template>(name, [](GameObject& root) {
        auto& track = root.world().CreateObject("track", &root.transform());
        track.SetTag("TramTrack");
        track.AddComponent<platform::Track>(platform::TrackCurve(
            {{Vec3(0), Vec3(0), Vec3(0, 0, 100)}, {Vec3(0, 0, 300), Vec3(0, 0, 200), Vec3(0, 0, 300)}},
            false));
    });
}

// The members build the scene in the order they are declared, each using those above it, so the
// world must stay first. Objects whose hooks must wait for the wiring are created inactive.
struct Garage {
    platform::World world;
    platform::PrefsStore& prefs = world.System<platform::Prefs>().store();
    // Filled by the resource provider below when it supplies a level, so a request for a level
    // that does not exist leaves no entry.
    std::vector<std::string> loaded;  // level resources asked for
    int levelsThatExist = 50;

    GameObject& Object(const char* name, bool active = true) {
        auto& object = world.CreateObject(name);
        // The active state is set before Add attaches a component, so a component on an inactive
        // object does not wake before its fields are set.
        object.SetActive(active);
        return object;
    }
    template <typename T>
    T& Add(const char* name, bool active = true) {
        return Object(name, active).AddComponent<T>();
    }

    // The flow controller only holds panels and the tram here: its own hooks never run.
    GamePlay& game = Object("Game Manager", false).AddComponent<GamePlay>();
    GameObject& mainMenu = Object("main menu", false);
    GameObject& gamePanel = Object("game panel");
    GameObject& garagePanel = Object("garage panel");
    GameObject& mainCamera = Object("main camera", false);
    StoreManager& wallet = Add<StoreManager>("wallet");
    CameraFollow& rig = Add<CameraFollow>("rig");
    // Inactive until Start, so the tests can save values and the constructor can wire the fields
    // before the set-up runs.
    GameObject& managerObject = Object("selection manager", false);
    SelectionManager& garage = managerObject.AddComponent<SelectionManager>();
    MaterialColorChanger& theme = managerObject.AddComponent<MaterialColorChanger>();

    Garage() {
        // The flow controller's hooks do not run here, so its static instance is set by hand. The
        // newest Garage takes it over, so two of them must not be in use at once.
        GamePlay::instance = game.Self();
        game.mainMenu = mainMenu.AsRef();
        game.tramSelectionPanel = garagePanel.AsRef();
        game.mainCamera = mainCamera.AsRef();
        // Switched off here, as is the theme below, so that finding both enabled after Start
        // proves that the set-up enabled them.
        rig.SetEnabled(false);
        rig.FollowCam = Add<platform::VirtualCamera>("follow cam").Self();
        rig.startCam = Add<platform::VirtualCamera>("start cam").Self();
        rig.LevelEndCam = Add<platform::VirtualCamera>("level end cam").Self();
        theme.SetEnabled(false);
        theme.colorCombos = {ColorCombo{}};

        // The provider keeps a pointer to this fixture, so a Garage must not be copied or moved
        // after construction.
        world.resources().AddProvider(
            [this](const std::string& name) -> std::shared_ptr<const platform::Template> {
                // A name that does not begin with a number gives 0 here and is turned away by the
                // range check, so other resource names never count as levels.
                const int number = std::atoi(name.c_str());
                if (number < 1 || number > levelsThatExist) return nullptr;
                loaded.push_back(name);
                return Level(name);
            });
        for (int i = 0; i < kTramCount; ++i) {
            // The tram templates carry a follower and the previews carry the tag that Preview
            // searches for, so a tram on the track is not mistaken for a preview.
            garage.Trams.push_back(std::make_shared<platform::Template>(
                "tram " + std::to_string(i), [](GameObject& root) { root.AddComponent<SplineFollower>(); }));
            garage.TramsSelection.push_back(std::make_shared<platform::Template>(
                "preview " + std::to_string(i), [](GameObject& root) { root.SetTag("Tram"); }));
            garage.tramInfo.push_back(Object(("card " + std::to_string(i)).c_str(), false).AsRef());
            // Tram 0 has no buy button, which shifts the list by one: tramsBtn[0] belongs to tram
            // 1 and tramsBtn[1] to tram 2.
            if (i > 0)
                garage.tramsBtn.push_back(
                    Add<platform::Button>(("buy " + std::to_string(i)).c_str(), false).Self());
        }
        garage.LeftBtn = Add<platform::Button>("left").Self();
        garage.Rightbtn = Add<platform::Button>("right").Self();
        garage.selectBtn = Add<platform::Button>("select").Self();
        garage.mainMenu = mainMenu.AsRef();
        garage.gamePanel = gamePanel.AsRef();
        garage.TramUnlockPanel = Object("unlock panel", false).AsRef();
        garage.levelNo = Add<platform::Text>("level no").Self();
        garage.selectedText = Add<platform::Text>("selected").Self();
        garage.levelNoMenu = Add<platform::Text>("level no menu").Self();
        garage.currentLevel = Add<platform::Text>("current level").Self();
        garage.nextLevel = Add<platform::Text>("next level").Self();
        garage.noEnoughCoins = Add<platform::Text>("not enough coins", false).Self();
        // The object stays inactive until playing on awake is turned off. Otherwise the particles
        // could start by themselves and a purchase would not be what set them going.
        auto& particles = Object("buy particles", false);
        particles.AddComponent<platform::ParticleSystem>().playOnAwake = false;
        particles.SetActive(true);
        garage.tramBuyParticles = particles.GetComponent<platform::ParticleSystem>();
        garage.glowParticles = Object("glow", false).AsRef();
        garage.tramSelectionCam = Add<platform::Camera>("garage camera").Self();
    }
    // The scene's start-up.
    void Start() {
        managerObject.SetActive(true);
        world.Step(kDt);
    }
    void Run(float seconds) {
        // Adding a half rounds to the nearest frame, so 0.6 seconds gives 30 frames even if the
        // float quotient falls just below 30.
        for (int i = 0; i < static_cast<int>(seconds / kDt + 0.5f); ++i)
            world.Step(kDt);
    }
    bool Shown(const platform::Ref<platform::Button>& button) const {
        return button->gameObject().activeSelf();
    }
    bool Shown(const platform::Ref<platform::Text>& label) const { return label->gameObject().activeSelf(); }
    // The preview on show, by its template's name.
    std::string Preview() const {
        auto previews = world.FindGameObjectsWithTag("Tram");
        std::string names;
        // Joins the names of all live previews, so two left on show together would read as
        // "preview 0preview 1" and fail the comparison. One already marked for destruction is
        // skipped.
        for (auto& preview : previews)
            if (!preview->IsDestroyRequested()) names += preview->name();
        return names;
    }
};

TEST(SelectionManager, AFirstRunOwnsAndPlacesTramZeroOnLevelOne) {
    Garage garage;
    garage.world.Step(kDt);  // the wallet's own start-up first
    // Held in an optional so that the watch can begin after the wallet's frame and end before the
    // checks on the scene. Watching earlier could mix the wallet's own writes with those of the
    // set-up.
    std::optional<platform::testing::ToldStates> told;
    told.emplace(garage.prefs,
                 std::vector<std::string>{std::string(key::LevelIndex), std::string(key::LevelCompleteFailNo),
                                          std::string(key::TramIndex), std::string(key::TramBuy(0))});
    garage.Start();
    auto& prefs = garage.prefs;
    EXPECT_TRUE(told->OnlyTheWholeAction()) << "the level set-up's writes are one save";
    told.reset();
    EXPECT_EQ(prefs.GetInt(key::TramBuy(0)), 1);
    // A value of 0 could also come from a key that was never written, so the presence of the keys
    // is checked separately.
    EXPECT_TRUE(prefs.HasKey(key::TramIndex));
    EXPECT_TRUE(prefs.HasKey(key::LevelIndex));
    EXPECT_TRUE(prefs.HasKey(key::LevelCompleteFailNo));
    EXPECT_EQ(prefs.GetInt(key::TramIndex), 0);
    EXPECT_EQ(garage.loaded, std::vector<std::string>{"1"});
    EXPECT_EQ(garage.garage.lvlno, 1);

    auto& tram = *garage.game._MainTram;
    EXPECT_EQ(tram.name(), "tram 0");
    auto follower = tram.GetComponent<SplineFollower>();
    // The follower must run on the track of the level just placed. That track is a child of the
    // level's root, so its parent identifies the level.
    EXPECT_EQ(follower->track()->gameObject().transform().parent(), &garage.game._CurrentLevel->transform());
    EXPECT_TRUE(garage.Shown(garage.garage.selectedText));
    EXPECT_FALSE(garage.Shown(garage.garage.selectBtn));
    EXPECT_FALSE(garage.Shown(garage.garage.LeftBtn));
    EXPECT_EQ(garage.garage.levelNo->text, "LEVEL 1");
    EXPECT_EQ(garage.garage.levelNoMenu->text, "LEVEL 1");
    EXPECT_EQ(garage.garage.currentLevel->text, "1");
    EXPECT_EQ(garage.garage.nextLevel->text, "2");
    EXPECT_TRUE(garage.world.System<platform::RenderSettings>().fog);
    // This is the view at rest. A purchase narrows it to 45 and closing the purchase brings it
    // back.
    EXPECT_EQ(garage.garage.tramSelectionCam->fieldOfView, 55.0f);
    EXPECT_TRUE(garage.mainCamera.activeSelf());
    EXPECT_TRUE(garage.theme.enabled());
    EXPECT_TRUE(garage.rig.enabled());
    EXPECT_EQ(garage.rig.FollowCam->follow, tram.TransformRef());
}

TEST(SelectionManager, ChoosesTheLevelInOrderUntilTheFiftiethThenAtRandom) {
    struct Case {
        const char* name;
        int levelIndex;
        int randomCheck;
        int levelsThatExist;
        bool expectRandom;
        int expectedLoaded;  // 0: drawn, in 6..49
    };
    const Case cases[] = {
        {"in order", 3, 0, 50, false, 4},
        {"the fiftieth", 49, 0, 50, false, 50},
        {"past the fiftieth turns random mode on", 50, 0, 50, true, 0},
        {"random mode stays on", 2, 1, 50, true, 0},
        {"a negative index plays the first", -7, 0, 50, false, 1},
        {"a missing level plays the first", 20, 0, 10, false, 1},
    };
    for (const Case& c : cases) {
        // One draw could fall in the range by luck, so the random rows repeat with 30 seeds, each
        // on a new garage. The fixed rows need one pass.
        for (std::uint64_t seed = 1; seed <= (c.expectRandom ? 30u : 1u); ++seed) {
            platform::LogCapture log;
            Garage garage;
            // The draw happens during Start, so the seed must be set before it.
            garage.world.random().Seed(seed);
            garage.levelsThatExist = c.levelsThatExist;
            garage.prefs.SetInt(key::LevelIndex, c.levelIndex);
            garage.prefs.SetInt(key::levelRandomCheck, c.randomCheck);
            // A count unlike any of the level indexes above, so the labels show which saved value
            // they come from: 7 played gives level 8 now and 9 next.
            garage.prefs.SetInt(key::LevelCompleteFailNo, 7);
            garage.Start();
            const int index = garage.prefs.GetInt(key::LevelIndex);
            EXPECT_EQ(garage.prefs.GetInt(key::levelRandomCheck), c.expectRandom ? 1 : 0) << c.name;
            // Stops the test here on a wrong count, because the checks below read the first entry.
            ASSERT_EQ(garage.loaded.size(), 1u) << c.name;
            if (c.expectRandom) {
                EXPECT_GE(index, 5) << c.name;
                EXPECT_LE(index, 48) << c.name;
                // The drawn index is saved as well as used, so the level loaded must match the
                // saved value plus one.
                EXPECT_EQ(garage.loaded[0], std::to_string(index + 1)) << c.name;
            } else {
                EXPECT_EQ(garage.loaded[0], std::to_string(c.expectedLoaded)) << c.name;
            }
            // Index 20 asks for "21" where 10 levels exist. That must be logged once before level
            // 1 is loaded in its place, and the other rows must log no such line.
            EXPECT_EQ(log.Count("\"21\" does not exist"), c.levelsThatExist < 50 ? 1 : 0) << c.name;
            // The number shown is the count of levels played through, not the resource.
            EXPECT_EQ(garage.garage.levelNo->text, "LEVEL 8") << c.name;
            EXPECT_EQ(garage.garage.currentLevel->text, "8") << c.name;
            EXPECT_EQ(garage.garage.nextLevel->text, "9") << c.name;
        }
    }
}

// The fixture starts with the menu hidden and the game panel shown, so a flag of 0 leaves both as
// they are and a flag of 1 swaps them. The flag reads 0 afterwards in both cases, so the menu
// opens for one load and not for the ones after it.
TEST(SelectionManager, ASceneLoadedForTheNextLevelOpensOnTheMainMenu) {
    for (int onNext : {0, 1}) {
        Garage garage;
        garage.prefs.SetInt(key::onNext, onNext);
        garage.Start();
        EXPECT_EQ(garage.prefs.GetInt(key::onNext), 0);
        EXPECT_EQ(garage.mainMenu.activeSelf(), onNext == 1);
        EXPECT_EQ(garage.gamePanel.activeSelf(), onNext == 0);
    }
}

TEST(SelectionManager, ASavedTramIndexThatNamesNoOwnedTramPlacesTramZero) {
    struct Case {
        int saved;
        bool owned;
        int expected;
    };
    // With three trams the valid indexes are 0 to 2. Index 2 stays when owned and falls back to 0
    // when not, while 7 and -1 are marked as owned so that the range alone must rule them out.
    for (const Case& c : {Case{2, true, 2}, Case{2, false, 0}, Case{7, true, 0}, Case{-1, true, 0}}) {
        Garage garage;
        garage.prefs.SetInt(key::TramIndex, c.saved);
        if (c.owned) garage.prefs.SetInt(key::TramBuy(c.saved), 1);
        garage.Start();
        EXPECT_EQ(garage.garage.buyTramIndex, c.expected) << c.saved;
        // The fallback is written back too, so the saved index and the tram on the track agree.
        EXPECT_EQ(garage.prefs.GetInt(key::TramIndex), c.expected) << c.saved;
        EXPECT_EQ(garage.game._MainTram->name(), "tram " + std::to_string(c.expected)) << c.saved;
    }
}

TEST(SelectionManager, BrowsingStopsAtBothEndsAndShowsEachTramsStateAndCard) {
    Garage garage;
    // Gives the three states to browse through: tram 0 is owned and selected by the set-up, tram 1
    // is not owned, and tram 2 is owned but not selected.
    garage.prefs.SetInt(key::TramBuy(2), 1);
    garage.Start();
    auto& g = garage.garage;
    g.instantiateTramSelection();
    EXPECT_EQ(garage.Preview(), "preview 0");
    EXPECT_TRUE(g.tramInfo[0]->activeSelf());

    g.LeftButton();  // at the first: nothing
    EXPECT_EQ(g.tramSelectionIndex, 0);

    struct Step {
        bool right;
        int index;
        bool left, rightShown, select, buy1, buy2;
    };
    // A row is one press and the state after it, carried on from the row before. The presses visit
    // 1, 2, 2 again, 1 and 0, so both ends and a return over the same tram are covered.
    const Step steps[] = {
        {true, 1, true, true, false, true, false},   // not owned: its buy button
        {true, 2, true, false, true, false, false},  // owned, not selected
        {true, 2, true, false, true, false, false},  // at the last: nothing
        {false, 1, true, true, false, true, false},
        {false, 0, false, true, false, false, false},  // the selected tram: its marker, no select button
    };
    for (const Step& s : steps) {
        if (s.right)
            g.RightButton();
        else
            g.LeftButton();
        garage.world.Step(kDt);  // the previous preview goes at the end of the frame
        EXPECT_EQ(g.tramSelectionIndex, s.index);
        EXPECT_EQ(garage.Preview(), "preview " + std::to_string(s.index));
        EXPECT_EQ(garage.Shown(g.LeftBtn), s.left) << s.index;
        EXPECT_EQ(garage.Shown(g.Rightbtn), s.rightShown) << s.index;
        EXPECT_EQ(garage.Shown(g.selectBtn), s.select) << s.index;
        EXPECT_EQ(garage.Shown(g.tramsBtn[0]), s.buy1) << s.index;
        EXPECT_EQ(garage.Shown(g.tramsBtn[1]), s.buy2) << s.index;
        // Tram 0 is the selected one because no other index was saved, and browsing must not
        // change that.
        EXPECT_EQ(garage.Shown(g.selectedText), s.index == 0) << s.index;
        for (int k = 0; k < kTramCount; ++k)
            EXPECT_EQ(g.tramInfo[static_cast<size_t>(k)]->activeSelf(), k == s.index) << s.index;
    }
}

TEST(SelectionManager, BuyingNeedsTheFullPriceAndLeavesTheTramToBeSelected) {
    struct Case {
        int coins;
        bool bought;
    };
    // The two purses sit on either side of the price: exactly 1000 buys and leaves 0, while 999 is
    // one short and must change nothing that is saved.
    for (const Case& c : {Case{1000, true}, Case{999, false}}) {
        Garage garage;
        const auto trace = std::make_shared<platform::MemoryTraceSink>();
        garage.world.trace().AddSink(trace);
        garage.prefs.SetInt(key::coinsIndex, c.coins);
        garage.Start();
        auto& g = garage.garage;
        g.instantiateTramSelection();
        // Moves to tram 1 first. TramBuy is given a price and no index, so the tram it buys is the
        // one on show.
        g.RightButton();
        {
            // The watch lives in this block alone, so it sees the writes of the purchase and not
            // those of the set-up. A refused purchase must cause none to the watched keys.
            platform::testing::ToldStates told(garage.prefs,
                                               {std::string(key::coinsIndex), std::string(key::TramBuy(1))});
            g.TramBuy(1000);
            // The price and the tram are one save: no state is ever kept with one and not the other.
            EXPECT_EQ(c.bought ? told.OnlyTheWholeAction() : told.states.empty(), true) << c.coins;
        }
        EXPECT_EQ(garage.prefs.GetInt(key::coinsIndex), c.bought ? 0 : c.coins) << c.coins;
        EXPECT_EQ(garage.prefs.GetInt(key::TramBuy(1)), c.bought ? 1 : 0) << c.coins;
        EXPECT_EQ(garage.Shown(g.noEnoughCoins), !c.bought) << c.coins;
        EXPECT_EQ(garage.Shown(g.selectBtn), c.bought) << c.coins;
        EXPECT_EQ(garage.Shown(g.tramsBtn[0]), !c.bought) << c.coins;
        EXPECT_FALSE(garage.Shown(g.selectedText)) << c.coins;
        EXPECT_EQ(g.TramUnlockPanel->activeSelf(), c.bought) << c.coins;
        EXPECT_EQ(garage.garagePanel.activeSelf(), !c.bought) << c.coins;
        EXPECT_EQ(g.tramBuyParticles->isPlaying(), c.bought) << c.coins;
        EXPECT_EQ(g.glowParticles->activeSelf(), c.bought) << c.coins;
        // The wallet's running total must follow the saved coins, or the two would disagree after
        // a purchase.
        EXPECT_EQ(garage.wallet.totalCoins, c.bought ? 0 : c.coins) << c.coins;
        EXPECT_EQ(garage.prefs.GetInt(key::TramIndex), 0) << "a purchase does not select";
        // The zoom is spread over several frames, so it gets 0.6 seconds to finish before the
        // exact view is compared. A refused purchase must leave the view at 55.
        garage.Run(0.6f);
        EXPECT_EQ(g.tramSelectionCam->fieldOfView, c.bought ? 45.0f : 55.0f) << c.coins;

        std::vector<nlohmann::json> bought;
        for (auto& event : trace->Events())
            if (event["event"] == "tram_bought") bought.push_back(std::move(event));
        // Asserted so that the entry read below exists. A refused purchase must leave no such
        // event.
        ASSERT_EQ(bought.size(), c.bought ? 1u : 0u) << c.coins;
        if (c.bought) {
            EXPECT_EQ(bought[0]["index"], 1);
            EXPECT_EQ(bought[0]["price"], 1000);
        }
    }
}

TEST(SelectionManager, ThePurchaseZoomAndEffectsEndThroughTheirButtons) {
    Garage garage;
    garage.prefs.SetInt(key::coinsIndex, 5000);
    garage.Start();
    auto& g = garage.garage;
    g.RightButton();
    g.TramBuy(1000);
    // One frame is enough to leave 55 but must not reach 45, which shows that the view glides and
    // does not jump.
    garage.world.Step(kDt);
    const float midway = g.tramSelectionCam->fieldOfView;
    EXPECT_LT(midway, 55.0f);
    EXPECT_GT(midway, 45.0f);
    garage.Run(0.6f);
    // Closing a purchase takes two separate calls, and the checks below hold once both are made
    // and the zoom back has had its 0.6 seconds.
    g.TramSelectionLateBtn();
    g.tramParticlesStop();
    garage.Run(0.6f);
    EXPECT_EQ(g.tramSelectionCam->fieldOfView, 55.0f);
    EXPECT_FALSE(g.glowParticles->activeSelf());
    EXPECT_FALSE(g.tramBuyParticles->isPlaying());
}

TEST(SelectionManager, ANewlySelectedTramReplacesTheOneOnTheTrack) {
    Garage garage;
    garage.prefs.SetInt(key::TramBuy(1), 1);
    garage.Start();
    // Keeps a reference to the first tram, which turns false once that tram is destroyed.
    auto old = garage.game._MainTram;
    // Hidden here, so that seeing the menu active at the end proves that the change of tram showed
    // it again.
    garage.mainMenu.SetActive(false);
    // What the select button does through the flow controller.
    garage.prefs.SetInt(key::TramIndex, 1);
    // Neither of these calls is given an index, so the new one must be saved before them.
    garage.garage.LevelTramActive();
    garage.garage.SpawnPlayerInGP();
    // The old tram goes when a frame is stepped, so checking the reference before this would be
    // too early.
    garage.world.Step(kDt);
    EXPECT_FALSE(old);
    EXPECT_EQ(garage.game._MainTram->name(), "tram 1");
    EXPECT_TRUE(garage.game._MainTram->GetComponent<SplineFollower>()->HasTrack());
    EXPECT_TRUE(garage.mainMenu.activeSelf());
    EXPECT_EQ(garage.loaded.size(), 1u) << "the level is shown again, not loaded again";
}

// Where the press lands decides the whole drag. Both cases then make the same kind of moves across
// the model, and the one that began off it must not turn it at any point.
TEST(TramRotation, ADragThatBeginsOnTheModelTurnsItAndKeepsTurningOffIt) {
    struct Case {
        const char* name;
        platform::Vec2 press;
        bool turns;
    };
    const platform::Vec2 centre{640.0f, 360.0f};
    for (const Case& c : {Case{"on the model", centre, true}, Case{"off the model", {40.0f, 40.0f}, false}}) {
        platform::World world;
        auto& input = world.System<platform::Input>();
        input.SetScreenSize({1280.0f, 720.0f});
        auto& eye = world.CreateObject("camera");
        eye.SetTag("MainCamera");
        eye.AddComponent<platform::Camera>();
        auto& model = world.CreateObject("preview");
        // The layer must be the one in the mask below, or the press on the model would not count
        // as a hit.
        model.SetLayer(8);
        model.transform().SetLocalPosition(Vec3(0, 0, 10));
        model.AddComponent<platform::BoxCollider>().size = Vec3(2.0f);
        auto& rotation = model.AddComponent<TramRotation>();
        rotation.targetLayer = platform::LayerMask::GetMask({8});

        input.PointerDown(c.press);
        // The press gets a frame of its own, so that it is judged where it lands and not where the
        // pointer goes next.
        world.Step(kDt);
        input.PointerMove(c.press + platform::Vec2(10.0f, 0.0f));
        world.Step(kDt);
        input.PointerMove(centre);  // a drag from off the model slides across it
        world.Step(kDt);
        input.PointerMove({1200.0f, 360.0f});  // and one from on it leaves it
        world.Step(kDt);
        // Horizontal drag turns about world up by −dx × 3 degrees.
        const float expected = c.turns ? -3.0f * (1200.0f - c.press.x) : 0.0f;
        const platform::Quat turned = platform::AngleAxisDegrees(expected, platform::kWorldUp);
        EXPECT_NEAR(platform::Angle(model.transform().rotation(), turned), 0.0f, 0.05f) << c.name;
        // The pointer is far from the model by now, so the flag shows that the drag lasts until
        // the release and does not depend on staying over the model.
        EXPECT_EQ(rotation.m_rotating, c.turns) << c.name;
        input.PointerUp({1200.0f, 360.0f});
        world.Step(kDt);
        EXPECT_FALSE(rotation.m_rotating) << c.name;
    }
}

}  // namespace
}  // namespace game
