/*
 * Drives five small interface behaviours frame by frame: a toggle that swaps two objects, an
 * element that slides in, a frame-rate label, a button that gives under a press and a card that
 * grows when shown. Each test has worlds of its own and moves them on with Step, so time is
 * counted in the given frame lengths and not by the machine's clock. The label, the button and the
 * card are also run with timeScale at 0, because they have to keep working while the game is
 * paused.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "game/settings/fps_counter.h"
#include "game/settings/panel_appear.h"
#include "game/settings/press_bounce.h"
#include "game/settings/switch_panels.h"
#include "game/settings/ui_slide_in.h"
#include "platform/input/input.h"
#include "platform/scene/world.h"
#include "platform/ui/controls.h"
#include "platform/ui/text.h"

namespace game {
namespace {

using platform::Vec2;

// ---------------------------------------------------------------------------------------------------
// SwitchPanels

struct Switch {
    platform::World world;
    platform::GameObject* menu = nullptr;
    platform::GameObject* panel = nullptr;
    platform::Toggle* toggle = nullptr;
    SwitchPanels* switcher = nullptr;

    Switch() {
        world.Build([&] {
            menu = &world.CreateObject("Menu");
            panel = &world.CreateObject("Panel");
            platform::GameObject& object = world.CreateObject("Toggle");
            switcher = &object.AddComponent<SwitchPanels>();  // before the toggle: it subscribes on waking
            toggle = &object.AddComponent<platform::Toggle>();
            switcher->Menu = menu->AsRef();
            switcher->Panel = panel->AsRef();
        });
    }
};

TEST(SwitchPanels, TheToggleOnShowsMenuAndHidesPanelAndOffTheReverse) {
    Switch ui;
    ui.toggle->SetIsOn(true);
    EXPECT_TRUE(ui.menu->activeSelf());
    EXPECT_FALSE(ui.panel->activeSelf());
    ui.toggle->SetIsOn(false);
    EXPECT_FALSE(ui.menu->activeSelf());
    EXPECT_TRUE(ui.panel->activeSelf());
}

TEST(SwitchPanels, OnceDestroyedItNoLongerFollowsTheToggle) {
    Switch ui;
    ui.world.Destroy(*ui.switcher);
    // The step lets the destruction finish. From here on ui.switcher must not be used.
    ui.world.Step(0.02f);
    ui.toggle->SetIsOn(true);
    EXPECT_TRUE(ui.panel->activeSelf()) << "nothing hid the panel";
    // An empty listener list shows that the subscription itself is gone, and not merely that it
    // has no visible effect.
    EXPECT_EQ(ui.toggle->onValueChanged.listenerCount(), 0);
}

// ---------------------------------------------------------------------------------------------------
// UI_SlideIn

constexpr Vec2 kScreen{1280.0f, 720.0f};
// The coordinates differ and neither is zero, so ignoring the rest position or mixing up the axes
// changes the result.
constexpr Vec2 kRest{100.0f, 50.0f};

struct Slide {
    platform::World world;
    // Initialised from world, so world has to stay declared above it.
    platform::GameObject& element = world.CreateObject("Element");
    platform::RectTransform* rect = nullptr;
    UI_SlideIn* slide = nullptr;

    Slide(SlideType type, float smooth) {
        // The screen size sets how far away the slide starts, so it has to be known before the
        // element is switched on.
        world.System<platform::Input>().SetScreenSize(kScreen);
        // Held inactive so that the rest position, the side and smooth are all in place when
        // UI_SlideIn starts. An active object would start it with default fields.
        element.SetActive(false);
        rect = &element.AddComponent<platform::RectTransform>();
        rect->anchoredPosition = kRest;
        slide = &element.AddComponent<UI_SlideIn>();
        slide->slideType = type;
        slide->smooth = smooth;
        element.SetActive(true);  // created and enabled now, with its fields set
    }
    Vec2 at() const { return rect->anchoredPosition; }
    void Frames(int n) {
        for (int i = 0; i < n; ++i)
            world.Step(0.02f);
    }
};

TEST(UI_SlideIn, StartsOneScreenAwayOnItsSideAndWithSmoothOneArrivesInTheFirstFrame) {
    struct Case {
        SlideType type;
        Vec2 start;
    };
    // For example, FromBottom starts at y = 50 - 720 = -670 with x still 100, and FromRight at x =
    // 100 + 1280 = 1380 with y still 50.
    const Case cases[] = {
        {SlideType::FromBottom, {100.0f, 50.0f - 720.0f}},
        {SlideType::FromTop, {100.0f, 50.0f + 720.0f}},
        {SlideType::FromLeft, {100.0f - 1280.0f, 50.0f}},
        {SlideType::FromRight, {100.0f + 1280.0f, 50.0f}},
    };
    for (const Case& c : cases) {
        Slide slide(c.type, 1.0f);
        EXPECT_EQ(slide.at(), c.start) << int(c.type);
        slide.Frames(1);
        // Compared exactly, so with smooth 1 the slide has to end on the rest position itself and
        // not just close to it.
        EXPECT_EQ(slide.at(), kRest) << int(c.type);
    }
}

TEST(UI_SlideIn, ClosesTheSameShareOfTheRemainingWayEachFrameAlongItsAxisOnly) {
    struct Case {
        float smooth;
        std::vector<float> remaining;  // of the screen width, after frames 1, 2, 3
    };
    const Case cases[] = {
        {0.5f, {0.5f, 0.25f, 0.125f}},  // smoothstep(0.5) is 0.5
        {0.0f, {1.0f, 1.0f, 1.0f}},     // a new component stays where it was put
        {-1.0f, {1.0f, 1.0f, 1.0f}},    // clamped to 0
        {2.0f, {0.0f, 0.0f, 0.0f}},     // clamped to 1
    };
    for (const Case& c : cases) {
        Slide slide(SlideType::FromRight, c.smooth);
        for (float remaining : c.remaining) {
            slide.Frames(1);
            // With smooth 0.5 the element starts at x = 1380 with 1280 to go. The three frames
            // leave 640, 320 and 160, so x reads 740, 420 and 260.
            EXPECT_FLOAT_EQ(slide.at().x, kRest.x + remaining * kScreen.x) << c.smooth;
            EXPECT_FLOAT_EQ(slide.at().y, kRest.y) << c.smooth;
        }
    }
}

TEST(UI_SlideIn, ShownAgainWhileSlidingStartsOneScreenAwayFromWhereItWas) {
    Slide slide(SlideType::FromLeft, 0.5f);
    slide.Frames(1);
    // One frame halves the way of 1280, so x is 100 - 640 = -540 when the element gets hidden.
    ASSERT_FLOAT_EQ(slide.at().x, kRest.x - 640.0f);
    slide.element.SetActive(false);
    slide.Frames(3);  // hidden: it stands still
    slide.element.SetActive(true);
    // The new start is counted from the current place: -540 - 1280 = -1820. Counted from the rest
    // position it would be -1180.
    EXPECT_FLOAT_EQ(slide.at().x, kRest.x - 640.0f - 1280.0f);
    // There are 1920 units to go and each frame halves them, so after 40 frames what is left is
    // far below the tolerance of 0.001.
    slide.Frames(40);
    EXPECT_NEAR(slide.at().x, kRest.x, 1e-3f) << "still heading for the rest position recorded at creation";
}

TEST(UI_SlideIn, CloseWindowByNameSendsTheElementUpPastTheTopEdge) {
    Slide slide(SlideType::FromTop, 1.0f);
    slide.Frames(1);
    slide.slide->CallOperation("CloseWindow");
    slide.Frames(1);
    // The target height is 1.25 × 720 = 900, and smooth 1 reaches it in a single frame. The x
    // coordinate is left alone.
    EXPECT_EQ(slide.at(), Vec2(kRest.x, 1.25f * kScreen.y));
    // Opening applies the start offset of FromTop to the current height, which gives 900 + 720 =
    // 1620 before the next frame moves it.
    slide.slide->CallOperation("OpenWindow");
    EXPECT_EQ(slide.at(), Vec2(kRest.x, 1.25f * kScreen.y + kScreen.y)) << "from where it is";
}

// ---------------------------------------------------------------------------------------------------
// FPSCounter

TEST(FPSCounter, ShowsTheTruncatedRateAtMostOncePerSecondOfUnscaledTime) {
    platform::World world;
    world.time().timeScale = 0.0f;  // paused: the unscaled clock still runs
    platform::GameObject& object = world.CreateObject("FPS");
    auto& label = object.AddComponent<platform::Text>();
    object.AddComponent<FPSCounter>()._fpsText = label.Self();

    // The first frame fills the label at once, without waiting for a second to pass: 1 / 0.02 =
    // 50.
    world.Step(0.02f);
    EXPECT_EQ(label.text, "FPS: 50");
    // At 0.015 s a frame the next refresh, after 1.02 s, is due on the 67th frame (1.025 s).
    for (int i = 0; i < 66; ++i)
        world.Step(0.015f);
    // By now 0.02 + 66 × 0.015 = 1.01 s have passed, just short of 1.02 s, so the old text stays
    // although the rate has already changed.
    EXPECT_EQ(label.text, "FPS: 50");
    world.Step(0.015f);
    EXPECT_EQ(label.text, "FPS: 66") << "66.7 truncated";
}

// ---------------------------------------------------------------------------------------------------
// PressBounce

TEST(PressBounce, AHeldButtonShrinksAndSpringsBackOnReleaseEvenWhilePaused) {
    for (const float timeScale : {1.0f, 0.0f}) {
        platform::World world;
        auto& object = world.CreateObject("button");
        auto& button = object.AddComponent<platform::Button>();
        auto& bounce = object.AddComponent<PressBounce>();
        world.time().timeScale = timeScale;
        world.Step(0.02f);
        EXPECT_EQ(object.transform().localScale().x, 1.0f);

        // Only the button is told of the press, so PressBounce has to pick it up from the button
        // on the same object.
        button.OnPointerDown({});
        for (int i = 0; i < 10; ++i)
            world.Step(0.02f);
        // Ten frames give the shrinking 0.2 s of unscaled time. The tolerance allows for an
        // approach that has not quite ended.
        EXPECT_NEAR(object.transform().localScale().x, bounce.pressedScale, 0.01f) << timeScale;
        // Only the flat axes may shrink, so the depth keeps its scale of 1.
        EXPECT_EQ(object.transform().localScale().z, 1.0f);

        button.OnPointerUp({});
        // Keeps the peak over the 0.6 s after release, because the overshoot is over by the last
        // frame. The peak has to pass 1 but stay below 1.06, and the size at the end has to be
        // exactly 1.
        float largest = 0.0f;
        for (int i = 0; i < 30; ++i) {
            world.Step(0.02f);
            largest = std::max(largest, object.transform().localScale().x);
        }
        EXPECT_GT(largest, 1.0f) << "a small overshoot";
        EXPECT_LT(largest, 1.06f);
        EXPECT_EQ(object.transform().localScale().x, 1.0f) << "and rests exactly at its size";
    }
}

// ---------------------------------------------------------------------------------------------------
// PanelAppear

TEST(PanelAppear, AShownCardGrowsToItsOwnSizeOnRealTimeAndAgainEachTimeItIsShown) {
    struct Case {
        float restScale;  // as an upright layout leaves a wide card
        float timeScale;  // the paused game's cards open too
    };
    for (const Case c : {Case{1.0f, 1.0f}, Case{0.7f, 1.0f}, Case{0.7f, 0.0f}}) {
        SCOPED_TRACE(testing::Message() << "rest " << c.restScale << " time scale " << c.timeScale);
        platform::World world;
        platform::GameObject* screen = nullptr;
        platform::GameObject* card = nullptr;
        platform::Image* veil = nullptr;
        world.Build([&] {
            screen = &world.CreateObject("Screen");
            // Hidden while it is built, so the first appearance is the one that the loop below
            // starts and measures.
            screen->SetActive(false);
            veil = &world.CreateObject("Veil", &screen->transform()).AddComponent<platform::Image>();
            card = &world.CreateObject("Card", &screen->transform());
            card->transform().SetLocalScale(platform::Vec3(c.restScale, c.restScale, 1.0f));
            card->AddComponent<PanelAppear>().veil = veil->Self();
        });
        world.time().timeScale = c.timeScale;
        // A reference, so each later use of scale reads the card's current size.
        const platform::Vec3& scale = card->transform().localScale();

        // Shown twice, because the second showing has to start again from 0.9 of the card's own
        // size, whatever stage the first had reached.
        for (int shown = 0; shown < 2; ++shown) {
            screen->SetActive(true);
            // A card resting at 0.7 starts at 0.63, so the effect multiplies the size the layout
            // gave and does not replace it.
            EXPECT_NEAR(scale.x, c.restScale * 0.9f, 1e-4f) << "starts a little small";
            EXPECT_EQ(veil->fadeAlpha, 0.0f);
            float last = scale.x;
            // Five frames of 1/60 s make about 0.083 s, less than half of the 0.18 s the growth
            // takes, so each frame must still add to the size without reaching the end.
            for (int frame = 0; frame < 5; ++frame) {
                world.Step(1.0f / 60.0f);
                EXPECT_GT(scale.x, last) << frame;
                EXPECT_LT(scale.x, c.restScale);
                last = scale.x;
            }
            EXPECT_GT(veil->fadeAlpha, 0.5f);
            EXPECT_EQ(scale.z, 1.0f);
            // Hidden half grown, it waits at its own size.
            screen->SetActive(false);
            // The full size is put back on hiding. Otherwise the next showing could take a
            // half-grown size for the card's own and the card would shrink from one showing to the
            // next.
            EXPECT_EQ(scale.x, c.restScale);
            EXPECT_EQ(veil->fadeAlpha, 1.0f);
        }
        screen->SetActive(true);
        // Twelve frames make 0.2 s, just past the end of the growth.
        for (int frame = 0; frame < 12; ++frame)
            world.Step(1.0f / 60.0f);
        EXPECT_EQ(scale.x, c.restScale) << "lands exactly after 0.18 s";
        EXPECT_EQ(scale.y, c.restScale);
        EXPECT_EQ(veil->fadeAlpha, 1.0f);
    }
}

TEST(PanelAppear, ALayoutThatResizesTheCardMidwayHasTheLastWord) {
    platform::World world;
    platform::GameObject* card = nullptr;
    world.Build([&] {
        card = &world.CreateObject("Card");
        card->AddComponent<PanelAppear>();
    });
    // A single frame leaves the growth under way, so the new size arrives in the middle of it.
    world.Step(1.0f / 60.0f);
    card->transform().SetLocalScale(platform::Vec3(0.6f, 0.6f, 1.0f));  // the screen turned
    // Twenty frames last about 0.33 s, well past the end of the growth, which must not put back
    // the size it started from.
    for (int frame = 0; frame < 20; ++frame)
        world.Step(1.0f / 60.0f);
    EXPECT_FLOAT_EQ(card->transform().localScale().x, 0.6f);
}

}  // namespace
}  // namespace game
