// Touches and keys as a player gives them, in the real game: what drives the tram and what does not,
// what a finger lifted after the finish does, what an advert over the game takes, and that every
// button can be pressed by a name of its own.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "content/boot_scene.h"
#include "content/game_scene/main_menu.h"
#include "content/game_scene/notices.h"
#include "content/game_scene/rate_us_panel.h"
#include "content/game_scene/settings_panel.h"
#include "game/saved/keys.h"
#include "platform/input/input.h"
#include "platform/ui/controls.h"
#include "platform/ui/event_system.h"
#include "platform/ui/press_target.h"
#include "platform/ui/rect_transform.h"
#include "tests/content/game_roads.h"

namespace content::testing {
namespace {

using game::GamePlay;
using platform::Vec2;
using play::testing::GameOptions;
namespace main_menu = game_scene::main_menu;
namespace settings_panel = game_scene::settings_panel;

platform::Input& InputOf(GameHarness& game) {
    return game.world().System<platform::Input>();
}

// A point of `object` where a press meets no control: the bare card, or the veil round it.
Vec2 BareSpotOf(GameHarness& game, std::string_view objectName) {
    const auto object = game.Object(objectName);
    EXPECT_TRUE(object) << objectName;
    if (!object) return Vec2(0.0f);
    const auto rect = object->GetComponent<platform::RectTransform>()->ScreenRect();
    auto& events = game.world().System<platform::EventSystem>();
    for (float y = 0.05f; y < 1.0f; y += 0.1f)
        for (float x = 0.05f; x < 1.0f; x += 0.1f) {
            const Vec2 at = rect.min + rect.size() * Vec2(x, y);
            const auto top = events.RaycastTop(at);
            if (top.get() == object.get() && !events.HandlerAt(at)) return at;
        }
    ADD_FAILURE() << "no bare spot on " << objectName;
    return Vec2(0.0f);
}

// A tap there, then a finger held there for a second.
void TapAndHoldAt(GameHarness& game, Vec2 at) {
    InputOf(game).PointerDown(at);
    game.Frame();
    InputOf(game).PointerUp(at);
    game.Frame();
    InputOf(game).PointerDown(at);
    game.Run(1.0f);
    InputOf(game).PointerUp(at);
    game.Frame();
}

TEST(OpenCards, TakeEveryTouchThatLandsOnThemAndOnlyTheFreeScreenDrives) {
    struct Case {
        const char* what;
        bool offline;
        std::vector<std::string> open;  // the buttons that open the card, by name
        std::string shown;              // the screen that must stay open
        std::string touched;            // the object the touch lands on
    };
    const std::string menuCard = std::string(settings_panel::kMenu.panel) + " Card";
    const std::vector<Case> cases = {
        {"the settings card", false, {main_menu::kSettingsButton}, settings_panel::kMenu.panel, menuCard},
        {"the settings veil",
         false,
         {main_menu::kSettingsButton},
         settings_panel::kMenu.panel,
         menuCard + " Veil"},
        {"the rate-us card",
         false,
         {main_menu::kSettingsButton, settings_panel::kRateUsButton},
         game_scene::rate_us_panel::kPanel,
         "RateUsCard"},
        {"the rate-us veil",
         false,
         {main_menu::kSettingsButton, settings_panel::kRateUsButton},
         game_scene::rate_us_panel::kPanel,
         "RateUsCard Veil"},
        {"the no-video notice",
         true,
         {main_menu::kFreeCoinsButton},
         game_scene::notices::kRewardedNotice,
         "RewardedVideoCard"},
        {"the no-video notice's veil",
         true,
         {main_menu::kFreeCoinsButton},
         game_scene::notices::kRewardedNotice,
         "RewardedVideoCard Veil"},
    };
    for (const Case& c : cases) {
        GameOptions options;
        if (c.offline) options.network = platform::NetworkReachability::NotReachable;
        GameHarness game(options);
        ASSERT_TRUE(game.RunToMainMenu()) << c.what;
        ASSERT_TRUE(game.RunUntilNoAdvert()) << c.what;
        for (const auto& button : c.open)
            ASSERT_TRUE(game.PressButtonNamed(button)) << c.what << ": " << button;
        ASSERT_TRUE(game.Shown(c.shown)) << c.what;
        TapAndHoldAt(game, BareSpotOf(game, c.touched));
        EXPECT_FALSE(game.HasEvent("game_started")) << c.what;
        EXPECT_EQ(TramDistance(game), 0.0) << c.what;
        EXPECT_TRUE(game.Shown(c.shown)) << c.what;
        EXPECT_TRUE(game.Shown(main_menu::kPanel) || c.shown == game_scene::rate_us_panel::kPanel) << c.what;
    }

    // With no card open, the same kind of touch on the free screen starts the run.
    GameHarness game;
    ASSERT_TRUE(game.RunToMainMenu());
    ASSERT_TRUE(game.RunUntilNoAdvert());
    TapAndHoldAt(game, {20.0f, 20.0f});
    EXPECT_TRUE(game.HasEvent("game_started"));
    EXPECT_GT(TramDistance(game), 0.0);
}

TEST(TheUpArrow, DrivesAgainAfterAnyButtonPressOnceItIsPressedAgain) {
    struct Case {
        const char* what;
        std::vector<std::string> presses;  // with the key held, before it is let go and pressed again
        bool toTheTutorial;
    };
    for (const Case& c : std::vector<Case>{
             {"a menu button", {"GamePlay.MoreGames"}, false},
             {"pause, then resume", {"GamePlay.Pause", "GamePlay.Resume"}, true},
             {"GOT IT at the tutorial stop", {"GamePlay.ResumeTUT"}, true},
         }) {
        GameHarness game;
        ASSERT_TRUE(game.RunToMainMenu()) << c.what;
        ASSERT_TRUE(game.RunUntilNoAdvert()) << c.what;
        auto& input = InputOf(game);
        if (c.toTheTutorial) {
            input.KeyDown(platform::Key::UpArrow);
            ASSERT_TRUE(game.RunUntilEvent("tutorial_stop", 20.0f)) << c.what;
            if (c.presses.front() == "GamePlay.Pause") {
                ASSERT_TRUE(game.Press("GamePlay.ResumeTUT")) << c.what;
            }
        }
        for (const auto& handler : c.presses)
            ASSERT_TRUE(game.Press(handler)) << c.what << ": " << handler;
        input.KeyUp(platform::Key::UpArrow);
        game.Frame();
        const double before = TramDistance(game);
        input.KeyDown(platform::Key::UpArrow);
        game.Run(1.5f);
        EXPECT_TRUE(game.HasEvent("game_started")) << c.what;
        EXPECT_GT(TramDistance(game), before + 1.0) << c.what;
        input.KeyUp(platform::Key::UpArrow);
    }
}

TEST(TheFinishLine, AFingerLiftedJustAfterItLeavesTheTramStanding) {
    GameHarness game;
    ASSERT_TRUE(game.RunToMainMenu());
    ASSERT_TRUE(game.RunUntilNoAdvert());
    game.Hold();
    ASSERT_TRUE(game.RunUntilEvent("tutorial_stop", 20.0f));
    game.Release();
    game.Frame();
    ASSERT_TRUE(game.Press("GamePlay.ResumeTUT"));
    game.Hold();  // on the game's touch area this time
    ASSERT_TRUE(game.RunUntilEvent("level_complete", 60.0f));
    const double stopped = TramDistance(game);
    game.Run(0.2f);
    game.Release();
    game.Run(0.2f);
    EXPECT_EQ(TramDistance(game), stopped);
    ASSERT_TRUE(game.RunUntil([] { return GamePlay::instance->LevelComplete->activeInHierarchy(); }, 2.0f));
}

TEST(AFullScreenAdvert, TakesThePressesWhileItCoversTheScreen) {
    GameHarness game;
    ASSERT_TRUE(game.RunUntil([&] { return game.ads().Overlay().showing; }, 10.0f));
    ASSERT_FALSE(game.InGameScene()) << "the app-open advert covers the boot screen";
    // The privacy card's button lies under the advert: a finger there presses the advert.
    ASSERT_TRUE(game.PressButtonNamed(boot_scene::kAcceptButton));
    game.Run(0.2f);
    EXPECT_FALSE(game.HasEvent("button", {{"handler", "LoadingBar.AcceptPolicy"}}));
    EXPECT_FALSE(
        game.HasEvent("saved_value_written", {{"key", std::string(game::key::PrivacyPolicyAccepted)}}));
}

TEST(AFingerHeldFromTheBootScreen, DoesNotDriveInTheGameScene) {
    // No adverts on a small device: the boot hands straight over to the game scene.
    GameHarness game({.memoryMb = 512});
    game.Run(0.5f);
    ASSERT_FALSE(game.InGameScene());
    game.Hold();
    ASSERT_TRUE(game.RunToMainMenu());
    game.Run(1.0f);
    EXPECT_FALSE(game.HasEvent("game_started"));
    EXPECT_EQ(TramDistance(game), 0.0);

    // Lifted and put down again, it drives.
    game.Release();
    game.Frame();
    game.Hold();
    game.Run(1.0f);
    EXPECT_TRUE(game.HasEvent("game_started"));
}

// Every shown button a finger can reach answers to an operation that reaches it alone.
void EveryButtonHasANameOfItsOwn(GameHarness& game, const char* screen) {
    auto& events = game.world().System<platform::EventSystem>();
    int buttons = 0;
    for (const auto& button : game.world().FindObjectsOfType<platform::Button>()) {
        const auto rect = button->gameObject().GetComponent<platform::RectTransform>();
        if (!button->IsInteractable() || !rect) continue;
        const auto reached = events.HandlerAt(rect->ScreenRect().center());
        if (!reached || &reached->gameObject() != &button->gameObject()) continue;
        ++buttons;
        bool named = false;
        for (const auto& handler : button->handlers()) {
            const platform::PressTarget target = platform::FindPressTarget(game.world(), handler);
            named = named || (target.found && target.position == rect->ScreenRect().center());
        }
        EXPECT_TRUE(named) << screen << ": " << button->gameObject().name();
    }
    EXPECT_GT(buttons, 0) << screen;
}

TEST(EveryButton, CanBePressedByAnOperationOfItsOwn) {
    GameHarness game;
    ASSERT_TRUE(game.RunToMainMenu());
    ASSERT_TRUE(game.RunUntilNoAdvert());
    EveryButtonHasANameOfItsOwn(game, "main menu");
    const platform::PressTarget shared = platform::FindPressTarget(game.world(), "GameObject.SetActive");
    EXPECT_FALSE(shared.found);
    EXPECT_NE(shared.reason.find("ambiguous"), std::string::npos) << shared.reason;

    ASSERT_TRUE(game.Press("GamePlay.SettingsClickedSS"));
    EveryButtonHasANameOfItsOwn(game, "the menu's settings");
    ASSERT_TRUE(game.Press("SettingsPanel.RateUs"));
    EveryButtonHasANameOfItsOwn(game, "rate us");
    ASSERT_TRUE(game.Press("RateUsPanel.Close"));

    game.Hold();
    game.Run(1.0f);
    game.Release();
    game.Frame();
    ASSERT_TRUE(game.Press("GamePlay.Pause"));
    EveryButtonHasANameOfItsOwn(game, "pause");
    ASSERT_TRUE(game.Press("GamePlay.SettingsClickedSS"));
    EveryButtonHasANameOfItsOwn(game, "the game's settings");
    ASSERT_TRUE(game.Press("SettingsPanel.Close"));
    EXPECT_TRUE(GamePlay::instance->GamePanel->activeInHierarchy());
}

}  // namespace
}  // namespace content::testing
