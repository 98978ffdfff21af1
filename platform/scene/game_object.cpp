/*
 * Ties components to their object and keeps its effective activity in step with its own switch and
 * its ancestors'. SetActive and HierarchyChanged both lead to RefreshActivation, which tells the
 * World about a change and then descends to the children. Attach brings a late component up to the
 * object's present state.
 */
#include "platform/scene/game_object.h"

#include "platform/scene/world.h"

namespace platform {

GameObject::GameObject(World& world, std::string name)
    : world_(&world), name_(std::move(name)), transform_(*this), cell_(std::make_shared<LifeCell>()) {
    cell_->name = name_;
}

GameObject::~GameObject() {
    cell_->alive = false;
}

void GameObject::SetName(std::string name) {
    name_ = std::move(name);
    cell_->name = name_;
}

void GameObject::SetActive(bool active) {
    if (activeSelf_ == active) return;
    activeSelf_ = active;
    RefreshActivation();
}

void GameObject::Attach(std::unique_ptr<Component> component) {
    Component& added = *component;
    // These pointers come first, since registration and the hooks below may use them.
    added.gameObject_ = this;
    added.world_ = world_;
    added.time_ = &world_->time();
    added.cell_->name = name_ + "/" + added.TypeName();
    components_.push_back(std::move(component));
    world_->RegisterComponent(added);
    if (live_ && activeInHierarchy_) {
        world_->Awaken(added);
        // Read after Awaken, because Awake may have disabled the component or deactivated the
        // object.
        world_->SetComponentState(added, added.enabled_ && activeInHierarchy_);
    }
}

void GameObject::HierarchyChanged() {
    RefreshActivation();
}

void GameObject::RefreshActivation() {
    const Transform* parent = transform_.parent();
    // The parent's stored result already covers its own ancestors, so one level is enough; a root
    // counts as having an active parent.
    const bool parentActive = parent ? parent->gameObject().activeInHierarchy_ : true;
    const bool active = live_ && !destroyed_ && activeSelf_ && parentActive;
    if (active != activeInHierarchy_) {
        // Stored before the World is told, so hooks that ask see the new state.
        activeInHierarchy_ = active;
        world_->ActivationChanged(*this, active);
    }
    // Hooks may add or move children; walk by index.
    for (size_t i = 0; i < transform_.children().size(); ++i)
        transform_.children()[i]->gameObject().RefreshActivation();
}

void GameObject::SendCollisionEnter(Collision& collision) {
    // A hook may add components and move the vector's storage, hence the index; one that
    // deactivates the object ends the round for the components after it.
    for (size_t i = 0; i < components_.size() && activeInHierarchy_; ++i) {
        Component& c = *components_[i];
        if (!c.destroyed_) world_->SafeCall(c, "OnCollisionEnter", [&] { c.OnCollisionEnter(collision); });
    }
}

void GameObject::SendTriggerEnter(Collider& other) {
    for (size_t i = 0; i < components_.size() && activeInHierarchy_; ++i) {
        Component& c = *components_[i];
        if (!c.destroyed_) world_->SafeCall(c, "OnTriggerEnter", [&] { c.OnTriggerEnter(other); });
    }
}

}  // namespace platform
