#include "content/game_scene/game_panel.h"

#include "game/drive/level_progress_bar.h"
#include "game/drive/spline_follower.h"

namespace content::game_scene::game_panel {
namespace {

constexpr float kEdge = 48.0f;
constexpr float kFullBeforeTrackEnd = 25.0f;

// The bar of the run: the current level's number in a circle at its start, the next one's at its end.
void ProgressBar(UiKit& kit, Transform& parent) {
    constexpr float kWidth = 760.0f, kCircle = 92.0f;
    GameObject& bar = kit.world().CreateObject(kProgressBar, &parent);
    bar.AddComponent<platform::RectTransform>().Place({0.5f, 1.0f}, {0.0f, -150.0f}, {kWidth, kCircle});
    kit.Upright(bar, {{0.5f, 1.0f}, {0.0f, -290.0f}, {kWidth, kCircle}});
    // A dark band behind the track, so the bar reads over the sky and the street alike.
    kit.MakePlate(bar.transform(), "LevelProgressBar Plate",
                  {{0.5f, 0.5f}, {0.0f, 0.0f}, {kWidth - kCircle, 44.0f}});
    platform::Image& fill = kit.MakeBar(bar.transform(), "LevelProgressBar Track",
                                        {{0.5f, 0.5f}, {0.0f, 0.0f}, {kWidth - kCircle - 16.0f, 28.0f}}, 0.0f,
                                        palette::kPrimary, palette::kSurface);
    const auto circle = [&](const char* name, float x, platform::Color color,
                            platform::Color ink) -> platform::Text& {
        platform::Image& disc =
            kit.MakeRounded(bar.transform(), std::string(name) + " Circle",
                            {{0.5f, 0.5f}, {x, 0.0f}, Vec2(kCircle)}, color, kCircle * 0.5f);
        disc.raycastTarget = false;
        return kit.MakeText(disc.transform(), name, "1", {{0.5f, 0.5f}, {0.0f, 0.0f}, Vec2(kCircle)},
                            type_size::kHud, ink);
    };
    platform::Text& current =
        circle(kCurrentLevel, -(kWidth - kCircle) * 0.5f, palette::kPrimary, palette::kWhite);
    platform::Text& next = circle(kNextLevel, (kWidth - kCircle) * 0.5f, palette::kWhite, palette::kInk);

    auto& progress = bar.AddComponent<game::LevelProgressBar>();
    // The bar fills up as the tram reaches the finish: every level's track runs on about 13 units
    // past its finish, and the tram's nose meets the finish a few units before its middle does.
    progress.distanceOffset = kFullBeforeTrackEnd;
    progress.uiFillImage = fill.Self();
    progress.currentLevel = current.Self();
    progress.nextLevel = next.Self();
}

}  // namespace

Built Build(const SceneWiring& wiring) {
    UiKit& kit = wiring.kit;
    game::GamePlay& game = *wiring.gamePlay;
    Built built;

    GameObject& panel = MakeScreen(kit, wiring.canvas, kPanel, false);
    TracePanel(panel, "GamePanel");
    game.GamePanel = panel.AsRef();
    wiring.selection->gamePanel = panel.AsRef();
    Transform& at = panel.transform();

    // Beneath everything else of the panel: a press that misses the controls lands here.
    GameObject& touch = kit.world().CreateObject(kTouchArea, &at);
    touch.AddComponent<platform::RectTransform>().Stretch();
    touch.AddComponent<platform::Image>().color = platform::Color{1.0f, 1.0f, 1.0f, 0.0f};
    touch.AddComponent<game::TouchArea>();

    // The pause button slides in from the left as the run starts.
    GameObject& slide = kit.world().CreateObject(kPauseSlide, &at);
    auto& slideRect = slide.AddComponent<platform::RectTransform>();
    slideRect.Place({0.0f, 1.0f}, {kEdge, -kEdge}, Vec2(control_size::kIconButton));
    slideRect.pivot = {0.0f, 1.0f};
    platform::Button& pause =
        kit.MakeIconButton(slide.transform(), kPauseButton, Icon::Pause,
                           {{0.5f, 0.5f}, {0.0f, 0.0f}, Vec2(control_size::kIconButton)}, palette::kPrimary);
    ClickSound(pause, wiring);
    WIRE_OPERATION(pause, GamePlay, wiring.gamePlay, Pause);
    game.pauseBtn = pause.Self();
    built.pauseButton = pause.Self();
    game.pauseSlide = SlideIn(slide, {-320.0f, 0.0f}, 0.0f);

    platform::Text& level =
        kit.MakePlateLabel(at, kLevelLabel, "LEVEL 1", {{0.5f, 1.0f}, {0.0f, -kEdge}, {380.0f, 88.0f}},
                           type_size::kHud, palette::kPlate);
    // Upright, the label and the bar go beneath the pause button and the balance.
    kit.Upright(level.gameObject(), {{0.5f, 1.0f}, {0.0f, -kEdge - 132.0f}, {380.0f, 88.0f}});
    wiring.selection->levelNo = level.Self();
    ProgressBar(kit, at);
    built.balance = MakeBalance(kit, at, kBalance, {{1.0f, 1.0f}, {-kEdge, -kEdge}, {320.0f, 100.0f}}).Self();
    return built;
}

}  // namespace content::game_scene::game_panel
