/*
 * Sets up a level with its tram and runs the garage where trams are browsed and bought. Start
 * settles the level index, then LevelTramActive creates the level before the tram, because the
 * tram is bound to a track found in the scene by tag. In the garage tramSelectionIndex says which
 * tram is on show, while buyTramIndex is the one on the track; a purchase saves ownership and
 * leaves the tram in use alone. The level, the tram and the preview are held by GamePlay, whose
 * instance must be set before Start. The last part turns the preview by pointer drags that begin
 * on it.
 */
#include "game/economy/selection_manager.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <stdexcept>
#include <string>

#include "game/drive/camera_follow.h"
#include "game/drive/spline_follower.h"
#include "game/economy/material_color_changer.h"
#include "game/economy/store_manager.h"
#include "game/flow/game_play.h"
#include "game/saved/keys.h"
#include "game/saved/saved_progress.h"
#include "game/saved/saved_values.h"
#include "platform/core/log.h"
#include "platform/input/input.h"
#include "platform/physics/physics.h"
#include "platform/prefs/prefs_access.h"
#include "platform/scene/world.h"
#include "platform/spline/track.h"
#include "platform/time/time.h"

namespace game {

namespace {

// Random mode skips the first levels, which teach the game, and the last one.
constexpr int kRandomLevelFirst = 5, kRandomLevelLast = 48;
// A narrower angle brings the tram closer: a purchase zooms from 55 to 45, and the way back
// restores 55.
constexpr float kGarageFieldOfView = 55.0f;
constexpr float kPurchaseFieldOfView = 45.0f;
constexpr float kZoomSeconds = 0.5f;
const platform::Vec3 kPreviewPosition{565.0f, 123.0f, -66.0f};

void Show(const platform::Ref<platform::Button>& button, bool shown) {
    button->gameObject().SetActive(shown);
}

void Show(const platform::Ref<platform::Text>& label, bool shown) {
    label->gameObject().SetActive(shown);
}

// Never returns null: a level that fails to load is logged and replaced by level "1", and if that
// fails too the function throws. The caller can therefore dereference the result at once.
std::shared_ptr<const platform::Template> LoadLevel(platform::World& world, int number) {
    const std::string name = std::to_string(number);
    if (auto level = world.resources().Load(name)) return level;
    platform::LogError("level resource \"", name, "\" does not exist; playing level \"1\" instead");
    if (auto first = world.resources().Load("1")) return first;
    throw std::runtime_error("level resources \"" + name + "\" and \"1\" do not exist");
}

}  // namespace

// ---------------------------------------------------------------------------------------------------
// Level set-up

void SelectionManager::Awake() {
    instance = Self();
}

void SelectionManager::Start() {
    auto& prefs = Saved(world());
    // The level set-up's writes, the first start's defaults among them, are one save.
    auto together = prefs.WriteTogether();
    const std::int64_t passed = prefs.GetInt(key::LevelCompleteFailNo);
    // The count is held in 64 bits, so the additions cannot overflow near the 32-bit limit. With 4
    // levels passed the labels read 5 and 6.
    currentLevel->text = std::to_string(passed + 1);
    nextLevel->text = std::to_string(passed + 2);
    disableArrows();

    // This has to come before LevelTramActive, which reads the saved index to choose the level.
    // Nothing here clears the random flag, so once it is set each later Start draws a new index.
    if (SavedLevelIndex(prefs) >= kShippedLevels) prefs.SetInt(key::levelRandomCheck, 1);
    if (prefs.GetInt(key::levelRandomCheck) == 1)
        prefs.SetInt(key::LevelIndex, world().random().Range(kRandomLevelFirst, kRandomLevelLast));

    // Loaded by the next-level control: the run starts from the menu, not from the game panel.
    if (prefs.GetInt(key::onNext) == 1) {
        // Cleared as soon as it is read, so the request counts for one start only.
        prefs.SetInt(key::onNext, 0);
        mainMenu->SetActive(true);
        gamePanel->SetActive(false);
    }
    GamePlay::instance->mainCamera->SetActive(true);
    gameObject().GetComponent<MaterialColorChanger>()->SetEnabled(true);  // applies the theme on first run

    seletecBtnActive();
    LevelTramActive();
    disableArrows();
}

void SelectionManager::LevelTramActive() {
    auto& prefs = Saved(world());
    // This method is public and groups its own writes; when called from Start, the scope nests
    // inside the one opened there.
    auto together = prefs.WriteTogether();
    const int levelIndex = SavedLevelIndex(prefs);
    const int passed = prefs.GetInt(key::LevelCompleteFailNo);
    prefs.SetInt(key::LevelIndex, levelIndex);
    prefs.SetInt(key::LevelCompleteFailNo, passed);
    lvlno = Advanced(levelIndex);

    auto& game = *GamePlay::instance;
    // A level that GamePlay already holds is shown again and not replaced, so lvlno chooses the
    // level only when none exists yet.
    if (game._CurrentLevel) {
        game._CurrentLevel->SetActive(true);
    } else {
        game._CurrentLevel = world().Instantiate(*LoadLevel(world(), lvlno)).AsRef();
    }

    // The count of levels played through, not the level resource: in random mode they differ.
    const std::string shown = "LEVEL " + std::to_string(static_cast<std::int64_t>(passed) + 1);
    levelNoMenu->text = shown;
    levelNo->text = shown;

    // SavedTramIndex turns an unknown or unowned tram into 0, so writing the result back also
    // repairs the saved value.
    buyTramIndex = SavedTramIndex();
    prefs.SetInt(key::TramIndex, buyTramIndex);
    instantiateTram();
    // Tram 0 gets its owned mark here, after SavedTramIndex has run; that is why the check there
    // lets index 0 pass without the mark.
    prefs.SetInt(key::TramBuy(0), 1);
    world().FindObjectOfType<CameraFollow>()->SetEnabled(true);
}

int SelectionManager::SavedTramIndex() const {
    auto& prefs = Saved(world());
    const int saved = prefs.GetInt(key::TramIndex);
    const bool known = saved >= 0 && saved < TramCount();
    // With 5 trams, a saved 3 counts if tram 3 was bought; an unbought 3, a 7 or a -1 gives 0. The
    // range test comes first, so no ownership key is read for an index outside the list.
    return known && (saved == 0 || prefs.GetInt(key::TramBuy(saved)) == 1) ? saved : 0;
}

void SelectionManager::instantiateTram() {
    Saved(world()).SetInt(key::TramIndex, buyTramIndex);
    auto& game = *GamePlay::instance;
    // An existing tram is kept even if buyTramIndex has changed since it was made; SpawnPlayerInGP
    // is the method that replaces it.
    if (game._MainTram) {
        game._MainTram->SetActive(true);
    } else {
        game._MainTram = Instantiate(*Trams.at(static_cast<size_t>(buyTramIndex)), transform().position(),
                                     transform().rotation())
                             .AsRef();
    }
    PutTramOnTrack();
    world().System<platform::RenderSettings>().fog = true;  // the garage switches it off
    tramSelectionCam->fieldOfView = kGarageFieldOfView;
}

void SelectionManager::SpawnPlayerInGP() {
    auto& game = *GamePlay::instance;
    // The old tram goes first because the reference to it is overwritten next. PutTramOnTrack must
    // come after that, since it works on whatever _MainTram refers to.
    if (game._MainTram) Destroy(*game._MainTram);
    game._MainTram = Instantiate(*Trams.at(static_cast<size_t>(buyTramIndex)), transform().position(),
                                 transform().rotation())
                         .AsRef();
    PutTramOnTrack();
    game.mainMenu->SetActive(true);
}

void SelectionManager::PutTramOnTrack() {
    auto& tram = *GamePlay::instance->_MainTram;
    // The level must already be in the scene, as its track is looked up by tag. A lacking follower
    // or track throws here with the tram's name, so the mistake shows at set-up and not during the
    // run.
    auto follower = tram.GetComponentInChildren<SplineFollower>(true);
    if (!follower) throw std::logic_error("tram '" + tram.name() + "' has no SplineFollower");
    auto track = world().FindWithTag("TramTrack");
    if (!track)
        throw std::logic_error("no active object is tagged \"TramTrack\" to put tram '" + tram.name() +
                               "' on");
    follower->SetTrack(track->GetComponent<platform::Track>());
}

// ---------------------------------------------------------------------------------------------------
// Garage

void SelectionManager::instantiateTramSelection() {
    // Set before ShowPreview, which places the model here; browsing reuses the same spot.
    tramPos = kPreviewPosition;
    auto& game = *GamePlay::instance;
    // A kept preview still matches tramSelectionIndex, because Browse replaces the model at each
    // step.
    if (game._SelectionTram)
        game._SelectionTram->SetActive(true);
    else
        ShowPreview();
    tramInfo.at(static_cast<size_t>(tramSelectionIndex))->SetActive(true);
    ShowPriceState();  // the balance may have changed since the garage last showed
}

void SelectionManager::ShowPreview() {
    GamePlay::instance->_SelectionTram =
        Instantiate(*TramsSelection.at(static_cast<size_t>(tramSelectionIndex)), tramPos,
                    transform().rotation())
            .AsRef();
}

void SelectionManager::RightButton() {
    // The end of the list comes from Trams, so TramsSelection and tramInfo need an entry for each
    // tram too: both are read with at(), which throws when they are shorter.
    if (tramSelectionIndex >= TramCount() - 1) return;
    Browse(+1);
}

void SelectionManager::LeftButton() {
    if (tramSelectionIndex <= 0) return;
    Browse(-1);
}

// One step through the garage, either way: the arrows have checked the end already.
void SelectionManager::Browse(int step) {
    if (auto shown = world().FindWithTag("Tram")) Destroy(*shown);
    tramSelectionIndex += step;
    tramBuyBtnValues();
    // Must follow tramBuyBtnValues, which shows the select button for an owned tram; this call
    // hides it again when that tram is the one already in use.
    seletecBtnActive();
    for (auto& card : tramInfo)
        card->SetActive(false);
    tramInfo.at(static_cast<size_t>(tramSelectionIndex))->SetActive(true);
    disableArrows();
    auto& game = *GamePlay::instance;
    // Catches a preview that the tag search above did not find. ShowPreview overwrites the
    // reference, so a model left here could no longer be removed through it.
    if (game._SelectionTram && game._SelectionTram->activeInHierarchy()) Destroy(*game._SelectionTram);
    ShowPreview();
}

void SelectionManager::tramBuyBtnValues() {
    const bool owned = Saved(world()).GetInt(key::TramBuy(tramSelectionIndex)) == 1;
    Show(selectBtn, owned);
    // All buy buttons are hidden first, so at most the one for the tram on show is left visible.
    for (auto& button : tramsBtn)
        Show(button, false);
    // Tram 0 has no buy button: it is owned from the first set-up on.
    if (!owned && tramSelectionIndex >= 1)
        Show(tramsBtn.at(static_cast<size_t>(tramSelectionIndex - 1)), true);
    ShowPriceState();
}

void SelectionManager::ShowPriceState() {
    const auto index = static_cast<size_t>(tramSelectionIndex);
    const bool owned = tramSelectionIndex > 0 && Saved(world()).GetInt(key::TramBuy(tramSelectionIndex)) == 1;
    // The card lists are filled by the scene and may be short or hold empty entries; such a part
    // is skipped.
    if (index < tramPriceTag.size() && tramPriceTag[index]) tramPriceTag[index]->SetActive(!owned);
    if (index < tramOwnedTag.size() && tramOwnedTag[index]) tramOwnedTag[index]->SetActive(owned);
    if (tramSelectionIndex < 1 || owned) return;
    const size_t buy = index - 1;
    // A balance equal to the price is enough, as in TramBuy. A tram with no listed price, or a
    // StoreManager that is not there yet, counts as unaffordable.
    const bool affordable = index < tramPrice.size() && StoreManager::instance &&
                            StoreManager::instance->totalCoins >= tramPrice[index];
    if (index < tramPriceText.size() && tramPriceText[index])
        tramPriceText[index]->color = affordable ? priceColor : unaffordableColor;
    if (buy < tramsBtn.size() && tramsBtn[buy]) {
        // Dimmed, not disabled: a press still says why it cannot buy.
        const float alpha = affordable ? 1.0f : 0.4f;
        auto& colors = tramsBtn[buy]->colors;
        colors.normalColor.a = colors.highlightedColor.a = colors.selectedColor.a = alpha;
    }
}

void SelectionManager::seletecBtnActive() {
    if (tramSelectionIndex == SavedTramIndex()) {
        Show(selectedText, true);
        Show(selectBtn, false);
    } else {
        // The select button is left alone here: whether it may show depends on ownership, which
        // tramBuyBtnValues decides.
        Show(selectedText, false);
    }
}

void SelectionManager::disableArrows() {
    if (tramSelectionIndex == 0) {
        Show(LeftBtn, false);
    } else if (tramSelectionIndex == TramCount() - 1) {
        Show(Rightbtn, false);
    } else {
        Show(LeftBtn, true);
        Show(Rightbtn, true);
    }
}

void SelectionManager::TramBuy(int buyAmount) {
    // The price comes from the caller but the tram from tramSelectionIndex, so the pressed button
    // has to belong to the tram on show. tramBuyBtnValues keeps to this by showing only that
    // tram's button.
    if (StoreManager::instance->totalCoins < buyAmount) {
        Show(noEnoughCoins, true);
        return;
    }
    tramBuyParticles->Play();
    glowParticles->SetActive(true);
    auto& prefs = Saved(world());
    {
        // The price and the tram are one save: a crash between them neither charges nor gives.
        auto together = prefs.WriteTogether();
        // The price is widened before its sign changes, so the negation cannot overflow.
        prefs.SetInt(key::coinsIndex, AddCoins(SavedCoins(prefs), -static_cast<std::int64_t>(buyAmount)));
        prefs.SetInt(key::TramBuy(tramSelectionIndex), 1);
    }
    world().TraceEvent("tram_bought", {{"index", tramSelectionIndex}, {"price", buyAmount}});
    // Called once the scope above has closed, when the joint write is complete.
    prefs.MakeDurable();
    tramBuyBtnValues();  // a purchase does not select: the select button shows
    TramUnlockPanel->SetActive(true);
    GamePlay::instance->tramSelectionPanel->SetActive(false);
    StartCoroutine(TramZoomIn());
    StoreManager::instance->CoinsUpdate();
}

void SelectionManager::TramSelectionLateBtn() {
    StartCoroutine(TramZoomOut());
}

void SelectionManager::tramParticlesStop() {
    glowParticles->SetActive(false);
    tramBuyParticles->Stop();
}

platform::TimedSequence SelectionManager::TramZoomIn() {
    return Zoom(kPurchaseFieldOfView);
}

platform::TimedSequence SelectionManager::TramZoomOut() {
    return Zoom(kGarageFieldOfView);
}

platform::TimedSequence SelectionManager::Zoom(float target) {
    // Starts from the camera's present angle, not from a fixed one, so the picture does not jump
    // when the zoom begins.
    const float start = tramSelectionCam->fieldOfView;
    float elapsed = 0.0f;
    while (elapsed < kZoomSeconds) {
        // Linear in time: from 55 to 45, a quarter of a second in, the angle is 50.
        tramSelectionCam->fieldOfView = start + (target - start) * elapsed / kZoomSeconds;
        elapsed += Time().deltaTime;
        co_await platform::NextFrame();
    }
    // Frame times rarely add up to exactly the zoom's length, so the target is set outright at the
    // end.
    tramSelectionCam->fieldOfView = target;
    co_await platform::NextFrame();
}

// ---------------------------------------------------------------------------------------------------
// Preview rotation

ScreenRay ScreenPointToRay(const platform::Camera& camera, platform::Vec2 point, platform::Vec2 screenSize) {
    const platform::Transform& view = camera.gameObject().transform();
    // At least one pixel each way, so a screen that reports no size cannot cause a division by
    // zero.
    const float width = std::max(screenSize.x, 1.0f), height = std::max(screenSize.y, 1.0f);
    // The clamp keeps the tangent positive and finite; it would grow without limit towards 180
    // degrees.
    const float tanHalf = std::tan(glm::radians(std::clamp(camera.fieldOfView, 1.0f, 179.0f)) * 0.5f);
    // Pixels become -1 to 1 across the screen, then scale with the view's half height, and x also
    // with the aspect. On a 200 by 100 screen with a 90 degree view, the point (200, 50) gives x =
    // 2 and y = 0.
    const float x = (2.0f * point.x / width - 1.0f) * tanHalf * width / height;
    const float y = (2.0f * point.y / height - 1.0f) * tanHalf;
    return {view.position(), glm::normalize(view.TransformDirection(platform::Vec3(x, y, 1.0f)))};
}

void TramRotation::Awake() {
    m_camera = platform::Camera::Main(world());
}

void TramRotation::Update() {
    if (tramSelection) tramSelection->transform().Rotate(platform::Vec3(xAngle, yAngle, zAngle));

    const auto& input = world().System<platform::Input>();
    const platform::Vec2 pointer = input.mousePosition();
    // The hit test guards only the start of a drag. Once m_rotating is set the pointer may leave
    // the model and the turn goes on.
    if (!touchAnywhere && !m_rotating) {
        // Looked up again in case there was no main camera at Awake.
        if (!m_camera) m_camera = platform::Camera::Main(world());
        if (!m_camera) return;
        const ScreenRay ray = ScreenPointToRay(*m_camera, pointer, input.screenSize());
        platform::RaycastHit hit;
        if (!world().System<platform::Physics>().Raycast(ray.origin, ray.direction, 1000.0f, targetLayer,
                                                         hit))
            return;
    }
    if (input.GetMouseButtonDown(0)) {
        m_rotating = true;
        // Taking the press as the previous position makes the first step zero, so the model does
        // not jump.
        m_previousX = pointer.x;
        m_previousY = pointer.y;
    }
    // Only a drag that began here turns the model: a press elsewhere that slides onto it does not.
    if (m_rotating && input.GetMouseButton(0)) {
        // The step is measured from the last frame, not from the press. Sideways movement turns
        // about Y and vertical movement about X: 10 pixels to the right at a rate of 3 give -30
        // degrees about Y, or 30 with invertX.
        const float dx = pointer.x - m_previousX, dy = pointer.y - m_previousY;
        float aboutX = yRotation ? -dy * rotationRate : 0.0f;
        float aboutY = xRotation ? -dx * rotationRate : 0.0f;
        if (invertY) aboutX = -aboutX;
        if (invertX) aboutY = -aboutY;
        transform().Rotate(platform::Vec3(aboutX, aboutY, 0.0f), true);
        m_previousX = pointer.x;
        m_previousY = pointer.y;
    }
    // After the release a new drag must pass the hit test again, unless touchAnywhere is set.
    if (input.GetMouseButtonUp(0)) m_rotating = false;
}

}  // namespace game
