/*
 * Builds a settings card for either the main menu or the running game, with the same music, sound
 * and vibration rows in both. Place decides the trace name, which manager methods the sliders
 * call, and whether the rate and share row is added. Buttons call the managers and GamePlay
 * directly, while Built returns the sliders and images so that the caller can connect them to
 * whatever shows the current state. The panel starts hidden, and its close button only hides it.
 */
#include "content/game_scene/settings_panel.h"

#include "game/settings/rate_us.h"

namespace content::game_scene::settings_panel {
namespace {

using platform::TextAnchor;

// Rows are measured from the card's top, so the menu's extra 180 units lengthen the card to 840
// without moving them; the added buttons are anchored to the bottom.
constexpr Vec2 kCardSize{1060.0f, 660.0f};
constexpr float kRateShareRow = 180.0f;  // what the main menu's card adds at its bottom
constexpr float kLeft = 64.0f;           // the row's button, from the card's left edge
constexpr float kLabelLeft = 250.0f;     // the row's name
constexpr float kSliderWidth = 500.0f;
constexpr float kRightInset = 72.0f;

// Refs to the parts of one row that Build wires or passes on in Built.
struct AudioRow {
    Ref<platform::Button> button;
    Ref<platform::Image> on, off;
    Ref<platform::Slider> slider;
    Ref<platform::Image> dimmed;
};

// A mute button (its "on" and "off" icons in one place), the channel's name and its slider.
AudioRow MakeAudioRow(UiKit& kit, Transform& card, const char* buttonName, const char* sliderName,
                      const char* label, Icon on, Icon off, float y) {
    AudioRow row;
    const float side = control_size::kIconButton;
    platform::Button& button = kit.MakeIconButton(
        card, buttonName, on, {{0.0f, 1.0f}, {kLeft + side * 0.5f, y}, Vec2(side)}, palette::kPrimary);
    // Makes y the button's centre line, shared with the slider below; the position above already
    // adds half the side so that the left edge stays at kLeft.
    button.gameObject().GetComponent<platform::RectTransform>()->pivot = {0.5f, 0.5f};
    row.button = button.Self();
    // Relies on the icon being the first child MakeIconButton gives the button. The "off" icon is
    // added as a later child, so this index still finds the "on" one.
    row.on = button.transform().GetChild(0).gameObject().GetComponent<platform::Image>();
    row.off = kit.MakeIcon(button.transform(), std::string(buttonName) + " Off Icon", off,
                           {{0.5f, 0.5f}, {0.0f, control_size::kLip * 0.5f}, Vec2(side * 0.6f)})
                  .Self();
    // Disables only the image, so the row starts out showing "on", and switching the two images is
    // enough to change the state shown.
    row.off->SetEnabled(false);
    kit.MakeText(card, std::string(buttonName) + " Name", label,
                 {{0.0f, 1.0f}, {kLabelLeft, y + 28.0f}, {220.0f, 56.0f}}, type_size::kBody, palette::kInk,
                 TextAnchor::MiddleLeft);

    // The centre lies 72 + 250 = 322 from the card's right edge. On the 1060 card the slider
    // therefore runs from 488 to 988, clear of the name, which starts at 250 and is 220 wide.
    platform::Slider& slider = kit.MakeVolumeSlider(
        card, sliderName, {{1.0f, 1.0f}, {-kRightInset - kSliderWidth * 0.5f, y}, {kSliderWidth, side}},
        0.5f);
    slider.gameObject().GetComponent<platform::RectTransform>()->pivot = {0.5f, 0.5f};
    row.slider = slider.Self();
    // The fill dims with the handle when the channel is muted.
    row.dimmed = slider.fillRect->gameObject().GetComponent<platform::Image>();
    return row;
}

}  // namespace

Built Build(const SceneWiring& wiring, const Names& names, Place place) {
    UiKit& kit = wiring.kit;
    Built built;
    GameObject& panel = MakeScreen(kit, wiring.canvas, names.panel, false);
    TracePanel(panel, place == Place::MainMenu ? "settingsMainMenu" : "settingsInGame");
    built.panel = panel.AsRef();
    const bool inMenu = place == Place::MainMenu;
    // The in-game card, 660 tall, fits between HUD and banner. The menu's 840 does not, so
    // MakeModalCard rests it on the banner's clearance, 24 above the centre. Both are over 1000
    // wide and shrink when upright.
    platform::Image& card = MakeModalCard(kit, panel, std::string(names.panel) + " Card",
                                          kCardSize + Vec2(0.0f, inMenu ? kRateShareRow : 0.0f));
    Transform& at = card.transform();

    kit.MakeText(at, std::string(names.panel) + " Heading", "SETTINGS",
                 {{0.5f, 1.0f}, {0.0f, -48.0f}, {700.0f, 96.0f}}, type_size::kHeading, palette::kInk);
    platform::Button& close = kit.MakeIconButton(
        at, names.close, Icon::Close, {{1.0f, 1.0f}, {-36.0f, -36.0f}, Vec2(control_size::kIconButton)},
        palette::kDanger);
    ClickSound(close, wiring);
    NameOperation(close, "SettingsPanel.Close");
    SetActiveOnClick(close, panel.AsRef(), false);
    // Returned so that the caller can add what should follow the close; no other panel is shown
    // from here.
    built.close = close.Self();

    const bool inGame = place == Place::InGame;
    AudioRow music = MakeAudioRow(kit, at, names.musicButton, names.musicSlider, "MUSIC", Icon::Music,
                                  Icon::MusicOff, -230.0f);
    ClickSound(*music.button, wiring);
    WIRE_OPERATION(*music.button, MusicManager, wiring.music, onMusicButtonPress);
    // Inside the handler `music` is the manager's ref, not the row of the same name. The slider's
    // new value is dropped: the manager is told only that it changed, through the method for this
    // card's place. `inGame` is copied because the listener outlives Build.
    music.slider->onValueChanged.AddListener([music = wiring.music, inGame](float) {
        if (inGame)
            music->MusicChangeGame();
        else
            music->MusicChangeMain();
    });
    built.musicSlider = music.slider;
    built.musicOn = music.on;
    built.musicOff = music.off;
    built.musicDimmed = music.dimmed;

    AudioRow sound = MakeAudioRow(kit, at, names.soundButton, names.soundSlider, "SOUND", Icon::Sound,
                                  Icon::SoundOff, -390.0f);
    ClickSound(*sound.button, wiring);
    WIRE_OPERATION(*sound.button, SoundManager, wiring.sound, onSoundButtonPress);
    // Follows the music slider's pattern, with the sound manager's own pair of methods.
    sound.slider->onValueChanged.AddListener([sound = wiring.sound, inGame](float) {
        if (inGame)
            sound->SoundChangeGame();
        else
            sound->SoundChangeMain();
    });
    built.soundSlider = sound.slider;
    built.soundOn = sound.on;
    built.soundOff = sound.off;
    built.soundDimmed = sound.dimmed;

    // Vibration: two switch buttons in one place, one showing at a time; each shows its state and
    // switches to the other.
    constexpr float kVibrationY = -550.0f;
    kit.MakeText(at, std::string(names.panel) + " Vibration Name", "VIBRATION",
                 {{0.0f, 1.0f}, {kLeft, kVibrationY + 28.0f}, {400.0f, 56.0f}}, type_size::kBody,
                 palette::kInk, TextAnchor::MiddleLeft);
    // The centre is 72 + 120 from the right, so the switch's right edge lines up with the sliders
    // above it.
    const UiBox switchBox{{1.0f, 1.0f}, {-kRightInset - 120.0f, kVibrationY}, {240.0f, 140.0f}};
    // The return type is spelled out because a plain lambda would deduce a value and try to copy
    // the button.
    const auto switchButton = [&](const char* name, bool on) -> platform::Button& {
        platform::Image& image = kit.MakeSwitch(at, name, switchBox, on);
        image.raycastTarget = true;
        image.gameObject().GetComponent<platform::RectTransform>()->pivot = {0.5f, 0.5f};
        auto& button = image.gameObject().AddComponent<platform::Button>();
        ClickSound(button, wiring);
        // The switch that shows "on" turns vibration off, and the other way round.
        WIRE_OPERATION_WITH(button, GamePlay, wiring.gamePlay, VibrationOnOff, !on);
        return button;
    };
    // The names cross over here: the button that turns vibration off carries the "on" picture, so
    // its image becomes built.vibrationOn, and the other one becomes built.vibrationOff.
    platform::Button& turnOff = switchButton(names.vibrationOffButton, true);
    platform::Button& turnOn = switchButton(names.vibrationOnButton, false);
    built.vibrationOn = turnOff.gameObject().GetComponent<platform::Image>();
    built.vibrationOff = turnOn.gameObject().GetComponent<platform::Image>();
    // The card starts by showing vibration as on. Only the picture is disabled; both button
    // objects stay active.
    built.vibrationOff->SetEnabled(false);

    if (inMenu) {
        // Centres at -230 and 230 with a width of 420 leave a gap of 40 between the two buttons.
        const Vec2 pill{420.0f, control_size::kButtonHeight};
        platform::Button& rate = kit.MakePillButton(at, kRateUsButton, "\u2605  RATE US",
                                                    {{0.5f, 0.0f}, {-230.0f, 40.0f}, pill}, palette::kAccent);
        ClickSound(rate, wiring);
        NameOperation(rate, "SettingsPanel.RateUs");
        // Hides the settings only. Opening the rating card is left to the caller, which gets the
        // button in built.rateUs.
        SetActiveOnClick(rate, panel.AsRef(), false);
        built.rateUs = rate.Self();
        platform::Button& share = kit.MakePillButton(
            at, kShareButton, "SHARE", {{0.5f, 0.0f}, {230.0f, 40.0f}, pill}, palette::kPrimary);
        // The component sits on the share button itself, so it goes wherever the button goes and
        // the click can call it through its own ref.
        auto& link = share.gameObject().AddComponent<game::ShareAppLink>();
        link.subject = "Try Tram!";
        link.body =
            "I'm driving a tram through a little town, dodging cars and trains. Come along for the ride!";
        // Above the card, which fills a sideways screen's height between the HUD and the banner.
        platform::Text& copied = kit.MakePlateLabel(
            panel.transform(), kCopiedNotice, "COPIED TO THE CLIPBOARD",
            {{0.5f, 1.0f}, {0.0f, -8.0f}, {860.0f, 80.0f}}, type_size::kHud, palette::kSuccess);
        // Upright the card stands in the middle: the notice sits just above it.
        kit.Upright(copied.gameObject(),
                    {{0.5f, 0.5f}, {0.0f, (kCardSize.y + kRateShareRow) * 0.5f + 72.0f}, {860.0f, 80.0f}});
        // The notice stays hidden until it is needed, and the share component holds the ref to it.
        copied.gameObject().SetActive(false);
        link.copiedNotice = copied.gameObject().AsRef();
        ClickSound(share, wiring);
        WIRE_OPERATION(share, ShareAppLink, Ref<game::ShareAppLink>(link.Self()), shareText);
    }
    return built;
}

}  // namespace content::game_scene::settings_panel
