/*
 * Implements a component's own side of its life and passes scheduling, coroutines, creation and
 * destruction on to its World. GameObject::Attach sets the object, world and time pointers after
 * construction, so a constructor cannot use the calls that need them. The enabled flag and the
 * named operations are kept here. The LifeCell is shared and can outlive the component, still
 * telling that it is dead and what it was called.
 */
#include "platform/scene/component.h"

#include <cxxabi.h>

#include <cstdlib>
#include <stdexcept>

#include "platform/scene/world.h"

namespace platform {

std::string Demangle(const char* mangled) {
    int status = 0;
    char* readable = abi::__cxa_demangle(mangled, nullptr, nullptr, &status);
    std::string name = status == 0 && readable ? readable : mangled;
    // The demangler allocates its result with malloc, so it is copied into the string and then
    // freed; on failure the pointer is null, which free accepts.
    std::free(readable);
    return name;
}

// A cell means the reference once had a target, whose name the cell still holds; no cell means
// only the type can be named.
void ThrowEmptyRef(const LifeCell* cell, const char* typeName) {
    if (cell) throw EmptyRefError("reference to destroyed object '" + cell->name + "'");
    throw EmptyRefError("empty reference to " + Demangle(typeName) + " (never assigned)");
}

Component::Component() : cell_(std::make_shared<LifeCell>()) {}

Component::~Component() {
    cell_->alive = false;
}

std::string Component::TypeName() const {
    // Gives the most derived class only once construction has finished; inside a base constructor
    // it would name that base.
    return Demangle(typeid(*this).name());
}

Transform& Component::transform() const {
    return gameObject_->transform();
}
World& Component::world() const {
    return *world_;
}

// Reached when a class has no Update of its own, and takes it off the schedule after one call. An
// override that calls this base version is unscheduled as well.
void Component::Update() {
    overridesUpdate_ = false;
    world_->Unschedule(*this, false);
}
void Component::LateUpdate() {
    overridesLateUpdate_ = false;
    world_->Unschedule(*this, true);
}

bool Component::isActiveAndEnabled() const {
    return enabled_ && gameObject_ && gameObject_->activeInHierarchy();
}

void Component::SetEnabled(bool on) {
    if (enabled_ == on) return;
    enabled_ = on;
    // Before Awake only the flag changes; Attach reads it when it sets the first state. Enabling
    // on an inactive object passes false, so the component stays out of the enabled state.
    if (gameObject_ && awoken_ && !destroyed_)
        world().SetComponentState(*this, on && gameObject_->activeInHierarchy());
}

void Component::RegisterOperation(std::string name, std::function<void()> operation) {
    if (!operations_) operations_ = std::make_unique<std::vector<NamedOperation>>();
    for (auto& existing : *operations_)
        if (existing.name == name) {
            // Registering a name again replaces its call, so names stay unique and the searches
            // can stop at the first match.
            existing.call = std::move(operation);
            return;
        }
    operations_->push_back({std::move(name), std::move(operation)});
}

bool Component::HasOperation(std::string_view name) const {
    if (operations_)
        for (const auto& op : *operations_)
            if (op.name == name) return true;
    return false;
}

void Component::CallOperation(std::string_view name) {
    if (operations_)
        for (auto& op : *operations_)
            if (op.name == name) {
                op.call();
                return;
            }
    // The object is tested because a component that is not attached yet can get here too.
    throw std::invalid_argument(TypeName() + " on '" +
                                (gameObject_ ? gameObject_->name() : std::string("?")) +
                                "' has no operation named '" + std::string(name) + "'");
}

void Component::Invoke(std::string_view operation, float seconds) {
    world().ScheduleCall(*this, operation, seconds);
}
void Component::CancelInvoke(std::string_view operation) {
    world().CancelCalls(*this, operation);
}
void Component::CancelInvoke() {
    world().CancelCalls(*this, {});
}
bool Component::IsInvoking(std::string_view operation) const {
    return world().HasScheduledCall(*this, operation);
}

void Component::StartCoroutine(TimedSequence sequence) {
    world().StartSequence(*this, std::move(sequence));
}
void Component::StopAllCoroutines() {
    world().StopSequences(*this);
}

GameObject& Component::Instantiate(const Template& original) {
    return world().Instantiate(original);
}
GameObject& Component::Instantiate(const Template& original, Vec3 position, Quat rotation) {
    return world().Instantiate(original, position, rotation);
}
void Component::Destroy(GameObject& object) {
    world().Destroy(object);
}
void Component::Destroy(Component& component) {
    world().Destroy(component);
}

}  // namespace platform
