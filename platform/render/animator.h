#pragma once
// Animator: plays keyframed clips on an object and its children, in states switched by bool
// parameters, and calls named operations at times of a clip (animation events).
//
//     AnimationClip open("Open");
//     open.AddTransformCurve("Jaw", TransformChannel::EulerX, AnimationCurve::Linear(0, 0, 0.3f, 40));
//     animator.AddBool("Mouth_Open");
//     animator.AddState("Idle", idle);                         // the first state is the entry state
//     animator.AddState("Open", open);
//     animator.AddTransition("Idle", {"Open", {{"Mouth_Open", true}}});
//
// Each frame (PostLateUpdate, scaled time unless updateMode says otherwise) an enabled animator on an
// active object advances its state's time, writes the clip's values, fires the events it passed and
// then takes the first transition of the state whose conditions hold; the new state starts at time 0
// and is written in the same frame. One transition per frame; states switch without a cross-fade, and
// values the new clip does not animate keep what the old one wrote.
//
// Enabling the animator (or activating its object) starts it over from the entry state with its
// parameters at their defaults, unless keepStateOnDisable is set. Rebind() does the same at once, and
// Update(0) then writes the first frame.

#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/render/animation_curve.h"
#include "platform/scene/world.h"

namespace platform {

// A local value of a Transform: position, Euler angles in degrees (as EulerDegrees), or scale.
enum class TransformChannel {
    PositionX,
    PositionY,
    PositionZ,
    EulerX,
    EulerY,
    EulerZ,
    ScaleX,
    ScaleY,
    ScaleZ
};

struct AnimationEvent {
    float time = 0.0f;
    bool atEnd = false;  // at the clip's length, whatever that turns out to be
    std::string operation;
    // Empty: every component of the animator's object that has the operation, in their order.
    Ref<Component> receiver;
};

class AnimationClip final {
public:
    explicit AnimationClip(std::string name = "Clip") : name(std::move(name)) {}

    std::string name;
    bool loop = false;
    // Negative: the latest key or event time of the clip.
    float length = -1.0f;

    // `path` names a descendant of the animator's object by child names joined with '/'; "" is the
    // object itself.
    void AddTransformCurve(std::string path, TransformChannel channel, AnimationCurve curve);
    // Any other animated value: the sink receives the curve's value each frame (an image's fill
    // amount, a material's colour...). A sink that holds a Ref should test it: the target may be gone.
    void AddFloatCurve(AnimationCurve curve, std::function<void(float)> sink);
    void AddEvent(float time, std::string operation, Ref<Component> receiver = {});
    void AddEndEvent(std::string operation, Ref<Component> receiver = {});

    float Length() const;

    struct TransformCurve {
        std::string path;
        TransformChannel channel;
        AnimationCurve curve;
    };
    struct FloatCurve {
        AnimationCurve curve;
        std::function<void(float)> sink;
    };
    const std::vector<TransformCurve>& transformCurves() const { return transformCurves_; }
    const std::vector<FloatCurve>& floatCurves() const { return floatCurves_; }
    const std::vector<AnimationEvent>& events() const { return events_; }

private:
    std::vector<TransformCurve> transformCurves_;
    std::vector<FloatCurve> floatCurves_;
    std::vector<AnimationEvent> events_;
};

struct AnimatorCondition {
    std::string parameter;
    bool value = true;
};

struct AnimatorTransition {
    std::string to;
    std::vector<AnimatorCondition> conditions;  // all must hold
    // Negative: none. Otherwise the state must have played this many clip lengths (1: to its end).
    float exitTime = -1.0f;
};

class Animator final : public Component {
public:
    // The name under which transitions from every state are added.
    static constexpr const char* kAnyState = "Any State";

    enum class UpdateMode { Scaled, Unscaled };
    UpdateMode updateMode = UpdateMode::Scaled;
    float speed = 1.0f;  // 0 or more
    bool keepStateOnDisable = false;

    // ---- set-up (caller's mistakes throw std::invalid_argument naming the animator)

    void AddBool(std::string name, bool defaultValue = false);
    // The first state added is the entry state.
    void AddState(std::string name, AnimationClip clip);
    // From a state (or kAnyState) to another; its states and parameters must exist. A transition
    // needs a condition or an exit time, or it would fire every frame.
    void AddTransition(std::string_view from, AnimatorTransition transition);

    // ---- play

    void SetBool(std::string_view name, bool value);
    bool GetBool(std::string_view name) const;
    bool HasParameter(std::string_view name) const;

    // Switches to a state at once, at normalizedTime (0: its start), and writes it on the next update.
    void Play(std::string_view state, float normalizedTime = 0.0f);
    // Back to the entry state at time 0 with default parameters; clip paths are found again.
    void Rebind();
    // Advances by dt seconds now and writes the result: Update(0) writes the current frame.
    void Update(float dt);

    const std::string& currentStateName() const;
    bool IsInState(std::string_view name) const { return currentStateName() == name; }
    // Seconds since the current state began.
    float stateTime() const { return static_cast<float>(stateTime_); }
    // Clip lengths played in the current state (1 at the end of a clip that does not loop).
    float normalizedTime() const;

protected:
    using Component::Update;  // the frame's hook; Update(float) is the animator's own step
    void Awake() override;
    void OnEnable() override;

private:
    struct Parameter {
        std::string name;
        bool value;
        bool defaultValue;
    };
    struct Target {
        // The first curve that named it (of states_[state]): its path, without a copy of its own.
        int state = 0;
        int curve = 0;
        Ref<Transform> transform;
        Vec3 euler{0.0f};  // the Euler angles the animator keeps, so unanimated axes hold their value
        bool eulerDirty = false;
    };
    struct State {
        std::string name;
        AnimationClip clip;
        std::vector<AnimatorTransition> transitions;
        std::vector<int> curveTargets;  // per transform curve, an index into targets_ (-1: not found)
    };

    [[noreturn]] void Fail(const std::string& what) const;
    int FindState(std::string_view name) const;
    const Parameter* FindParameter(std::string_view name) const;
    void CheckTransition(const AnimatorTransition& transition) const;
    void Bind();
    void Enter(int state, double time);
    void Apply(const State& state, float clipTime);
    // Fires the events of the current state between two state times; false when the animator was
    // switched off, destroyed or sent elsewhere by an event.
    bool FireEvents(double from, double to, bool includeStart);
    void Fire(const AnimationEvent& event);
    bool TakeTransition();
    bool Holds(const AnimatorTransition& transition) const;

    std::vector<Parameter> parameters_;
    std::vector<State> states_;
    std::vector<AnimatorTransition> anyStateTransitions_;
    std::vector<Target> targets_;
    int entry_ = -1;
    int current_ = -1;
    double stateTime_ = 0.0;
    bool fresh_ = true;  // the state's time-0 events have not fired yet
    bool bound_ = false;
    unsigned long long epoch_ = 0;  // counts state entries, so an event that switches state is seen
};

// Runs every active, enabled animator once per frame, first of the late systems.
class AnimatorSystem final : public WorldSystem {
public:
    static constexpr int kOrder = 10;

    explicit AnimatorSystem(World& world);
    void Register(Ref<Animator> animator);

    void PostLateUpdate(float dt) override;
    int Order() const override { return kOrder; }

private:
    World& world_;
    std::vector<Ref<Animator>> animators_;
};

}  // namespace platform
