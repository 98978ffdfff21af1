/*
 * Turns the targets of each enabled virtual camera into a position, rotation and field of view,
 * then has each enabled brain pick one camera and copy its view, cut or blended, to the brain's
 * own object. Both kinds register with the system in Awake, and PostLateUpdate runs the cameras'
 * UpdateState before the brains' Drive, so a brain reads views of the current frame. Impulse shake
 * is added only to the copy that ViewState hands out, so it never feeds back into the damped
 * state.
 */
#include "platform/vcam/virtual_camera.h"

#include <algorithm>
#include <cmath>

#include "platform/vcam/impulse.h"

namespace platform {
namespace {

// Damping times are the time to close 99% of a gap: exp(-k t) = 0.01 at t = damping.
constexpr float kLn100 = 4.605170186f;
// Frame times summed in floats fall a hair short: 50 frames of 0.02 s end a 1 s blend.
constexpr float kTimeSlack = 1e-5f;

// Share of a gap to close in this step. The decay is exponential, so the frame rate doesn't change
// the total: with damping 1 and dt 0.02 it is 1 - exp(-0.092), about 0.088, and 50 such steps
// leave 0.01 of the gap. Zero damping is tested before zero dt, so an undamped axis sticks even
// while time stands still.
float DampFraction(float damping, float dt) {
    if (!(damping > 0.0f)) return 1.0f;
    if (!(dt > 0.0f)) return 0.0f;
    return 1.0f - std::exp(-kLn100 * dt / damping);
}

// Turns the aim so the target appears at `offset` screen heights from the centre.
Quat ScreenOffsetRotation(Vec2 offset, float fieldOfView) {
    if (offset == Vec2(0.0f)) return IdentityRotation();
    const float halfHeight = std::tan(glm::radians(std::clamp(fieldOfView, 1.0f, 179.0f)) * 0.5f);
    // At depth 1 the screen is 2 * halfHeight tall. At 60 degrees halfHeight is 0.577, so an
    // offset of y = 0.25 lies 0.289 up, about 16 degrees. The result is inverted because the aim
    // has to turn away from the target by that angle to make it appear there.
    const Vec3 onScreen(2.0f * offset.x * halfHeight, 2.0f * offset.y * halfHeight, 1.0f);
    return glm::inverse(LookRotation(onScreen));
}

}  // namespace

CameraState BlendCameraStates(const CameraState& from, const CameraState& to, float weight) {
    // clamp lets NaN through, so a weight that isn't finite becomes 1 and shows the target view.
    const float w = std::clamp(std::isfinite(weight) ? weight : 1.0f, 0.0f, 1.0f);
    CameraState blended;
    blended.position = from.position + (to.position - from.position) * w;
    blended.rotation = glm::normalize(glm::slerp(from.rotation, to.rotation, w));
    blended.fieldOfView = from.fieldOfView + (to.fieldOfView - from.fieldOfView) * w;
    return blended;
}

// ---------------------------------------------------------------------------------------------------
// VirtualCamera

void VirtualCamera::Awake() {
    world().System<VirtualCameraSystem>().Register(Ref<VirtualCamera>(Self()));
}

void VirtualCamera::OnEnable() {
    // A fresh stamp makes this camera win among equal priorities, and clearing valid_ keeps it
    // from gliding in from where it stood before it was disabled.
    activation_ = world().System<VirtualCameraSystem>().NextActivation();
    valid_ = false;
}

Quat VirtualCamera::FollowFrame(const Transform& target) const {
    switch (followSpace) {
        case FollowSpace::World:
            return IdentityRotation();
        case FollowSpace::Target:
            return target.rotation();
        case FollowSpace::TargetHeading: {
            Vec3 heading = target.forward();
            heading.y = 0.0f;
            // A target facing straight up or down has no heading left once y is dropped, so the
            // offset falls back to world axes.
            return Magnitude(heading) > kNormalizeEpsilon ? LookRotation(heading) : IdentityRotation();
        }
    }
    return IdentityRotation();
}

void VirtualCamera::UpdateState(float dt) {
    Transform& own = transform();
    CameraState next = state_;
    next.fieldOfView = fieldOfView;

    if (const Transform* target = follow.get()) {
        const Quat frame = FollowFrame(*target);
        const Vec3 desired = target->position() + frame * followOffset;
        if (!valid_) {
            next.position = desired;
        } else {
            // Damped per axis of the follow space, so a chase camera can lag behind yet keep height.
            Vec3 gap = glm::inverse(frame) * (desired - state_.position);
            gap.x *= DampFraction(positionDamping.x, dt);
            gap.y *= DampFraction(positionDamping.y, dt);
            gap.z *= DampFraction(positionDamping.z, dt);
            next.position = state_.position + frame * gap;
        }
    } else {
        next.position = own.position();
    }

    if (const Transform* target = lookAt.get()) {
        const Vec3 point = target->position() + target->rotation() * lookAtOffset;
        // Aims from the new position, so the body step must come first; from the old one the
        // target would slide off its screen offset as the camera moves.
        const Vec3 direction = point - next.position;
        if (Magnitude(direction) > kNormalizeEpsilon) {
            const Quat desired = LookRotation(direction) * ScreenOffsetRotation(screenOffset, fieldOfView);
            next.rotation =
                valid_ ? glm::normalize(glm::slerp(state_.rotation, desired, DampFraction(aimDamping, dt)))
                       : desired;
        } else if (!valid_) {
            next.rotation = own.rotation();
        }
    } else {
        next.rotation = own.rotation();
    }

    state_ = next;
    valid_ = true;
    own.SetPositionAndRotation(state_.position, state_.rotation);
}

CameraState VirtualCamera::ViewState() const {
    CameraState view = state_;
    if (auto listener = gameObject().GetComponent<ImpulseListener>()) view.position += listener->Offset();
    return view;
}

// ---------------------------------------------------------------------------------------------------
// CameraBrain

void CameraBrain::Awake() {
    world().System<VirtualCameraSystem>().Register(Ref<CameraBrain>(Self()));
}

void CameraBrain::Drive(float dt, const std::vector<Ref<VirtualCamera>>& cameras) {
    VirtualCamera* best = nullptr;
    for (const auto& ref : cameras) {
        VirtualCamera* camera = ref.get();
        if (!camera || !camera->isActiveAndEnabled()) continue;
        if (!best || camera->priority > best->priority ||
            (camera->priority == best->priority && camera->activationStamp() > best->activationStamp()))
            best = camera;
    }
    // Emptying live_ is what makes the next camera cut in, since a blend needs a live camera to
    // leave.
    if (!best) {
        live_.Reset();
        blendFromCamera_.Reset();
        blending_ = false;
        return;
    }

    if (live_.get() != best) {
        const float time = best->blendIn >= 0.0f ? best->blendIn : defaultBlend;
        if (live_ && time > 0.0f) {
            // Starts from what was last shown, so the picture doesn't jump. blending_ and live_
            // still describe the old camera here; setting either before blendFromCamera_ is chosen
            // would lose the source.
            blendFrom_ = output_;
            // Mid-blend the source is the blended view itself, which no camera holds.
            blendFromCamera_ = blending_ ? Ref<VirtualCamera>() : live_;
            blendElapsed_ = 0.0f;
            blendDuration_ = time;
            blending_ = true;
        } else {
            blendFromCamera_.Reset();
            blending_ = false;
        }
        live_ = best->Self();
    }

    const CameraState target = best->ViewState();
    if (blending_) {
        // The switching frame already counts: a 1 s blend at 0.02 s per frame shows the curve at
        // 0.02 first.
        blendElapsed_ += std::max(dt, 0.0f);
        if (VirtualCamera* from = blendFromCamera_.get(); from && from->isActiveAndEnabled())
            blendFrom_ = from->ViewState();
        if (blendElapsed_ + kTimeSlack >= blendDuration_) {
            blending_ = false;
            blendFromCamera_.Reset();
            output_ = target;
        } else {
            output_ =
                BlendCameraStates(blendFrom_, target, blendCurve.Evaluate(blendElapsed_ / blendDuration_));
        }
    } else {
        output_ = target;
    }

    transform().SetPositionAndRotation(output_.position, output_.rotation);
    if (auto camera = gameObject().GetComponent<Camera>()) camera->fieldOfView = output_.fieldOfView;
}

// ---------------------------------------------------------------------------------------------------
// The frame's pass

VirtualCameraSystem::VirtualCameraSystem(World& world) : world_(world) {
    cameras_.reserve(16);
    brains_.reserve(4);
}

void VirtualCameraSystem::Register(Ref<VirtualCamera> camera) {
    cameras_.push_back(std::move(camera));
}

void VirtualCameraSystem::Register(Ref<CameraBrain> brain) {
    brains_.push_back(std::move(brain));
}

void VirtualCameraSystem::PostLateUpdate(float dt) {
    // Drops empty refs before the passes. Both loops go by index and test each ref again, so they
    // hold even if a list grows while they run.
    std::erase_if(cameras_, [](const Ref<VirtualCamera>& c) { return !c; });
    std::erase_if(brains_, [](const Ref<CameraBrain>& b) { return !b; });
    const float step = ignoreTimeScale ? world_.time().unscaledDeltaTime : dt;
    for (size_t i = 0; i < cameras_.size(); ++i) {
        VirtualCamera* camera = cameras_[i].get();
        if (camera && camera->isActiveAndEnabled())
            world_.SafeCall(*camera, "VirtualCamera", [&] { camera->UpdateState(step); });
    }
    for (size_t i = 0; i < brains_.size(); ++i) {
        CameraBrain* brain = brains_[i].get();
        if (brain && brain->isActiveAndEnabled())
            world_.SafeCall(*brain, "CameraBrain", [&] { brain->Drive(step, cameras_); });
    }
}

}  // namespace platform
