#include "platform/render/screen_capture.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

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

// Draws nothing, but says so in the render phase as a renderer does.
class MarksFramesDrawn final : public WorldSystem {
public:
    explicit MarksFramesDrawn(World& world) : world_(world) {}
    void Render() override { world_.System<ScreenCapture>().FrameDrawn(); }

private:
    World& world_;
};

TEST(ScreenCapture, APictureReplacedByANewerCaptureIsReleased) {
    // Once the frame's end is past, a capture nobody holds any more is gone, drawn or not.
    for (const bool drawn : {false, true}) {
        World world;
        world.System<Input>().SetScreenSize({64, 48});
        auto& capture = world.System<ScreenCapture>();
        if (drawn) {
            capture.SetReader([](Texture& into) { into.Fill({1, 0, 0, 1}); });
            world.System<MarksFramesDrawn>();
        }
        TexturePtr shown;
        std::vector<std::weak_ptr<Texture>> earlier;
        for (int i = 0; i < 1000; ++i) {
            shown = capture.CaptureScreenshotAsTexture();  // asked for before the frame is drawn
            earlier.push_back(shown);
            world.Step(0.02f);
        }
        int alive = 0;
        for (const auto& picture : earlier)
            alive += !picture.expired();
        EXPECT_EQ(alive, 1) << (drawn ? "drawn" : "headless");
        EXPECT_EQ(shown->pixels()[3], drawn ? 255 : 0);
    }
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
