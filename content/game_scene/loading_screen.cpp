/*
 * Makes the scene loader and, in a later step, the screen it shows. The loader must already be in
 * the wiring when Build runs, since Build dereferences it to hand over the hidden screen and the
 * slider. The bar is built apart from the screen, as a track whose child is the fill.
 */
#include "content/game_scene/loading_screen.h"

namespace content::game_scene::loading_screen {

Ref<game::LevelLoader> MakeLoader(platform::World& world) {
    return world.CreateObject(kLoader).AddComponent<game::LevelLoader>().Self();
}

platform::Slider& MakeProgressSlider(UiKit& kit, Transform& parent, const char* name, UiBox box) {
    // The corner radius is half the height, so the ends are half circles: a bar 36 high gets a
    // radius of 18.
    platform::Image& track =
        kit.MakeRounded(parent, name, box, platform::Color{1.0f, 1.0f, 1.0f, 0.7f}, box.size.y * 0.5f);
    track.raycastTarget = false;
    auto& slider = track.gameObject().AddComponent<platform::Slider>();
    slider.interactable = false;
    slider.transition = platform::Transition::None;
    GameObject& fill = kit.world().CreateObject(std::string(name) + " Fill", &track.transform());
    auto& rect = fill.AddComponent<platform::RectTransform>();
    rect.Stretch();
    auto& image = fill.AddComponent<platform::Image>();
    // The fill shares the track's rounded sprite, so both have the same ends.
    image.sprite = track.sprite;
    image.color = palette::kPrimary;
    image.raycastTarget = false;
    slider.fillRect = rect.Self();
    // Zero is set without raising the change event, then synced to the fill rect so that the bar
    // starts out empty.
    slider.SetValueWithoutNotify(0.0f);
    slider.SyncVisuals();
    return slider;
}

void Build(const SceneWiring& wiring) {
    UiKit& kit = wiring.kit;
    GameObject& screen = MakeScreen(kit, wiring.canvas, kPanel, false);
    TracePanel(screen, "loadingScreen");
    screen.AddComponent<platform::Image>().color = palette::kSky;  // catches every press while it shows
    kit.MakeIcon(screen.transform(), "LoadingScreen Icon", Icon::Tram,
                 {{0.5f, 0.5f}, {0.0f, 160.0f}, Vec2(160.0f)}, palette::kPrimary);
    kit.MakeText(screen.transform(), "LoadingScreen Text", "LOADING",
                 {{0.5f, 0.5f}, {0.0f, 20.0f}, {800.0f, 110.0f}}, type_size::kTitle, palette::kInk);
    platform::Slider& slider = MakeProgressSlider(kit, screen.transform(), kSlider,
                                                  {{0.5f, 0.5f}, {0.0f, -110.0f}, {700.0f, 36.0f}});

    game::LevelLoader& loader = *wiring.loader;
    loader.loadingScreen = screen.AsRef();
    loader.slider = slider.Self();
}

}  // namespace content::game_scene::loading_screen
