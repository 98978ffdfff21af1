/*
 * Checks the choice of render pipeline by device memory, and a diagnostic component that logs the
 * skinned meshes below its object. Both do their work in the first step after being created, so
 * the tests set up devices and objects first, step once, and read the result. The log is compared
 * as one whole text, so order, indentation and line breaks count too.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "game/settings/render_pipeline_settings.h"
#include "game/settings/test.h"
#include "platform/core/log.h"
#include "platform/device/device.h"
#include "platform/render/skinned_mesh_renderer.h"
#include "platform/scene/service.h"
#include "platform/scene/world.h"

namespace game {
namespace {

TEST(RenderPipelineSettings, UpTo3500MbTakesTheDefaultAboveTheOverrideForEngineAndQualityLevel) {
    struct Case {
        int memoryMb;
        bool expectOverride;
    };
    // The middle two rows pin the limit: 3500 MB still takes the default asset, and 3501 MB is the
    // first to take the override.
    for (const Case c : {Case{1024, false}, Case{3500, false}, Case{3501, true}, Case{16384, true}}) {
        platform::DeviceOverrides overrides;
        overrides.memoryMb = c.memoryMb;
        platform::Device device(overrides);  // outlives the world it is attached to
        platform::World world;
        platform::ServiceOf<platform::Device>(world).Attach(device);
        world.Build([&] {
            auto& settings =
                world.CreateObject("RenderPipelineSettings").AddComponent<RenderPipelineSettings>();
            settings.defaultRenderPipelineAsset = MobileRenderPipeline();
            settings.overrideRenderPipelineAsset = HighEndRenderPipeline();
        });
        world.Step(0.02f);
        // The expected asset comes from a second call to the same function, so the comparison
        // relies on repeated calls returning equal assets.
        const auto expected = c.expectOverride ? HighEndRenderPipeline() : MobileRenderPipeline();
        EXPECT_EQ(device.Graphics().defaultRenderPipeline, expected) << c.memoryMb;
        EXPECT_EQ(device.Quality().renderPipeline, expected) << c.memoryMb;
    }
}

// Inside a TEST body `Test` names the fixture base, hence game::Test.
TEST(TestDiagnostic, OnAnObjectWithoutSkinnedMeshesLogsHelloThenAnEmptyWarning) {
    platform::World world;
    platform::LogCapture log;
    world.CreateObject("Diagnostics").AddComponent<game::Test>();
    world.Step(0.02f);
    EXPECT_EQ(log.Text(), "warning: hello\nwarning: \n");
}

// Names appear parent first, going down through the children, with blend shapes indented below
// their mesh. Jaw has no renderer and adds no line, but the search still passes through it to
// reach Tongue.
TEST(TestDiagnostic, ListsTheSkinnedMeshesOfItsObjectAndActiveChildrenWithTheirBlendShapesInOneWarning) {
    platform::World world;
    platform::LogCapture log;
    const auto mesh = [](std::vector<std::string> names) {
        auto m = std::make_shared<platform::SkinnedMesh>();
        m->blendShapeNames = std::move(names);
        return m;
    };
    world.Build([&] {
        platform::GameObject& monster = world.CreateObject("Monster");
        monster.AddComponent<game::Test>();
        monster.AddComponent<platform::SkinnedMeshRenderer>().sharedMesh = mesh({"Smile", "Blink"});
        platform::GameObject& jaw = world.CreateObject("Jaw", &monster.transform());
        world.CreateObject("Tongue", &jaw.transform())
            .AddComponent<platform::SkinnedMeshRenderer>()
            .sharedMesh = mesh({"Out"});
        // An inactive child is left out along with its blend shapes, so "Never" must not turn up
        // in the log.
        platform::GameObject& hidden = world.CreateObject("Hidden", &monster.transform());
        hidden.AddComponent<platform::SkinnedMeshRenderer>().sharedMesh = mesh({"Never"});
        hidden.SetActive(false);
        // This renderer has no mesh assigned. It is still listed by name, just without blend
        // shapes, and the missing mesh must not break the walk.
        world.CreateObject("Hair", &monster.transform()).AddComponent<platform::SkinnedMeshRenderer>();
    });
    world.Step(0.02f);
    // The listed lines each bring their own line break and the log adds one more after the
    // message, hence the empty line at the end.
    EXPECT_EQ(log.Text(),
              "warning: hello\nwarning: Monster\n    Smile\n    Blink\nTongue\n    Out\nHair\n\n");
}

}  // namespace
}  // namespace game
