#pragma once
// GameObject: a named, tagged node of the scene with a Transform and the components it owns.

#include <memory>
#include <string>
#include <type_traits>
#include <vector>

#include "platform/scene/component.h"
#include "platform/scene/ref.h"
#include "platform/scene/transform.h"

namespace platform {

class World;

class GameObject final {
public:
    GameObject(World& world, std::string name);
    ~GameObject();
    GameObject(const GameObject&) = delete;
    GameObject& operator=(const GameObject&) = delete;

    const std::string& name() const { return name_; }
    void SetName(std::string name);
    const std::string& tag() const { return tag_; }
    void SetTag(std::string tag) { tag_ = std::move(tag); }
    bool CompareTag(std::string_view tag) const { return tag_ == tag; }
    int layer() const { return layer_; }
    void SetLayer(int layer) { layer_ = layer; }

    bool activeSelf() const { return activeSelf_; }
    bool activeInHierarchy() const { return activeInHierarchy_; }
    void SetActive(bool active);

    Transform& transform() { return transform_; }
    const Transform& transform() const { return transform_; }
    World& world() const { return *world_; }

    Ref<GameObject> AsRef() { return Ref<GameObject>(cell_, this); }
    Ref<Transform> TransformRef() { return Ref<Transform>(cell_, &transform_); }
    const std::shared_ptr<LifeCell>& Cell() const { return cell_; }

    // Adds a component; on an active, live object its Awake and OnEnable run before this returns.
    template <typename T, typename... Args>
    T& AddComponent(Args&&... args) {
        static_assert(std::is_base_of_v<Component, T>);
        auto component = std::make_unique<T>(std::forward<Args>(args)...);
        T& added = *component;
        Attach(std::move(component));
        return added;
    }

    template <typename T>
    Ref<T> GetComponent() const {
        for (const auto& c : components_)
            if (auto* cast = dynamic_cast<T*>(c.get()); cast && !c->destroyed_) return Ref<T>(c->cell_, cast);
        return {};
    }

    // Depth first, this object first; inactive children are included only when asked.
    template <typename T>
    Ref<T> GetComponentInChildren(bool includeInactive = false) const {
        if (!includeInactive && !activeInHierarchy_) return {};
        if (auto found = GetComponent<T>()) return found;
        for (Transform* child : transform_.children())
            if (auto found = child->gameObject().GetComponentInChildren<T>(includeInactive)) return found;
        return {};
    }

    template <typename T>
    std::vector<Ref<T>> GetComponentsInChildren(bool includeInactive = false) const {
        std::vector<Ref<T>> found;
        CollectInChildren<T>(found, includeInactive);
        return found;
    }

    const std::vector<std::unique_ptr<Component>>& components() const { return components_; }

    // Sends the physics hooks to every component of this object, enabled or not (so a disabled
    // behaviour can re-enable itself in response), as long as the object is active.
    void SendCollisionEnter(Collision& collision);
    void SendTriggerEnter(Collider& other);

    bool IsDestroyRequested() const { return destroyRequested_; }

private:
    friend class World;
    friend class Transform;
    friend class Component;

    template <typename T>
    void CollectInChildren(std::vector<Ref<T>>& found, bool includeInactive) const {
        if (!includeInactive && !activeInHierarchy_) return;
        for (const auto& c : components_)
            if (auto* cast = dynamic_cast<T*>(c.get()); cast && !c->destroyed_)
                found.emplace_back(c->cell_, cast);
        for (Transform* child : transform_.children())
            child->gameObject().CollectInChildren<T>(found, includeInactive);
    }

    void Attach(std::unique_ptr<Component> component);
    void HierarchyChanged();
    // Recomputes active-in-hierarchy for this subtree and runs the hooks of every change.
    void RefreshActivation();

    World* world_;
    std::string name_;
    std::string tag_ = "Untagged";
    int layer_ = 0;
    bool activeSelf_ = true;
    bool activeInHierarchy_ = false;
    bool live_ = false;  // false while a template or scene is still being built
    bool persistent_ = false;
    bool destroyRequested_ = false;
    bool destroyed_ = false;
    bool waking_ = false;  // made active by the build that is waking it; its components wait
    // Where the World lists this object, so destroying it costs no search.
    std::uint32_t slot_ = 0;
    std::uint32_t destroySlot_ = 0;
    std::uint32_t buildSlot_ = 0;
    Transform transform_;
    std::shared_ptr<LifeCell> cell_;
    std::vector<std::unique_ptr<Component>> components_;
};

}  // namespace platform
