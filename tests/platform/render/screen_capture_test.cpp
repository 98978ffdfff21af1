#include "platform/render/screen_capture.h"

#include <gtest/gtest.h>

#include "platform/input/input.h"

namespace platform {
namespace {

TEST(ScreenCapture, WithoutARendererGivesATransparentTextureOfTheScreensSize) {
    World world;
    world.System<Input>().SetScreenSize({640, 360});
    const TexturePtr picture = world.System<ScreenCapture>().CaptureScreenshotAsTexture();
    world.Step(0.02f);
    ASSERT_TRUE(picture);
    EXPECT_EQ(picture->width(), 640);
    EXPECT_EQ(picture->height(), 360);
    EXPECT_EQ(picture->pixels()[3], 0);
}

TEST(ScreenCapture, AskedForBeforeTheFrameIsDrawnItIsFilledAtTheFramesEnd) {
    World world;
    auto& capture = world.System<ScreenCapture>();
    int reads = 0;
    capture.SetReader([&](Texture& into) {
        ++reads;
        into.Fill({1.0f, 0.0f, 0.0f, 1.0f});
    });
    const TexturePtr early = capture.CaptureScreenshotAsTexture();
    EXPECT_EQ(reads, 0) << "nothing is drawn yet";
    capture.FrameDrawn();  // as the renderer does in this frame's Render
    capture.EndOfFrame();
    EXPECT_EQ(reads, 1);
    capture.CaptureScreenshotAsTexture();
    EXPECT_EQ(reads, 2) << "after drawing, the frame is read at once";
}

}  // namespace
}  // namespace platform
