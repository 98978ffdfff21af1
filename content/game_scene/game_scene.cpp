/*
 * Puts the playable scene together from the part builders, and registers it along with the levels,
 * the trams and the boot scene. Build makes the manager's components first, gathers references to
 * them and the canvas in one SceneWiring, and hands that to the builders. Their returned handles
 * then serve to join the parts: buttons to panels, labels to the wallet, paired controls to the
 * sound managers. RegisterGameScenes has to run before the scene is loaded, as Build fetches the
 * tram templates by name.
 */
#include "content/game_scene/game_scene.h"

#include "content/boot_scene.h"
#include "content/game_scene/audio.h"
#include "content/game_scene/cameras.h"
#include "content/game_scene/colour_themes.h"
#include "content/game_scene/game_panel.h"
#include "content/game_scene/garage.h"
#include "content/game_scene/impact_cues.h"
#include "content/game_scene/loading_screen.h"
#include "content/game_scene/main_menu.h"
#include "content/game_scene/notices.h"
#include "content/game_scene/outcome_panels.h"
#include "content/game_scene/pause_panel.h"
#include "content/game_scene/rate_us_panel.h"
#include "content/game_scene/settings_panel.h"
#include "content/game_scene/templates.h"
#include "content/sample_panel.h"
#include "content/trams.h"

namespace content {
namespace game_scene {

// Needs at least one tram, since the garage's builder takes trams.front() as its starting point. A
// tram's position in the list is its identity throughout the scene: template names, cards and
// selection lists are all numbered by it.
void Build(platform::World& world, const GameSceneOptions& options, const std::vector<TramData>& trams) {
    UiKit kit(world, options.assetsDir);

    // The components the controls call, first: every builder wires its buttons to them.
    GameObject& manager = world.CreateObject(kGameManager);
    // In this order, as their start-ups build on each other: the garage places the level and the
    // tram, the wallet loads the coins, the flow controller sets the level's traffic.
    auto& selection = manager.AddComponent<game::SelectionManager>();
    auto& storeManager = manager.AddComponent<game::StoreManager>();
    auto& gamePlay = manager.AddComponent<game::GamePlay>();
    auto& themes = manager.AddComponent<game::MaterialColorChanger>();
    themes.SetEnabled(false);  // the garage's start-up switches it on
    // Sound and the level loader come ahead of the wiring, which carries references to both.
    const audio::Built sound = audio::Build(world);
    const Ref<game::LevelLoader> loader = loading_screen::MakeLoader(world);

    platform::Canvas& canvas = kit.MakeCanvas(kCanvas);
    // The values are matched by position, so this list has to follow SceneWiring's own order.
    const SceneWiring wiring{
        kit,           trams,  canvas.transform(), gamePlay.Self(), selection.Self(), storeManager.Self(),
        themes.Self(), loader, sound.music,        sound.sound};

    // Before the garage and the outcome panels, which are both given this main camera.
    const cameras::Built view = cameras::Build(wiring);
    colour_themes::Build(wiring);

    GameObject& menuPanel = main_menu::MakePanel(wiring);
    GameObject& garagePanel = garage::MakePanel(wiring);
    const garage::Built garage = garage::Build(wiring, garagePanel, menuPanel.AsRef(), view.mainCamera);
    const main_menu::Built menu = main_menu::Build(wiring, menuPanel, garagePanel.AsRef());
    const game_panel::Built hud = game_panel::Build(wiring);
    impact_cues::Build(wiring);
    const pause_panel::Built pause = pause_panel::Build(wiring);
    const settings_panel::Built gameSettings =
        settings_panel::Build(wiring, settings_panel::kGame, settings_panel::Place::InGame);
    const settings_panel::Built menuSettings =
        settings_panel::Build(wiring, settings_panel::kMenu, settings_panel::Place::MainMenu);
    // In the main menu's place, so after it and the garage.
    const Ref<GameObject> rateUs = rate_us_panel::Build(wiring, menuPanel.AsRef());
    outcome_panels::Build(wiring, view.mainCamera->transform());
    notices::Build(wiring);
    loading_screen::Build(wiring);

    // ---- what joins the parts

    SetActiveOnClick(*hud.pauseButton, pause.panel, true);
    // The in-game settings take the pause card's place, and give it back when closed.
    SetActiveOnClick(*pause.settingsButton, gameSettings.panel, true);
    SetActiveOnClick(*pause.settingsButton, pause.panel, false);
    SetActiveOnClick(*gameSettings.close, pause.panel, true);
    SetActiveOnClick(*menu.settingsButton, menuSettings.panel, true);
    SetActiveOnClick(*menuSettings.rateUs, rateUs, true);
    SetActiveOnClick(*menuSettings.rateUs, menuPanel.AsRef(), false);

    // Both lists are filled in tram order, so one index means the same tram in each, and in the
    // garage's tramInfo as well.
    for (size_t i = 0; i < trams.size(); ++i) {
        selection.Trams.push_back(world.resources().Load(TramTemplateName(int(i))));
        selection.TramsSelection.push_back(world.resources().Load(TramPreviewTemplateName(int(i))));
    }
    // Set only now, when all three screens exist. The assignment replaces the whole list, so a
    // label added to it earlier would be lost.
    storeManager.coinsText = {menu.balance, hud.balance, garage.balance};

    // Paired controls: 0 the main menu's, 1 the in-game ones.
    game::MusicManager& music = *sound.music;
    music.musicSlider = {menuSettings.musicSlider, gameSettings.musicSlider};
    music.musicOnIcon = {menuSettings.musicOn, gameSettings.musicOn};
    music.musicOffIcon = {menuSettings.musicOff, gameSettings.musicOff};
    music.musicSliderOpacity = {menuSettings.musicDimmed, gameSettings.musicDimmed};
    game::SoundManager& effects = *sound.sound;
    effects.soundSlider = {menuSettings.soundSlider, gameSettings.soundSlider};
    effects.soundOnIcon = {menuSettings.soundOn, gameSettings.soundOn};
    effects.soundOffIcon = {menuSettings.soundOff, gameSettings.soundOff};
    effects.sliderOpacity = {menuSettings.soundDimmed, gameSettings.soundDimmed};
    // Vibration has just an on and an off icon per card, and they belong to the flow controller;
    // the slots follow the same order as the sound controls.
    gamePlay.vibrationOn = {menuSettings.vibrationOn, gameSettings.vibrationOn};
    gamePlay.vibrationOff = {menuSettings.vibrationOff, gameSettings.vibrationOff};

    if (options.debugBuild) BuildSamplePanel(world, options.assetsDir);
}

}  // namespace game_scene

void RegisterGameScenes(platform::World& world, const GameSceneOptions& options) {
    game_scene::RegisterGameLevels(world, options.assetsDir);
    const std::vector<TramData> trams = game_scene::RegisterPlayerTrams(world, options.assetsDir);
    RegisterBootScene(world, {options.assetsDir});
    // Options and trams are captured by value: the callback runs at a later scene load, when this
    // function's locals are gone. Each load of the game scene therefore builds from the tram data
    // read at registration.
    world.scenes().AddScene(kGameScene, "Game",
                            [options, trams](platform::World& w) { game_scene::Build(w, options, trams); });
}

}  // namespace content
