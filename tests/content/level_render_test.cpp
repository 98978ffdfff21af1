// Level 1 as the player first sees it, drawn through the offscreen driver.

#include <gtest/gtest.h>

#include "content/boot_scene.h"
#include "content/viewer_scene.h"
#include "platform/render/screen_capture.h"
#include "tests/platform/backend/render_fixture.h"

namespace platform::testing {
namespace {

class LevelOne : public Render {
protected:
    void Load() {
        content::RegisterViewerScene(
            *world, {.level = 1, .assetsDir = TRAM_SOURCE_DIR "/assets", .samplePanel = false});
        world->scenes().LoadScene(content::kGameScene);
        for (int i = 0; i < 10; ++i)
            world->Step(0.02f);  // loaded, started, the camera settled behind the tram
    }
};

bool IsSky(Pixel p) {
    return p.b > 170 && p.b > p.r + 20;
}

TEST_F(LevelOne, SkyAboveGroundBelowAndTheTramInTheMiddle) {
    Load();
    const FramePixels frame = DrawFrame();
    ASSERT_EQ(frame.width, kWidth);
    EXPECT_TRUE(IsSky(Rows(frame, 0, 8))) << "top rows";
    EXPECT_FALSE(IsSky(Rows(frame, kHeight - 8, 8))) << "bottom rows show the street, not the sky";

    // The tram's red body fills much of the centre of the view.
    int red = 0, total = 0;
    for (int y = kHeight * 45 / 100; y < kHeight * 85 / 100; ++y)
        for (int x = kWidth * 45 / 100; x < kWidth * 55 / 100; ++x, ++total) {
            const Pixel p = At(frame, x, y);
            red += p.r > 150 && p.g < 120 && p.b < 120;
        }
    EXPECT_GT(red, total / 4) << red << " of " << total << " centre pixels are the tram's red";
}

// Captures the screen from an end-of-frame step, as the outcome panels do for their backdrops.
class Capturer final : public Component {
public:
    TexturePtr picture;
    TimedSequence Capture() {
        co_await WaitEndOfFrame();
        picture = world().System<ScreenCapture>().CaptureScreenshotAsTexture();
    }
};

TEST_F(LevelOne, AScreenCaptureHoldsTheDrawnFrameAtTheWindowsSize) {
    Load();
    auto& capturer = world->CreateObject("Capturer").AddComponent<Capturer>();
    capturer.StartCoroutine(capturer.Capture());
    const FramePixels frame = DrawFrame();
    ASSERT_TRUE(capturer.picture);
    EXPECT_EQ(capturer.picture->width(), kWidth);
    EXPECT_EQ(capturer.picture->height(), kHeight);
    // Textures keep the bottom row first; the frame read for the test is top row first.
    const auto* top = &capturer.picture->pixels()[((kHeight - 1) * static_cast<size_t>(kWidth)) * 4];
    const Pixel sky = At(frame, 0, 0);
    EXPECT_TRUE(Near({top[0], top[1], top[2]}, sky, 2));
    EXPECT_EQ(top[3], 255);
}

}  // namespace
}  // namespace platform::testing
