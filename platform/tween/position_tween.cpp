/*
 * Moves a position between from and to by advancing a progress value from 0 to 1 or back. Play
 * chooses the direction, Step advances progress, and Write eases it and hands the result to the
 * custom setter or the object's local position. Tweens register with the world's TweenRunner in
 * Awake, and it steps the active ones after LateUpdate.
 */
#include "platform/tween/position_tween.h"

#include <algorithm>
#include <cmath>
#include <stdexcept>

namespace platform {
namespace {
// Frame times summed in floats fall a hair short of the end; this close counts as there.
constexpr float kProgressSlack = 1e-5f;
}  // namespace

void PositionTween::Awake() {
    world().System<TweenRunner>().Register(Self());
}

void PositionTween::SetTarget(std::function<Vec3()> get, std::function<void(Vec3)> set) {
    if (!get || !set)
        throw std::invalid_argument("PositionTween on '" + gameObject().name() +
                                    "': a target needs both a getter and a setter");
    get_ = std::move(get);
    set_ = std::move(set);
}

void PositionTween::SetTarget2D(std::function<Vec2()> get, std::function<void(Vec2)> set) {
    // Checked here as well because the wrapping lambdas below are never empty, so SetTarget could
    // not notice a missing function.
    if (!get || !set)
        throw std::invalid_argument("PositionTween on '" + gameObject().name() +
                                    "': a target needs both a getter and a setter");
    SetTarget([get = std::move(get)] { return Vec3(get(), 0.0f); },
              [set = std::move(set)](Vec3 position) { set(Vec2(position)); });
}

Vec3 PositionTween::CurrentPosition() const {
    return get_ ? get_() : transform().localPosition();
}

void PositionTween::Write(float progress) {
    // Linear easing from 2 to 10 at progress 0.25 gives 4.
    const Vec3 position = from + (to - from) * ApplyEase(ease, progress);
    if (set_)
        set_(position);
    else
        transform().SetLocalPosition(position);
}

void PositionTween::PlayForward() {
    Play(1);
}

void PositionTween::PlayBackward() {
    Play(-1);
}

void PositionTween::Play(int direction) {
    const float end = direction > 0 ? 1.0f : 0.0f;
    // Exact comparison works because Step and Goto clamp, and Step snaps to the end. onComplete is
    // not called here.
    if (progress_ == end) {
        // Already there (perhaps still waiting out the delay of the other way): nothing to play.
        playing_ = false;
        delayLeft_ = 0.0f;
        direction_ = direction;
        return;
    }
    // A repeated call in the same direction does not restart the delay.
    if (playing_ && direction_ == direction) return;
    // The delay applies only when starting at rest from the opposite end; turning round or
    // resuming midway moves at once.
    const bool fromRest = !playing_ && progress_ == 1.0f - end;
    direction_ = direction;
    playing_ = true;
    delayLeft_ = fromRest ? std::max(delay, 0.0f) : 0.0f;
    // Puts the target at its starting position right away, so it stands there during the delay.
    if (fromRest) Write(progress_);
}

void PositionTween::Pause() {
    playing_ = false;
    delayLeft_ = 0.0f;
}

// A non-finite progress counts as 0. Playback stops and onComplete is not called.
void PositionTween::Goto(float progress) {
    progress_ = std::isfinite(progress) ? std::clamp(progress, 0.0f, 1.0f) : 0.0f;
    Pause();
    Write(progress_);
}

void PositionTween::Step(float dt) {
    if (!playing_ || !(dt > 0.0f)) return;
    if (delayLeft_ > 0.0f) {
        delayLeft_ -= dt;
        if (delayLeft_ > 0.0f) return;
        // With 0.02 of delay left and a 0.03 frame, 0.01 goes into movement.
        dt = -delayLeft_;  // the rest of this frame moves
        delayLeft_ = 0.0f;
    }
    const float end = direction_ > 0 ? 1.0f : 0.0f;
    // A duration of zero or less jumps straight to the end and avoids the division.
    if (duration > 0.0f)
        progress_ = std::clamp(progress_ + static_cast<float>(direction_) * dt / duration, 0.0f, 1.0f);
    else
        progress_ = end;
    if (std::fabs(progress_ - end) < kProgressSlack) progress_ = end;
    Write(progress_);
    if (progress_ != end) return;
    // Cleared before the callback, so onComplete can start the tween again.
    playing_ = false;
    if (onComplete) onComplete();
}

TweenRunner::TweenRunner(World& world) : world_(world) {
    tweens_.reserve(64);
}

void TweenRunner::Register(Ref<PositionTween> tween) {
    tweens_.push_back(std::move(tween));
}

void TweenRunner::PostLateUpdate(float dt) {
    std::erase_if(tweens_, [](const Ref<PositionTween>& t) { return !t; });
    const float unscaled = world_.time().unscaledDeltaTime;
    // Indexed with the size read anew each time, because a callback may register a tween and
    // reallocate the list.
    for (size_t i = 0; i < tweens_.size(); ++i) {
        PositionTween* tween = tweens_[i].get();
        if (!tween || !tween->isActiveAndEnabled()) continue;
        const float step = tween->useUnscaledTime ? unscaled : dt;
        world_.SafeCall(*tween, "PositionTween", [&] { tween->Step(step); });
    }
}

}  // namespace platform
