/*
 * Plays clips as a state machine. Set-up calls fill the states, parameters and transitions; Bind
 * then resolves the curves' paths to transforms, one shared target per distinct path. Once a frame
 * AnimatorSystem calls Update on the active animators, which advances the state time, writes the
 * pose, fires the events passed and may take one transition. Event handlers can play another state
 * or destroy the animator in the middle of this, so Enter raises epoch_ and FireEvents checks it,
 * along with the life cell, after each event.
 */
#include "platform/render/animator.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <stdexcept>

#include "platform/core/log.h"

namespace platform {
namespace {

// A looping clip that falls this many cycles behind in one step fires only the latest cycles' events.
constexpr double kMaxEventCycles = 16.0;
// Frame times summed in floats fall a hair short: 50 frames of 0.02 s reach a 1 s event in frame 50.
constexpr double kTimeSlack = 1e-5;

// The inverse of EulerDegrees (rotation = y · x · z), so unanimated axes keep their scene values.
Vec3 EulerOf(Quat rotation) {
    const glm::mat3 m = glm::mat3_cast(glm::normalize(rotation));  // m[column][row]
    // Rounding can push the entry slightly past 1, where asin would return NaN.
    const float sinX = std::clamp(-m[2][1], -1.0f, 1.0f);
    Vec3 radians;
    radians.x = std::asin(sinX);
    // Near 90 degrees, from about 89.2 up, the cosine of x shrinks towards 0 and the entries used
    // for y and z carry it as a factor, so they no longer separate the two angles.
    if (std::fabs(sinX) < 0.9999f) {
        radians.y = std::atan2(m[2][0], m[2][2]);
        radians.z = std::atan2(m[0][1], m[1][1]);
    } else {
        // Looking straight up or down: y and z turn about the same axis; give it all to y.
        radians.y = std::atan2(-m[0][2], m[0][0]);
        radians.z = 0.0f;
    }
    return glm::degrees(radians);
}

// An end event is resolved against the length at the time of asking, so curves or events added
// after it still move it.
float EventTime(const AnimationEvent& event, float length) {
    return event.atEnd ? length : event.time;
}

}  // namespace

// ---------------------------------------------------------------------------------------------------
// AnimationClip

void AnimationClip::AddTransformCurve(std::string path, TransformChannel channel, AnimationCurve curve) {
    // The path is not checked here: Bind looks it up and logs a warning if nothing is there.
    transformCurves_.push_back({std::move(path), channel, std::move(curve)});
}

void AnimationClip::AddFloatCurve(AnimationCurve curve, std::function<void(float)> sink) {
    if (!sink) throw std::invalid_argument("animation clip '" + name + "': a float curve needs a sink");
    floatCurves_.push_back({std::move(curve), std::move(sink)});
}

void AnimationClip::AddEvent(float time, std::string operation, Ref<Component> receiver) {
    // The isfinite test is what catches NaN, since NaN < 0 is false.
    if (!std::isfinite(time) || time < 0.0f)
        throw std::invalid_argument("animation clip '" + name + "': event '" + operation +
                                    "' needs a time of 0 or more");
    AnimationEvent event{time, false, std::move(operation), std::move(receiver)};
    // Kept in time order (end events last), so one step fires them in the order they happen.
    auto at = std::upper_bound(events_.begin(), events_.end(), event, [](const auto& a, const auto& b) {
        return !a.atEnd && (b.atEnd || a.time < b.time);
    });
    // Events at equal times keep the order they were added in: a new one at 0.5 goes into {0.2,
    // 0.5, end} just before the end event.
    events_.insert(at, std::move(event));
}

void AnimationClip::AddEndEvent(std::string operation, Ref<Component> receiver) {
    events_.push_back({0.0f, true, std::move(operation), std::move(receiver)});
}

float AnimationClip::Length() const {
    if (length >= 0.0f) return length;
    float latest = 0.0f;
    for (const auto& c : transformCurves_)
        latest = std::max(latest, c.curve.endTime());
    for (const auto& c : floatCurves_)
        latest = std::max(latest, c.curve.endTime());
    for (const auto& e : events_)
        if (!e.atEnd) latest = std::max(latest, e.time);
    return latest;
}

// ---------------------------------------------------------------------------------------------------
// Set-up

void Animator::Fail(const std::string& what) const {
    throw std::invalid_argument("Animator on '" + gameObject().name() + "': " + what);
}

// The index stays valid for the animator's life, as states are appended and not removed.
int Animator::FindState(std::string_view name) const {
    for (size_t i = 0; i < states_.size(); ++i)
        if (states_[i].name == name) return static_cast<int>(i);
    return -1;
}

const Animator::Parameter* Animator::FindParameter(std::string_view name) const {
    for (const auto& p : parameters_)
        if (p.name == name) return &p;
    return nullptr;
}

void Animator::AddBool(std::string name, bool defaultValue) {
    if (FindParameter(name)) Fail("parameter '" + name + "' is declared twice");
    parameters_.push_back({std::move(name), defaultValue, defaultValue});
}

void Animator::AddState(std::string name, AnimationClip clip) {
    // kAnyState is reserved because AddTransition takes that name as a source of its own, so a
    // state called that could not be reached there.
    if (name == kAnyState || FindState(name) >= 0) Fail("state name '" + name + "' is taken");
    states_.push_back({std::move(name), std::move(clip), {}, {}});
    // Room for the binding now, while the scene is built: an animator first shown in the middle of a
    // run binds without allocating.
    states_.back().curveTargets.reserve(states_.back().clip.transformCurves().size());
    size_t curves = 0;
    for (const auto& state : states_)
        curves += state.clip.transformCurves().size();
    // The total number of curves is the most targets there can be, reached when no two curves
    // share a path.
    targets_.reserve(curves);
    if (entry_ < 0) entry_ = 0;
    // The new state has no curve targets yet; this makes the next Update bind again.
    bound_ = false;
}

// Play relies on these checks: Holds dereferences the parameter it finds, and TakeTransition
// indexes states_ with the state it finds, neither testing the result. A state or parameter must
// therefore be added before a transition names it.
void Animator::CheckTransition(const AnimatorTransition& transition) const {
    if (FindState(transition.to) < 0) Fail("transition to unknown state '" + transition.to + "'");
    for (const auto& condition : transition.conditions)
        if (!FindParameter(condition.parameter))
            Fail("transition to '" + transition.to + "' tests unknown parameter '" + condition.parameter +
                 "'");
    if (transition.conditions.empty() && transition.exitTime < 0.0f)
        Fail("transition to '" + transition.to + "' has neither a condition nor an exit time");
}

void Animator::AddTransition(std::string_view from, AnimatorTransition transition) {
    CheckTransition(transition);
    if (from == kAnyState) {
        anyStateTransitions_.push_back(std::move(transition));
        return;
    }
    const int state = FindState(from);
    if (state < 0) Fail("transition from unknown state '" + std::string(from) + "'");
    states_[static_cast<size_t>(state)].transitions.push_back(std::move(transition));
}

// Slots of targets_ are overwritten in place and `bound` counts those filled in this pass. If two
// states both animate "Jaw", their curves get the same slot, so the Euler angles carry over when
// the state changes.
void Animator::Bind() {
    bound_ = true;
    // A pooled object's animator binds again at every enable: nothing here allocates once the states
    // are added (their room is made then).
    auto pathOf = [this](const Target& t) -> const std::string& {
        return states_[static_cast<size_t>(t.state)]
            .clip.transformCurves()[static_cast<size_t>(t.curve)]
            .path;
    };
    size_t bound = 0;
    for (size_t s = 0; s < states_.size(); ++s) {
        State& state = states_[s];
        state.curveTargets.clear();
        const auto& curves = state.clip.transformCurves();
        for (size_t k = 0; k < curves.size(); ++k) {
            const auto& curve = curves[k];
            // Slots from `bound` on are left from the previous binding, so the search stops short
            // of them.
            const auto end = targets_.begin() + static_cast<std::ptrdiff_t>(bound);
            auto known =
                std::find_if(targets_.begin(), end, [&](const Target& t) { return pathOf(t) == curve.path; });
            if (known != end) {
                state.curveTargets.push_back(static_cast<int>(known - targets_.begin()));
                continue;
            }
            Transform* found = &transform();
            // Walks the path one name at a time: "Arm/Hand" looks up "Arm", then "Hand" below it,
            // and ends with start at 9, past the size of 8. An empty path skips the loop and stays
            // on the animator's own transform.
            for (size_t start = 0; found && start <= curve.path.size() && !curve.path.empty();) {
                const size_t slash = std::min(curve.path.find('/', start), curve.path.size());
                found = found->Find(std::string_view(curve.path).substr(start, slash - start));
                start = slash + 1;
            }
            // A path that is not found still takes a slot, with an empty Ref. Other curves with
            // the same path then reuse it without a second warning, and Apply passes over it.
            if (!found)
                LogWarning("Animator on '", gameObject().name(), "': clip '", state.clip.name, "' animates '",
                           curve.path, "', which is not below the object");
            if (bound == targets_.size()) targets_.emplace_back();
            Target& target = targets_[bound];
            target.state = static_cast<int>(s);
            target.curve = static_cast<int>(k);
            target.transform = found ? found->gameObject().TransformRef() : Ref<Transform>();
            // Starts from the rotation the object has now, so binding again picks up whatever pose
            // was last written.
            target.euler = found ? EulerOf(found->localRotation()) : Vec3(0.0f);
            target.eulerDirty = false;
            state.curveTargets.push_back(static_cast<int>(bound++));
        }
    }
    targets_.resize(bound);
}

// ---------------------------------------------------------------------------------------------------
// Parameters and states

void Animator::SetBool(std::string_view name, bool value) {
    for (auto& p : parameters_)
        if (p.name == name) {
            // The value stays until it is set again or Rebind restores the default; taking a
            // transition does not reset it. It is looked at in Update, after the events have
            // fired.
            p.value = value;
            return;
        }
    Fail("no parameter named '" + std::string(name) + "'");
}

bool Animator::GetBool(std::string_view name) const {
    if (const Parameter* p = FindParameter(name)) return p->value;
    // Fail does not return, which is why no value is returned here.
    Fail("no parameter named '" + std::string(name) + "'");
}

bool Animator::HasParameter(std::string_view name) const {
    return FindParameter(name) != nullptr;
}

const std::string& Animator::currentStateName() const {
    static const std::string none;
    return current_ < 0 ? none : states_[static_cast<size_t>(current_)].name;
}

// Not wrapped or clamped: 2.5 s into a 1 s clip reads 2.5. The slack lets 0.999995 s of a 1 s clip
// count as a full length. A clip without length reads 1, so an exit time of 1 or less is met at
// once.
float Animator::normalizedTime() const {
    if (current_ < 0) return 0.0f;
    const float length = states_[static_cast<size_t>(current_)].clip.Length();
    return length > 0.0f ? static_cast<float>((stateTime_ + kTimeSlack) / length) : 1.0f;
}

void Animator::Enter(int state, double time) {
    current_ = state;
    stateTime_ = time;
    // Entering later than time 0 skips the events at the start.
    fresh_ = time <= 0.0;
    // Raised even when the same state is entered again, so a restart from inside an event handler
    // is noticed.
    ++epoch_;
}

void Animator::Play(std::string_view state, float normalizedTime) {
    const int index = FindState(state);
    if (index < 0) Fail("no state named '" + std::string(state) + "'");
    const float length = states_[static_cast<size_t>(index)].clip.Length();
    // Negative times are taken as 0. With a 2 s clip, 0.5 starts at 1.0 s, and an event at exactly
    // 1.0 s counts as already passed.
    Enter(index, std::max(0.0f, normalizedTime) * static_cast<double>(length));
}

void Animator::Rebind() {
    for (auto& p : parameters_)
        p.value = p.defaultValue;
    bound_ = false;
    // Without states entry_ is -1, and so is current_ then; Update enters the entry state once
    // there is one.
    Enter(entry_, 0.0);
}

void Animator::Awake() {
    world().System<AnimatorSystem>().Register(Self());
}

void Animator::OnEnable() {
    // When the state is kept, the first enable does not rebind either; Update then binds and
    // enters the entry state itself.
    if (!keepStateOnDisable) Rebind();
}

// ---------------------------------------------------------------------------------------------------
// The step

void Animator::Update(float dt) {
    if (!bound_) Bind();
    if (states_.empty()) return;
    if (current_ < 0) Enter(entry_, 0.0);

    const double from = stateTime_;
    const float step = dt * speed;
    // The comparison also turns away NaN and negative steps, so time does not run backwards. A
    // zero step still writes the pose and fires start events that are due.
    if (step > 0.0f && std::isfinite(step)) stateTime_ += step;
    Apply(states_[static_cast<size_t>(current_)], static_cast<float>(stateTime_));
    // fresh_ is saved and cleared before the events run. A handler that calls Play or Rebind sets
    // it again for the new state; clearing it afterwards would lose that state's time-0 events.
    const bool includeStart = fresh_;
    fresh_ = false;
    // On false the animator may be destroyed, so no member may be touched after this.
    if (!FireEvents(from, stateTime_, includeStart)) return;

    if (!TakeTransition()) return;
    // Time beyond the exit is dropped: a state left at 1.03 s for an exit at 1.0 s starts the next
    // one at 0, not 0.03.
    Apply(states_[static_cast<size_t>(current_)], 0.0f);
    fresh_ = false;
    // An empty span with its start included fires just the events at time 0, among them the end
    // event of a clip without length.
    FireEvents(0.0, 0.0, true);
}

void Animator::Apply(const State& state, float time) {
    const float length = state.clip.Length();
    float clipTime = 0.0f;
    // Wraps into one cycle: 2.5 s of a 1 s clip reads 0.5, and exactly 2.0 s reads the start, not
    // the end.
    if (length > 0.0f && state.clip.loop)
        clipTime = std::fmod(time, length);
    else if (length > 0.0f)
        clipTime = time + kTimeSlack >= length ? length : time;

    const auto& curves = state.clip.transformCurves();
    for (size_t i = 0; i < curves.size() && i < state.curveTargets.size(); ++i) {
        const int index = state.curveTargets[i];
        if (index < 0) continue;
        Target& target = targets_[static_cast<size_t>(index)];
        Transform* t = target.transform.get();
        if (!t) continue;
        const float value = curves[i].curve.Evaluate(clipTime);
        // Read back for each curve, so a PositionY curve keeps the x that a PositionX curve has
        // just written, and axes without a curve keep their value.
        Vec3 position = t->localPosition();
        Vec3 scale = t->localScale();
        switch (curves[i].channel) {
            case TransformChannel::PositionX:
                position.x = value;
                break;
            case TransformChannel::PositionY:
                position.y = value;
                break;
            case TransformChannel::PositionZ:
                position.z = value;
                break;
            case TransformChannel::ScaleX:
                scale.x = value;
                break;
            case TransformChannel::ScaleY:
                scale.y = value;
                break;
            case TransformChannel::ScaleZ:
                scale.z = value;
                break;
            case TransformChannel::EulerX:
                // Angles are gathered in the target and turned into a rotation after all the
                // curves. Reading them back from the rotation instead could return a different set
                // of angles for the same pose.
                target.euler.x = value;
                target.eulerDirty = true;
                break;
            case TransformChannel::EulerY:
                target.euler.y = value;
                target.eulerDirty = true;
                break;
            case TransformChannel::EulerZ:
                target.euler.z = value;
                target.eulerDirty = true;
                break;
        }
        t->SetLocalPosition(position);
        t->SetLocalScale(scale);
    }
    // Targets are shared between states, so the flag limits the writes to those whose angles this
    // clip has just set.
    for (auto& target : targets_) {
        if (!target.eulerDirty) continue;
        target.eulerDirty = false;
        if (Transform* t = target.transform.get()) t->SetLocalRotation(EulerDegrees(target.euler));
    }
    for (const auto& curve : state.clip.floatCurves()) {
        const float value = curve.curve.Evaluate(clipTime);
        world().SafeCall(*this, "animation curve", [&] { curve.sink(value); });
    }
}

// Fires what lies after `from` and up to `to`; includeStart adds `from` itself. Events still
// waiting are dropped when a handler destroys the animator or enters a state.
bool Animator::FireEvents(double from, double to, bool includeStart) {
    const std::shared_ptr<LifeCell> cell = Cell();  // an event may destroy this animator
    const unsigned long long epoch = epoch_;
    const State& state = states_[static_cast<size_t>(current_)];
    if (state.clip.events().empty()) return true;
    const double length = state.clip.Length();
    // A looping clip without length is handled as one that does not loop, since the cycle count
    // divides by the length.
    const bool loops = state.clip.loop && length > 0.0;

    // Copies: a handler may change this animator's clips.
    std::vector<AnimationEvent> due;
    auto collect = [&](double offset) {
        for (const auto& event : state.clip.events()) {
            const double at = offset + EventTime(event, static_cast<float>(length));
            // The same slack on both ends keeps an event from firing twice or being missed. A step
            // ending at 0.499995 fires the event at 0.5, as 0.5 is within 0.500005; the next step
            // starts from that same limit and leaves it out.
            if ((at > from + kTimeSlack || (includeStart && at >= from)) && at <= to + kTimeSlack)
                due.push_back(event);
        }
    };
    if (loops) {
        const double last = std::floor((to + kTimeSlack) / length);
        const double first = std::floor((from + kTimeSlack) / length);
        // For a 1 s clip stepping from 0.9 to 2.1 this visits cycles 0 to 2: an event at 0.5 fires
        // once, at 1.5, and an end event twice, at 1.0 and 2.0. A step that ends in cycle 100
        // starts no earlier than cycle 84.
        for (double cycle = std::max(first, last - kMaxEventCycles); cycle <= last; ++cycle)
            collect(cycle * length);
    } else {
        // State time runs on past the end here, so each event is passed just once.
        collect(0.0);
    }
    for (const auto& event : due) {
        Fire(event);
        // `alive` is tested first: epoch_ is a member and cannot be read once the animator is
        // gone.
        if (!cell->alive || epoch_ != epoch) return false;
    }
    return true;
}

void Animator::Fire(const AnimationEvent& event) {
    // Tests whether a receiver was ever named, not whether it still exists. Otherwise an event
    // whose receiver has gone would be sent to all the object's components.
    if (event.receiver.Cell()) {
        // A receiver that has gone misses its event.
        if (Component* receiver = event.receiver.get())
            world().SafeCall(*receiver, event.operation.c_str(),
                             [&] { receiver->CallOperation(event.operation); });
        return;
    }
    bool received = false;
    GameObject& object = gameObject();
    // Goes by index and reads the size again each time, because an operation may add components
    // and move the list.
    for (size_t i = 0; i < object.components().size(); ++i) {
        Component* c = object.components()[i].get();
        if (!c->Cell()->alive || !c->HasOperation(event.operation)) continue;
        received = true;
        world().SafeCall(*c, event.operation.c_str(), [&] { c->CallOperation(event.operation); });
    }
    if (!received)
        LogWarning("Animator on '", object.name(), "': no component takes the event '", event.operation,
                   "' of state '", currentStateName(), "'");
}

// normalizedTime does not wrap, so in a looping state an exit time of 1 stays met after the first
// cycle, and the transition then waits for its conditions alone.
bool Animator::Holds(const AnimatorTransition& transition) const {
    for (const auto& condition : transition.conditions)
        if (FindParameter(condition.parameter)->value != condition.value) return false;
    return transition.exitTime < 0.0f || normalizedTime() >= transition.exitTime;
}

bool Animator::TakeTransition() {
    // Transitions from any state come before the state's own, and within each list the one added
    // first wins.
    for (const auto& transition : anyStateTransitions_) {
        const int to = FindState(transition.to);
        // Without the test for the current state, a condition that stays true would restart that
        // state every frame. The state's own transitions have no such test, so one that leads back
        // to its state restarts it.
        if (to != current_ && Holds(transition)) {
            Enter(to, 0.0);
            return true;
        }
    }
    for (const auto& transition : states_[static_cast<size_t>(current_)].transitions)
        if (Holds(transition)) {
            Enter(FindState(transition.to), 0.0);
            return true;
        }
    return false;
}

// ---------------------------------------------------------------------------------------------------
// The frame's pass

AnimatorSystem::AnimatorSystem(World& world) : world_(world) {
    animators_.reserve(64);
}

void AnimatorSystem::Register(Ref<Animator> animator) {
    animators_.push_back(std::move(animator));
}

void AnimatorSystem::PostLateUpdate(float dt) {
    std::erase_if(animators_, [](const Ref<Animator>& a) { return !a; });
    const float unscaled = world_.time().unscaledDeltaTime;
    // An event handler may create objects whose animators register during this loop. An index
    // outlives the growth of the list where an iterator would not, and the new animators get their
    // step in the same pass.
    for (size_t i = 0; i < animators_.size(); ++i) {
        Animator* animator = animators_[i].get();
        // Checked again here because an animator earlier in the list may have destroyed or
        // disabled this one since the clean-up above.
        if (!animator || !animator->isActiveAndEnabled()) continue;
        const float step = animator->updateMode == Animator::UpdateMode::Unscaled ? unscaled : dt;
        world_.SafeCall(*animator, "Animator", [&] { animator->Update(step); });
    }
}

}  // namespace platform
