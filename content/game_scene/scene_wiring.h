#pragma once
// What every builder of the game scene wires its controls with: the UI kit, the trams, the canvas,
// and the components the controls call, made first so that each builder can wire its buttons.

#include <string>
#include <vector>

#include "content/tram_file.h"
#include "content/ui_kit.h"
#include "game/app/loading.h"
#include "game/economy/material_color_changer.h"
#include "game/economy/selection_manager.h"
#include "game/economy/store_manager.h"
#include "game/flow/game_play.h"
#include "game/settings/audio_settings.h"
#include "platform/scene/world.h"
#include "platform/tween/position_tween.h"
#include "platform/ui/controls.h"

// Wires `button` to `owner->operation()` under the handler name "Class.operation", written once, so
// the name a script presses and the call the button makes cannot disagree. A macro, because only the
// preprocessor turns a member's name into text.
#define WIRE_OPERATION(button, Class, owner, operation) \
    (button).AddHandler(#Class "." #operation, [o = (owner)] { o->operation(); })
// The same for an operation that takes one argument, fixed when the button is wired.
#define WIRE_OPERATION_WITH(button, Class, owner, operation, argument) \
    (button).AddHandler(#Class "." #operation, [o = (owner), a = (argument)] { o->operation(a); })

namespace content::game_scene {

using platform::GameObject;
using platform::Ref;
using platform::Transform;
using platform::Vec2;

struct SceneWiring {
    UiKit& kit;
    const std::vector<TramData>& trams;
    Transform& canvas;  // the game's canvas

    Ref<game::GamePlay> gamePlay;
    Ref<game::SelectionManager> selection;
    Ref<game::StoreManager> storeManager;
    Ref<game::MaterialColorChanger> themes;
    Ref<game::LevelLoader> loader;
    Ref<game::MusicManager> music;
    Ref<game::SoundManager> sound;

    platform::World& world() const { return kit.world(); }
};

// ---- wiring controls (every button plays the click, then does its work)

// "SoundManager.buttonClickSound" with the click's placement.
void ClickSound(platform::Button& button, const SceneWiring& wiring);
// "GameObject.SetActive": shows or hides `target`.
void SetActiveOnClick(platform::Button& button, Ref<GameObject> target, bool active);
// A button that only shows and hides panels still has an operation of its own ("SettingsPanel.Close"),
// so that a script, a test or the autopilot names that button rather than every "GameObject.SetActive".
void NameOperation(platform::Button& button, std::string operation);
// "LevelLoader.LoadLevel" with the game scene: the buttons whose own handlers only set the time
// scale need it to bring the game scene back.
void ReloadGameSceneOnClick(platform::Button& button, const SceneWiring& wiring);
// A panel as the flow controller holds it: traced under the name of the field that holds it.
void TracePanel(GameObject& panel, std::string fieldName);

// ---- pieces that appear in several places

// The coin balance: a plate with a coin and the amount; returns the amount's label.
platform::Text& MakeBalance(UiKit& kit, Transform& parent, const std::string& name, UiBox box);
// A round icon button with a caption under it on a plate (for buttons over the 3D scene).
platform::Button& MakeCaptionedButton(UiKit& kit, Transform& parent, const std::string& name, Icon icon,
                                      const std::string& caption, Vec2 position, Vec2 anchor,
                                      platform::Color color);
// Slides `object` (a UI element) in from `offset` beside where it stands now, 0.35 s ease-out, after
// `delay`; played backward it slides out again.
Ref<platform::PositionTween> SlideIn(GameObject& object, Vec2 offset, float delay);
// A full-screen panel (stretched over its parent); inactive when `shown` is false.
GameObject& MakeScreen(UiKit& kit, Transform& parent, const std::string& name, bool shown);
// A modal card on the veil: sideways between the banner's strip and the HUD's progress bar when it
// fits there, else just above the strip; upright centred (narrowed to fit). Returns the card.
platform::Image& MakeModalCard(UiKit& kit, GameObject& screen, const std::string& name, Vec2 size);

// The bottom strip where the banner advert shows, with a margin: no control sits below this, on
// either screen (the banner is 120 units tall sideways and less upright).
inline constexpr float kBannerClearance = 120.0f + 24.0f;
// Sideways, the HUD's progress bar reaches this far down from the top, with a margin.
inline constexpr float kHudClearance = 150.0f + 92.0f + 16.0f;

// The placement of the click among SoundManager's Sounds.
inline constexpr int kClickSound = 0;

}  // namespace content::game_scene
