#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "platform/ui/orientation_layout.h"
#include "tests/platform/ui/ui_fixture.h"

namespace platform {
namespace {

using testing::UiFixture;

// A layout in reference units (1920×1080):
//   Corner   200×100 pinned 20 units inside the top-right corner
//   Bar      full-width strip, 150 high, along the bottom
//   Centre   400×400 in the middle, with Inner (its rect less 50 on every side) as a child
//   Overlap  400×400, 200 right of the middle: a later sibling, so above Centre and Inner
//   Scaled   100×100 at (100, 300), Transform scale 2: covers (100..300, 300..500)
//   Ghost    over Corner, not a raycast target; Hidden and Disabled over Bar
//   Popup    100×100 in the middle, on a second canvas with a higher sort order
struct Layout : UiFixture {
    explicit Layout(Vec2 screen) : UiFixture(screen) {
        Box("Corner", {1.0f, 1.0f}, {-20.0f, -20.0f}, {200.0f, 100.0f});
        auto& bar = world.CreateObject("Bar", &canvasObject.transform()).AddComponent<RectTransform>();
        bar.anchorMin = {0.0f, 0.0f};
        bar.anchorMax = {1.0f, 0.0f};
        bar.pivot = {0.5f, 0.0f};
        bar.sizeDelta = {0.0f, 150.0f};
        bar.gameObject().AddComponent<Image>();
        auto& centre = Box("Centre", {0.5f, 0.5f}, {0.0f, 0.0f}, {400.0f, 400.0f});
        auto& inner = world.CreateObject("Inner", &centre.transform()).AddComponent<RectTransform>();
        inner.Stretch();
        inner.sizeDelta = {-100.0f, -100.0f};
        inner.gameObject().AddComponent<Image>();
        Box("Overlap", {0.5f, 0.5f}, {200.0f, 0.0f}, {400.0f, 400.0f});
        Box("Scaled", {0.0f, 0.0f}, {100.0f, 300.0f}, {100.0f, 100.0f}).transform().SetLocalScale(Vec3(2.0f));
        Box("Ghost", {1.0f, 1.0f}, {-20.0f, -20.0f}, {200.0f, 100.0f}).GetComponent<Image>()->raycastTarget =
            false;
        Box("Hidden", {0.0f, 0.0f}, {0.0f, 0.0f}, {300.0f, 150.0f}).SetActive(false);
        Box("Disabled", {0.0f, 0.0f}, {0.0f, 0.0f}, {300.0f, 150.0f})
            .GetComponent<Image>()
            ->SetEnabled(false);

        GameObject& top = world.CreateObject("TopCanvas");
        top.AddComponent<Canvas>().sortOrder = 1;
        Box("Popup", {0.5f, 0.5f}, {0.0f, 0.0f}, {100.0f, 100.0f}, &top.transform());
    }
};

TEST(UiHitTesting, TopMostGraphicUnderThePointerByAnchorsOrderAndScale) {
    struct Case {
        Vec2 screen;
        Vec2 point;  // pixels
        const char* expected;
    };
    const Vec2 hd{1920.0f, 1080.0f}, small{1280.0f, 720.0f}, wide{2560.0f, 1080.0f};
    const float k = 720.0f / 1080.0f;
    for (const Case& c : std::vector<Case>{
             {hd, {1800.0f, 1000.0f}, "Corner"},  // Ghost above it lets the press through
             {hd, {1899.0f, 1059.0f}, "Corner"},
             {hd, {1910.0f, 1070.0f}, ""},
             {hd, {10.0f, 10.0f}, "Bar"},  // Hidden and Disabled above it do not block
             {hd, {1910.0f, 140.0f}, "Bar"},
             {hd, {960.0f, 160.0f}, ""},
             {hd, {770.0f, 350.0f}, "Centre"},
             {hd, {850.0f, 400.0f}, "Inner"},
             {hd, {1100.0f, 400.0f}, "Overlap"},
             {hd, {960.0f, 540.0f}, "Popup"},  // higher sort order beats hierarchy order
             {hd, {250.0f, 450.0f}, "Scaled"},
             {hd, {350.0f, 450.0f}, ""},
             // The same layout at 720p: every point scaled, the same answers.
             {small, {1800.0f * k, 1000.0f * k}, "Corner"},
             {small, {850.0f * k, 400.0f * k}, "Inner"},
             {small, {1100.0f * k, 400.0f * k}, "Overlap"},
             {small, {250.0f * k, 450.0f * k}, "Scaled"},
             {small, {960.0f * k, 160.0f * k}, ""},
             // Wider screen, same height: the canvas is wider, corners and centre move.
             {wide, {1800.0f, 1000.0f}, ""},
             {wide, {2440.0f, 1000.0f}, "Corner"},
             {wide, {1280.0f, 540.0f}, "Popup"},
             {wide, {1140.0f, 400.0f}, "Inner"},
             {wide, {2500.0f, 100.0f}, "Bar"},
         }) {
        Layout ui(c.screen);
        EXPECT_EQ(ui.HitName(c.point), c.expected) << "screen " << c.screen.x << "x" << c.screen.y << " at ("
                                                   << c.point.x << ", " << c.point.y << ")";
    }
}

TEST(UiHitTesting, HitAreasMatchTheDrawnRectanglesAtAnySize) {
    for (Vec2 screen : {Vec2{1920, 1080}, Vec2{1280, 720}, Vec2{720, 1280}, Vec2{3, 2}, Vec2{1, 1}}) {
        UiFixture ui(screen);
        Button& button = ui.ButtonBox("Play", {300.0f, 200.0f}, {400.0f, 160.0f});
        int clicks = 0;
        button.onClick.AddListener([&] { ++clicks; });
        UiDrawList list = BuildUiDrawList(ui.world, screen);
        ASSERT_EQ(list.vertices.size(), 4u) << screen.x << "x" << screen.y;
        const Rect drawn{list.vertices[0].position, list.vertices[2].position};
        const Rect laidOut = button.gameObject().GetComponent<RectTransform>()->ScreenRect(screen);
        EXPECT_EQ(drawn, laidOut);
        const float scale = screen.y / 1080.0f;
        EXPECT_NEAR(drawn.width(), 400.0f * scale, 1e-4f) << screen.x << "x" << screen.y;
        EXPECT_EQ(ui.HitName(drawn.center()), "Play");
        ui.Tap(drawn.center());
        EXPECT_EQ(clicks, 1) << screen.x << "x" << screen.y;
    }
}

TEST(UiHitTesting, AScreenWithNoAreaDrawsAndHitsNothing) {
    for (Vec2 screen : {Vec2{1280, 0}, Vec2{0, 720}, Vec2{0, 0}, Vec2{-5, -5}}) {
        UiFixture ui(screen);
        ui.ButtonBox("Play", {0.0f, 0.0f}, {400.0f, 160.0f});
        EXPECT_TRUE(BuildUiDrawList(ui.world, screen).vertices.empty());
        EXPECT_EQ(ui.HitName({0.0f, 0.0f}), "");
        EXPECT_FALSE(ClickControl(ui.world, "Play"));
        ui.Tap({0.0f, 0.0f});  // no crash, no division by zero
        EXPECT_EQ(ui.canvas.ScaleFactor(screen), 0.0f);
    }
}

TEST(UiLayout, AnchorsPivotAndSizeDeltaPlaceTheRectangleInItsParent) {
    UiFixture ui;
    GameObject& panel =
        ui.Box("Panel", {0.5f, 0.5f}, {0.0f, 0.0f}, {800.0f, 600.0f});  // 560..1360 × 240..840
    auto& child = ui.world.CreateObject("Child", &panel.transform()).AddComponent<RectTransform>();
    child.anchorMin = {0.0f, 0.5f};
    child.anchorMax = {0.5f, 1.0f};
    child.pivot = {0.0f, 1.0f};
    child.anchoredPosition = {10.0f, -20.0f};
    child.sizeDelta = {-40.0f, 0.0f};
    // Anchors span 560..960 × 540..840; size 360×300; pivot (top-left) at (570, 820).
    const Rect r = child.CanvasRect({1280.0f, 720.0f});
    EXPECT_NEAR(r.min.x, 570.0f, 1e-3f);
    EXPECT_NEAR(r.max.x, 930.0f, 1e-3f);
    EXPECT_NEAR(r.min.y, 520.0f, 1e-3f);
    EXPECT_NEAR(r.max.y, 820.0f, 1e-3f);
    // An object without a RectTransform passes its parent's rectangle on.
    GameObject& plain = ui.world.CreateObject("Plain", &child.transform());
    EXPECT_EQ(FrameOf(plain, {1920.0f, 1080.0f}).ScreenRect(), child.ScreenRect({1920.0f, 1080.0f}));
}

// A phone held upright: the canvas matches its width, and an element with an orientation layout moves
// to its upright place (with its own picture and scale) and back when the phone turns again.
TEST(UiLayout, AnUprightScreenMatchesThePortraitWidthAndTakesTheUprightPlacements) {
    UiFixture ui({2400.0f, 1080.0f});
    ui.canvas.portraitReferenceWidth = 1080.0f;
    struct Scale {
        Vec2 screen;
        float expected;
    };
    for (const Scale s : {Scale{{2400, 1080}, 1.0f}, Scale{{1080, 2400}, 1.0f}, Scale{{2160, 4800}, 2.0f},
                          Scale{{1000, 1000}, 1000.0f / 1080.0f}})
        EXPECT_FLOAT_EQ(ui.canvas.ScaleFactor(s.screen), s.expected) << s.screen.x << "x" << s.screen.y;

    // At the right edge lying down; upright, in the bottom's middle, smaller and drawn for that size.
    Button& button = ui.ButtonBox("Settings", {0.0f, 0.0f});
    auto& rect = *button.gameObject().GetComponent<RectTransform>();
    rect.Place({1.0f, 0.5f}, {-40.0f, 0.0f}, {200.0f, 100.0f});
    const auto lying = std::make_shared<Texture>(2, 1, "lying");
    const auto upright = std::make_shared<Texture>(1, 2, "upright");
    auto& image = *button.gameObject().GetComponent<Image>();
    image.sprite = lying;
    UiPlacement portrait = UiPlacement::At({0.5f, 0.0f}, {0.0f, 300.0f}, {200.0f, 100.0f});
    portrait.scale = 0.5f;
    portrait.sprite = upright;
    button.gameObject().AddComponent<OrientationLayout>().Set(UiPlacement::Of(rect), portrait);
    int clicks = 0;
    button.onClick.AddListener([&] { ++clicks; });

    const auto check = [&](Vec2 screen, Rect expected, const std::shared_ptr<Texture>& sprite) {
        ui.input.SetScreenSize(screen);
        ui.Step();
        EXPECT_EQ(rect.ScreenRect(screen), expected) << screen.x << "x" << screen.y;
        EXPECT_EQ(image.sprite, sprite) << screen.x << "x" << screen.y;
        const int before = clicks;
        ui.Tap(expected.center());
        EXPECT_EQ(clicks, before + 1) << screen.x << "x" << screen.y;
    };
    check({2400, 1080}, Rect{{2160, 490}, {2360, 590}}, lying);
    // Scaled about its pivot, the middle of its bottom edge.
    check({1080, 2400}, Rect{{490, 300}, {590, 350}}, upright);
    check({2400, 1080}, Rect{{2160, 490}, {2360, 590}}, lying);
    EXPECT_EQ(button.transform().localScale().x, 1.0f);
}

}  // namespace
}  // namespace platform
