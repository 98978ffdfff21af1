#include "content/game_scene/main_menu.h"

#include "platform/render/animator.h"
#include "platform/tween/position_tween.h"

namespace content::game_scene::main_menu {
namespace {

constexpr float kEdge = 48.0f;            // margin to the screen's edges
constexpr float kSlideDistance = 760.0f;  // how far off-screen the side buttons start, either way up

// Upright, the side columns close in above the hint, two buttons a row: the columns' centres.
constexpr Vec2 kUprightLeft{-200.0f, 760.0f};
constexpr Vec2 kUprightRight{200.0f, 760.0f};
constexpr float kUprightStep = 260.0f;  // between the rows

// A column of buttons at one side of the screen, its rest position centred on that edge; upright, at
// `upright` (its centre) from the bottom's middle. The column slides inside a dock that carries the
// placement, so the slide's positions hold in either layout.
GameObject& SideColumn(UiKit& kit, Transform& parent, const char* name, float side, float y, float height,
                       Vec2 upright) {
    GameObject& dock = kit.world().CreateObject(std::string(name) + " Dock", &parent);
    const float x =
        side < 0.5f ? kEdge + control_size::kIconButton * 0.5f : -kEdge - control_size::kIconButton * 0.5f;
    dock.AddComponent<platform::RectTransform>().Place({side, 0.5f}, {x, y},
                                                       {control_size::kIconButton, height});
    platform::UiPlacement row =
        platform::UiPlacement::At({0.5f, 0.0f}, upright, {control_size::kIconButton, height});
    row.pivot = {0.5f, 0.5f};
    kit.UprightPlacement(dock, row);
    GameObject& column = kit.world().CreateObject(name, &dock.transform());
    column.AddComponent<platform::RectTransform>().Stretch();
    return column;
}

// A captioned button of a column, at `position` in it, `upright` on an upright screen.
platform::Button& ColumnButton(const SceneWiring& wiring, GameObject& column, const char* name, Icon icon,
                               const char* caption, Vec2 position, Vec2 upright, platform::Color color) {
    platform::Button& button = MakeCaptionedButton(wiring.kit, column.transform(), name, icon, caption,
                                                   position, {0.5f, 0.5f}, color);
    wiring.kit.Upright(button.gameObject(), {{0.5f, 0.5f}, upright, Vec2(control_size::kIconButton)});
    ClickSound(button, wiring);
    return button;
}

// The hint breathes: a little larger and back, once every 1.2 s.
void Pulse(GameObject& object) {
    platform::AnimationClip clip("Pulse");
    clip.loop = true;
    const platform::AnimationCurve scale{{0.0f, 1.0f}, {0.6f, 1.07f}, {1.2f, 1.0f}};
    clip.AddTransformCurve("", platform::TransformChannel::ScaleX, scale);
    clip.AddTransformCurve("", platform::TransformChannel::ScaleY, scale);
    auto& animator = object.AddComponent<platform::Animator>();
    animator.AddState("Pulse", std::move(clip));
}

// "LEVEL N" above the current and the next level in circles joined by a bar.
void LevelProgress(const SceneWiring& wiring, Transform& parent) {
    UiKit& kit = wiring.kit;
    platform::Image& card =
        kit.MakeCard(parent, kLevelProgress, {{0.5f, 1.0f}, {0.0f, -kEdge}, {600.0f, 236.0f}});
    card.raycastTarget = false;
    // Upright, beneath the balance.
    kit.Upright(card.gameObject(), {{0.5f, 1.0f}, {0.0f, -kEdge - 124.0f}, {600.0f, 236.0f}});
    platform::Text& label =
        kit.MakeText(card.transform(), kLevelLabel, "LEVEL 1",
                     {{0.5f, 1.0f}, {0.0f, -22.0f}, {540.0f, 72.0f}}, type_size::kButton, palette::kInk);

    constexpr float kCircle = 104.0f, kApart = 340.0f;
    kit.MakeBar(card.transform(), "MenuLevelBar",
                {{0.5f, 0.0f}, {0.0f, 30.0f + kCircle * 0.5f - 12.0f}, {kApart - kCircle + 16.0f, 24.0f}},
                0.5f);
    const auto circle = [&](const char* name, float x, platform::Color fill,
                            platform::Color ink) -> platform::Text& {
        platform::Image& disc =
            kit.MakeRounded(card.transform(), std::string(name) + " Circle",
                            {{0.5f, 0.0f}, {x, 30.0f}, platform::Vec2(kCircle)}, fill, kCircle * 0.5f);
        disc.raycastTarget = false;
        return kit.MakeText(disc.transform(), name, "1",
                            {{0.5f, 0.5f}, {0.0f, 0.0f}, platform::Vec2(kCircle)}, type_size::kHud, ink);
    };
    platform::Text& current = circle(kCurrentLevel, -kApart * 0.5f, palette::kPrimary, palette::kWhite);
    platform::Text& next = circle(kNextLevel, kApart * 0.5f, palette::kTrack, palette::kInk);

    game::GamePlay& game = *wiring.gamePlay;
    game.levelProgressMainMenu = card.gameObject().AsRef();
    game::SelectionManager& selection = *wiring.selection;
    selection.levelNoMenu = label.Self();
    selection.currentLevel = current.Self();
    selection.nextLevel = next.Self();
}

}  // namespace

GameObject& MakePanel(const SceneWiring& wiring) {
    UiKit& kit = wiring.kit;
    // Shown with the menu and gone once the run starts: a soft shade under the top bar, so the
    // level display and the balance read over a bright sky.
    GameObject& shade = kit.world().CreateObject(kShade, &wiring.canvas);
    auto& band = shade.AddComponent<platform::RectTransform>();
    band.anchorMin = {0.0f, 1.0f};
    band.anchorMax = {1.0f, 1.0f};
    band.pivot = {0.5f, 1.0f};
    band.sizeDelta = {0.0f, 340.0f};
    kit.UprightPlacement(shade,
                         {{0.0f, 1.0f}, {1.0f, 1.0f}, {0.5f, 1.0f}, {0.0f, 0.0f}, {0.0f, 480.0f}, 1.0f});
    auto& image = shade.AddComponent<platform::Image>();
    image.sprite = kit.ShadeSprite();
    image.color = platform::Color{0.0f, 0.0f, 0.0f, 0.30f};
    image.raycastTarget = false;
    TracePanel(shade, "dummyPanel");
    wiring.gamePlay->dummyPanel = shade.AsRef();
    return MakeScreen(kit, wiring.canvas, kPanel, true);
}

Built Build(const SceneWiring& wiring, GameObject& panel, Ref<GameObject> garage) {
    UiKit& kit = wiring.kit;
    game::GamePlay& game = *wiring.gamePlay;
    Built built;

    TracePanel(panel, "mainMenu");
    game.mainMenu = panel.AsRef();
    wiring.selection->mainMenu = panel.AsRef();
    Transform& at = panel.transform();

    LevelProgress(wiring, at);
    built.balance = MakeBalance(kit, at, kBalance, {{1.0f, 1.0f}, {-kEdge, -kEdge}, {320.0f, 100.0f}}).Self();

    // Holding anywhere starts the run; the hint says so in the lower third.
    platform::Image& hint = kit.MakePlate(at, kTapToPlay, {{0.5f, 0.0f}, {0.0f, 150.0f}, {700.0f, 120.0f}});
    kit.MakeIcon(hint.transform(), "TapToPlay Icon", Icon::Play, {{0.0f, 0.5f}, {40.0f, 0.0f}, Vec2(64.0f)});
    kit.MakeText(hint.transform(), "TapToPlay Text", "HOLD TO DRIVE",
                 {{0.5f, 0.5f}, {36.0f, 0.0f}, {560.0f, 120.0f}}, type_size::kButton, palette::kWhite);
    Pulse(hint.gameObject());
    game.tapToPlay = hint.gameObject().AsRef();

    // Left: the garage and the free coins; right: settings and more games. Each column slides in
    // from its edge when the menu opens and out when the run starts.
    GameObject& trams = SideColumn(kit, at, kTramsSlide, 0.0f, 0.0f, 520.0f, kUprightLeft);
    platform::Button& garageButton = ColumnButton(wiring, trams, kGarageButton, Icon::Tram, "GARAGE",
                                                  {0.0f, 100.0f}, {0.0f, 0.0f}, palette::kPrimary);
    // The garage panel first: with it showing, opening the garage keeps the level and the tram,
    // hidden, for the way back.
    SetActiveOnClick(garageButton, garage, true);
    WIRE_OPERATION(garageButton, GamePlay, wiring.gamePlay, StoreBtn);
    WIRE_OPERATION(garageButton, SelectionManager, wiring.selection, instantiateTramSelection);
    SetActiveOnClick(garageButton, panel.AsRef(), false);
    game.tramsBtnSlide = SlideIn(trams, {-kSlideDistance, 0.0f}, 0.0f);

    GameObject& coinsColumn =
        SideColumn(kit, at, kStoreSlide, 0.0f, -180.0f, 260.0f, kUprightLeft - Vec2(0.0f, kUprightStep));
    platform::Button& freeCoins = ColumnButton(wiring, coinsColumn, kFreeCoinsButton, Icon::Video,
                                               "FREE COINS", {0.0f, 20.0f}, {0.0f, 0.0f}, palette::kAccent);
    WIRE_OPERATION(freeCoins, StoreManager, wiring.storeManager, RewardedAdCoins);
    game.storeSlide = SlideIn(coinsColumn, {-kSlideDistance, 0.0f}, 0.06f);

    GameObject& settings = SideColumn(kit, at, kSettingsSlide, 1.0f, 0.0f, 520.0f,
                                      kUprightRight - Vec2(0.0f, kUprightStep * 0.5f));
    platform::Button& settingsButton =
        ColumnButton(wiring, settings, kSettingsButton, Icon::Gear, "SETTINGS", {0.0f, 100.0f},
                     {0.0f, kUprightStep * 0.5f}, palette::kPrimary);
    WIRE_OPERATION(settingsButton, GamePlay, wiring.gamePlay, SettingsClickedSS);
    built.settingsButton = settingsButton.Self();
    platform::Button& moreGames =
        ColumnButton(wiring, settings, kMoreGamesButton, Icon::Star, "MORE GAMES", {0.0f, -160.0f},
                     {0.0f, -kUprightStep * 0.5f}, palette::kSuccess);
    WIRE_OPERATION(moreGames, GamePlay, wiring.gamePlay, MoreGames);
    game.setingsSlide = SlideIn(settings, {kSlideDistance, 0.0f}, 0.03f);
    return built;
}

}  // namespace content::game_scene::main_menu
