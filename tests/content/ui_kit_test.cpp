/*
 * Tests font loading and labels on bare worlds, then drives a sample panel through simulated
 * pointer input. The panel tests share a fixture that owns the world, sets the window size, builds
 * the panel and runs one frame. After each input a test steps the world before it reads labels,
 * active flags or positions, since the checks are on what a frame has made of the input.
 */
#include <gtest/gtest.h>

#include <string>

#include "content/sample_panel.h"
#include "content/ui_kit.h"
#include "platform/core/log.h"
#include "platform/input/input.h"
#include "platform/ui/event_system.h"
#include "platform/ui/rect_transform.h"

namespace content {
namespace {

using platform::Vec2;

const std::string kAssets = std::string(TRAM_SOURCE_DIR) + "/assets";

TEST(UiKit, FontsAreReadOncePerWorldAndShared) {
    platform::World world, other;
    // Kits a and b sit on one world and c on another, so equal fonts for a and b show sharing and
    // a different one for c shows that it stops at the world.
    UiKit a(world, kAssets), b(world, kAssets), c(other, kAssets);
    ASSERT_TRUE(a.font());
    EXPECT_EQ(a.font(), b.font());
    EXPECT_NE(a.font(), a.font(true)) << "bold is its own font";
    EXPECT_NE(a.font(), c.font()) << "each world reads its own";
    platform::Canvas& canvas = a.MakeCanvas("Canvas");
    EXPECT_EQ(a.MakeLabel(canvas.transform(), "Label", "Hi", {}).font, a.font());
}

TEST(UiKit, AMissingFontIsReportedOnceNamingTheFileAndItsLabelsDrawNothing) {
    platform::World world;
    platform::LogCapture log;
    UiKit kit(world, "/no/such/assets");
    UiKit again(world, "/no/such/assets");
    platform::Canvas& canvas = kit.MakeCanvas("Canvas");
    platform::Text& label = again.MakeLabel(canvas.transform(), "Label", "Hi", {});
    // Two kits ask for the same missing folder, yet each file may be reported once. The bold file
    // counts too, though no label here asks for bold.
    EXPECT_EQ(log.Count("/no/such/assets/fonts/DejaVuSans.ttf"), 1) << log.Text();
    EXPECT_EQ(log.Count("/no/such/assets/fonts/DejaVuSans-Bold.ttf"), 1) << log.Text();
    EXPECT_FALSE(label.font);
    world.Step(0.02f);  // draws and runs without it
}

// The sample panel in a 1280×720 window, driven by the pointer as a player would.
struct SampleScene {
    platform::World world;
    // A reference into world, so world must stay declared above it: members are initialised in
    // declaration order.
    platform::Input& input = world.System<platform::Input>();
    SamplePanel panel;

    SampleScene() {
        input.SetScreenSize({1280.0f, 720.0f});
        panel = BuildSamplePanel(world, kAssets);
        Step();
    }
    void Step() { world.Step(0.02f); }
    void Click(const char* name) {
        // A failed ASSERT returns from Click alone; the calling test carries on.
        ASSERT_TRUE(platform::ClickControl(world, name)) << name;
        Step();
        Step();
    }
    platform::Rect ScreenRectOf(const char* name) {
        return platform::FrameOf(*world.Find(name), input.screenSize()).ScreenRect();
    }
};

TEST(SamplePanel, TheBellButtonCountsItsClicksInItsLabel) {
    SampleScene scene;
    for (int i = 0; i < 3; ++i)
        scene.Click(kBellButton);
    EXPECT_EQ(scene.panel.bellLabel->text, "Bell rung 3 times");
}

TEST(SamplePanel, TheSliderShowsItsValueWhetherClickedOrDragged) {
    SampleScene scene;
    EXPECT_EQ(scene.panel.sliderLabel->text, "Slider: 25");
    scene.Click(kSampleSlider);
    EXPECT_EQ(scene.panel.sliderLabel->text, "Slider: 50") << "a press at its centre";

    const platform::Rect track = scene.ScreenRectOf(kSampleSlider);
    const float y = track.center().y;
    // One pixel inside the left edge still lands on the slider, and is near enough to the end to
    // read 0.
    scene.input.PointerDown({track.min.x + 1.0f, y});
    scene.Step();
    EXPECT_EQ(scene.panel.sliderLabel->text, "Slider: 0");
    // The drag goes 200 pixels past the right edge: the slider must keep following the pointer and
    // stop at 100.
    scene.input.PointerMove({track.max.x + 200.0f, y});
    scene.Step();
    scene.input.PointerUp({track.max.x + 200.0f, y});
    scene.Step();
    EXPECT_EQ(scene.panel.sliderLabel->text, "Slider: 100");
}

TEST(SamplePanel, TheToggleSwitchesBetweenItsTwoSubPanelsAndTheMenuSlidesIn) {
    SampleScene scene;
    EXPECT_FALSE(scene.panel.menu->activeSelf());
    EXPECT_TRUE(scene.panel.info->activeSelf());

    scene.Click(kMenuToggle);
    EXPECT_TRUE(scene.panel.toggle->isOn());
    EXPECT_TRUE(scene.panel.menu->activeSelf());
    EXPECT_FALSE(scene.panel.info->activeSelf());
    auto& menuRect = *scene.panel.menu->GetComponent<platform::RectTransform>();
    EXPECT_LT(menuRect.anchoredPosition.x, -1000.0f) << "still coming in from the left";
    // 60 steps of 0.02 s give the slide 1.2 s to finish.
    for (int i = 0; i < 60; ++i)
        scene.Step();
    EXPECT_NEAR(menuRect.anchoredPosition.x, 24.0f, 0.5f)
        << "at rest in the card, where the other strip sits";

    scene.Click(kMenuToggle);
    EXPECT_FALSE(scene.panel.menu->activeSelf());
    EXPECT_TRUE(scene.panel.info->activeSelf());
}

TEST(SamplePanel, TheFrameRateShowsAtTheTopRight) {
    SampleScene scene;
    // Frames of 0.02 s make 1 / 0.02 = 50 per second.
    EXPECT_EQ(scene.panel.fps->text, "FPS: 50");
    const platform::Rect label = scene.ScreenRectOf(kFpsLabel);
    // 640 and 360 are half the 1280×720 window, so the whole label must lie in the top right
    // quarter, with y growing upwards.
    EXPECT_GT(label.min.x, 640.0f);
    EXPECT_GT(label.min.y, 360.0f);
    EXPECT_FALSE(scene.world.System<platform::EventSystem>().RaycastTop(label.center()))
        << "a press on it reaches the game";
}

}  // namespace
}  // namespace content
