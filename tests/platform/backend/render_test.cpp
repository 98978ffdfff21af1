// Frames drawn through the offscreen driver and read back: what a player would see in the picture.

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>

#include "platform/backend/sdl/window_host.h"
#include "platform/render/particle_system.h"
#include "platform/ui/graphic.h"
#include "tests/platform/backend/render_fixture.h"
#include "tests/support/allocation_counter.h"

namespace platform {
namespace {

using namespace platform::testing;

TEST_F(Render, SkyAboveGroundBelowAndTheBoxAhead) {
    BuildScene();
    const FramePixels frame = DrawFrame();
    ASSERT_EQ(frame.width, kWidth);
    ASSERT_EQ(frame.height, kHeight);

    const Pixel top = Rows(frame, 0, 10), bottom = Rows(frame, kHeight - 10, 10);
    const Pixel centre = At(frame, kWidth / 2, kHeight / 2);
    EXPECT_GT(top.b, top.r + 30) << "sky-blue at the top";
    EXPECT_LT(top.r, 200) << "not the magenta background";
    EXPECT_GT(bottom.g, bottom.r + 60) << "green ground at the bottom";
    EXPECT_GT(bottom.g, bottom.b + 60);
    EXPECT_GT(centre.r, centre.g + 80) << "the red box in the middle";
    EXPECT_GT(centre.r, centre.b + 80);
}

TEST_F(Render, WithoutASkyTheCameraBackgroundShows) {
    BuildScene();
    world->System<RenderSettings>().skybox = nullptr;
    EXPECT_TRUE(Near(Rows(DrawFrame(), 0, 4), {255, 0, 255}, 2));
}

TEST_F(Render, ThemeColoursReachSkyAndRim) {
    BuildScene();
    const Pixel before = Rows(DrawFrame(), 0, 4);
    // A theme recolours the shared materials; the next frame shows it.
    sky->SetColor("_Tint", {0.95f, 0.6f, 0.4f, 1.0f});
    boxMaterial->SetColor("_RimColor", {0.0f, 0.0f, 1.0f, 1.0f});
    const FramePixels after = DrawFrame();
    const Pixel top = Rows(after, 0, 4);
    EXPECT_GT(top.r, before.r + 40) << "the sky follows its tint";
    // The box's edge faces turn away from the camera: the rim colour shows there, not at its centre.
    const Pixel centre = At(after, kWidth / 2, kHeight / 2);
    EXPECT_GT(centre.r, centre.b);
}

TEST_F(Render, FogFadesTheFarGroundToTheFogColour) {
    BuildScene();
    world->System<RenderSettings>().skybox = nullptr;
    auto& settings = world->System<RenderSettings>();
    settings.fog = true;
    settings.fogColor = {0.9f, 0.9f, 0.9f, 1.0f};
    settings.fogStartDistance = 0.0f;
    settings.fogEndDistance = 30.0f;
    const FramePixels frame = DrawFrame();
    // Just below the horizon the ground is far away: nearly the fog colour. The nearest rows keep
    // their green.
    const Pixel horizon = At(frame, 20, kHeight / 2 + 3);
    const Pixel nearRows = Rows(frame, kHeight - 4, 4);
    EXPECT_TRUE(Near(horizon, {230, 230, 230}, 30)) << "far ground under fog";
    EXPECT_GT(nearRows.g, nearRows.r + 30);
}

bool SamePicture(const FramePixels& a, const FramePixels& b) {
    if (a.width != b.width || a.height != b.height) return false;
    for (size_t i = 0; i < a.rgba.size(); ++i)
        if (std::abs(a.rgba[i] - b.rgba[i]) > 1) return false;
    return true;
}

TEST_F(Render, WhatLiesOnASurfaceIsLeftOutWhereTheFogIsFullAndThePictureStaysTheSame) {
    BuildScene();
    auto& settings = world->System<RenderSettings>();
    settings.fog = true;
    settings.fogColor = {0.9f, 0.9f, 0.9f, 1.0f};
    settings.fogStartDistance = 0.0f;
    settings.fogEndDistance = 30.0f;
    // A long road of many pieces (cut into clusters) from the camera into the fog, and a mark on the
    // ground wholly beyond it.
    Mesh road;
    for (int i = 0; i < 2000; ++i) {
        const float z = -6.0f + static_cast<float>(i) * 0.1f;
        road.AddQuad({-1, 0.02f, z}, {-1, 0.02f, z + 0.1f}, {1, 0.02f, z + 0.1f}, {1, 0.02f, z}, {0, 1, 0},
                     {0.2f, 0.2f, 0.2f, 1});
    }
    auto roadMesh = std::make_shared<Mesh>(std::move(road));
    auto mark = std::make_shared<Mesh>(MakeBox({4.0f, 0.05f, 4.0f}, {1, 1, 1, 1}));
    for (const auto& [mesh, z] : {std::pair{roadMesh, 0.0f}, std::pair{mark, 60.0f}}) {
        GameObject& object = world->CreateObject("Road");
        AddRenderer(object, mesh, std::make_shared<Material>("Road"));
        object.transform().SetLocalPosition({0.0f, 0.0f, z});
    }
    const FramePixels whole = DrawFrame();
    const long long drawn = renderer->lastFrame().triangles;
    for (const auto& mesh : {roadMesh, mark}) {
        mesh->onSurface = true;
        mesh->Touch();
    }
    const FramePixels left = DrawFrame();
    const long long fewer = renderer->lastFrame().triangles;
    EXPECT_LT(fewer, drawn - 1000) << "the road's far clusters and the mark are not sent";
    EXPECT_GT(fewer, 200) << "the road before the fog's end is";
    EXPECT_TRUE(SamePicture(whole, left));
}

TEST_F(Render, TheSkyIsLeftOutOnlyWhereTheGroundHidesIt) {
    BuildScene();
    // A small ground whose far edge is in view, moved off the origin: past it the sky shows below
    // the horizon (magenta, the background, would show a missing sky).
    auto plane = std::make_shared<Mesh>(MakePlane(10.0f, 10.0f, {1, 1, 1, 1}));
    GameObject& ground2 = world->CreateObject("Small ground");
    AddRenderer(ground2, plane, ground);
    ground2.transform().SetLocalPosition({6.0f, 0.01f, 4.0f});
    ground2.transform().SetLocalScale({3.0f, 1.0f, 2.0f});
    for (const auto& renderer : world->FindObjectsOfType<MeshRenderer>())
        if (renderer->gameObject().name() == "Ground") renderer->gameObject().SetActive(false);
    const FramePixels drawnWhole = DrawFrame();
    plane->groundPlane = true;
    plane->Touch();
    const FramePixels leftOut = DrawFrame();
    EXPECT_TRUE(SamePicture(drawnWhole, leftOut));
    int background = 0;
    for (int y = 0; y < kHeight; ++y)
        for (int x = 0; x < kWidth; ++x)
            background += Near(At(leftOut, x, y), {255, 0, 255}, 8) ? 1 : 0;
    EXPECT_EQ(background, 0) << "the sky is drawn wherever the ground is not";
}

TEST_F(Render, APointLightLightsWhatIsNearItAndGoingOutTakesItsLightAway) {
    BuildScene();
    const Pixel before = At(DrawFrame(), kWidth / 2, kHeight / 2);
    GameObject& lamp = world->CreateObject("Lamp");
    auto& light = lamp.AddComponent<Light>();
    light.type = LightType::Point;
    light.color = {0.0f, 0.0f, 1.0f, 1.0f};
    light.intensity = 2.0f;
    light.range = 6.0f;
    lamp.transform().SetLocalPosition({0.0f, 2.0f, -2.5f});  // just before the box's front
    const Pixel lit = At(DrawFrame(), kWidth / 2, kHeight / 2);
    EXPECT_GT(lit.b, before.b + 15) << "the red box takes on blue";
    lamp.SetActive(false);
    EXPECT_TRUE(Near(At(DrawFrame(), kWidth / 2, kHeight / 2), before, 2));
}

TEST_F(Render, AShieldsTintAlphaSetsItsOpacity) {
    BuildScene();
    auto shield = std::make_shared<Material>("Shield", Color{1, 1, 1, 1});
    shield->blend = BlendMode::Alpha;
    shield->unlit = true;
    shield->SetColor("_TintColor", {0.0f, 0.0f, 1.0f, 0.5f});
    GameObject& bubble = world->CreateObject("Shield");
    AddRenderer(bubble, BuiltInMesh(PrimitiveShape::Cube), shield);
    bubble.transform().SetLocalPosition({0.0f, 2.0f, -3.0f});
    const Pixel behind = At(DrawFrame(), kWidth / 2, kHeight / 2);
    // Half the blue shield, half the red box (seen through both of the shield's faces: 3/4 blue).
    EXPECT_GT(behind.b, 120);
    EXPECT_GT(behind.r, 20);
    shield->SetColor("_TintColor", {0.0f, 0.0f, 1.0f, 0.0f});
    const Pixel clear = At(DrawFrame(), kWidth / 2, kHeight / 2);
    EXPECT_GT(clear.r, clear.b + 80) << "a fully faded shield shows nothing";
}

TEST_F(Render, ShadowsDarkenTheGroundUnderTheBox) {
    BuildScene();
    auto withShadows = std::make_shared<RenderPipelineAsset>();
    withShadows->mainLightShadows = true;
    world->FindWithTag("MainCamera")->transform().SetLocalPosition({0.0f, 12.0f, -6.0f});
    world->FindWithTag("MainCamera")->transform().LookAt({0.0f, 0.0f, 0.0f});
    world->Find("Sun")->transform().SetLocalRotation(EulerDegrees({90.0f, 0.0f, 0.0f}));  // straight down
    world->Find("Box")->transform().SetLocalPosition({0.0f, 3.0f, 0.0f});                 // floating
    world->Find("Box")->transform().SetLocalScale({2.0f, 0.5f, 2.0f});
    const FramePixels lit = DrawFrame();
    pipeline = withShadows;
    const FramePixels shaded = DrawFrame();
    // The camera looks at the ground straight under the box, which is in its shadow only when the
    // pipeline asks for shadows.
    const Pixel below = At(shaded, kWidth / 2, kHeight / 2 + 4);
    const Pixel before = At(lit, kWidth / 2, kHeight / 2 + 4);
    EXPECT_LT(below.g, before.g - 40) << "shadow under the box";
}

TEST_F(Render, ASurfaceShowsTheSideItsNormalsFace) {
    BuildScene();
    // The built-in quad faces -z (towards this camera) whatever order its corners were listed in.
    auto white = std::make_shared<Material>("White", Color{1, 1, 1, 1});
    white->unlit = true;
    GameObject& card = world->CreateObject("Card");
    AddRenderer(card, BuiltInMesh(PrimitiveShape::Quad), white);
    card.transform().SetLocalPosition({0.0f, 2.0f, -4.0f});
    EXPECT_TRUE(Near(At(DrawFrame(), kWidth / 2, kHeight / 2), {255, 255, 255}, 2)) << "its front";
    // Turned round, its back is culled and the red box shows.
    card.transform().SetLocalRotation(AngleAxisDegrees(180.0f, kWorldUp));
    const Pixel back = At(DrawFrame(), kWidth / 2, kHeight / 2);
    EXPECT_GT(back.r, back.g + 80) << "its back";
    // Mirrored by a negative scale, its front still faces the camera.
    card.transform().SetLocalRotation(IdentityRotation());
    card.transform().SetLocalScale({-1.0f, 1.0f, 1.0f});
    EXPECT_TRUE(Near(At(DrawFrame(), kWidth / 2, kHeight / 2), {255, 255, 255}, 2)) << "mirrored";
}

TEST_F(Render, RepeatedMeshesShareInstancedDrawsAndEditedMeshesReupload) {
    BuildScene();
    auto crate = std::make_shared<Mesh>(MakeBox(Vec3(0.5f), {1, 1, 1, 1}));
    for (int i = 0; i < 200; ++i) {
        GameObject& object = world->CreateObject("Crate");
        AddRenderer(object, crate, boxMaterial);
        object.transform().SetLocalPosition(
            {static_cast<float>(i % 20) - 10.0f, 0.25f, static_cast<float>(i / 20)});
    }
    DrawFrame();
    const RenderStats stats = renderer->lastFrame();
    EXPECT_GE(stats.instances, 150);
    // Ground, box, crates, sky: a handful of draws however many crates there are.
    EXPECT_LE(stats.drawCalls, 6);

    for (Vertex& v : crate->vertices)
        v.color = {0, 0, 1, 1};
    crate->Touch();
    DrawFrame();
    EXPECT_EQ(renderer->lastFrame().meshUploads, 1);
    DrawFrame();
    EXPECT_EQ(renderer->lastFrame().meshUploads, 0) << "an unchanged mesh stays on the GPU";
}

TEST_F(Render, AMeshOnlyDrawnLetsGoOfItsDataAndStillDrawsAfterLongUnseen) {
    BuildScene();
    auto scenery = std::make_shared<Mesh>(MakeBox(Vec3(1.0f), {0.1f, 0.2f, 0.9f, 1.0f}));
    scenery->drawOnly = true;
    GameObject& object = world->CreateObject("Scenery");
    AddRenderer(object, scenery, std::make_shared<Material>("Scenery"));
    object.transform().SetLocalPosition({0.0f, 2.0f, -4.0f});
    object.transform().SetLocalScale({2.0f, 2.0f, 2.0f});
    const Pixel shown = At(DrawFrame(), kWidth / 2, kHeight / 2);
    EXPECT_GT(shown.b, shown.r + 60) << "the blue box in front of the red one";
    EXPECT_TRUE(scenery->vertices.empty() && scenery->indices.empty()) << "the GPU's copy stands for it";

    // Out of sight for longer than the renderer keeps meshes no one draws, then back.
    object.SetActive(false);
    for (int i = 0; i < 400; ++i)
        world->Step(0.02f);
    object.SetActive(true);
    const Pixel back = At(DrawFrame(), kWidth / 2, kHeight / 2);
    EXPECT_EQ(renderer->lastFrame().meshUploads, 0);
    EXPECT_TRUE(Near(back, shown, 2)) << "drawn from the copy it kept";
}

TEST_F(Render, ASteadyFrameAllocatesNothing) {
    BuildScene();
    // Something of every kind a frame draws: instanced and transparent meshes, a texture, a point
    // light, particles and the UI.
    auto crate = std::make_shared<Mesh>(MakeBox(Vec3(0.5f)));
    auto glass = std::make_shared<Material>("Glass", Color{1, 1, 1, 0.5f});
    glass->blend = BlendMode::Alpha;
    for (int i = 0; i < 20; ++i) {
        GameObject& object = world->CreateObject("Crate");
        AddRenderer(object, crate, i % 4 == 0 ? glass : boxMaterial);
        object.transform().SetLocalPosition({static_cast<float>(i) - 10.0f, 0.25f, 4.0f});
    }
    boxMaterial->mainTexture = std::make_shared<Texture>(2, 2);
    GameObject& lamp = world->CreateObject("Lamp");
    lamp.AddComponent<Light>().type = LightType::Point;
    auto& sparks = world->CreateObject("Sparks").AddComponent<ParticleSystem>();
    sparks.rateOverTime = 50.0f;
    sparks.startLifetime = {0.5f, 0.5f};
    GameObject& canvas = world->CreateObject("Canvas");
    canvas.AddComponent<Canvas>().referenceResolution = {kWidth, kHeight};
    GameObject& panel = world->CreateObject("Panel", &canvas.transform());
    panel.AddComponent<RectTransform>().Place({0, 0}, {0, 0}, {100, 50});
    panel.AddComponent<Image>().color = {1, 1, 1, 1};

    for (int i = 0; i < 60; ++i) {  // the particles reach their steady count
        world->Step(0.02f);
        window->Swap();
    }
    testing::StartCountingAllocations();
    world->Step(0.02f);
    window->Swap();
    EXPECT_EQ(testing::StopCountingAllocations(), 0);
    EXPECT_GT(renderer->lastFrame().particles, 0);
    EXPECT_GE(renderer->lastFrame().instances, 20);
}

TEST_F(Render, CaptureFollowsTheWindowSizeAndWritesAPng) {
    BuildScene();
    // Any size draws, down to a single pixel, with or without a scaled or multisampled target.
    auto scaled = std::make_shared<RenderPipelineAsset>();
    scaled->renderScale = 0.5f;
    scaled->msaaSamples = 4;
    for (const RenderPipelineHandle& used : {pipeline, RenderPipelineHandle(scaled)}) {
        pipeline = used;
        for (const Vec2 size : {Vec2(1, 1), Vec2(3, 500)}) {
            window->Resize(static_cast<int>(size.x), static_cast<int>(size.y));
            window->PumpEvents(*world);
            const FramePixels tiny = DrawFrame();
            EXPECT_EQ(Vec2(tiny.width, tiny.height), size);
        }
    }
    window->Resize(200, 120);
    window->PumpEvents(*world);
    const FramePixels frame = DrawFrame();
    EXPECT_EQ(frame.width, 200);
    EXPECT_EQ(frame.height, 120);
    EXPECT_EQ(frame.rgba.size(), 200u * 120u * 4u);
    EXPECT_GT(Rows(frame, 0, 2).b, Rows(frame, 0, 2).r)
        << "the scaled, multisampled frame still shows the sky";

    const auto path = std::filesystem::temp_directory_path() / "tram_render_test.png";
    ASSERT_TRUE(WritePng(path.string(), frame));
    EXPECT_GT(std::filesystem::file_size(path), 100u);
    std::filesystem::remove(path);
    EXPECT_FALSE(WritePng("/nonexistent-folder/x.png", frame));
}

TEST_F(Render, TheHostTakesAScreenshotAtTheAskedTime) {
    BuildScene();
    const auto path = std::filesystem::temp_directory_path() / "tram_host_test.png";
    RunOptions run;
    run.screenshotPath = path.string();
    run.screenshotAt = 0.1;
    const RunResult result = RunWindow(*window, *world, run);
    EXPECT_TRUE(result.screenshotWritten);
    EXPECT_EQ(result.frames, 5) << "0.1 s at the fixed 0.02 s step";
    EXPECT_TRUE(std::filesystem::exists(path));
    std::filesystem::remove(path);
}

}  // namespace
}  // namespace platform
