// The UI's per-frame cost on a menu-sized tree: the draw list the renderer reads, and the event
// system's hit-testing while the pointer moves over the controls.

#include "platform/input/input.h"
#include "platform/ui/controls.h"
#include "platform/ui/event_system.h"
#include "platform/ui/text.h"
#include "platform/ui/ui_draw_list.h"

#include <benchmark/benchmark.h>

#include <memory>
#include <string>

namespace {

using namespace platform;

// Three panels, each a background with eight labelled buttons, two sliders and a title: about the
// size of the game's menus, settings and garage together.
struct MenuScene {
    World world;
    // Loaded while the members initialise, so it is ready before the constructor body makes the
    // first label; all 27 labels use it.
    std::shared_ptr<Font> font = Font::Load(std::string(TRAM_SOURCE_DIR) + "/assets/fonts/DejaVuSans.ttf");

    // Makes 67 objects: the canvas, 39 images (13 a panel: its background, eight buttons, two
    // sliders and their fills) and 27 labels (nine a panel). Parents come before their children,
    // since Box and Label take the parent by reference.
    MenuScene() {
        world.System<Input>().SetScreenSize({1280.0f, 720.0f});
        GameObject& canvas = world.CreateObject("Canvas");
        canvas.AddComponent<Canvas>();
        for (int p = 0; p < 3; ++p) {
            GameObject& panel = Box("Panel" + std::to_string(p), canvas.transform(),
                                    {640.0f * float(p), 0.0f}, {600.0f, 1000.0f});
            Label(panel, "Panel title " + std::to_string(p), 60.0f);
            for (int b = 0; b < 8; ++b) {
                GameObject& button =
                    Box("Button", panel.transform(), {50.0f, 100.0f + 90.0f * float(b)}, {500.0f, 80.0f});
                button.AddComponent<Button>();
                Label(button, "Button " + std::to_string(b), 40.0f);
            }
            // The eighth button spans 730 to 810 and the sliders 850 to 880 and 900 to 930, so the
            // controls do not overlap and stay inside the 1000-unit panel.
            for (int s = 0; s < 2; ++s) {
                GameObject& slider =
                    Box("Slider", panel.transform(), {50.0f, 850.0f + 50.0f * float(s)}, {500.0f, 30.0f});
                Slider& control = slider.AddComponent<Slider>();
                GameObject& fill = Box("Fill", slider.transform(), {0.0f, 0.0f}, {0.0f, 0.0f});
                fill.GetComponent<RectTransform>()->Stretch();
                control.fillRect = fill.GetComponent<RectTransform>();
                control.SetValue(0.5f);
            }
        }
    }

    GameObject& Box(const std::string& name, Transform& parent, Vec2 position, Vec2 size) {
        GameObject& object = world.CreateObject(name, &parent);
        object.AddComponent<RectTransform>().Place({0.0f, 0.0f}, position, size);
        object.AddComponent<Image>();
        return object;
    }
    void Label(GameObject& parent, const std::string& text, float size) {
        GameObject& object = world.CreateObject("Label", &parent.transform());
        object.AddComponent<RectTransform>().Stretch();
        Text& label = object.AddComponent<Text>();
        label.font = font;
        label.text = text;
        label.fontSize = size;
        label.alignment = TextAnchor::MiddleCenter;
    }
};

void BM_UiDrawList(benchmark::State& state) {
    // Scene and list are made before the loop and so stay out of the timing; with no Step between
    // passes, each one builds from the same tree.
    MenuScene scene;
    UiDrawList list;
    for (auto _ : state) {
        BuildUiDrawList(scene.world, {1280.0f, 720.0f}, list);
        benchmark::DoNotOptimize(list.vertices.data());
    }
    state.counters["triangles"] = double(list.triangleCount());
    state.counters["batches"] = double(list.batches.size());
}
BENCHMARK(BM_UiDrawList)->Unit(benchmark::kMicrosecond);

void BM_UiPointerFrame(benchmark::State& state) {
    MenuScene scene;
    Input& input = scene.world.System<Input>();
    float x = 0.0f;
    for (auto _ : state) {
        // Moves 7 units a frame from 0 to 1281, the first value past the 1280 width, then starts
        // again at 0: a sweep of 184 frames at half the screen's height.
        x = x > 1280.0f ? 0.0f : x + 7.0f;
        input.PointerMove({x, 360.0f});
        // The move comes first so that this step sees the new position; the time covers the whole
        // world step, not the hit-testing alone.
        scene.world.Step(0.02f);
    }
}
BENCHMARK(BM_UiPointerFrame)->Unit(benchmark::kMicrosecond);

}  // namespace
