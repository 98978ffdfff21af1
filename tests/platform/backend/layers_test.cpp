// What is drawn over and into the 3D scene: textures, particles, the UI, the advert covering the game,
// and a capture of the frame into a texture.

#include <gtest/gtest.h>
#include <stb/stb_image.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/backend/sdl/ad_overlay_view.h"
#include "platform/render/particle_system.h"
#include "platform/render/screen_capture.h"
#include "platform/render/texture.h"
#include "platform/ui/graphic.h"
#include "platform/ui/rect_transform.h"
#include "tests/platform/backend/render_fixture.h"

namespace platform {
namespace {

using namespace platform::testing;

// All four pixels have one colour, so the place where the texture is sampled makes no difference
// and the expected pixel is the colour times 255.
TexturePtr Solid(Color color) {
    auto texture = std::make_shared<Texture>(2, 2, "solid");
    texture->Fill(color);
    return texture;
}

TEST_F(Render, AMaterialsTextureTintsItsSurface) {
    BuildScene();
    // White leaves the texture's colour as it is, and unlit keeps the lights out of it, so 0.1,
    // 0.2 and 0.9 come out near 26, 51 and 230.
    boxMaterial->SetColor({1, 1, 1, 1});
    boxMaterial->unlit = true;
    boxMaterial->mainTexture = Solid({0.1f, 0.2f, 0.9f, 1});
    EXPECT_TRUE(Near(At(DrawFrame(), kWidth / 2, kHeight / 2), {26, 51, 230}, 6));
    // Edited pixels reach the next frame.
    boxMaterial->mainTexture->Fill({0.9f, 0.9f, 0.1f, 1});
    EXPECT_TRUE(Near(At(DrawFrame(), kWidth / 2, kHeight / 2), {230, 230, 26}, 6));
}

TEST_F(Render, ParticlesFaceTheCameraInTheirColour) {
    BuildScene();
    GameObject& sparks = world->CreateObject("Sparks");
    sparks.transform().SetLocalPosition({0.0f, 2.0f, -4.0f});  // between the camera and the box
    auto& system = sparks.AddComponent<ParticleSystem>();
    // Emit(1) is then the only source of particles, which makes the count of 1 below exact. With
    // no speed and with equal start and end values, the particle looks the same at any age.
    system.playOnAwake = false;
    system.startSpeed = {0, 0};
    system.startSize = system.endSize = 1.5f;
    system.startColor = system.endColor = {1, 1, 0, 1};
    system.Emit(1);
    const FramePixels frame = DrawFrame();
    EXPECT_EQ(renderer->lastFrame().particles, 1);
    const Pixel centre = At(frame, kWidth / 2, kHeight / 2);
    EXPECT_GT(centre.g, 200) << "yellow over the red box";
    EXPECT_GT(centre.r, 200);
    // The default dot fades out towards its rim: its corner shows the box through it.
    const Pixel edge = At(frame, kWidth / 2 + 26, kHeight / 2 + 26);
    // Red is strong in both the box and the particle, so green is what tells them apart: less
    // green means more of the box showing through.
    EXPECT_LT(edge.g, centre.g - 60);
}

TEST_F(Render, TheUiIsDrawnOverTheSceneInScreenPixels) {
    BuildScene();
    GameObject& canvasObject = world->CreateObject("Canvas");
    // The reference resolution equals the window's size, so one canvas unit is one pixel and the
    // sizes below can be checked by pixel.
    canvasObject.AddComponent<Canvas>().referenceResolution = {kWidth, kHeight};
    GameObject& panel = world->CreateObject("Panel", &canvasObject.transform());
    panel.AddComponent<RectTransform>().Place({0, 0}, {0, 0}, {100, 50});  // bottom-left corner
    auto& image = panel.AddComponent<Image>();
    image.color = {1, 1, 1, 1};
    image.sprite = Solid({0.0f, 0.0f, 1.0f, 1.0f});
    GameObject& glass = world->CreateObject("Glass", &canvasObject.transform());
    glass.AddComponent<RectTransform>().Place({1, 1}, {0, 0}, {100, 50});  // top-right, half see-through
    // With the pivot in its own top-right corner, the glass reaches left and down from the
    // screen's corner and lies wholly inside it.
    glass.GetComponent<RectTransform>()->pivot = {1, 1};
    glass.AddComponent<Image>().color = {1, 1, 1, 0.5f};

    const FramePixels frame = DrawFrame();
    EXPECT_TRUE(Near(At(frame, 20, kHeight - 20), {0, 0, 255}, 4)) << "the textured image, bottom left";
    // Both pixels are in row 10, where the sky has the same height. The glass covers the last 100
    // columns, so the first pixel is beside it and the second one under it.
    const Pixel sky = At(frame, 150, 10), glassed = At(frame, kWidth - 20, 10);
    EXPECT_GT(glassed.r, sky.r + 40) << "white at half opacity over the sky";
}

TEST_F(Render, TheAdvertCoversTheGameWithItsCloseBox) {
    BuildScene();
    AdOverlay overlay;
    overlay.showing = true;
    overlay.format = AdFormat::Rewarded;
    overlay.placement = "Get_Chance_Rewarded_Video";
    overlay.secondsLeft = 4.2f;
    overlay.closeVisible = true;
    // Given in units of a 1920 by 1080 canvas with y counted from the top: the box spans 1784 to
    // 1880 across, which leaves 40 units to the right edge and 40 above.
    overlay.closeRect = {1920.0f - 136.0f, 40.0f, 96.0f, 96.0f};
    // The overlay is captured by reference, so the hook draws it as it stands when DrawFrame runs.
    renderer->SetOverlayHook([&](OverlayPainter& painter) { DrawAdverts(painter, overlay, {}); });
    const FramePixels frame = DrawFrame();
    EXPECT_LT(Rows(frame, 0, 2).b, 40) << "the game is covered";
    EXPECT_GT(At(frame, kWidth / 2, kHeight / 2 + 30).r, 200) << "the card in the middle";
    // The close box at the top right: a dark disc over the veil, crossed by a white X.
    const AdPixelRect box = CloseBoxPixels(overlay.closeRect, kWidth, kHeight);
    const int boxX = static_cast<int>(box.x + box.width * 0.5f);
    // CloseBoxPixels counts y from the bottom and At counts rows from the top, so the box's middle
    // has to be turned over before the pixel is read.
    const int boxTop = kHeight - static_cast<int>(box.y + box.height * 0.5f);
    EXPECT_GT(boxX, kWidth * 3 / 4);
    EXPECT_LT(boxTop, kHeight / 4);
    EXPECT_GT(At(frame, boxX, boxTop).r, 180) << "the X where its strokes cross";

    // Presses land on what they cover, in window pixels from the bottom.
    EXPECT_EQ(HitAdverts({kWidth - 15, kHeight - 15}, kWidth, kHeight, overlay, {}), AdHit::Close);
    EXPECT_EQ(HitAdverts({30, 30}, kWidth, kHeight, overlay, {}), AdHit::Advert);
    // A phone held upright: the box keeps its corner and its square shape, a pixel a canvas unit.
    EXPECT_EQ(HitAdverts({1030, 2350}, 1080, 2400, overlay, {}), AdHit::Close);
    // If the box were stretched with the height, its 40 to 136 units would become about 89 to 302
    // pixels from the top and would cover this press, which is 200 pixels down.
    EXPECT_EQ(HitAdverts({1030, 2200}, 1080, 2400, overlay, {}), AdHit::Advert) << "stretched down";
    // While the box is hidden, a press in its corner counts as one on the advert, so the advert
    // cannot be closed early.
    overlay.closeVisible = false;
    EXPECT_EQ(HitAdverts({kWidth - 15, kHeight - 15}, kWidth, kHeight, overlay, {}), AdHit::Advert);
    // The full-screen advert has to go first, as it would otherwise cover the banner and take the
    // press.
    overlay.showing = false;
    BannerView banner;
    banner.adUnitId = "banner-unit";
    banner.visible = banner.loaded = true;
    // The top is 1080 - 150 = 930, so the banner fills the lowest 150 units. Across it runs from
    // 460 to 1460, which leaves 460 on either side.
    banner.rect = {460.0f, 1080.0f - 150.0f, 1000.0f, 150.0f};
    std::string unit;
    EXPECT_EQ(HitAdverts({kWidth / 2, 10}, kWidth, kHeight, overlay, {banner}, &unit), AdHit::Banner);
    EXPECT_EQ(unit, "banner-unit");
    // The middle of the screen is outside the banner, so with no advert covering the game the
    // press belongs to none of them.
    EXPECT_EQ(HitAdverts({kWidth / 2, kHeight / 2}, kWidth, kHeight, overlay, {banner}), AdHit::None);
}

// What a creative says comes from the product it advertises, never from the network's bookkeeping.
TEST(AdvertCreative, ShowsNoUnitIdNorPlacementAndCountsDownToItsEnd) {
    // The search minds upper and lower case, so both spellings of banner are listed.
    const std::string bookkeeping[] = {"7a3a", "banner", "Banner", "placement", "unit"};
    for (AdFormat format :
         {AdFormat::Interstitial, AdFormat::Rewarded, AdFormat::AppOpen, AdFormat::Banner}) {
        const AdCreative creative = CreativeFor(format);
        for (const char* text : {creative.product, creative.line, creative.action}) {
            EXPECT_FALSE(std::string(text).empty());
            for (const std::string& word : bookkeeping)
                EXPECT_EQ(std::string(text).find(word), std::string::npos) << text;
        }
    }
    struct Case {
        AdFormat format;
        float secondsLeft;
        const char* shown;
    };
    // Remaining time is rounded up: 4.2 reads as 5, and 0.01 still reads as 1, so no 0 is shown
    // while time is left. From zero downwards the count gives way to a closing text that depends
    // on the format.
    const Case cases[] = {{AdFormat::Interstitial, 4.2f, "Ends in 5 s"},
                          {AdFormat::Rewarded, 0.01f, "Reward in 1 s"},
                          {AdFormat::Rewarded, 0.0f, "Reward earned"},
                          {AdFormat::AppOpen, -1.0f, "Finished"}};
    for (const Case& c : cases)
        EXPECT_EQ(AdStatusText(c.format, c.secondsLeft), c.shown);
}

TEST(AdvertCloseBox, IsAFingersWidthInItsCornerAtEverySize) {
    struct Case {
        const char* what;
        int width, height;
        // Window pixels to one CSS pixel: 780 pixels at a ratio of 2 are 390 CSS pixels.
        float cssPixel;
    };
    const Case cases[] = {
        {"desktop", 1280, 720, 1.0f},
        {"wide", 2400, 1080, 1.0f},
        {"upright", 1080, 2400, 1.0f},
        {"small window", 320, 240, 1.0f},
        {"phone upright, 390 CSS px at a ratio of 2", 780, 1688, 2.0f},
        {"phone sideways", 1688, 780, 2.0f},
        {"narrow phone upright, 320 CSS px", 640, 1136, 2.0f},
    };
    for (const Case& c : cases) {
        const AdPixelRect box = CloseBoxPixels(kAdCloseRect, c.width, c.height, c.cssPixel);
        // The shorter side counts as 1080 units, so the upright 1080 by 2400 screen has one pixel
        // a unit and the 320 by 240 window about 0.22.
        const float canvasUnit = static_cast<float>(std::min(c.width, c.height)) / 1080.0f;
        EXPECT_EQ(box.width, box.height) << c.what;
        // This minimum and the next one matter at different sizes. In the 320 by 240 window 140
        // units are only about 31 pixels, so the 48 CSS pixels are the stricter rule; at 2400 by
        // 1080 the 140 units are 140 pixels and outweigh them.
        EXPECT_GE(box.width / c.cssPixel, 48.0f) << c.what;
        EXPECT_GE(box.width / canvasUnit, 140.0f) << c.what;
        // Top right, clear of the edges.
        EXPECT_GT(box.x, c.width * 0.5f) << c.what;
        EXPECT_LT(box.x + box.width, static_cast<float>(c.width)) << c.what;
        // Here y grows upwards, so a value above half the height puts the box in the upper half.
        EXPECT_GT(box.y, c.height * 0.5f) << c.what;
        EXPECT_LT(box.y + box.height, static_cast<float>(c.height)) << c.what;
        AdOverlay overlay;
        overlay.showing = overlay.closeVisible = true;
        overlay.closeRect = kAdCloseRect;
        const Vec2 middle{box.x + box.width * 0.5f, box.y + box.height * 0.5f};
        // The press test has to work out the same box as the drawing code, which needs the same
        // pixel ratio passed to both.
        EXPECT_EQ(HitAdverts(middle, c.width, c.height, overlay, {}, nullptr, c.cssPixel), AdHit::Close)
            << c.what;
    }
}

TEST_F(Render, ACaptureIntoATextureKeepsTheBottomRowFirst) {
    BuildScene();
    TexturePtr shot = renderer->CaptureIntoTexture();
    ASSERT_EQ(shot->width(), kWidth);  // the size is known at once; the pixels come at the frame's end
    // Zero alpha shows that no picture has been copied in yet. DrawFrame below fills this same
    // texture.
    EXPECT_EQ(shot->GetPixel(0, 0).a, 0.0f);
    const FramePixels frame = DrawFrame();
    ASSERT_EQ(shot->height(), kHeight);
    const Color top = shot->GetPixel(5, kHeight - 1), bottom = shot->GetPixel(5, 0);
    EXPECT_GT(top.b, top.r + 0.1f) << "sky in the texture's last row";
    EXPECT_GT(bottom.g, bottom.r + 0.2f) << "ground in its first";
    // The texture counts its rows from the bottom and At from the top, so row 0 there is row
    // kHeight - 1 here.
    const Pixel picture = At(frame, 5, kHeight - 1);
    EXPECT_NEAR(bottom.g * 255.0f, picture.g, 1.0f);

    // Written out, it is the right way up again: a PNG reads top row first.
    const auto path = std::filesystem::temp_directory_path() / "tram_capture_test.png";
    ASSERT_TRUE(WritePng(path.string(), *shot));
    int w = 0, h = 0, channels = 0;
    unsigned char* png = stbi_load(path.string().c_str(), &w, &h, &channels, 4);
    ASSERT_TRUE(png);
    EXPECT_EQ(w, kWidth);
    EXPECT_EQ(h, kHeight);
    // Four channels were asked for, so a pixel starts at (row × width + column) × 4, and adding 1
    // picks its green. The last row of the file has to hold the ground that was row 0 of the
    // texture.
    EXPECT_NEAR(png[(static_cast<size_t>(kHeight - 1) * kWidth + 5) * 4 + 1], picture.g, 1);
    stbi_image_free(png);
    std::filesystem::remove(path);
}

// Shows the screen as it was at the end of the last frame, as an outcome panel's backdrop does.
class Backdrop final : public Component {
public:
    Image* image = nullptr;
    // Weak references, so this record does not itself keep alive the pictures whose release the
    // test counts.
    std::vector<std::weak_ptr<Texture>> shown;
    TimedSequence Capture() {
        for (;;) {
            // Waiting at the head of the loop gives one capture a frame. Without it the loop would
            // never hand control back.
            co_await WaitEndOfFrame();
            // The assignment drops the image's hold on the previous picture, which is freed if
            // nothing else refers to it.
            image->sprite = world().System<ScreenCapture>().CaptureScreenshotAsTexture();
            shown.push_back(image->sprite);
        }
    }
};

TEST_F(Render, APictureReplacedByANewerCaptureGivesBackItsTexture) {
    BuildScene();
    window->Resize(64, 48);  // small frames: a thousand of them
    window->PumpEvents(*world);
    GameObject& canvas = world->CreateObject("Canvas");
    canvas.AddComponent<Canvas>().referenceResolution = {64, 48};
    GameObject& panel = world->CreateObject("Backdrop", &canvas.transform());
    panel.AddComponent<RectTransform>().Place({0, 0}, {0, 0}, {32, 24});
    auto& backdrop = panel.AddComponent<Backdrop>();
    backdrop.image = &panel.AddComponent<Image>();
    backdrop.image->color = {1, 1, 1, 1};
    backdrop.StartCoroutine(backdrop.Capture());

    auto frame = [&] {
        world->Step(0.02f);
        window->Swap();
    };
    // A few frames run first, so the texture count taken next already includes a picture on show
    // and can serve as the level to keep.
    for (int i = 0; i < 3; ++i)
        frame();
    const int held = renderer->lastFrame().textures;
    for (int i = 0; i < 1000; ++i)
        frame();
    EXPECT_EQ(renderer->lastFrame().textures, held) << "textures on the GPU";
    // One capture in each frame: 3 to settle and 1000 more. This also shows that the steady count
    // was not reached by capturing nothing.
    ASSERT_EQ(backdrop.shown.size(), 1003u);
    int alive = 0;
    for (const auto& picture : backdrop.shown)
        alive += !picture.expired();
    EXPECT_EQ(alive, 1) << "only the picture shown keeps its pixels";
    EXPECT_EQ(backdrop.image->sprite->width(), 64);
}

}  // namespace
}  // namespace platform
