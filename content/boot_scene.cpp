#include "content/boot_scene.h"

#include "content/ui_kit.h"
#include "game/ads/ad_manager.h"
#include "game/ads/max_mediation_controller.h"
#include "game/app/loading.h"
#include "platform/render/render_components.h"

namespace content {
namespace {

using namespace boot_scene;
using platform::GameObject;
using platform::TextAnchor;
using platform::Vec2;

constexpr const char* kPrivacyText =
    "Tram keeps your progress on this device and shows adverts to stay free. By playing, you agree to our "
    "privacy policy.";

void BuildBoot(platform::World& world, const BootSceneOptions& options) {
    // No 3D at all: the camera only clears to the sky.
    GameObject& camera = world.CreateObject(kCamera);
    camera.SetTag("MainCamera");
    camera.AddComponent<platform::Camera>().backgroundColor = palette::kSky;

    UiKit kit(world, options.assetsDir);
    platform::Canvas& canvas = kit.MakeCanvas(kCanvas);
    platform::Transform& at = canvas.transform();

    // The name, with a tram on a blue disc above it.
    platform::Image& badge = kit.MakeRounded(at, "GameBadge", {{0.5f, 0.5f}, {0.0f, 280.0f}, Vec2(200.0f)},
                                             palette::kPrimary, 100.0f);
    badge.raycastTarget = false;
    kit.MakeIcon(badge.transform(), "GameBadge Icon", Icon::Tram, {{0.5f, 0.5f}, {0.0f, 0.0f}, Vec2(140.0f)});
    kit.MakeText(at, kTitle, "TRAM", {{0.5f, 0.5f}, {0.0f, 90.0f}, {1200.0f, 200.0f}}, 180.0f, palette::kInk);

    GameObject& loader = world.CreateObject("BootLoader");
    auto& bar = loader.AddComponent<game::LoadingBar>();
    platform::Image& fill =
        kit.MakeBar(at, kLoadingBar, {{0.5f, 0.5f}, {0.0f, -60.0f}, {700.0f, 36.0f}}, options.startFill,
                    palette::kPrimary, platform::Color{1.0f, 1.0f, 1.0f, 0.75f});
    bar.fill = fill.Self();
    bar.customLoadingTime = options.loadingTime > 0.0f;
    bar.loadingTime = options.loadingTime;
    bar.startFill = options.startFill;

    // The privacy card, at the bottom: the bar goes on filling whether or not the player accepts.
    platform::Image& card = kit.MakeCard(at, kPrivacy, {{0.5f, 0.0f}, {0.0f, 40.0f}, {1320.0f, 230.0f}});
    platform::Text& text = kit.MakeText(card.transform(), "PrivacyPolicy Text", kPrivacyText,
                                        {{0.0f, 0.5f}, {48.0f, 0.0f}, {860.0f, 180.0f}}, type_size::kBody,
                                        palette::kInk, TextAnchor::MiddleLeft, false);
    text.wrap = true;
    platform::Button& accept = kit.MakePillButton(
        card.transform(), kAcceptButton, "ACCEPT",
        {{1.0f, 0.5f}, {-40.0f, 0.0f}, {320.0f, control_size::kButtonHeight}}, palette::kSuccess);
    accept.AddHandler("LoadingBar.AcceptPolicy",
                      [bar = platform::Ref<game::LoadingBar>(bar.Self())] { bar->AcceptPolicy(); });
    bar.privacyPolicy = card.gameObject().AsRef();
    // Upright, the card is narrower and taller: the words above the button.
    constexpr Vec2 kUprightCard{1000.0f, 420.0f};
    platform::UiPlacement upright = platform::UiPlacement::At({0.5f, 0.0f}, {0.0f, 40.0f}, kUprightCard);
    upright.sprite = kit.RoundedSprite(kUprightCard, control_size::kCardRadius);
    kit.UprightPlacement(card.gameObject(), upright);
    kit.Upright(text.gameObject(), {{0.5f, 1.0f}, {0.0f, -32.0f}, {900.0f, 220.0f}});
    kit.Upright(accept.gameObject(), {{0.5f, 0.0f}, {0.0f, 40.0f}, {320.0f, control_size::kButtonHeight}});

    // The ad facade lives from here on for the whole run; the copy a later boot would bring removes
    // itself. Its debug console starts hidden.
    GameObject& ads = world.CreateObject(kAdManager);
    GameObject& console = world.CreateObject(kDebugConsole, &ads.transform());
    auto& consoleCanvas = console.AddComponent<platform::Canvas>();
    consoleCanvas.sortOrder = 100;
    kit.MakeText(console.transform(), "InGameDebugConsole Text", "Debug console",
                 {{0.0f, 1.0f}, {24.0f, -24.0f}, {800.0f, 48.0f}}, type_size::kSmallest, palette::kInk,
                 TextAnchor::MiddleLeft, false);
    auto& facade = ads.AddComponent<game::AdManager>();
    facade._InGameDebugConsole = console.AsRef();
    // The mediation controller lives on the facade's object, so it survives scene loads with it.
    facade.maxMediation = ads.AddComponent<game::MaxMediationController>().Self();
}

}  // namespace

void RegisterBootScene(platform::World& world, const BootSceneOptions& options) {
    world.scenes().AddScene(kBootScene, "Boot", [options](platform::World& w) { BuildBoot(w, options); });
}

}  // namespace content
