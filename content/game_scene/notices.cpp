/*
 * Builds four notices on the canvas, all hidden at the start, and stores references to them where
 * the game can switch them on. The first three go to GamePlay; the saving notice goes to a
 * component added to GamePlay's own object. The two with a button are modal cards on a full
 * screen, while the other two are plain plates without one.
 */
#include "content/game_scene/notices.h"

#include "game/ads/rewarded_video_time_check.h"
#include "game/flow/save_points.h"

namespace content::game_scene::notices {
namespace {

using platform::TextAnchor;

void RewardedNotice(const SceneWiring& wiring) {
    UiKit& kit = wiring.kit;
    game::GamePlay& game = *wiring.gamePlay;
    GameObject& screen = MakeScreen(kit, wiring.canvas, kRewardedNotice, false);
    TracePanel(screen, "_rewardedVideoPanel");
    // Game time stands still while the notice shows.
    screen.AddComponent<game::RewardedVideoTimeCheck>();
    game._rewardedVideoPanel = screen.AsRef();
    platform::Image& card = MakeModalCard(kit, screen, "RewardedVideoCard", {860.0f, 560.0f});
    Transform& at = card.transform();
    kit.MakeText(at, "RewardedVideoHeading", "NO VIDEO", {{0.5f, 1.0f}, {0.0f, -44.0f}, {760.0f, 96.0f}},
                 type_size::kHeading, palette::kInk);
    // Starts with the offline text. GamePlay gets this label and the whole list below, so another
    // reason can be shown by its index.
    platform::Text& text = kit.MakeText(at, kRewardedText, WarningMessages()[kNoConnection],
                                        {{0.5f, 1.0f}, {0.0f, -160.0f}, {720.0f, 150.0f}}, type_size::kBody,
                                        palette::kMuted, TextAnchor::MiddleCenter, false);
    text.wrap = true;
    game._WarningTxt = text.Self();
    game._WarningMsgs = WarningMessages();
    platform::Button& close = kit.MakePillButton(
        at, kRewardedClose, "OK", {{0.5f, 0.0f}, {0.0f, 56.0f}, {400.0f, 160.0f}}, palette::kPrimary);
    ClickSound(close, wiring);
    // No manager method stands behind this button: the click just hides the screen, so the
    // operation is given its name by hand.
    NameOperation(close, "RewardedVideoPanel.Close");
    SetActiveOnClick(close, screen.AsRef(), false);
}

void CollisionWarning(const SceneWiring& wiring) {
    platform::Text& warning = wiring.kit.MakePlateLabel(
        wiring.canvas, kCollisionWarning, "CAREFUL! DON'T HIT THE CARS",
        {{0.5f, 1.0f}, {0.0f, -270.0f}, {960.0f, 104.0f}}, type_size::kHud, palette::kDanger);
    warning.gameObject().SetActive(false);
    wiring.gamePlay->_showCollisionTxt = warning.gameObject().AsRef();
}

void Instructions(const SceneWiring& wiring) {
    UiKit& kit = wiring.kit;
    GameObject& screen = MakeScreen(kit, wiring.canvas, kInstructions, false);
    TracePanel(screen, "InstructionPanel");
    wiring.gamePlay->InstructionPanel = screen.AsRef();
    platform::Image& card = MakeModalCard(kit, screen, "InstructionCard", {980.0f, 640.0f});
    Transform& at = card.transform();
    kit.MakeText(at, "InstructionHeading", "HOW TO DRIVE", {{0.5f, 1.0f}, {0.0f, -36.0f}, {900.0f, 96.0f}},
                 type_size::kHeading, palette::kInk);
    // One row, measured from the card's top left corner. The icon spans x 80 to 152 and the text
    // starts at 184. The text box is 4 taller and starts 2 higher, so both share a centre line:
    // for y -150 both centre on -186. The rows below are 84 apart.
    const auto line = [&](const char* name, Icon icon, const char* text, float y) {
        kit.MakeIcon(at, std::string(name) + " Icon", icon, {{0.0f, 1.0f}, {80.0f, y}, Vec2(72.0f)},
                     palette::kPrimary);
        kit.MakeText(at, name, text, {{0.0f, 1.0f}, {184.0f, y + 2.0f}, {740.0f, 76.0f}}, type_size::kBody,
                     palette::kInk, TextAnchor::MiddleLeft, false);
    };
    line("InstructionHold", Icon::Play, "Hold anywhere to speed up", -150.0f);
    line("InstructionRelease", Icon::Pause, "Let go to brake", -234.0f);
    line("InstructionWatch", Icon::Close, "Don't touch the cars and trains", -318.0f);
    platform::Button& resume = kit.MakePillButton(
        at, kInstructionsResume, "GOT IT",
        {{0.5f, 0.0f}, {0.0f, 36.0f}, {480.0f, control_size::kMainButtonHeight}}, palette::kSuccess);
    ClickSound(resume, wiring);
    // Unlike the rewarded notice's button, this click hides nothing by itself; what becomes of the
    // panel is up to ResumeTUT.
    WIRE_OPERATION(resume, GamePlay, wiring.gamePlay, ResumeTUT);
}

// Over the game and every panel, under the top bar; a plate that lets every touch through, so the
// game goes on beneath it.
void SaveFailed(const SceneWiring& wiring) {
    UiKit& kit = wiring.kit;
    const UiBox box{{0.5f, 1.0f}, {0.0f, -272.0f}, {1000.0f, 150.0f}};  // below the level card
    platform::Image& plate = kit.MakePlate(wiring.canvas, kSaveFailed, box, palette::kDanger);
    // An upright screen keeps the size and moves the plate 140 further down.
    kit.Upright(plate.gameObject(), {{0.5f, 1.0f}, {0.0f, -412.0f}, box.size});
    Transform& at = plate.transform();
    // The heading hangs 18 from the top and the hint stands 18 from the bottom; with 56 for each,
    // the plate's 150 leaves a gap of 2, so a taller line needs a taller plate.
    kit.MakeText(at, "SaveFailedHeading", kSaveFailedHeading, {{0.5f, 1.0f}, {0.0f, -18.0f}, {920.0f, 56.0f}},
                 type_size::kBody, palette::kWhite);
    kit.MakeText(at, "SaveFailedHint", kSaveFailedHint, {{0.5f, 0.0f}, {0.0f, 18.0f}, {920.0f, 56.0f}},
                 type_size::kBody, palette::kWhite, TextAnchor::MiddleCenter, false);
    plate.gameObject().SetActive(false);

    // The plate is inactive while hidden, so the component that holds it sits on GamePlay's
    // object, which does not go off with it.
    GameObject& manager = wiring.gamePlay->gameObject();
    manager.AddComponent<game::SaveFailedNotice>().notice = plate.gameObject().AsRef();
    manager.AddComponent<game::SaveOnLeave>();
}

}  // namespace

std::vector<std::string> WarningMessages() {
    // The position is the index: kNoConnection is 0 and kNoVideo is 1, so a change of order here
    // must be made in those constants too.
    return {"You are offline. Connect to the internet to watch a video.",
            "No video is ready just now. Please try again in a little while."};
}

void Build(const SceneWiring& wiring) {
    // The order is the drawing order: the saving notice comes last to lie over the other three.
    CollisionWarning(wiring);
    Instructions(wiring);
    RewardedNotice(wiring);
    SaveFailed(wiring);
}

}  // namespace content::game_scene::notices
