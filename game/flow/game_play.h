#pragma once
// GamePlay: the game scene's controller, on the object named "Game Manager". It holds every panel of
// the scene, sets the scene up, starts the run on the first held frame and answers the buttons of the
// main menu, the garage, the pause panel, the tutorial, the second chance and the outcome panels.

#include <array>
#include <string>
#include <vector>

#include "platform/render/animator.h"
#include "platform/render/particle_system.h"
#include "platform/scene/component.h"
#include "platform/scene/game_object.h"
#include "platform/sequence/timed_sequence.h"
#include "platform/tween/position_tween.h"
#include "platform/ui/controls.h"
#include "platform/ui/graphic.h"
#include "platform/ui/text.h"

namespace game {

using platform::GameObject;
using platform::Ref;
using platform::TimedSequence;

class GamePlay final : public platform::Component {
public:
    static inline Ref<GamePlay> instance;

    // Registers the level skip, the second chance and the notice panel with the reward table.
    GamePlay();

    // How the run ends, once an ending has begun: the first to begin owns the run and the other is
    // ignored (a train reaching the tail just before the finish must not also pay a win).
    enum class Outcome { None, Win, Loss };

    Ref<GameObject> _TrafficSpawnerController;
    Ref<GameObject> _rewardedVideoPanel;  // stops game time while shown
    Ref<platform::Text> _WarningTxt;
    std::vector<std::string> _WarningMsgs;  // 0: no connection, 1: no video available
    Ref<platform::Button> DoubleRewardButton;
    Ref<GameObject> _FollowCamera;
    Ref<GameObject> _MainTram;
    Ref<GameObject> _SelectionTram;
    Ref<GameObject> _CurrentLevel;
    Ref<GameObject> carsContainer;  // found by name when needed
    Ref<GameObject> LevelFailPanel;
    Ref<GameObject> GamePanel;
    Ref<GameObject> LevelComplete;  // the win panel
    Ref<GameObject> mainMenu;
    Ref<GameObject> tramSelectionPanel;
    Ref<GameObject> saveMePabel;
    Ref<GameObject> dummyPanel;
    Ref<GameObject> mainCamera;
    Ref<GameObject> followCamera;
    Ref<GameObject> rateUs;
    Ref<GameObject> levelProgressMainMenu;
    Ref<GameObject> tapToPlay;
    Ref<GameObject> InstructionPanel;
    Ref<platform::PositionTween> storeSlide, tramsBtnSlide, setingsSlide;
    Ref<platform::PositionTween> pauseSlide;
    Ref<platform::Text> levelcompleteNo, levelFailNo;
    Ref<platform::Button> pauseBtn;
    Ref<platform::ParticleSystem> saveMeParticles;
    Ref<platform::ParticleSystem> levelCompleteParticles, levelCompleteParticlesSunShine;
    std::array<Ref<platform::Image>, 2> vibrationOn, vibrationOff;  // [0] main menu, [1] in game
    bool hitCheck = false;
    bool TramSpawnDelay = false;
    static inline bool _LevelSkipRewardedAD = false;
    static inline bool _SaveMeRewardedAD = false;
    Ref<platform::Button> lifeBtn1, lifeBtn2;
    Ref<platform::Animator> _CircleChanceAnim;
    Ref<GameObject> _showCollisionTxt;

    // ---- set-up and the run
    // False when the other outcome owns the run; the same outcome again (a second contact of one
    // crash) begins it again.
    bool BeginOutcome(Outcome which);
    Outcome outcome() const { return outcome_; }
    void trafficSpawnerController();
    void GameStarted();
    void SlidesForward();
    void SlidesBackward();

    // ---- buttons
    void Pause();
    void Resume();
    void TramFollowEnableDisable(bool TramEnable);
    void Restart();
    void Home();
    void Next();
    void StoreBtn();
    void DestroyLevelTram();
    void Select();
    void backBtn();
    void ResumeTUT();
    void VibrationOnOff(bool On);
    void Vibrate();
    void MoreGames();
    void ShareBtn() {}
    void SettingsClickedSS() {}
    void saveMeFillAmount() {}
    void _ShowRectAD() {}
    void _HideRectAD() {}

    // ---- second chance and outcome screens
    void SaveMebtn();
    void _SaveMeAfterWatchVideo();
    void SaveCircleOnAnim();
    void SaveMeCircle();
    void SkipLevel();
    void _SkipLevelAfterWatchVideo();
    void LevelNo();
    void WinLoseObjectsDestruction();
    TimedSequence ChancePanelBGCapture();
    TimedSequence LevelCompleteBGCapture();

protected:
    void Awake() override;
    void Start() override;

private:
    TimedSequence HideMainMenuLater();
    TimedSequence CaptureInto(Ref<GameObject> panel);
    void LoseSequence();
    // Asks for a rewarded video under `placement` with `pending` raised, or shows the offline notice.
    void RequestReward(bool& pending, const char* placement);

    bool started_ = false;  // the first GameStarted of this scene has been traced
    Outcome outcome_ = Outcome::None;
};

// The second-chance countdown's end: its animation calls LevelFailedCheck when it has run its course.
class ChanceGamePlay final : public platform::Component {
public:
    void LevelFailedCheck();

protected:
    void Awake() override;
};

}  // namespace game
