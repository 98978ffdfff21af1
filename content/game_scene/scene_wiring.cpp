/*
 * Holds the helpers the game scene's panel builders share: some attach named handlers to buttons,
 * others make common pieces of UI. The handlers keep refs by value and follow them at the click,
 * so they do not depend on the SceneWiring outliving the build. A panel usually starts with
 * MakeScreen, gets its card from MakeModalCard, and then has its buttons wired one handler at a
 * time.
 */
#include "content/game_scene/scene_wiring.h"

#include "game/flow/panel_trace.h"
#include "game/settings/panel_appear.h"
#include "game/settings/press_bounce.h"

namespace content::game_scene {

using platform::TextAnchor;

// The check keeps a button to one PressBounce, but the sound handler is added on each call, so
// call this once per button.
void ClickSound(platform::Button& button, const SceneWiring& wiring) {
    // Every button that clicks also gives under the finger.
    if (!button.gameObject().GetComponent<game::PressBounce>())
        button.gameObject().AddComponent<game::PressBounce>();
    WIRE_OPERATION_WITH(button, SoundManager, wiring.sound, buttonClickSound, kClickSound);
}

// Can be used several times on one button, for instance to hide one panel and show another. The
// target is not checked here, so it must be valid when the click comes.
void SetActiveOnClick(platform::Button& button, Ref<GameObject> target, bool active) {
    button.AddHandler("GameObject.SetActive", [target, active] { target->SetActive(active); });
}

void NameOperation(platform::Button& button, std::string operation) {
    // The empty handler does no work; it is there to carry the name.
    button.AddHandler(std::move(operation), [] {});
}

void ReloadGameSceneOnClick(platform::Button& button, const SceneWiring& wiring) {
    WIRE_OPERATION_WITH(button, LevelLoader, wiring.loader, LoadLevel, 1);
}

void TracePanel(GameObject& panel, std::string fieldName) {
    panel.AddComponent<game::PanelTrace>().panelName = std::move(fieldName);
}

platform::Text& MakeBalance(UiKit& kit, Transform& parent, const std::string& name, UiBox box) {
    platform::Image& plate = kit.MakePlate(parent, name, box);
    // Leaves 12 units above and below the coin. In a 300 by 80 box the coin is 56, the amount
    // starts at 88 and is 188 wide, which leaves 24 at the right. The box must be more than 32
    // wider than it is tall, or no room is left for the amount.
    const float coin = box.size.y - 24.0f;
    kit.MakeCoin(plate.transform(), name + " Coin", {{0.0f, 0.5f}, {12.0f, 0.0f}, Vec2(coin)});
    return kit.MakeText(plate.transform(), name + " Amount", "0",
                        {{0.0f, 0.5f}, {coin + 32.0f, 0.0f}, {box.size.x - coin - 56.0f, box.size.y}},
                        type_size::kHud, palette::kWhite, TextAnchor::MiddleLeft);
}

platform::Button& MakeCaptionedButton(UiKit& kit, Transform& parent, const std::string& name, Icon icon,
                                      const std::string& caption, Vec2 position, Vec2 anchor,
                                      platform::Color color) {
    const float side = control_size::kIconButton;
    platform::Button& button = kit.MakeIconButton(parent, name, icon, {anchor, position, Vec2(side)}, color);
    // The plate follows the measured caption with 18 units to spare on either side, but is never
    // narrower than the button. As the button's child it moves along with it.
    const float width = kit.font(true)->MeasureWidth(caption, type_size::kSmallest) + 36.0f;
    platform::Image& plate = kit.MakePlate(button.transform(), name + " Caption",
                                           {{0.5f, 0.0f}, {0.0f, -58.0f}, {std::max(width, side), 50.0f}});
    kit.MakeText(plate.transform(), name + " Caption Text", caption,
                 {{0.5f, 0.5f}, {0.0f, 0.0f}, {width, 50.0f}}, type_size::kSmallest, palette::kWhite);
    return button;
}

Ref<platform::PositionTween> SlideIn(GameObject& object, Vec2 offset, float delay) {
    auto rect = object.GetComponent<platform::RectTransform>();
    auto& tween = object.AddComponent<platform::PositionTween>();
    // The resting place is read now, so position the object before calling this. Resting at (0,
    // 40) with an offset of (0, -200), it travels from (0, -160) to (0, 40).
    const Vec2 rest = rect->anchoredPosition;
    tween.from = platform::Vec3(rest + offset, 0.0f);
    tween.to = platform::Vec3(rest, 0.0f);
    tween.duration = 0.35f;
    tween.delay = delay;
    tween.ease = platform::Ease::OutCubic;
    tween.SetTarget2D([rect] { return rect->anchoredPosition; },
                      [rect](Vec2 at) { rect->anchoredPosition = at; });
    return tween.Self();
}

GameObject& MakeScreen(UiKit& kit, Transform& parent, const std::string& name, bool shown) {
    GameObject& screen = kit.world().CreateObject(name, &parent);
    screen.AddComponent<platform::RectTransform>().Stretch();
    screen.SetActive(shown);
    return screen;
}

platform::Image& MakeModalCard(UiKit& kit, GameObject& screen, const std::string& name, Vec2 size) {
    // Upright, a wide card shrinks to keep a margin on either side.
    constexpr float kUprightWidest = 1000.0f;
    platform::Image& veil = kit.MakeVeil(screen.transform(), name + " Veil");
    constexpr float kReferenceHeight = 1080.0f;
    // Offsets are from the screen's centre. The free height is 1080 - 144 - 258 = 678: a 670 card
    // fits and sits at (144 - 258) / 2 = -57, midway between the strips. A 780 card does not, so
    // it gets 144 + 390 - 540 = -6, which puts its lower edge exactly at 144.
    const float between = (kBannerClearance - kHudClearance) * 0.5f;
    const float aboveBanner = kBannerClearance + size.y * 0.5f - kReferenceHeight * 0.5f;
    const float y = size.y <= kReferenceHeight - kBannerClearance - kHudClearance ? between : aboveBanner;
    platform::Image& card = kit.MakeCard(screen.transform(), name, {{0.5f, 0.5f}, {0.0f, y}, size});
    // Only wider cards get a separate upright box; one 1160 wide is scaled by 1000 / 1160, about
    // 0.86.
    if (size.x > kUprightWidest)
        kit.Upright(card.gameObject(), {{0.5f, 0.5f}, {0.0f, 0.0f}, size}, kUprightWidest / size.x);
    card.gameObject().AddComponent<game::PanelAppear>().veil = veil.Self();
    return card;
}

}  // namespace content::game_scene
