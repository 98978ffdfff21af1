#pragma once
// Component: a behaviour on a GameObject. The World calls its hooks in the frame order; an exception
// that escapes a hook is logged with the object's and component's names and the frame goes on.

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/core/math.h"
#include "platform/core/slab_pool.h"
#include "platform/scene/ref.h"
#include "platform/sequence/sequence_author.h"

namespace platform {

class GameObject;
class Transform;
class World;
class Time;
class Collider;
struct Collision;
class TimedSequence;
class Template;

class Component : public SequenceAuthor {
public:
    Component();
    virtual ~Component();
    static void* operator new(std::size_t size) { return detail::AllocateFromSlabs(size); }
    static void operator delete(void* memory, std::size_t size) noexcept {
        detail::FreeToSlabs(memory, size);
    }
    Component(const Component&) = delete;
    Component& operator=(const Component&) = delete;

    bool enabled() const { return enabled_; }
    void SetEnabled(bool on);
    // Enabled, on an object that is active in the hierarchy.
    bool isActiveAndEnabled() const;

    GameObject& gameObject() const { return *gameObject_; }
    Transform& transform() const;
    World& world() const;
    platform::Time& Time() const { return *time_; }

    // A Ref to this component, converting to a Ref of any base or of the concrete type.
    class SelfRef {
    public:
        explicit SelfRef(Component* self) : self_(self) {}
        template <typename T>
        operator Ref<T>() const {
            T* cast = dynamic_cast<T*>(self_);
            return cast ? Ref<T>(self_->cell_, cast) : Ref<T>();
        }

    private:
        Component* self_;
    };
    SelfRef Self() { return SelfRef(this); }
    const std::shared_ptr<LifeCell>& Cell() const { return cell_; }

    // The component's class name, for messages.
    std::string TypeName() const;

    // Named operations: what delayed calls, animation events and scene-wired controls call.
    void RegisterOperation(std::string name, std::function<void()> operation);
    bool HasOperation(std::string_view name) const;
    // Calls the operation; throws std::invalid_argument naming the component when there is none.
    void CallOperation(std::string_view name);

    // Delayed calls by name in seconds of scaled time. Each scheduled call runs; they keep running
    // while the object is inactive and end with the component.
    void Invoke(std::string_view operation, float seconds);
    void CancelInvoke(std::string_view operation);
    void CancelInvoke();
    bool IsInvoking(std::string_view operation) const;

    // Runs the sequence's first step at once; this component hosts it.
    void StartCoroutine(TimedSequence sequence);
    void StopAllCoroutines();

    // Shorthands for the World's operations.
    GameObject& Instantiate(const Template& original);
    GameObject& Instantiate(const Template& original, Vec3 position, Quat rotation);
    void Destroy(GameObject& object);
    void Destroy(Component& component);

protected:
    // Hooks, in the order an object meets them.
    virtual void Awake() {}
    virtual void OnEnable() {}
    virtual void Start() {}
    // The base versions note that a class does not override them, so the frame skips it from then on.
    virtual void Update();
    virtual void LateUpdate();
    virtual void OnDisable() {}
    virtual void OnDestroy() {}
    virtual void OnCollisionEnter(Collision& collision) { (void)collision; }
    virtual void OnTriggerEnter(Collider& other) { (void)other; }
    virtual void OnApplicationPause(bool paused) { (void)paused; }
    // The window or page lost or got back the keyboard: the game stays on screen, not paused.
    virtual void OnApplicationFocus(bool focused) { (void)focused; }

private:
    friend class GameObject;
    friend class World;

    struct NamedOperation {
        std::string name;
        std::function<void()> call;
    };

    // Hot state first: the frame loop reads these beside the vtable pointer.
    World* world_ = nullptr;
    platform::Time* time_ = nullptr;
    std::uint32_t updateSlot_ = 0;
    std::uint32_t lateUpdateSlot_ = 0;
    bool runnable_ = false;  // started, enabled, on an active object
    bool overridesUpdate_ = true;
    bool overridesLateUpdate_ = true;
    GameObject* gameObject_ = nullptr;
    std::shared_ptr<LifeCell> cell_;
    // Few components have named operations; the list is made with the first, so every component
    // stays small for the frame's passes over them.
    std::unique_ptr<std::vector<NamedOperation>> operations_;
    // Where the World lists this component, so destroying it costs no search.
    std::uint32_t registrySlot_ = 0;
    std::uint32_t startSlot_ = 0;
    std::uint32_t destroySlot_ = 0;
    // Counts StopSequences calls: a sequence started before the last one has been stopped.
    std::uint32_t sequenceStops_ = 0;
    bool enabled_ = true;
    bool awoken_ = false;
    bool started_ = false;
    bool inEnabledState_ = false;  // OnEnable has run without a matching OnDisable
    bool queuedForStart_ = false;
    bool destroyRequested_ = false;
    bool destroyed_ = false;
};

}  // namespace platform
