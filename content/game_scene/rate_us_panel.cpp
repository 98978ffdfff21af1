#include "content/game_scene/rate_us_panel.h"

#include <string>

namespace content::game_scene::rate_us_panel {
namespace {

constexpr Vec2 kCardSize{1060.0f, 640.0f};
constexpr float kStarSide = 150.0f;
constexpr float kStarGap = 24.0f;
constexpr platform::Color kGold{1.0f, 0.78f, 0.20f, 1.0f};

}  // namespace

Built Build(const SceneParts& parts) {
    UiKit& kit = parts.kit;
    Built built;
    GameObject& panel = MakeScreen(kit, parts.canvas, kPanel, false);
    TracePanel(panel, "rateUs");
    built.panel = panel.AsRef();
    platform::Image& card = MakeModalCard(kit, panel, std::string(kPanel) + " Card", kCardSize);
    Transform& at = card.transform();

    kit.MakeText(at, std::string(kPanel) + " Heading", "ENJOYING IT?",
                 {{0.5f, 1.0f}, {0.0f, -48.0f}, {800.0f, 96.0f}}, type_size::kHeading, palette::kInk);
    kit.MakeText(at, std::string(kPanel) + " Body", "Tap the stars to rate the game",
                 {{0.5f, 1.0f}, {0.0f, -150.0f}, {860.0f, 56.0f}}, type_size::kBody, palette::kMuted,
                 platform::TextAnchor::MiddleCenter, false);
    platform::Button& close = kit.MakeIconButton(
        at, kClose, Icon::Close, {{1.0f, 1.0f}, {-36.0f, -36.0f}, Vec2(control_size::kIconButton)},
        palette::kDanger);
    ClickSound(close, parts);
    SetActiveOnClick(close, panel.AsRef(), false);

    auto& rateUs = panel.AddComponent<game::RateUs>();
    built.rateUs = rateUs.Self();
    // Each place holds a grey star to tap and, over it, the gold marker the rating shows (also a
    // button, so tapping a lit star picks it again).
    const float rowWidth = kStars * kStarSide + (kStars - 1) * kStarGap;
    for (int n = 1; n <= kStars; ++n) {
        const float x = -rowWidth * 0.5f + kStarSide * 0.5f + (n - 1) * (kStarSide + kStarGap);
        const std::string name = kStar + std::to_string(n);
        const auto pick = [rate = built.rateUs, n] { rate->stars(n); };
        platform::Button& slot = kit.MakeIconButton(
            at, name, Icon::Star, {{0.5f, 0.5f}, {x, 10.0f}, Vec2(kStarSide)}, palette::kTrack);
        ClickSound(slot, parts);
        slot.AddHandler("RateUs.stars", pick);
        platform::Button& marker = kit.MakeIconButton(slot.transform(), name + " Lit", Icon::Star,
                                                      {{0.5f, 0.5f}, {0.0f, 0.0f}, Vec2(kStarSide)}, kGold);
        ClickSound(marker, parts);
        marker.AddHandler("RateUs.stars", pick);
        marker.gameObject().SetActive(false);
        rateUs.starsBtn.push_back(marker.Self());
    }

    platform::Button& submit = kit.MakePillButton(
        at, kSubmit, "RATE", {{0.5f, 0.0f}, {0.0f, 56.0f}, {420.0f, control_size::kMainButtonHeight}},
        palette::kAccent);
    ClickSound(submit, parts);
    submit.AddHandler("RateUs.submit", [rate = built.rateUs] { rate->submit(); });

    platform::Text& thanks =
        kit.MakePlateLabel(at, kThanks, "THANK YOU!", {{0.5f, 0.5f}, {0.0f, 10.0f}, {700.0f, 160.0f}},
                           type_size::kHeading, palette::kSuccess);
    thanks.gameObject().SetActive(false);
    rateUs.Thanks = thanks.Self();

    auto& share = panel.AddComponent<game::ShareAppLink>();
    share.subject = "A tram to drive through a little town";
    share.body =
        "I'm driving trams through a little town, dodging cars and trains. Come and race me in Tram!";
    built.share = share.Self();
    return built;
}

void AddSettingsButtons(const SceneParts& parts, const Built& built, Ref<GameObject> settings,
                        Transform& card) {
    UiKit& kit = parts.kit;
    // The dialog replaces the settings card, as the menu's other cards do.
    platform::Button& rate = kit.MakePillButton(
        card, kOpenButton, "RATE US", {{0.5f, 0.0f}, {-230.0f, 56.0f}, {420.0f, control_size::kButtonHeight}},
        palette::kSuccess);
    ClickSound(rate, parts);
    SetActiveOnClick(rate, settings, false);
    SetActiveOnClick(rate, built.panel, true);
    platform::Button& share = kit.MakePillButton(
        card, kShareButton, "SHARE", {{0.5f, 0.0f}, {230.0f, 56.0f}, {420.0f, control_size::kButtonHeight}},
        palette::kPrimary);
    ClickSound(share, parts);
    share.AddHandler("ShareAppLink.shareText", [link = built.share] { link->shareText(); });
}

}  // namespace content::game_scene::rate_us_panel
