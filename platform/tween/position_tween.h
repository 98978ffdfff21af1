#pragma once
// PositionTween: moves a position from `from` to `to` over `duration` seconds, shaped by an easing,
// and back. The target is this object's local position, or any 2D or 3D position reached through a
// pair of callbacks (a UI element's anchored position, say), so the toolkit knows nothing of the UI.
//
// The tween keeps a time fraction (0 at `from`, 1 at `to`). PlayForward runs it towards 1 and
// PlayBackward towards 0, from wherever it stands: reversing mid-way turns back at once from the
// current point along the same curve. Asking for the direction it already plays changes nothing, so
// a caller may ask every frame. A play that starts from its own starting end writes that end at
// once, waits `delay`, then moves; a play towards the end it already stands on does nothing.
// onComplete runs when a play reaches its end, in either direction.
//
// Time: scaled by default, so a tween stands still while the game is paused, like all motion of the
// game; set useUnscaledTime for an element that must move while the time scale is 0 (a pause
// menu's own slides). The step runs in PostLateUpdate after the animators, and only while the
// component is enabled on an active object: a hidden tween waits where it is.

#include <functional>

#include "platform/scene/world.h"
#include "platform/tween/ease.h"

namespace platform {

class PositionTween final : public Component {
public:
    Vec3 from{0.0f};
    Vec3 to{0.0f};
    float duration = 0.5f;  // seconds; 0 or less jumps to the end
    float delay = 0.0f;     // seconds before a play from rest moves
    Ease ease = Ease::OutQuad;
    bool useUnscaledTime = false;
    std::function<void()> onComplete;

    // ---- the target (this object's localPosition unless set)

    void SetTarget(std::function<Vec3()> get, std::function<void(Vec3)> set);
    // A 2D position: x and y of `from` and `to` are used, z is ignored.
    void SetTarget2D(std::function<Vec2()> get, std::function<void(Vec2)> set);
    // Where the target is now (read through the getter).
    Vec3 CurrentPosition() const;

    // ---- playing

    void PlayForward();
    void PlayBackward();
    // Holds the tween where it is.
    void Pause();
    // Places the tween at a time fraction (clamped to 0..1) and holds it there.
    void Goto(float progress);

    bool IsPlaying() const { return playing_; }
    bool IsDelaying() const { return playing_ && delayLeft_ > 0.0f; }
    bool playingForward() const { return direction_ > 0; }
    float progress() const { return progress_; }

    // Advances by dt seconds; the frame does this in PostLateUpdate.
    void Step(float dt);

protected:
    void Awake() override;

private:
    void Play(int direction);
    void Write(float progress);

    std::function<Vec3()> get_;
    std::function<void(Vec3)> set_;
    float progress_ = 0.0f;
    float delayLeft_ = 0.0f;
    int direction_ = 1;
    bool playing_ = false;
};

// Steps every active tween once per frame, after the animators.
class TweenRunner final : public WorldSystem {
public:
    static constexpr int kOrder = 20;

    explicit TweenRunner(World& world);
    void Register(Ref<PositionTween> tween);

    void PostLateUpdate(float dt) override;
    int Order() const override { return kOrder; }

private:
    World& world_;
    std::vector<Ref<PositionTween>> tweens_;
};

}  // namespace platform
