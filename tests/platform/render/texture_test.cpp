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
    const std::vector<std::uint8_t> expected{0, 0, 0, 0, 255, 0, 0, 255, 0, 0, 255, 128, 0, 0, 0, 0};
    EXPECT_EQ(texture.pixels(), expected);
    EXPECT_NEAR(texture.GetPixel(0, 1).a, 0.5f, 1.0f / 255.0f);
    EXPECT_THROW(texture.GetPixel(2, 0), std::out_of_range);
    EXPECT_THROW(Texture(-1, 4), std::invalid_argument);
    EXPECT_THROW(texture.SetPixels(2, 2, std::vector<std::uint8_t>(15)), std::invalid_argument);
}

TEST(Texture, EditsAskForAnUploadAndTheGpuHandleIsReleasedOnce) {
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
        auto copy = texture->Clone();
        EXPECT_FALSE(copy->hasGpu());
        EXPECT_EQ(copy->pixels(), texture->pixels());
    }
    EXPECT_EQ(released, (std::vector<std::uint64_t>{7, 8}));
}

}  // namespace
}  // namespace platform
