#pragma once
// World: owns every live object (the active scene's and the persistent ones) and runs the frame.
//
// One frame, given dt = unscaled dt × time scale:
//  1. early systems (input, UI events)       6. LateUpdate
//  2. physics, when dt > 0                    7. animators, tweens, particles, camera brain
//  3. Start for components not yet started    8. render
//  4. Update                                  9. end of frame: captures, then waiting sequences resume
//  5. delayed calls; sequences waiting for    10. destroy what was asked for; activate a loaded scene
//     seconds, a frame or an operation resume

#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <typeindex>
#include <unordered_map>
#include <vector>

#include "platform/core/random.h"
#include "platform/core/trace.h"
#include "platform/scene/component.h"
#include "platform/scene/game_object.h"
#include "platform/scene/scene_manager.h"
#include "platform/scene/template.h"
#include "platform/sequence/scheduler.h"
#include "platform/sequence/timed_sequence.h"
#include "platform/time/time.h"

namespace platform {

// An engine service that takes part in the frame (physics, input, animation, rendering...).
class WorldSystem {
public:
    virtual ~WorldSystem() = default;
    virtual void EarlyUpdate() {}
    virtual void PhysicsStep(float dt) { (void)dt; }
    virtual void PostLateUpdate(float dt) { (void)dt; }
    virtual void Render() {}
    virtual void EndOfFrame() {}
    // Called after the objects of the old scene have been destroyed, before the new one is built.
    virtual void SceneUnloaded() {}
    // Lower runs first within a phase.
    virtual int Order() const { return 0; }
};

class World final {
public:
    World();
    ~World();
    World(const World&) = delete;
    World& operator=(const World&) = delete;

    // ---- objects

    // Outside a build, the object is live at once (a component added later awakes at once).
    GameObject& CreateObject(std::string name, Transform* parent = nullptr);
    GameObject& Instantiate(const Template& original);
    GameObject& Instantiate(const Template& original, Vec3 position, Quat rotation);
    GameObject& Instantiate(const Template& original, Transform* parent);

    // Objects created inside `build` wake up together when it returns, after their fields are set,
    // as a scene does when it is loaded.
    void Build(const std::function<void()>& build);

    // At the end of the frame; a second request does nothing.
    void Destroy(GameObject& object);
    void Destroy(Component& component);
    void DestroyImmediate(GameObject& object);

    void DontDestroyOnLoad(GameObject& object);

    // ---- finding (active objects only, in creation order)

    Ref<GameObject> Find(std::string_view name) const;
    Ref<GameObject> FindWithTag(std::string_view tag) const;
    std::vector<Ref<GameObject>> FindGameObjectsWithTag(std::string_view tag) const;

    // The first component of type T on an active object, whether it is enabled or not.
    template <typename T>
    Ref<T> FindObjectOfType() const {
        for (Component* c : components_)
            if (c && !c->destroyed_ && c->gameObject_->activeInHierarchy_)
                if (auto* cast = dynamic_cast<T*>(c)) return Ref<T>(c->cell_, cast);
        return {};
    }
    template <typename T>
    std::vector<Ref<T>> FindObjectsOfType() const {
        std::vector<Ref<T>> found;
        for (Component* c : components_)
            if (c && !c->destroyed_ && c->gameObject_->activeInHierarchy_)
                if (auto* cast = dynamic_cast<T*>(c)) found.emplace_back(c->cell_, cast);
        return found;
    }

    // Every object, in creation order, including inactive ones (for tools and renderers).
    template <typename F>
    void ForEachObject(F&& visit) const {
        for (const auto& object : objects_)
            if (object && !object->destroyed_) visit(*object);
    }
    size_t ObjectCount() const;

    // ---- the frame

    void Step(float unscaledDt);
    void SetApplicationPaused(bool paused);
    void SetApplicationFocused(bool focused);

    platform::Time& time() { return time_; }
    const platform::Time& time() const { return time_; }
    SceneManager& scenes() { return scenes_; }
    Resources& resources() { return resources_; }
    Random& random() { return random_; }
    Trace& trace() { return trace_; }
    // Writes a trace event stamped with the frame and the scaled time. Callers that pass fields
    // include <nlohmann/json.hpp>.
    void TraceEvent(const std::string& name);
    void TraceEvent(const std::string& name, nlohmann::json fields);

    // The world's instance of a system, created on first use. One created during a frame takes part
    // in the phases from the next frame on, so no phase of this frame runs twice or out of order.
    template <typename T>
    T& System() {
        if (WorldSystem* found = SystemAt(SystemTypeNumber<T>())) return static_cast<T&>(*found);
        auto system = std::make_unique<T>(*this);
        T& created = *system;
        AddSystem(SystemTypeNumber<T>(), std::move(system));
        return created;
    }
    template <typename T>
    T* FindSystem() const {
        return static_cast<T*>(SystemAt(SystemTypeNumber<T>()));
    }

    // ---- used by components and objects

    void StartSequence(Component& host, TimedSequence sequence);
    void StopSequences(Component& host);
    void ScheduleCall(Component& target, std::string_view operation, float seconds);
    void CancelCalls(const Component& target, std::string_view operation);
    bool HasScheduledCall(const Component& target, std::string_view operation) const;

    // Runs a hook, logging an exception with the object's and component's names.
    template <typename F>
    void SafeCall(Component& component, const char* hook, F&& call) {
        try {
            call();
        } catch (const std::exception& error) {
            ReportHookError(component, hook, error.what());
        } catch (...) {
            ReportHookError(component, hook, "unknown exception");
        }
    }

private:
    friend class GameObject;
    friend class Component;
    friend class SceneManager;

    // What the Update and LateUpdate passes walk: the components whose class has the hook, in creation
    // order (a destroyed one leaves a null until the end of the frame). Whether each may run now is a
    // flag beside its vtable pointer, and a bit per slot besides: most components of a scene never run
    // (inactive panels, parked cars), and a pass skips them 64 at a time.
    void RefreshRunnable(Component& component);
    void Unschedule(Component& component, bool lateUpdate);
    template <typename F>
    void RunPass(const std::vector<Component*>& list, const std::vector<std::uint64_t>& runnable, F&& call);

    // Systems are found many times a frame: by a small number per type, an index rather than a hash
    // of the type's name.
    static std::size_t NewSystemTypeNumber();
    template <typename T>
    static std::size_t SystemTypeNumber() {
        static const std::size_t number = NewSystemTypeNumber();
        return number;
    }
    WorldSystem* SystemAt(std::size_t number) const {
        return number < systemsByType_.size() ? systemsByType_[number] : nullptr;
    }
    void AddSystem(std::size_t typeNumber, std::unique_ptr<WorldSystem> system);
    void JoinSystems();
    void Register(GameObject& object);
    void RegisterComponent(Component& component);
    void Awaken(Component& component);
    void ActivationChanged(GameObject& object, bool active);
    void SetComponentState(Component& component, bool shouldBeEnabled);
    void RunStarts();
    void RunDelayedCalls();
    void ResumeSequences(bool endOfFrame);
    static void ReportSequenceError(void* world, void* host, const char* what);
    void DestroyNow(GameObject& object);
    void DestroyComponentNow(Component& component);
    void FlushDestroys();
    void Compact();
    void UnloadScene();
    void ReportHookError(Component& component, const char* hook, const char* what);

    platform::Time time_;
    Scheduler scheduler_{time_};
    SceneManager scenes_{*this};
    Resources resources_;
    Random random_;
    Trace trace_;

    std::vector<std::unique_ptr<GameObject>> objects_;
    std::vector<Component*> components_;
    std::vector<Component*> updateList_;
    std::vector<Component*> lateUpdateList_;
    std::vector<std::uint64_t> updateRunnable_;      // bit i: updateList_[i] is there and runnable
    std::vector<std::uint64_t> lateUpdateRunnable_;  // the same for lateUpdateList_
    std::vector<Component*> startQueue_;
    std::vector<GameObject*> destroyQueue_;
    std::vector<Component*> componentDestroyQueue_;
    std::vector<std::unique_ptr<WorldSystem>> systems_;
    std::vector<std::unique_ptr<WorldSystem>> joiningSystems_;  // made during this frame
    std::vector<WorldSystem*> systemsByType_;                   // by type number; null where none was made
    std::vector<GameObject*> building_;
    int buildDepth_ = 0;
    // What the end of the frame must compact: each list only when something left it.
    struct Compaction {
        bool objects = false, components = false, updates = false;
    } compaction_;
    bool tearingDown_ = false;
    bool inFrame_ = false;
};

}  // namespace platform
