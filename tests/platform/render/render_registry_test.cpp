#include <gtest/gtest.h>

#include <vector>

#include "platform/core/random.h"
#include "platform/render/render_components.h"

namespace platform {
namespace {

// What a find by type reports, kept to the enabled ones: what frames drew before the registry.
std::vector<MeshRenderer*> FoundEnabled(const World& world) {
    std::vector<MeshRenderer*> found;
    for (const auto& renderer : world.FindObjectsOfType<MeshRenderer>())
        if (renderer->enabled()) found.push_back(renderer.get());
    return found;
}

TEST(RenderRegistry, HoldsWhatAFindByTypeFindsEnabledInCreationOrder) {
    World world;
    Random random(7);
    // Parents and children, so that deactivating a parent hides renderers further down.
    std::vector<Ref<GameObject>> objects;
    for (int i = 0; i < 24; ++i) {
        Transform* parent = i >= 4 ? &objects[static_cast<size_t>(i % 4)]->transform() : nullptr;
        GameObject& object = world.CreateObject("Object", parent);
        object.AddComponent<MeshRenderer>();
        if (i % 3 == 0) object.AddComponent<MeshRenderer>();
        objects.emplace_back(object.Cell(), &object);
    }
    const std::vector<Ref<MeshRenderer>> all = world.FindObjectsOfType<MeshRenderer>();
    const int last = static_cast<int>(all.size()) - 1;

    auto& registry = world.System<RenderRegistry>();
    for (int round = 0; round < 300; ++round) {
        const int action = random.Range(0, 3);
        if (action == 0) {
            if (MeshRenderer* renderer = all[static_cast<size_t>(random.Range(0, last))].get())
                renderer->SetEnabled(!renderer->enabled());
        } else if (action == 1) {
            if (GameObject* object = objects[static_cast<size_t>(random.Range(0, 23))].get())
                object->SetActive(!object->activeSelf());
        } else {
            // Now and then a child goes at the frame's end.
            if (action == 3 && round % 8 == 0)
                if (GameObject* object = objects[static_cast<size_t>(random.Range(4, 23))].get())
                    world.Destroy(*object);
            world.Step(0.02f);
        }
        ASSERT_EQ(registry.renderers.items(), FoundEnabled(world)) << "after action " << round;
    }
}

TEST(RenderRegistry, TheMainCameraIsTheFirstEnabledOneTaggedSo) {
    World world;
    auto camera = [&](const char* name, const char* tag) -> Camera& {
        GameObject& object = world.CreateObject(name);
        object.SetTag(tag);
        return object.AddComponent<Camera>();
    };
    camera("Minimap", "Untagged");
    Camera& first = camera("First", "MainCamera");
    Camera& second = camera("Second", "MainCamera");
    EXPECT_EQ(Camera::Main(world).get(), &first);
    first.SetEnabled(false);
    EXPECT_EQ(Camera::Main(world).get(), &second);
    first.SetEnabled(true);  // enabled again after the second, it still comes first
    EXPECT_EQ(Camera::Main(world).get(), &first);
    second.gameObject().SetActive(false);
    world.Destroy(first.gameObject());
    world.Step(0.02f);
    EXPECT_FALSE(Camera::Main(world));
}

// A camera with a smallest view across widens its vertical angle only on a screen too narrow for it.
TEST(CameraLens, ANarrowScreenWidensTheVerticalAngleToKeepTheViewAcross) {
    World world;
    Camera& lens = world.CreateObject("Lens").AddComponent<Camera>();
    lens.fieldOfView = 55.0f;
    struct Case {
        float minAcross, aspect, expected;
    };
    for (const Case c :
         {Case{0.0f, 0.45f, 55.0f}, Case{46.0f, 16.0f / 9.0f, 55.0f},
          // 2·atan(tan(23°) / 0.45) and 2·atan(tan(23°) / 0.75)
          Case{46.0f, 0.45f, 86.66f}, Case{46.0f, 0.75f, 59.02f}, Case{179.0f, 0.01f, 179.0f}}) {
        lens.minHorizontalFieldOfView = c.minAcross;
        EXPECT_NEAR(lens.VerticalFieldOfView(c.aspect), c.expected, 0.1f)
            << c.minAcross << " at " << c.aspect;
    }
}

}  // namespace
}  // namespace platform
