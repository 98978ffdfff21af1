/*
 * Builds the garage: a turntable with particle effects in the world, and on the canvas a screen of
 * tram cards and buttons plus the card shown after a purchase. Build fills the SelectionManager's
 * lists as it goes, and the order of those lists ties each tram to its card, price tag and buy
 * button. The first tram's card starts visible, while the buy buttons, the select button and the
 * marker start hidden. MakePanel comes first and gives the empty screen; Build then fills it, and
 * needs the menu's panel and the main camera for the way back.
 */
#include "content/game_scene/garage.h"

#include <algorithm>

#include "content/levels.h"
#include "content/models.h"
#include "game/settings/panel_appear.h"
#include "platform/render/particle_system.h"
#include "platform/render/render_components.h"

namespace content::game_scene::garage {
namespace {

using platform::Color;
using platform::TextAnchor;
using platform::Vec3;

constexpr float kEdge = 48.0f;
constexpr Vec2 kCardSize{1140.0f, 300.0f};
// The buttons stand clear of the banner's strip, the card above them.
constexpr float kButtonBottom = kBannerClearance;
// Stacked up from the bottom: the button row, a gap of 24, then the card. The notice and the
// upright arrows are placed from this value too, so they move along when the button height or the
// banner's clearance changes.
constexpr float kCardBottom = kButtonBottom + control_size::kMainButtonHeight + 24.0f;
constexpr float kUprightScale = 0.9f;  // the wide cards, on an upright screen
// Shared by the buy buttons, the select button and the marker, so that they cover the same spot
// when one takes another's place.
constexpr Vec2 kButtonSize{560.0f, control_size::kMainButtonHeight};

// The turntable the preview stands on, with a darker rim.
void Stage(platform::World& world) {
    GameObject& stage = world.CreateObject(kStage);
    stage.transform().SetLocalPosition(kTramPos);
    platform::Mesh mesh{"GarageStage"};
    // The heights add up to the stage's own zero: -0.9 + 0.5 = -0.4, where the upper disc is set,
    // and -0.4 + 0.4 = 0, the level of kTramPos. The lower disc is the wider one, which leaves its
    // darker edge showing as the rim.
    AddFrustum(mesh, Vec3(0.0f, -0.9f, 0.0f), 10.5f, 11.0f, 0.5f, 64, Color{0.34f, 0.42f, 0.56f, 1.0f});
    AddFrustum(mesh, Vec3(0.0f, -0.4f, 0.0f), 9.8f, 10.1f, 0.4f, 64, Color{0.93f, 0.95f, 0.98f, 1.0f});
    auto& renderer = stage.AddComponent<platform::MeshRenderer>();
    // The mesh is moved from here and shared as const, so further shapes have to be added above
    // this line.
    renderer.mesh = std::make_shared<const platform::Mesh>(std::move(mesh));
    renderer.sharedMaterial = world.System<SharedMaterials>().props;
}

// Confetti over the new tram, and a glow round it while the unlock panel shows.
void Effects(platform::World& world, game::SelectionManager& selection) {
    GameObject& confetti = world.CreateObject(kBuyParticles);
    confetti.transform().SetLocalPosition(kTramPos + Vec3(0.0f, 2.0f, 0.0f));
    auto& burst = confetti.AddComponent<platform::ParticleSystem>();
    burst.playOnAwake = false;
    burst.looping = false;
    burst.duration = 2.0f;
    burst.rateOverTime = 0.0f;
    // With a steady rate of zero, these two bursts are all the confetti there is: 90 + 60 = 150
    // pieces. The shortest life, 1.2, outlasts the 0.35 between them, so all 150 can be in the air
    // at once; maxParticles has to stay above that.
    burst.bursts = {{0.0f, 90}, {0.35f, 60}};
    burst.startLifetime = {1.2f, 2.0f};
    burst.startSpeed = {7.0f, 12.0f};
    burst.startSize = 0.45f;
    burst.endSize = 0.2f;
    burst.startColor = palette::kAccent;
    burst.endColor = Color{1.0f, 0.85f, 0.35f, 0.0f};
    burst.gravityModifier = 0.5f;
    burst.shape = platform::ParticleShape::Cone;
    burst.angle = 40.0f;
    burst.radius = 2.0f;
    burst.simulationSpace = platform::SimulationSpace::World;
    burst.maxParticles = 200;
    selection.tramBuyParticles = burst.Self();

    GameObject& glow = world.CreateObject(kGlowParticles);
    glow.transform().SetLocalPosition(kTramPos);
    auto& sparkles = glow.AddComponent<platform::ParticleSystem>();
    sparkles.looping = true;
    sparkles.duration = 1.0f;
    // At 40 a second and a life of at most 1.8, about 72 sparkles are alive at a time, well under
    // the limit of 120. Raising the rate or the lifetime means checking that limit again.
    sparkles.rateOverTime = 40.0f;
    sparkles.startLifetime = {1.0f, 1.8f};
    sparkles.startSpeed = {1.0f, 2.5f};
    sparkles.startSize = 0.7f;
    sparkles.endSize = 0.0f;
    sparkles.startColor = Color{1.0f, 0.95f, 0.7f, 0.9f};
    sparkles.endColor = Color{1.0f, 1.0f, 1.0f, 0.0f};
    sparkles.shape = platform::ParticleShape::Hemisphere;
    sparkles.radius = 12.0f;
    sparkles.maxParticles = 120;
    glow.SetActive(false);
    // The selection manager gets the whole object here, not the particle system as with the
    // confetti, since the glow starts as an inactive object.
    selection.glowParticles = glow.AsRef();
}

// A stat of the card: its name and a bar of the tram's value against the best of the garage.
void StatRow(UiKit& kit, Transform& card, const std::string& name, const char* label, float y,
             float fraction) {
    kit.MakeText(card, name + " Label", label, {{0.0f, 1.0f}, {470.0f, y}, {270.0f, 48.0f}},
                 type_size::kSmallest, palette::kMuted, TextAnchor::MiddleLeft);
    // The bar is 24 tall against the label's 48, so starting 12 lower centres it on the label: for
    // y = -44 both have their middle at -68. The floor of 0.12 keeps a weak stat visible; a tram
    // at 5% of the best is drawn at 12%, the same as one at 10%.
    kit.MakeBar(card, name, {{1.0f, 1.0f}, {-44.0f, y - 12.0f}, {300.0f, 24.0f}}, std::max(fraction, 0.12f));
}

// Besides making the card, this appends one entry each to tramPrice, tramPriceTag, tramOwnedTag
// and tramPriceText. It must therefore run exactly once per tram, in tram order, or those lists no
// longer line up with tramInfo, which the caller fills from the returned card.
GameObject& TramCard(UiKit& kit, Transform& parent, int index, const TramData& tram, const TramData& best,
                     game::SelectionManager& selection) {
    const std::string name = TramInfoName(index);
    platform::Image& card = kit.MakeCard(parent, name, {{0.5f, 0.0f}, {0.0f, kCardBottom}, kCardSize});
    card.raycastTarget = false;
    kit.Upright(card.gameObject(), {{0.5f, 0.0f}, {0.0f, kCardBottom}, kCardSize}, kUprightScale);
    card.gameObject().AddComponent<game::PanelAppear>();
    Transform& at = card.transform();
    kit.MakeText(at, name + " Name", tram.name, {{0.0f, 1.0f}, {48.0f, -44.0f}, {400.0f, 90.0f}},
                 type_size::kHeading, palette::kInk, TextAnchor::MiddleLeft);
    // The price as the shop shows it; the buy button under the card says the same.
    // Once bought, the price gives way to "OWNED".
    selection.tramPrice.push_back(tram.price);
    if (tram.price > 0) {
        // An object without a picture of its own, stretched over the card, so the coin and the
        // price can be hidden together. "OWNED" is made outside it, on the same spot, and so can
        // show while the tag is off.
        GameObject& tag = kit.world().CreateObject(name + " PriceTag", &at);
        tag.AddComponent<platform::RectTransform>().Stretch();
        kit.MakeCoin(tag.transform(), name + " Coin", {{0.0f, 0.0f}, {48.0f, 56.0f}, Vec2(64.0f)});
        platform::Text& price = kit.MakeText(tag.transform(), name + " Price", std::to_string(tram.price),
                                             {{0.0f, 0.0f}, {128.0f, 56.0f}, {340.0f, 64.0f}},
                                             type_size::kHud, palette::kInk, TextAnchor::MiddleLeft);
        platform::Text& owned =
            kit.MakeText(at, name + " Owned", "OWNED", {{0.0f, 0.0f}, {48.0f, 56.0f}, {340.0f, 64.0f}},
                         type_size::kHud, palette::kSuccess, TextAnchor::MiddleLeft);
        owned.gameObject().SetActive(false);
        selection.tramPriceTag.push_back(tag.AsRef());
        selection.tramOwnedTag.push_back(owned.gameObject().AsRef());
        selection.tramPriceText.push_back(price.Self());
    } else {
        // Empty references keep the free tram's place, so the indices stay in step: if tram 0 is
        // free, tram 1's tag is still tramPriceTag[1]. Whatever reads these lists has to allow for
        // an empty entry. The "FREE" label goes into no list and stays as made.
        selection.tramPriceTag.emplace_back();
        selection.tramOwnedTag.emplace_back();
        selection.tramPriceText.emplace_back();
        kit.MakeText(at, name + " Price", "FREE", {{0.0f, 0.0f}, {48.0f, 56.0f}, {340.0f, 64.0f}},
                     type_size::kHud, palette::kSuccess, TextAnchor::MiddleLeft);
    }
    // Each bar shows the tram's share of the garage's best, so the tram that holds the best value
    // fills it. With positive figures the share can't pass 1, as the best is taken over the same
    // trams; a best of zero would leave nothing to divide by. Top speed reads followSpeed, while
    // speed is the cruise figure.
    StatRow(kit, at, name + " TopSpeed", "TOP SPEED", -44.0f, tram.followSpeed / best.followSpeed);
    StatRow(kit, at, name + " Acceleration", "ACCELERATION", -124.0f, tram.acceleration / best.acceleration);
    StatRow(kit, at, name + " Cruise", "CRUISE", -204.0f, tram.speed / best.speed);
    card.gameObject().SetActive(index == 0);  // the garage opens on the first tram
    return card.gameObject();
}

// "BUY", a coin and the price, centred together.
platform::Button& BuyButton(UiKit& kit, Transform& parent, int index, int price) {
    const std::string name = BuyButtonName(index);
    platform::Button& button = kit.MakePillButton(
        parent, name, "", {{0.5f, 0.0f}, {0.0f, kButtonBottom}, kButtonSize}, palette::kAccent);
    const float size = type_size::kButton, coin = 64.0f, gap = 18.0f;
    const std::string amount = std::to_string(price);
    // Measured at the size the labels are drawn in; if the two differ, the group is no longer
    // centred.
    const float word = kit.font(true)->MeasureWidth("BUY", size);
    const float number = kit.font(true)->MeasureWidth(amount, size);
    // Half the total width to the left of the middle. With a word of 120 and a number of 80 the
    // total is 120 + 18 + 64 + 18 + 80 = 300, so left is -150; the word is centred at -90, the
    // coin at 20 and the number at 110, which ends at 150.
    const float left = -(word + gap + coin + gap + number) * 0.5f;
    // Half the lip upwards, which centres the content on the button's face instead of on face and
    // lip together.
    const float lift = control_size::kLip * 0.5f;
    Transform& at = button.transform();
    // The box is 8 wider than the measured text to give it some slack; being centred on the same
    // point, it doesn't shift the word.
    kit.MakeText(at, name + " Word", "BUY",
                 {{0.5f, 0.5f}, {left + word * 0.5f, lift}, {word + 8.0f, kButtonSize.y}}, size,
                 palette::kWhite);
    kit.MakeCoin(at, name + " Coin", {{0.5f, 0.5f}, {left + word + gap + coin * 0.5f, lift}, Vec2(coin)});
    kit.MakeText(at, name + " Price", amount,
                 {{0.5f, 0.5f},
                  {left + word + gap + coin + gap + number * 0.5f, lift},
                  {number + 8.0f, kButtonSize.y}},
                 size, palette::kWhite);
    button.gameObject().SetActive(false);
    return button;
}

}  // namespace

// Numbered from 0 in tram order. The name also begins those of the card's children, as in
// "TramInfo1 Price", so changing it renames them all.
std::string TramInfoName(int tram) {
    return "TramInfo" + std::to_string(tram);
}

// Build makes no button for tram 0, so the first name in use is "BuyTram1".
std::string BuyButtonName(int tram) {
    return "BuyTram" + std::to_string(tram);
}

GameObject& MakePanel(const SceneWiring& wiring) {
    return MakeScreen(wiring.kit, wiring.canvas, kPanel, false);
}

// Runs once per scene, on the panel from MakePanel: the selection manager's lists are appended to
// and not cleared first, so a second run would double the entries.
Built Build(const SceneWiring& wiring, GameObject& panel, Ref<GameObject> mainMenu,
            Ref<GameObject> mainCamera) {
    UiKit& kit = wiring.kit;
    game::GamePlay& game = *wiring.gamePlay;
    game::SelectionManager& selection = *wiring.selection;
    Built built;

    Stage(wiring.world());
    Effects(wiring.world(), selection);
    // The same point the stage and the effects are built around, so the three have to move
    // together.
    selection.tramPos = kTramPos;

    TracePanel(panel, "tramSelectionPanel");
    game.tramSelectionPanel = panel.AsRef();
    Transform& at = panel.transform();

    platform::Image& heading = kit.MakePlate(at, kHeading, {{0.5f, 1.0f}, {0.0f, -kEdge}, {440.0f, 110.0f}});
    kit.Upright(heading.gameObject(), {{0.5f, 1.0f}, {0.0f, -kEdge - 132.0f}, {440.0f, 110.0f}});
    kit.MakeText(heading.transform(), "GarageHeading Text", "GARAGE",
                 {{0.5f, 0.5f}, {0.0f, 0.0f}, {420.0f, 110.0f}}, type_size::kHeading, palette::kWhite);
    built.balance = MakeBalance(kit, at, kBalance, {{1.0f, 1.0f}, {-kEdge, -kEdge}, {320.0f, 100.0f}}).Self();

    // The notice first: the buttons that leave or browse hide it again.
    platform::Text& poor =
        kit.MakePlateLabel(at, kNotEnoughCoins, "NOT ENOUGH COINS",
                           {{0.5f, 0.0f}, {0.0f, kCardBottom + kCardSize.y + 24.0f}, {640.0f, 96.0f}},
                           type_size::kHud, palette::kDanger);
    poor.gameObject().AddComponent<game::PanelAppear>();
    poor.gameObject().SetActive(false);
    selection.noEnoughCoins = poor.Self();
    // The buttons below switch the notice's object, while the selection manager holds its text;
    // both lead to the same label.
    const Ref<GameObject> poorNotice = poor.gameObject().AsRef();

    platform::Button& back = kit.MakeIconButton(
        at, kBackButton, Icon::Back, {{0.0f, 1.0f}, {kEdge, -kEdge}, Vec2(control_size::kIconButton)},
        palette::kPrimary);
    ClickSound(back, wiring);
    WIRE_OPERATION(back, GamePlay, wiring.gamePlay, backBtn);
    SetActiveOnClick(back, poorNotice, false);
    SetActiveOnClick(back, panel.AsRef(), false);
    SetActiveOnClick(back, mainMenu, true);
    // The way back brings the level and the tram back, but not the camera the garage switched off.
    SetActiveOnClick(back, mainCamera, true);

    platform::Button& left = kit.MakeIconButton(
        at, kLeftButton, Icon::Left, {{0.0f, 0.5f}, {kEdge + 40.0f, 120.0f}, Vec2(control_size::kIconButton)},
        palette::kPrimary);
    ClickSound(left, wiring);
    WIRE_OPERATION(left, SelectionManager, wiring.selection, LeftButton);
    SetActiveOnClick(left, poorNotice, false);
    platform::Button& right = kit.MakeIconButton(
        at, kRightButton, Icon::Right,
        {{1.0f, 0.5f}, {-kEdge - 40.0f, 120.0f}, Vec2(control_size::kIconButton)}, palette::kPrimary);
    ClickSound(right, wiring);
    WIRE_OPERATION(right, SelectionManager, wiring.selection, RightButton);
    SetActiveOnClick(right, poorNotice, false);
    // Upright, the arrows stand just above the card, clear of the tram.
    constexpr float kUprightArrows = kCardBottom + kCardSize.y * kUprightScale + 24.0f + 75.0f;
    // The 75 taken off here cancels the one in kUprightArrows. What remains is kCardBottom + 300 *
    // 0.9 + 24, or 294 above the card's lower edge: the height of the scaled card and a gap. The
    // anchor moves from mid-height to the bottom, so the arrows keep to the card on any screen
    // height.
    kit.Upright(left.gameObject(),
                {{0.0f, 0.0f}, {kEdge, kUprightArrows - 75.0f}, Vec2(control_size::kIconButton)});
    kit.Upright(right.gameObject(),
                {{1.0f, 0.0f}, {-kEdge, kUprightArrows - 75.0f}, Vec2(control_size::kIconButton)});
    selection.LeftBtn = left.Self();
    selection.Rightbtn = right.Self();

    // One card per tram; each bar measures against the best value in the garage.
    TramData best = wiring.trams.front();
    // Each maximum is taken on its own, so the best can mix several trams, with top speed from one
    // and acceleration from another. Its remaining fields are still the first tram's and mean
    // nothing here.
    for (const TramData& tram : wiring.trams) {
        best.followSpeed = std::max(best.followSpeed, tram.followSpeed);
        best.acceleration = std::max(best.acceleration, tram.acceleration);
        best.speed = std::max(best.speed, tram.speed);
    }
    for (size_t i = 0; i < wiring.trams.size(); ++i)
        selection.tramInfo.push_back(TramCard(kit, at, int(i), wiring.trams[i], best, selection).AsRef());
    // The same ink TramCard gives the price text, so a change to one needs the other.
    selection.priceColor = palette::kInk;
    selection.unaffordableColor = palette::kDanger;

    // Buy, select and the selected marker share one place under the card: the garage shows one.
    for (size_t i = 1; i < wiring.trams.size(); ++i) {
        // Starting at 1 puts tramsBtn one behind the other lists: with three trams it holds two
        // buttons, tramsBtn[0] for tram 1 and tramsBtn[1] for tram 2.
        const int price = wiring.trams[i].price;
        platform::Button& buy = BuyButton(kit, at, int(i), price);
        ClickSound(buy, wiring);
        // The click passes on the price, not the tram's index, and the price is the one known when
        // the scene was built.
        WIRE_OPERATION_WITH(buy, SelectionManager, wiring.selection, TramBuy, price);
        selection.tramsBtn.push_back(buy.Self());
    }
    platform::Button& select = kit.MakePillButton(
        at, kSelectButton, "SELECT", {{0.5f, 0.0f}, {0.0f, kButtonBottom}, kButtonSize}, palette::kSuccess);
    ClickSound(select, wiring);
    WIRE_OPERATION(select, GamePlay, wiring.gamePlay, Select);
    // Unlike the back button, this one switches on no other panel and no camera; what comes after
    // is up to the Select operation.
    SetActiveOnClick(select, panel.AsRef(), false);
    select.gameObject().SetActive(false);
    selection.selectBtn = select.Self();

    // The marker is a label on its own plate, shown and hidden as one.
    platform::Text& marker = kit.MakePlateLabel(at, kSelectedMarker, "\u2713 SELECTED",
                                                {{0.5f, 0.0f},
                                                 {0.0f, kButtonBottom + control_size::kLip},
                                                 {kButtonSize.x, kButtonSize.y - control_size::kLip}},
                                                type_size::kButton, palette::kSurface, palette::kSuccess);
    // The marker is raised by the lip and shorter by the same amount, so its top meets that of the
    // buttons it stands in for: kLip + (height - kLip) = height.
    marker.gameObject().SetActive(false);
    selection.selectedText = marker.Self();

    // After a purchase: the new tram under confetti, a card to carry on.
    GameObject& unlock = MakeScreen(kit, wiring.canvas, kUnlockPanel, false);
    TracePanel(unlock, "TramUnlockPanel");
    selection.TramUnlockPanel = unlock.AsRef();
    platform::Image& card = kit.MakeCard(unlock.transform(), "TramUnlockCard",
                                         {{0.5f, 0.0f}, {0.0f, kBannerClearance}, {1100.0f, 440.0f}});
    kit.Upright(card.gameObject(), {{0.5f, 0.0f}, {0.0f, kBannerClearance}, {1100.0f, 440.0f}},
                kUprightScale);
    card.gameObject().AddComponent<game::PanelAppear>();
    kit.MakeText(card.transform(), "TramUnlockHeading", "NEW TRAM UNLOCKED!",
                 {{0.5f, 1.0f}, {0.0f, -32.0f}, {1020.0f, 84.0f}}, type_size::kHeading, palette::kInk);
    kit.MakeText(card.transform(), "TramUnlockBody", "Press SELECT to take it for a ride.",
                 {{0.5f, 1.0f}, {0.0f, -124.0f}, {1020.0f, 56.0f}}, type_size::kBody, palette::kMuted,
                 TextAnchor::MiddleCenter, false);
    platform::Button& great = kit.MakePillButton(
        card.transform(), kUnlockButton, "GREAT!",
        {{0.5f, 0.0f}, {0.0f, 40.0f}, {460.0f, control_size::kMainButtonHeight}}, palette::kSuccess);
    ClickSound(great, wiring);
    WIRE_OPERATION(great, SelectionManager, wiring.selection, TramSelectionLateBtn);
    WIRE_OPERATION(great, SelectionManager, wiring.selection, tramParticlesStop);
    // The unlock screen hangs from the canvas beside the garage's panel, not inside it, so closing
    // one doesn't bring up the other and the click has to switch both.
    SetActiveOnClick(great, unlock.AsRef(), false);
    SetActiveOnClick(great, panel.AsRef(), true);
    return built;
}

}  // namespace content::game_scene::garage
