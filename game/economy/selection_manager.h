#pragma once
// SelectionManager: sets up each level (which one, from its template, with the selected tram on the
// track) and runs the garage: browse, buy, and the purchase's zoom and effects. TramRotation spins the
// garage's preview and lets the player turn it by dragging.

#include <cstdint>
#include <memory>
#include <vector>

#include "platform/core/math.h"
#include "platform/physics/collider.h"
#include "platform/render/particle_system.h"
#include "platform/render/render_components.h"
#include "platform/scene/component.h"
#include "platform/scene/game_object.h"
#include "platform/scene/template.h"
#include "platform/sequence/timed_sequence.h"
#include "platform/ui/controls.h"
#include "platform/ui/text.h"

namespace game {

class SelectionManager final : public platform::Component {
public:
    static inline platform::Ref<SelectionManager> instance;
    platform::Ref<platform::Button> LeftBtn, Rightbtn;
    std::int32_t buyTramIndex = 0;        // the tram on the track, from "TramIndex"
    std::int32_t tramSelectionIndex = 0;  // the tram previewed in the garage
    std::vector<std::shared_ptr<const platform::Template>> Trams;
    std::vector<std::shared_ptr<const platform::Template>> TramsSelection;
    platform::Vec3 tramPos{0.0f};
    platform::Ref<platform::GameObject> mainMenu, gamePanel;
    platform::Ref<platform::GameObject> TramUnlockPanel;
    platform::Ref<platform::Text> levelNo, selectedText, levelNoMenu, currentLevel, nextLevel;
    std::int32_t lvlno = 0;
    std::vector<platform::Ref<platform::GameObject>> tramInfo;
    std::vector<platform::Ref<platform::Button>> tramsBtn;  // tramsBtn[k] buys tram k + 1
    platform::Ref<platform::Button> selectBtn;
    platform::Ref<platform::Text> noEnoughCoins;
    platform::Ref<platform::ParticleSystem> tramBuyParticles;
    platform::Ref<platform::GameObject> glowParticles;
    platform::Ref<platform::Camera> tramSelectionCam;
    // Per tram, from the scene: the card's price (coin and amount) and its "OWNED" label, one shown
    // at a time; the amount takes the unaffordable colour, and the buy button dims, while the
    // balance falls short.
    std::vector<platform::Ref<platform::GameObject>> tramPriceTag, tramOwnedTag;
    std::vector<platform::Ref<platform::Text>> tramPriceText;
    std::vector<int> tramPrice;
    platform::Color priceColor{0.0f, 0.0f, 0.0f, 1.0f};
    platform::Color unaffordableColor{1.0f, 0.0f, 0.0f, 1.0f};

    void LevelTramActive();
    // Shows the previewed tram's price as owned, affordable or not.
    void ShowPriceState();
    void instantiateTram();
    void SpawnPlayerInGP();
    void instantiateTramSelection();
    void RightButton();
    void LeftButton();
    void TramBuy(int buyAmount);
    void tramBuyBtnValues();
    void seletecBtnActive();
    void disableArrows();
    void TramSelectionLateBtn();
    void tramParticlesStop();
    platform::TimedSequence TramZoomIn();
    platform::TimedSequence TramZoomOut();

protected:
    void Awake() override;
    void Start() override;

private:
    platform::TimedSequence Zoom(float target);
    void Browse(int step);
    int TramCount() const { return static_cast<int>(Trams.size()); }
    // "TramIndex" as saved, or 0 when it names no tram of the list or one not owned.
    int SavedTramIndex() const;
    // Binds the follower of _MainTram to the level's track.
    void PutTramOnTrack();
    void ShowPreview();
};

// A ray from the camera through a screen point (pixels, origin bottom-left) of a screen of this size,
// as the renderer projects: vertical field of view, the screen's aspect.
struct ScreenRay {
    platform::Vec3 origin{0.0f};
    platform::Vec3 direction{0.0f, 0.0f, 1.0f};  // unit length
};
ScreenRay ScreenPointToRay(const platform::Camera& camera, platform::Vec2 point, platform::Vec2 screenSize);

class TramRotation final : public platform::Component {
public:
    platform::LayerMask targetLayer;  // the layers a touch must hit to start a drag
    float rotationRate = 3.0f;        // degrees per pixel of drag
    bool xRotation = true, yRotation = false;
    bool invertX = false, invertY = false;
    bool touchAnywhere = false;
    float m_previousX = 0.0f, m_previousY = 0.0f;
    platform::Ref<platform::Camera> m_camera;  // the main camera, taken at creation
    bool m_rotating = false;
    platform::Ref<platform::GameObject> tramSelection;  // spun every frame
    float xAngle = 0.0f, yAngle = 0.0f, zAngle = 0.0f;  // spin per frame, degrees

protected:
    void Awake() override;
    void Update() override;
};

}  // namespace game
