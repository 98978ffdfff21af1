/*
 * Builds the second chance, win and lose screens, each a hidden full-screen picture with a card
 * over it, and hands their parts to GamePlay and StoreManager, which run them from then on. The
 * second chance has a countdown that reports its own end through an animation event. The win
 * screen also gets its flying coins and confetti, made in advance and left inactive, and two
 * particle effects that hang from the main camera instead of the canvas. Buttons call the
 * managers, and two of them reload the scene afterwards.
 */
#include "content/game_scene/outcome_panels.h"

#include "game/economy/coin_flight.h"
#include "game/flow/win_confetti.h"
#include "platform/render/animator.h"
#include "platform/render/particle_system.h"

namespace content::game_scene::outcome_panels {
namespace {

using platform::Color;
using platform::TextAnchor;
using platform::Vec3;

// The win and lose cards both use this pair, the main button 220 and the second 56 above the
// card's bottom edge, so the two actions sit in the same places on either card.
constexpr Vec2 kMainButton{560.0f, control_size::kMainButtonHeight};
constexpr Vec2 kSecondButton{520.0f, control_size::kButtonHeight};

// The panel's own image holds the captured game view (white, so the picture shows as it was); the
// veil and the card go over it.
GameObject& OutcomeScreen(const SceneWiring& wiring, const char* name, const char* field) {
    GameObject& screen = MakeScreen(wiring.kit, wiring.canvas, name, false);
    screen.AddComponent<platform::Image>().color = palette::kWhite;
    // The name only goes to the trace here; each caller sets the GamePlay field of that name
    // itself.
    TracePanel(screen, field);
    return screen;
}

// The ring empties over the countdown; at its end the animation calls ChanceGamePlay.LevelFailedCheck.
void Countdown(const SceneWiring& wiring, Transform& card, float y) {
    UiKit& kit = wiring.kit;
    constexpr float kRing = 320.0f, kButton = 250.0f;  // the main action: the largest on the card
    // A faint full ring in the same place and of the same thickness as the live one. It is made
    // first, so it lies beneath and shows through where the live ring has emptied.
    platform::Image& track =
        kit.MakeRing(card, std::string(kCountdown) + " Track", {{0.5f, 1.0f}, {0.0f, y}, Vec2(kRing)}, 0.14f,
                     Color{palette::kDanger.r, palette::kDanger.g, palette::kDanger.b, 0.22f});
    track.fillAmount = 1.0f;
    platform::Image& ring =
        kit.MakeRing(card, kCountdown, {{0.5f, 1.0f}, {0.0f, y}, Vec2(kRing)}, 0.14f, palette::kDanger);
    ring.fillAmount = 1.0f;

    auto& chance = ring.gameObject().AddComponent<game::ChanceGamePlay>();
    platform::AnimationClip clip("Countdown");
    // The fill falls in a straight line from 1 to 0, so half the ring is left at half of
    // kCountdownSeconds.
    clip.AddFloatCurve(platform::AnimationCurve::Linear(0.0f, 1.0f, kCountdownSeconds, 0.0f),
                       [image = Ref<platform::Image>(ring.Self())](float fill) {
                           // The clip outlives this function, so it holds a Ref to the image and
                           // tests it before each write, in case the image is gone.
                           if (image) image->fillAmount = fill;
                       });
    clip.AddEndEvent("LevelFailedCheck", chance.Self());
    auto& animator = ring.gameObject().AddComponent<platform::Animator>();
    // The clip is moved into the animator, so its curve and its end event must be added before
    // this.
    animator.AddState("Countdown", std::move(clip));
    wiring.gamePlay->_CircleChanceAnim = animator.Self();

    // The main action, inside the ring.
    platform::Button& watch = kit.MakeIconButton(
        card, kWatchButton, Icon::Video, {{0.5f, 1.0f}, {0.0f, y - (kRing - kButton) * 0.5f}, Vec2(kButton)},
        palette::kAccent);
    ClickSound(watch, wiring);
    WIRE_OPERATION(watch, GamePlay, wiring.gamePlay, SaveMebtn);
    wiring.gamePlay->lifeBtn1 = watch.Self();
}

void SecondChance(const SceneWiring& wiring) {
    UiKit& kit = wiring.kit;
    GameObject& screen = OutcomeScreen(wiring, kSecondChance, "saveMePabel");
    wiring.gamePlay->saveMePabel = screen.AsRef();
    platform::Image& card = MakeModalCard(kit, screen, "SaveMeCard", {820.0f, 820.0f});
    Transform& at = card.transform();
    kit.MakeText(at, "SaveMeHeading", "SECOND CHANCE?", {{0.5f, 1.0f}, {0.0f, -44.0f}, {760.0f, 96.0f}},
                 type_size::kHeading, palette::kInk);
    // The ring reaches from 160 to 480 below the card's top, which leaves 20 before the text at
    // 500.
    Countdown(wiring, at, -160.0f);
    kit.MakeText(at, "SaveMeBody", "Watch a video and drive on from here",
                 {{0.5f, 1.0f}, {0.0f, -500.0f}, {760.0f, 56.0f}}, type_size::kBody, palette::kMuted,
                 TextAnchor::MiddleCenter, false);
    platform::Button& noThanks = kit.MakePillButton(
        at, kNoThanksButton, "NO THANKS",
        {{0.5f, 0.0f}, {0.0f, 60.0f}, {360.0f, control_size::kButtonHeight}}, palette::kMuted);
    ClickSound(noThanks, wiring);
    // Declining calls GamePlay at once, without waiting for the ring; only the end of the ring
    // goes through ChanceGamePlay.
    WIRE_OPERATION(noThanks, GamePlay, wiring.gamePlay, SaveMeCircle);
    wiring.gamePlay->lifeBtn2 = noThanks.Self();
}

// Makes one of two effects: with `burst`, a single shot of 120 particles that gravity pulls down;
// without it, a looping stream of 24 a second that drifts without gravity. Neither starts by
// itself, so the holder of the reference has to play it.
platform::ParticleSystem& WinEffect(platform::World& world, Transform& camera, const char* name, Vec3 at,
                                    Color color, bool burst) {
    GameObject& object = world.CreateObject(name, &camera);
    // The position is relative to the camera, so the effect keeps its place in the view wherever
    // the camera goes.
    object.transform().SetLocalPosition(at);
    auto& particles = object.AddComponent<platform::ParticleSystem>();
    particles.playOnAwake = false;
    particles.looping = !burst;
    particles.duration = burst ? 2.0f : 1.0f;
    particles.rateOverTime = burst ? 0.0f : 24.0f;
    if (burst) particles.bursts = {{0.0f, 120}};
    particles.startLifetime = {1.0f, 2.2f};
    particles.startSpeed = burst ? platform::ParticleRange{4.0f, 9.0f} : platform::ParticleRange{0.5f, 1.5f};
    particles.startSize = burst ? 0.3f : 0.9f;
    particles.endSize = burst ? 0.15f : 0.0f;
    particles.startColor = color;
    // The same colour with zero alpha, so the particles fade out instead of vanishing.
    particles.endColor = Color{color.r, color.g, color.b, 0.0f};
    particles.gravityModifier = burst ? 0.4f : 0.0f;
    particles.shape = burst ? platform::ParticleShape::Hemisphere : platform::ParticleShape::Sphere;
    particles.radius = burst ? 1.0f : 4.0f;
    // Room for either kind: one burst is 120, and the stream has at most about 53 alive, 24 a
    // second for up to 2.2 s.
    particles.maxParticles = 200;
    return particles;
}

void Win(const SceneWiring& wiring, Transform& mainCamera) {
    UiKit& kit = wiring.kit;
    game::GamePlay& game = *wiring.gamePlay;
    GameObject& screen = OutcomeScreen(wiring, kWin, "LevelComplete");
    game.LevelComplete = screen.AsRef();
    platform::Image& card = MakeModalCard(kit, screen, "LevelCompleteCard", {820.0f, 780.0f});
    Transform& at = card.transform();

    platform::Text& level =
        kit.MakeText(at, kWinLevel, "LEVEL 1", {{0.5f, 1.0f}, {0.0f, -40.0f}, {760.0f, 96.0f}},
                     type_size::kHeading, palette::kInk);
    game.levelcompleteNo = level.Self();
    kit.MakeText(at, "LevelCompleteTitle", "COMPLETE!", {{0.5f, 1.0f}, {0.0f, -132.0f}, {760.0f, 72.0f}},
                 type_size::kButton, palette::kSuccess);

    // The reward, counting up beside its coin on a soft orange plate.
    platform::Image& reward =
        kit.MakeRounded(at, "LevelCompleteReward", {{0.5f, 1.0f}, {0.0f, -232.0f}, {420.0f, 112.0f}},
                        Color{palette::kAccent.r, palette::kAccent.g, palette::kAccent.b, 0.16f}, 56.0f);
    reward.raycastTarget = false;
    kit.MakeCoin(reward.transform(), "LevelCompleteCoin", {{0.0f, 0.5f}, {16.0f, 0.0f}, Vec2(88.0f)});
    // The number starts at 112, which is 8 past the coin's right edge (16 + 88), and ends 24 short
    // of the plate's.
    platform::Text& coins =
        kit.MakeText(reward.transform(), kWinCoins, "0", {{0.0f, 0.5f}, {112.0f, 0.0f}, {284.0f, 112.0f}},
                     type_size::kHeading, palette::kAccentInk);
    wiring.storeManager->levelCompleteCoinsText = coins.Self();

    // The balance above the card, and the coins that fly to it from the reward's coin.
    constexpr Vec2 kBalanceSize{320.0f, 100.0f};
    // A positive y lifts it over the card's top edge: its top is at 124 and its bottom at 24.
    platform::Text& balance = MakeBalance(kit, at, kWinBalance, {{0.5f, 1.0f}, {0.0f, 124.0f}, kBalanceSize});
    auto& flight = screen.AddComponent<game::CoinFlight>();
    flight.balance = balance.Self();
    // The text's parent, so the whole balance display pulses and not the number alone.
    flight.pulse = balance.transform().parent()->gameObject().TransformRef();
    const float balanceCoin = kBalanceSize.y - 24.0f;
    // The centre of the reward's coin, from the card's top middle: the plate's left edge at -210,
    // the margin of 16 and half the coin give x -150; the plate's top at -232 and half its height
    // give y -288. Moving the plate or its coin means changing this too.
    flight.from = {-210.0f + 16.0f + 44.0f, -232.0f - 56.0f};
    // The centre of the balance's coin in the same coordinates: -160 + 12 + 38 gives x -110, and
    // 124 - 50 gives y 74. The margin of 12 and the coin size of 76 have to match what MakeBalance
    // draws.
    flight.to = {-kBalanceSize.x * 0.5f + 12.0f + balanceCoin * 0.5f, 124.0f - kBalanceSize.y * 0.5f};
    for (int i = 0; i < kFlyingCoins; ++i) {
        platform::Image& coin = kit.MakeCoin(at, std::string(kWinFlyingCoin) + " " + std::to_string(i),
                                             {{0.5f, 1.0f}, flight.from, Vec2(88.0f)});
        coin.raycastTarget = false;
        auto rect = coin.gameObject().GetComponent<platform::RectTransform>();
        // Both ends of the flight are centres, so the pivot must be one too; hung from its top
        // edge, a coin of 88 would sit 44 too low.
        rect->pivot = Vec2(0.5f);
        coin.gameObject().SetActive(false);
        flight.coins.push_back(rect);
    }
    wiring.storeManager->coinFlight = flight.Self();

    platform::Button& next =
        kit.MakePillButton(at, kNextButton, "NEXT LEVEL  \u25B6", {{0.5f, 0.0f}, {0.0f, 220.0f}, kMainButton},
                           palette::kSuccess);
    ClickSound(next, wiring);
    // The click's actions are added in the order they should run: the sound, then Next, and the
    // reload last, so that Next has done its work before the scene goes.
    WIRE_OPERATION(next, GamePlay, wiring.gamePlay, Next);
    ReloadGameSceneOnClick(next, wiring);

    platform::Button& doubled =
        kit.MakePillButton(at, kDoubleButton, "\u25B6  DOUBLE COINS",
                           {{0.5f, 0.0f}, {0.0f, 56.0f}, kSecondButton}, palette::kAccent);
    ClickSound(doubled, wiring);
    WIRE_OPERATION(doubled, StoreManager, wiring.storeManager, DoubleReward);
    game.DoubleRewardButton = doubled.Self();

    // Paper from two poppers at the bottom corners, over the card; drawn last so nothing covers it.
    auto& confetti = screen.AddComponent<game::WinConfetti>();
    // The loop below picks a colour with i % 5, so this list must keep five entries.
    const Color paper[] = {palette::kAccent, palette::kSuccess, palette::kPrimary, palette::kDanger,
                           Color{1.0f, 0.84f, 0.25f, 1.0f}};
    for (int i = 0; i < kConfettiPieces; ++i) {
        // The first half of the pieces starts in the left corner and the rest in the right; an odd
        // count gives the right one more.
        const float corner = i < kConfettiPieces / 2 ? 0.0f : 1.0f;
        // Widths cycle through 18, 24 and 30 while colours cycle through five, so a pairing of
        // width and colour returns only after 15 pieces.
        platform::Image& piece =
            kit.MakeRounded(screen.transform(), std::string(kWinConfetti) + " " + std::to_string(i),
                            {{corner, 0.0f}, {0.0f, 0.0f}, {18.0f + static_cast<float>(i % 3) * 6.0f, 30.0f}},
                            paper[i % 5], 4.0f);
        piece.raycastTarget = false;
        piece.gameObject().SetActive(false);
        confetti.pieces.push_back(piece.gameObject().GetComponent<platform::RectTransform>());
    }

    game.levelCompleteParticles =
        WinEffect(wiring.world(), mainCamera, kWinParticles, Vec3(0.0f, -1.0f, 9.0f), palette::kAccent, true)
            .Self();
    game.levelCompleteParticlesSunShine =
        WinEffect(wiring.world(), mainCamera, kSunShine, Vec3(0.0f, 1.0f, 12.0f),
                  Color{1.0f, 0.95f, 0.6f, 0.8f}, false)
            .Self();
}

void Lose(const SceneWiring& wiring) {
    UiKit& kit = wiring.kit;
    game::GamePlay& game = *wiring.gamePlay;
    GameObject& screen = OutcomeScreen(wiring, kLose, "LevelFailPanel");
    game.LevelFailPanel = screen.AsRef();
    platform::Image& card = MakeModalCard(kit, screen, "LevelFailCard", {820.0f, 640.0f});
    Transform& at = card.transform();

    platform::Text& level =
        kit.MakeText(at, kLoseLevel, "LEVEL 1", {{0.5f, 1.0f}, {0.0f, -40.0f}, {760.0f, 96.0f}},
                     type_size::kHeading, palette::kInk);
    game.levelFailNo = level.Self();
    kit.MakeText(at, "LevelFailTitle", "CRASHED!", {{0.5f, 1.0f}, {0.0f, -132.0f}, {760.0f, 72.0f}},
                 type_size::kButton, palette::kDanger);

    platform::Button& retry = kit.MakePillButton(
        at, kRetryButton, "TRY AGAIN", {{0.5f, 0.0f}, {0.0f, 220.0f}, kMainButton}, palette::kPrimary);
    ClickSound(retry, wiring);
    WIRE_OPERATION(retry, GamePlay, wiring.gamePlay, Restart);
    // Added after Restart for the same reason as on the win screen's next button.
    ReloadGameSceneOnClick(retry, wiring);

    platform::Button& skip =
        kit.MakePillButton(at, kSkipButton, "\u25B6  SKIP LEVEL",
                           {{0.5f, 0.0f}, {0.0f, 56.0f}, kSecondButton}, palette::kAccent);
    ClickSound(skip, wiring);
    // No reload is tied to this click, unlike the retry button; what follows is left to SkipLevel.
    WIRE_OPERATION(skip, GamePlay, wiring.gamePlay, SkipLevel);
}

}  // namespace

// The camera is needed for the win effects alone, which are objects in the world and not part of
// the canvas.
void Build(const SceneWiring& wiring, Transform& mainCamera) {
    SecondChance(wiring);
    Win(wiring, mainCamera);
    Lose(wiring);
}

}  // namespace content::game_scene::outcome_panels
