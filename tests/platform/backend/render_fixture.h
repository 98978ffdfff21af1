#pragma once
// An offscreen window and a world with the renderer, a small test scene, and helpers that read the
// drawn frame back.

#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <string>

#include "platform/backend/sdl/gl_renderer.h"
#include "platform/backend/sdl/png_writer.h"
#include "platform/backend/sdl/sdl_window.h"

namespace platform::testing {

inline constexpr int kWidth = 320, kHeight = 240;

struct Pixel {
    int r, g, b;
};

inline Pixel At(const FramePixels& frame, int x, int y) {  // y counts from the top row
    const auto* p = &frame.rgba[(static_cast<size_t>(y) * frame.width + x) * 4];
    return {p[0], p[1], p[2]};
}

// Average colour of a band of rows, top row first.
inline Pixel Rows(const FramePixels& frame, int first, int count) {
    long r = 0, g = 0, b = 0, n = 0;
    for (int y = first; y < first + count; ++y)
        for (int x = 0; x < frame.width; ++x, ++n) {
            const Pixel p = At(frame, x, y);
            r += p.r, g += p.g, b += p.b;
        }
    return {static_cast<int>(r / n), static_cast<int>(g / n), static_cast<int>(b / n)};
}

inline ::testing::AssertionResult Near(Pixel actual, Pixel expected, int tolerance) {
    if (std::abs(actual.r - expected.r) <= tolerance && std::abs(actual.g - expected.g) <= tolerance &&
        std::abs(actual.b - expected.b) <= tolerance)
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure()
           << "got (" << actual.r << ", " << actual.g << ", " << actual.b << "), expected about ("
           << expected.r << ", " << expected.g << ", " << expected.b << ")";
}

class Render : public ::testing::Test {
protected:
    void SetUp() override {
        window =
            SdlWindow::Open({.title = "render test", .width = kWidth, .height = kHeight, .offscreen = true});
        ASSERT_TRUE(window) << "no offscreen GL context (is Mesa's EGL installed?)";
        world = std::make_unique<World>();
        renderer = &world->System<GlRenderer>();
        // Shadows and fog would shade the colours the tests compare; each test turns on what it needs.
        renderer->SetPipelineSource([this] { return pipeline; });
        auto asset = std::make_shared<RenderPipelineAsset>();
        asset->mainLightShadows = false;
        pipeline = asset;
    }
    void TearDown() override {
        world.reset();  // before the window: the renderer frees its GL objects in the live context
        window.reset();
    }

    // The test scene: a camera at eye height looking along +z, a light over its shoulder, a sky, a
    // wide ground plane and a box straight ahead.
    void BuildScene() {
        auto& settings = world->System<RenderSettings>();
        sky = std::make_shared<Material>("Sky");
        sky->unlit = true;
        sky->SetColor("_Tint", {0.55f, 0.75f, 0.95f, 1.0f});
        settings.skybox = sky;
        settings.ambientLight = {0.4f, 0.4f, 0.4f, 1.0f};

        GameObject& camera = world->CreateObject("Main Camera");
        camera.SetTag("MainCamera");
        camera.AddComponent<Camera>().backgroundColor = {1.0f, 0.0f, 1.0f,
                                                         1.0f};  // magenta shows a missing sky
        camera.transform().SetLocalPosition({0.0f, 2.0f, -8.0f});

        GameObject& sun = world->CreateObject("Sun");
        sun.AddComponent<Light>().color = {0.6f, 0.6f, 0.6f, 1.0f};
        sun.transform().SetLocalRotation(EulerDegrees({50.0f, 30.0f, 0.0f}));

        ground = std::make_shared<Material>("Ground", Color{0.2f, 0.7f, 0.25f, 1.0f});
        GameObject& plane = world->CreateObject("Ground");
        AddRenderer(plane, BuiltInMesh(PrimitiveShape::Plane), ground);
        plane.transform().SetLocalScale({40.0f, 1.0f, 40.0f});

        boxMaterial = std::make_shared<Material>("Box", Color{0.9f, 0.1f, 0.1f, 1.0f});
        GameObject& box = world->CreateObject("Box");
        AddRenderer(box, BuiltInMesh(PrimitiveShape::Cube), boxMaterial);
        box.transform().SetLocalPosition({0.0f, 2.0f, 0.0f});
        box.transform().SetLocalScale({2.0f, 2.0f, 2.0f});
    }

    static void AddRenderer(GameObject& object, MeshPtr mesh, MaterialPtr material) {
        auto& renderer = object.AddComponent<MeshRenderer>();
        renderer.mesh = std::move(mesh);
        renderer.sharedMaterial = std::move(material);
    }

    FramePixels DrawFrame() {
        FramePixels captured;
        renderer->RequestCapture([&](const FramePixels& frame) { captured = frame; });
        world->Step(0.02f);
        window->Swap();
        // For looking at what a test saw: TRAM_RENDER_TEST_PNG_DIR=folder.
        if (const char* folder = std::getenv("TRAM_RENDER_TEST_PNG_DIR")) {
            const auto* test = ::testing::UnitTest::GetInstance()->current_test_info();
            WritePng(std::string(folder) + "/" + test->name() + "-" + std::to_string(++shots) + ".png",
                     captured);
        }
        return captured;
    }

    std::unique_ptr<SdlWindow> window;
    std::unique_ptr<World> world;
    GlRenderer* renderer = nullptr;
    RenderPipelineHandle pipeline;
    int shots = 0;
    MaterialPtr sky, ground, boxMaterial;
};

}  // namespace platform::testing
