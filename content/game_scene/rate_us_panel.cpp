/*
 * Builds the rating card hidden, with a RateUs component on its screen that receives the taps and
 * the submit. Build also stores the screen in GamePlay's rateUs field, so the wiring's gamePlay
 * must be set beforehand. The star buttons pass their number to the component, which holds refs to
 * the lit markers and the thank-you label. Closing hides the card and shows the main menu again.
 */
#include "content/game_scene/rate_us_panel.h"

#include "game/settings/rate_us.h"

namespace content::game_scene::rate_us_panel {
namespace {

using platform::TextAnchor;

constexpr float kStar = 150.0f, kGap = 16.0f;

// A star as a button: the star's picture is the button's own face.
platform::Button& StarButton(UiKit& kit, Transform& card, const std::string& name, int star,
                             platform::Color color) {
    // Centres the row on the card: with five stars the middle is 3 and the step is 150 + 16 = 166,
    // so stars 1 to 5 stand at -332, -166, 0, 166 and 332.
    const float x = (float(star) - (kStars + 1) * 0.5f) * (kStar + kGap);
    auto& image = kit.MakeIcon(card, name, Icon::Star, {{0.5f, 1.0f}, {x, -300.0f}, Vec2(kStar)}, color);
    // The picture itself has to accept the tap, since the button has no other face.
    image.raycastTarget = true;
    image.gameObject().GetComponent<platform::RectTransform>()->pivot = {0.5f, 0.5f};
    auto& button = image.gameObject().AddComponent<platform::Button>();
    button.colors.pressedColor = platform::Color{0.85f, 0.85f, 0.85f, 1.0f};
    return button;
}

}  // namespace

// The number is used as given, without a range check: 3 gives "RateUsStar3", and MarkerName(3)
// gives "RateUsStarOn3".
std::string StarName(int star) {
    return "RateUsStar" + std::to_string(star);
}

std::string MarkerName(int star) {
    return "RateUsStarOn" + std::to_string(star);
}

Ref<GameObject> Build(const SceneWiring& wiring, Ref<GameObject> mainMenu) {
    UiKit& kit = wiring.kit;
    GameObject& screen = MakeScreen(kit, wiring.canvas, kPanel, false);
    TracePanel(screen, "rateUs");
    wiring.gamePlay->rateUs = screen.AsRef();
    auto& rate = screen.AddComponent<game::RateUs>();
    platform::Image& card = MakeModalCard(kit, screen, "RateUsCard", {1160.0f, 780.0f});
    Transform& at = card.transform();

    kit.MakeText(at, "RateUsHeading", "ENJOYING TRAM?", {{0.5f, 1.0f}, {0.0f, -44.0f}, {760.0f, 96.0f}},
                 type_size::kHeading, palette::kInk);
    kit.MakeText(at, "RateUsBody", "Tap the stars to rate the game",
                 {{0.5f, 1.0f}, {0.0f, -148.0f}, {800.0f, 56.0f}}, type_size::kBody, palette::kMuted,
                 TextAnchor::MiddleCenter, false);
    platform::Button& close = kit.MakeIconButton(
        at, kClose, Icon::Close, {{1.0f, 1.0f}, {-36.0f, -36.0f}, Vec2(control_size::kIconButton)},
        palette::kDanger);
    ClickSound(close, wiring);
    NameOperation(close, "RateUsPanel.Close");
    SetActiveOnClick(close, screen.AsRef(), false);
    SetActiveOnClick(close, mainMenu, true);

    // Each star twice in one place: dim to tap, lit over it once chosen; both choose that rating.
    const auto choose = [&](platform::Button& button, int star) {
        ClickSound(button, wiring);
        // The handler outlives Build, so it holds its own ref and star number; only `choose`
        // itself captures locals by reference. A dim star and its marker share one handler name,
        // such as "RateUs.stars(3)".
        button.AddHandler("RateUs.stars(" + std::to_string(star) + ")",
                          [rate = Ref<game::RateUs>(rate.Self()), star] { rate->stars(star); });
    };
    for (int star = 1; star <= kStars; ++star)
        choose(StarButton(kit, at, StarName(star), star, palette::kMuted), star);
    // A second pass, so that the markers are made after all the dim stars they cover. They are
    // pushed in rising order, which puts star n at index n - 1 of starsBtn.
    for (int star = 1; star <= kStars; ++star) {
        platform::Button& marker = StarButton(kit, at, MarkerName(star), star, palette::kAccent);
        choose(marker, star);
        marker.gameObject().SetActive(false);
        rate.starsBtn.push_back(marker.Self());
    }

    platform::Button& submit = kit.MakePillButton(
        at, kSubmit, "SUBMIT", {{0.5f, 0.0f}, {0.0f, 48.0f}, {480.0f, control_size::kMainButtonHeight}},
        palette::kPrimary);
    ClickSound(submit, wiring);
    // Submitting only calls the component; no handler here hides the card.
    WIRE_OPERATION(submit, RateUs, Ref<game::RateUs>(rate.Self()), submit);

    // Between the stars and the button, for the moment it is shown: the line that asks stays readable.
    platform::Text& thanks =
        kit.MakePlateLabel(at, kThanks, "THANK YOU!", {{0.5f, 1.0f}, {0.0f, -400.0f}, {560.0f, 84.0f}},
                           type_size::kHud, palette::kSuccess);
    // Starts hidden, and the component gets the ref through which it can reach the label.
    thanks.gameObject().SetActive(false);
    rate.Thanks = thanks.Self();
    return screen.AsRef();
}

}  // namespace content::game_scene::rate_us_panel
