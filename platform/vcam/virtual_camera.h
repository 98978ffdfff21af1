#pragma once
// Virtual cameras: scene objects that each frame a view of their targets, and the brain on the main
// camera that shows one of them.
//
// A VirtualCamera follows its `follow` target at an offset (in the world's axes, the target's, or the
// target's heading only) with per-axis damping, and aims at its `lookAt` target with damping and a
// screen offset. Without a follow target it stays where its object is; without a look-at target it
// keeps its object's rotation. It writes its (unshaken) view to its own transform, and starts without
// damping each time it is activated.
//
// The live camera, which rule the CameraBrain applies each frame: among the virtual cameras that are
// enabled on active objects, the one with the highest priority; among equal priorities, the one
// activated last. All cameras share the default priority, so the last one activated is live.
//
// When the live camera changes, the brain blends from the view it showed to the new camera over the
// new camera's blendIn (or the brain's defaultBlend) seconds along blendCurve (ease in and out); a
// time of 0 cuts. While the old camera stays active the blend follows its moving view; once it is
// deactivated, the blend starts from its last view. A switch during a blend starts from the blended
// view of that moment. When no camera is live the brain leaves its camera where it is, and the next
// camera to go live cuts in.
//
// The pass runs in PostLateUpdate after the animators, tweens and particles (so the targets have
// made their moves for the frame), in scaled time unless VirtualCameraSystem::ignoreTimeScale is set:
// at time scale 0 the view stands still.

#include <cstdint>
#include <vector>

#include "platform/render/animation_curve.h"
#include "platform/render/render_components.h"
#include "platform/scene/world.h"

namespace platform {

struct CameraState {
    Vec3 position{0.0f};
    Quat rotation = IdentityRotation();
    float fieldOfView = 60.0f;
};

// Position and field of view blend linearly, rotation along the shorter arc; weight is clamped to 0..1.
CameraState BlendCameraStates(const CameraState& from, const CameraState& to, float weight);

enum class FollowSpace {
    World,          // the offset is in world axes
    Target,         // in the target's axes: the camera turns with it, pitch and roll included
    TargetHeading,  // in the axes of the target's heading: turns with it about the vertical only
};

class VirtualCamera final : public Component {
public:
    Ref<Transform> follow;
    Ref<Transform> lookAt;
    int priority = 10;
    float fieldOfView = 60.0f;  // vertical, degrees
    // A negative time uses the brain's default blend when this camera goes live.
    float blendIn = -1.0f;

    // ---- body: where the camera stands
    Vec3 followOffset{0.0f, 3.0f, -8.0f};
    FollowSpace followSpace = FollowSpace::TargetHeading;
    // Seconds to close 99% of a gap, per axis of the follow space; 0 sticks to the target.
    Vec3 positionDamping{1.0f, 1.0f, 1.0f};

    // ---- aim: where it looks
    Vec3 lookAtOffset{0.0f};  // in the look-at target's axes
    // Where the target sits on screen, in screen heights from the centre (x right, y up).
    Vec2 screenOffset{0.0f};
    float aimDamping = 0.5f;  // seconds, as positionDamping

    // The view after this frame's update, without shake.
    const CameraState& state() const { return state_; }
    // The view with this camera's impulse shake added: what a brain shows.
    CameraState ViewState() const;
    // The next update places the camera on its framing without damping.
    void SnapToTargets() { valid_ = false; }
    // Counts up with every activation; the brain prefers the latest.
    std::uint64_t activationStamp() const { return activation_; }

    // Advances the framing by dt seconds; the frame does this before the brains choose.
    void UpdateState(float dt);

protected:
    void Awake() override;
    void OnEnable() override;

private:
    Quat FollowFrame(const Transform& target) const;

    CameraState state_;
    std::uint64_t activation_ = 0;
    bool valid_ = false;
};

// On the object with the Camera: moves it (and its field of view) to the live virtual camera's view.
class CameraBrain final : public Component {
public:
    float defaultBlend = 1.0f;  // seconds; 0 cuts
    AnimationCurve blendCurve = AnimationCurve::EaseInOut(0.0f, 0.0f, 1.0f, 1.0f);

    // The live camera (empty while none is).
    Ref<VirtualCamera> activeCamera() const { return live_; }
    bool isBlending() const { return blending_; }
    // The view the brain showed last.
    const CameraState& output() const { return output_; }

    // Chooses, blends and moves the camera; the frame does this after the virtual cameras' updates.
    void Drive(float dt, const std::vector<Ref<VirtualCamera>>& cameras);

protected:
    void Awake() override;

private:
    Ref<VirtualCamera> live_;
    Ref<VirtualCamera> blendFromCamera_;
    CameraState blendFrom_;
    CameraState output_;
    float blendElapsed_ = 0.0f;
    float blendDuration_ = 0.0f;
    bool blending_ = false;
};

class VirtualCameraSystem final : public WorldSystem {
public:
    static constexpr int kOrder = 100;

    explicit VirtualCameraSystem(World& world);

    // Damping and blends in unscaled time: the view moves on while the game is paused.
    bool ignoreTimeScale = false;

    void Register(Ref<VirtualCamera> camera);
    void Register(Ref<CameraBrain> brain);
    std::uint64_t NextActivation() { return ++activations_; }
    const std::vector<Ref<VirtualCamera>>& cameras() const { return cameras_; }

    void PostLateUpdate(float dt) override;
    int Order() const override { return kOrder; }

private:
    World& world_;
    std::vector<Ref<VirtualCamera>> cameras_;
    std::vector<Ref<CameraBrain>> brains_;
    std::uint64_t activations_ = 0;
};

}  // namespace platform
