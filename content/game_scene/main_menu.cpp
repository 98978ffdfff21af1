#include "content/game_scene/main_menu.h"

#include "platform/render/animator.h"
#include "platform/tween/position_tween.h"

namespace content::game_scene::main_menu {
namespace {

constexpr float kEdge = 48.0f;            // margin to the screen's edges
constexpr float kSlideDistance = 420.0f;  // how far off-screen the side buttons start

// A column of buttons at one side of the screen, its rest position centred on that edge.
GameObject& SideColumn(UiKit& kit, Transform& parent, const char* name, float side) {
    GameObject& column = kit.world().CreateObject(name, &parent);
    const float x =
        side < 0.5f ? kEdge + control_size::kIconButton * 0.5f : -kEdge - control_size::kIconButton * 0.5f;
    column.AddComponent<platform::RectTransform>().Place({side, 0.5f}, {x, 0.0f},
                                                         {control_size::kIconButton, 520.0f});
    return column;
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
void LevelProgress(const SceneParts& parts, Transform& parent) {
    UiKit& kit = parts.kit;
    platform::Image& card =
        kit.MakeCard(parent, kLevelProgress, {{0.5f, 1.0f}, {0.0f, -kEdge}, {600.0f, 236.0f}});
    card.raycastTarget = false;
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

    game::GamePlay& game = *parts.gamePlay;
    game.levelProgressMainMenu = card.gameObject().AsRef();
    game::SelectionManager& selection = *parts.selection;
    selection.levelNoMenu = label.Self();
    selection.currentLevel = current.Self();
    selection.nextLevel = next.Self();
}

}  // namespace

GameObject& MakePanel(const SceneParts& parts) {
    UiKit& kit = parts.kit;
    // Shown with the menu and gone once the run starts: a soft shade under the top bar, so the
    // level display and the balance read over a bright sky.
    GameObject& shade = kit.world().CreateObject(kShade, &parts.canvas);
    auto& band = shade.AddComponent<platform::RectTransform>();
    band.anchorMin = {0.0f, 1.0f};
    band.anchorMax = {1.0f, 1.0f};
    band.pivot = {0.5f, 1.0f};
    band.sizeDelta = {0.0f, 340.0f};
    auto& image = shade.AddComponent<platform::Image>();
    image.sprite = kit.ShadeSprite();
    image.color = platform::Color{0.0f, 0.0f, 0.0f, 0.30f};
    image.raycastTarget = false;
    TracePanel(shade, "dummyPanel");
    parts.gamePlay->dummyPanel = shade.AsRef();
    return MakeScreen(kit, parts.canvas, kPanel, true);
}

Built Build(const SceneParts& parts, GameObject& panel, Ref<GameObject> garage) {
    UiKit& kit = parts.kit;
    game::GamePlay& game = *parts.gamePlay;
    Built built;

    TracePanel(panel, "mainMenu");
    game.mainMenu = panel.AsRef();
    parts.selection->mainMenu = panel.AsRef();
    Transform& at = panel.transform();

    LevelProgress(parts, at);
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
    GameObject& trams = SideColumn(kit, at, kTramsSlide, 0.0f);
    platform::Button& garageButton =
        MakeCaptionedButton(kit, trams.transform(), kGarageButton, Icon::Tram, "GARAGE", {0.0f, 100.0f},
                            {0.5f, 0.5f}, palette::kPrimary);
    ClickSound(garageButton, parts);
    // The garage panel first: with it showing, opening the garage keeps the level and the tram,
    // hidden, for the way back.
    SetActiveOnClick(garageButton, garage, true);
    garageButton.AddHandler("GamePlay.StoreBtn", [game = parts.gamePlay] { game->StoreBtn(); });
    garageButton.AddHandler("SelectionManager.instantiateTramSelection",
                            [selection = parts.selection] { selection->instantiateTramSelection(); });
    SetActiveOnClick(garageButton, panel.AsRef(), false);
    game.tramsBtnSlide = SlideIn(trams, {-kSlideDistance, 0.0f}, 0.0f);

    GameObject& store = kit.world().CreateObject(kStoreSlide, &at);
    store.AddComponent<platform::RectTransform>().Place({0.0f, 0.5f},
                                                        {kEdge + control_size::kIconButton * 0.5f, -180.0f},
                                                        {control_size::kIconButton, 260.0f});
    platform::Button& freeCoins =
        MakeCaptionedButton(kit, store.transform(), kFreeCoinsButton, Icon::Video, "FREE COINS",
                            {0.0f, 20.0f}, {0.5f, 0.5f}, palette::kAccent);
    ClickSound(freeCoins, parts);
    freeCoins.AddHandler("StoreManager.RewardedAdCoins", [store = parts.store] { store->RewardedAdCoins(); });
    game.storeSlide = SlideIn(store, {-kSlideDistance, 0.0f}, 0.06f);

    GameObject& settings = SideColumn(kit, at, kSettingsSlide, 1.0f);
    platform::Button& settingsButton =
        MakeCaptionedButton(kit, settings.transform(), kSettingsButton, Icon::Gear, "SETTINGS",
                            {0.0f, 100.0f}, {0.5f, 0.5f}, palette::kPrimary);
    ClickSound(settingsButton, parts);
    built.settingsButton = settingsButton.Self();
    platform::Button& moreGames =
        MakeCaptionedButton(kit, settings.transform(), kMoreGamesButton, Icon::Star, "MORE GAMES",
                            {0.0f, -160.0f}, {0.5f, 0.5f}, palette::kSuccess);
    ClickSound(moreGames, parts);
    moreGames.AddHandler("GamePlay.MoreGames", [game = parts.gamePlay] { game->MoreGames(); });
    game.setingsSlide = SlideIn(settings, {kSlideDistance, 0.0f}, 0.03f);
    return built;
}

}  // namespace content::game_scene::main_menu
