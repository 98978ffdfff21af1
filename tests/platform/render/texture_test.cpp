#include "platform/render/texture.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <vector>

namespace platform {
namespace {

TEST(Texture, PixelsAreRgbaRowsFromTheBottomLeft) {
    Texture texture(2, 2, "Capture");
    texture.SetPixel(1, 0, {1.0f, 0.0f, 0.0f, 1.0f});
    texture.SetPixel(0, 1, {0.0f, 0.0f, 1.0f, 0.5f});
    // The bottom row comes first: clear, red, then blue and clear above. Alpha 0.5 is 127.5 in
    // bytes and rounds to 128, which is why reading it back needs a tolerance.
    const std::vector<std::uint8_t> expected{0, 0, 0, 0, 255, 0, 0, 255, 0, 0, 255, 128, 0, 0, 0, 0};
    EXPECT_EQ(texture.pixels(), expected);
    EXPECT_NEAR(texture.GetPixel(0, 1).a, 0.5f, 1.0f / 255.0f);
    EXPECT_THROW(texture.GetPixel(2, 0), std::out_of_range);
    EXPECT_THROW(Texture(-1, 4), std::invalid_argument);
    EXPECT_THROW(texture.SetPixels(2, 2, std::vector<std::uint8_t>(15)), std::invalid_argument);
}

TEST(Texture, EditsAskForAnUploadAndTheGpuHandleIsReleasedOnce) {
    // Declared outside the block because the release callback still writes here while the texture
    // is being destroyed.
    std::vector<std::uint64_t> released;
    {
        auto texture = std::make_shared<Texture>(4, 4);
        EXPECT_TRUE(texture->NeedsUpload());
        texture->AttachGpu(7, [&](std::uint64_t handle) { released.push_back(handle); });
        EXPECT_FALSE(texture->NeedsUpload());
        texture->Fill({1, 1, 1, 1});
        EXPECT_TRUE(texture->NeedsUpload());
        texture->MarkUploaded();
        EXPECT_FALSE(texture->NeedsUpload());

        texture->AttachGpu(8, [&](std::uint64_t handle) { released.push_back(handle); });
        EXPECT_EQ(released, std::vector<std::uint64_t>{7});
        // The clone copies pixels but not the handle. Sharing it would release 8 twice when both
        // textures go out of scope.
        auto copy = texture->Clone();
        EXPECT_FALSE(copy->hasGpu());
        EXPECT_EQ(copy->pixels(), texture->pixels());
    }
    EXPECT_EQ(released, (std::vector<std::uint64_t>{7, 8}));
}

// A painted texture knows its size at once and paints on the first look at its pixels, once; a
// painter that fails leaves it clear at its size, so an upload never reads past its pixels.
TEST(Texture, APaintedTexturePaintsOnceWhenItsPixelsAreFirstNeeded) {
    int paints = 0;
    auto texture = Texture::Painted(2, 1, "Card", [&] {
        ++paints;
        return std::vector<std::uint8_t>{255, 0, 0, 255, 0, 0, 255, 255};
    });
    EXPECT_EQ(texture->width(), 2);
    EXPECT_FALSE(texture->painted());
    EXPECT_EQ(paints, 0);
    EXPECT_EQ(texture->GetPixel(1, 0).b, 1.0f);
    EXPECT_EQ(texture->pixels().size(), 8u);
    EXPECT_EQ(texture->Clone()->GetPixel(0, 0).r, 1.0f);
    EXPECT_EQ(paints, 1);

    // Let go of once a backend holds them, the pixels are painted again when next needed; edited
    // ones are kept, as no painter could make them again.
    texture->ForgetPaintedPixels();
    EXPECT_EQ(texture->pixels().size(), 8u);
    EXPECT_EQ(paints, 2);
    texture->SetPixel(0, 0, {0, 1, 0, 1});
    texture->ForgetPaintedPixels();
    EXPECT_EQ(texture->GetPixel(0, 0).g, 1.0f);
    EXPECT_EQ(paints, 2);

    auto wrong = Texture::Painted(2, 2, "Short", [] { return std::vector<std::uint8_t>(3); });
    EXPECT_THROW(wrong->pixels(), std::invalid_argument);
    EXPECT_EQ(wrong->pixels(), std::vector<std::uint8_t>(16, 0));
    EXPECT_THROW(Texture::Painted(-1, 2, "Bad", [] { return std::vector<std::uint8_t>(); }),
                 std::invalid_argument);
}

}  // namespace
}  // namespace platform
