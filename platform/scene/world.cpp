/*
 * Runs the life of a scene: it owns the objects and systems, wakes, updates and destroys
 * components in a fixed order, and steps the frame. New objects pass through Register, which wakes
 * them at once or leaves them to the outermost Build. Awake and OnEnable lead to the start queue,
 * and Start makes a component runnable for the update passes. Removal nulls a slot instead of
 * erasing it, so that walks by index survive hooks that create or destroy things; Compact closes
 * the gaps at the end of Step and renumbers the slots.
 */
#include "platform/scene/world.h"

#include <algorithm>
#include <atomic>
#include <bit>
#include <nlohmann/json.hpp>
#include <stdexcept>
#include <utility>

#include "platform/core/log.h"

namespace platform {
namespace {
// Every list an object or component is on remembers where it stands in it, so leaving the list is a
// look at one slot: destroying N things costs O(N), never a search per thing.
template <typename T>
void ClearSlot(std::vector<T*>& list, std::uint32_t slot, const T* item) {
    // The comparison matters because a slot number can be stale: an object never queued for
    // destruction still has slot 0, which may be another object's entry, and a queue may have been
    // cleared since.
    if (slot < list.size() && list[slot] == item) list[slot] = nullptr;
}

template <typename T>
std::uint32_t SlotAtEnd(const std::vector<T>& list) {
    return static_cast<std::uint32_t>(list.size());
}

void SetBit(std::vector<std::uint64_t>& bits, std::uint32_t slot, bool on) {
    // Slot 70, for example, is bit 6 of word 1.
    const std::uint64_t bit = std::uint64_t(1) << (slot % 64);
    std::uint64_t& word = bits[slot / 64];
    word = on ? word | bit : word & ~bit;
}

// After the list's last slot was added.
void GrowBits(std::vector<std::uint64_t>& bits, size_t slots) {
    // One word is enough because this runs after every single addition: the 65th slot is the first
    // to need a second word.
    if (bits.size() * 64 < slots) bits.push_back(0);
}
}  // namespace

// ---------------------------------------------------------------------------------------------------
// Objects

World::World() {
    objects_.reserve(1024);
    components_.reserve(2048);
    updateList_.reserve(2048);
    lateUpdateList_.reserve(2048);
    updateRunnable_.reserve(32);
    lateUpdateRunnable_.reserve(32);
    startQueue_.reserve(256);
    destroyQueue_.reserve(256);
    componentDestroyQueue_.reserve(64);
}

World::~World() {
    tearingDown_ = true;
    // Only roots are destroyed here, as each takes its children along. Walking by index allows for
    // an OnDestroy that creates objects and so grows the list.
    for (size_t i = 0; i < objects_.size(); ++i)
        if (objects_[i] && !objects_[i]->transform_.parent()) DestroyNow(*objects_[i]);
    // Sequences go while the objects and systems still stand, since a suspended one may hold
    // locals that refer to them.
    scheduler_.DestroySequences();
    objects_.clear();
    systemsByType_.clear();
    systems_.clear();
}

GameObject& World::CreateObject(std::string name, Transform* parent) {
    auto object = std::make_unique<GameObject>(*this, std::move(name));
    GameObject& created = *object;
    created.slot_ = SlotAtEnd(objects_);
    objects_.push_back(std::move(object));
    // The object takes its local values as they are in the parent's space, and the parent is in
    // place before Register works out whether the object is active.
    if (parent) created.transform_.SetParent(parent, false);
    Register(created);
    return created;
}

void World::Register(GameObject& object) {
    // During a build the object is only listed, so its components do not wake while the tree
    // around it is half made.
    if (buildDepth_ > 0) {
        object.buildSlot_ = SlotAtEnd(building_);
        building_.push_back(&object);
        return;
    }
    object.live_ = true;
    object.RefreshActivation();
}

void World::Build(const std::function<void()>& build) {
    ++buildDepth_;
    // The list need not be empty here: a build started from an Awake appends behind the objects
    // still being woken, wakes its own range and cuts the list back to this point.
    const size_t first = building_.size();
    try {
        build();
    } catch (...) {
        --buildDepth_;
        // Dropping the entries keeps a later build from waking what this one left behind. A nested
        // build leaves them to the outermost one.
        if (buildDepth_ == 0) building_.resize(first);
        throw;
    }
    // Objects of a nested build stay listed and wake with the outermost one.
    if (--buildDepth_ > 0) return;
    // Wake the built objects only once the whole tree exists and every field is set; and, as a loaded
    // scene does, mark them all active before the first Awake runs, so each Awake sees all the others.
    // They stay listed while they wake: one destroyed by an earlier Awake leaves an empty slot.
    const size_t end = building_.size();
    for (size_t i = first; i < end; ++i)
        if (GameObject* object = building_[i]) object->live_ = true;
    // Goes in creation order, so a parent made before its child already has its flag set when the
    // child asks for it.
    for (size_t i = first; i < end; ++i) {
        GameObject* object = building_[i];
        if (!object) continue;
        const Transform* parent = object->transform_.parent();
        const bool parentActive = parent ? parent->gameObject().activeInHierarchy_ : true;
        if (object->activeSelf_ && parentActive && !object->destroyed_ && !object->activeInHierarchy_) {
            object->activeInHierarchy_ = true;
            object->waking_ = true;
        }
    }
    for (size_t i = first; i < end; ++i) {
        GameObject* object = building_[i];
        if (!object || !object->waking_) continue;
        object->waking_ = false;
        // An earlier Awake may have deactivated this object after it was marked, in which case its
        // hooks must not run.
        if (object->activeInHierarchy_) ActivationChanged(*object, true);
    }
    building_.resize(first);
}

GameObject& World::Instantiate(const Template& original) {
    return Instantiate(original, original.position(), original.rotation());
}

// The placement is set before the recipe runs, so the recipe can read it. Called inside another
// build, this returns an object whose Awake has not run yet.
GameObject& World::Instantiate(const Template& original, Vec3 position, Quat rotation) {
    GameObject* root = nullptr;
    Build([&] {
        root = &CreateObject(original.name());
        root->transform_.SetLocalPosition(position);
        root->transform_.SetLocalRotation(rotation);
        original.BuildInto(*root);
    });
    return *root;
}

GameObject& World::Instantiate(const Template& original, Transform* parent) {
    GameObject* root = nullptr;
    Build([&] {
        root = &CreateObject(original.name(), parent);
        // With a parent, the template's placement counts as local to that parent.
        root->transform_.SetLocalPosition(original.position());
        root->transform_.SetLocalRotation(original.rotation());
        original.BuildInto(*root);
    });
    return *root;
}

void World::RegisterComponent(Component& component) {
    component.registrySlot_ = SlotAtEnd(components_);
    components_.push_back(&component);
    // Each component gets a slot in both update lists, whether or not it has the hooks; the base
    // hook gives the slot up through Unschedule when it is first called.
    component.updateSlot_ = static_cast<std::uint32_t>(updateList_.size());
    updateList_.push_back(&component);
    GrowBits(updateRunnable_, updateList_.size());
    component.lateUpdateSlot_ = static_cast<std::uint32_t>(lateUpdateList_.size());
    lateUpdateList_.push_back(&component);
    GrowBits(lateUpdateRunnable_, lateUpdateList_.size());
}

void World::RefreshRunnable(Component& c) {
    // Requiring started_ keeps Update from running before Start. The bits below mirror this flag,
    // so whatever changes one of its inputs must refresh it.
    c.runnable_ = c.started_ && c.inEnabledState_ && !c.destroyed_;
    // A slot left by a component without the hook may hold another one since the last compaction.
    if (c.overridesUpdate_ && updateList_[c.updateSlot_] == &c)
        SetBit(updateRunnable_, c.updateSlot_, c.runnable_);
    if (c.overridesLateUpdate_ && lateUpdateList_[c.lateUpdateSlot_] == &c)
        SetBit(lateUpdateRunnable_, c.lateUpdateSlot_, c.runnable_);
}

void World::Unschedule(Component& c, bool lateUpdate) {
    // Called once per pass from the base hook, while the entry is still in its list.
    if (lateUpdate) {
        // The entry is nulled, not erased, because a pass is walking this list by index and the
        // other components rely on their slot numbers.
        lateUpdateList_[c.lateUpdateSlot_] = nullptr;
        SetBit(lateUpdateRunnable_, c.lateUpdateSlot_, false);
    } else {
        updateList_[c.updateSlot_] = nullptr;
        SetBit(updateRunnable_, c.updateSlot_, false);
    }
    compaction_.updates = true;
}

template <typename F>
void World::RunPass(const std::vector<Component*>& list, const std::vector<std::uint64_t>& runnable,
                    F&& call) {
    // In slot order, as a walk of the whole list: a hook may change which components run, and the
    // words are read again after every call, so a slot is looked at when the walk reaches it; the list
    // may grow meanwhile.
    for (size_t w = 0; w < runnable.size(); ++w) {
        // A full word means that all 64 slots exist, so indexing the list needs no bounds check.
        if (runnable[w] == ~std::uint64_t(0)) {
            // All 64 run (a scene of many live components): the flags alone decide, as they do below.
            for (size_t i = w * 64; i < w * 64 + 64; ++i)
                if (Component* c = list[i]; c && c->runnable_) call(c);
            continue;
        }
        std::uint64_t pending = runnable[w];
        while (pending != 0) {
            // Takes the lowest set bit, so the slots within a word are visited in ascending order.
            const int bit = std::countr_zero(pending);
            if (Component* c = list[w * 64 + static_cast<size_t>(bit)]; c && c->runnable_) call(c);
            // Keeps only the bits above the one just visited. If slot 1 runs and enables slots 0
            // and 2, slot 2 is still reached in this pass and slot 0 waits for the next. Bit 63 is
            // handled apart because shifting a 64-bit value by 64 is undefined.
            pending = bit == 63 ? 0 : runnable[w] & (~std::uint64_t(0) << (bit + 1));
        }
    }
}

size_t World::ObjectCount() const {
    size_t count = 0;
    for (const auto& object : objects_)
        if (object && !object->destroyed_) ++count;
    return count;
}

void World::DontDestroyOnLoad(GameObject& object) {
    // The mark goes on the root, since UnloadScene looks at roots alone; the whole tree is kept
    // with it.
    object.transform_.root().gameObject().persistent_ = true;
}

// ---------------------------------------------------------------------------------------------------
// Hooks

void World::Awaken(Component& component) {
    if (component.awoken_) return;
    // Set before the call, so an Awake that causes another activation is not entered twice.
    component.awoken_ = true;
    SafeCall(component, "Awake", [&] { component.Awake(); });
}

void World::ActivationChanged(GameObject& object, bool active) {
    auto& components = object.components_;
    if (active) {
        // Indexed, and with the size read anew each time, because an Awake may add components. The
        // walk stops as soon as a hook deactivates the object.
        for (size_t i = 0; i < components.size() && object.activeInHierarchy_; ++i) {
            Component& c = *components[i];
            if (c.destroyed_) continue;
            Awaken(c);
            // enabled_ is read after Awake, so a component that disables itself there gets no
            // OnEnable and is not queued for Start.
            if (object.activeInHierarchy_) SetComponentState(c, c.enabled_);
        }
        return;
    }
    for (size_t i = 0; i < components.size(); ++i) {
        Component& c = *components[i];
        if (c.destroyed_) continue;
        SetComponentState(c, false);
        // OnDisable runs first, then the sequences are stopped. Disabling a single component does
        // not come through here and leaves its sequences running.
        StopSequences(c);
    }
}

void World::SetComponentState(Component& component, bool shouldBeEnabled) {
    if (shouldBeEnabled && !component.inEnabledState_) {
        // The state changes before the hook runs, so a hook that asks for the same state again
        // does nothing.
        component.inEnabledState_ = true;
        RefreshRunnable(component);
        SafeCall(component, "OnEnable", [&] { component.OnEnable(); });
        // A component that is switched off and on before its Start keeps its one place in the
        // queue. One that is off when its turn comes is skipped there and queued again when next
        // enabled.
        if (!component.started_ && !component.queuedForStart_) {
            component.queuedForStart_ = true;
            component.startSlot_ = SlotAtEnd(startQueue_);
            startQueue_.push_back(&component);
        }
    } else if (!shouldBeEnabled && component.inEnabledState_) {
        component.inEnabledState_ = false;
        RefreshRunnable(component);
        SafeCall(component, "OnDisable", [&] { component.OnDisable(); });
    }
}

void World::ReportHookError(Component& component, const char* hook, const char* what) {
    // Gives a line such as Player/Mover.Update: text, with a question mark for a component that
    // has no object.
    LogError(component.gameObject_ ? component.gameObject_->name() : std::string("?"), "/",
             component.TypeName(), ".", hook, ": ", what);
}

// ---------------------------------------------------------------------------------------------------
// The frame

void World::Step(float unscaledDt) {
    // Systems made during the frame wait outside it until it is over, even when a phase throws.
    struct FrameScope {
        World& world;
        ~FrameScope() {
            world.inFrame_ = false;
            world.JoinSystems();
        }
    };
    // While this is set, AddSystem holds new systems back, so the phase loops below never see
    // systems_ shift under their index.
    inFrame_ = true;
    const FrameScope frame{*this};
    time_.BeginFrame(unscaledDt);
    const float dt = time_.deltaTime;

    for (size_t i = 0; i < systems_.size(); ++i)
        systems_[i]->EarlyUpdate();
    // A delta of zero, as when game time stands still, skips only the physics; the other phases
    // still run.
    if (dt > 0.0f)
        for (size_t i = 0; i < systems_.size(); ++i)
            systems_[i]->PhysicsStep(dt);

    // Comes before the update pass, so a component started here gets its first Update in the same
    // frame.
    RunStarts();

    RunPass(updateList_, updateRunnable_,
            [this](Component* c) { SafeCall(*c, "Update", [c] { c->Update(); }); });

    // Delayed calls and sequences run between the two passes, so LateUpdate sees what they
    // changed.
    RunDelayedCalls();
    ResumeSequences(false);

    RunPass(lateUpdateList_, lateUpdateRunnable_,
            [this](Component* c) { SafeCall(*c, "LateUpdate", [c] { c->LateUpdate(); }); });

    for (size_t i = 0; i < systems_.size(); ++i)
        systems_[i]->PostLateUpdate(dt);
    for (size_t i = 0; i < systems_.size(); ++i)
        systems_[i]->Render();
    for (size_t i = 0; i < systems_.size(); ++i)
        systems_[i]->EndOfFrame();
    ResumeSequences(true);

    // Requested destructions wait until here, so an object destroyed by request stays usable for
    // the rest of the frame.
    FlushDestroys();
    // A scene activated here runs its Awake and OnEnable now; its Start hooks come with the next
    // frame.
    scenes_.Advance();
    // Last, because it renumbers slots, which must not happen while any pass is walking the lists.
    Compact();
}

void World::RunStarts() {
    // Components enabled while this runs (created by a Start) start in this frame too.
    for (size_t i = 0; i < startQueue_.size(); ++i) {
        Component* c = startQueue_[i];
        if (!c) continue;
        // Cleared before the checks, so a component skipped because it is disabled can be queued
        // again.
        c->queuedForStart_ = false;
        if (c->started_ || !c->inEnabledState_) continue;
        // Marked and made runnable before the call, so that even within its own Start the
        // component counts as started.
        c->started_ = true;
        RefreshRunnable(*c);
        SafeCall(*c, "Start", [c] { c->Start(); });
    }
    startQueue_.clear();
}

void World::SetApplicationPaused(bool paused) {
    for (size_t i = 0; i < components_.size(); ++i) {
        Component* c = components_[i];
        // Components that are enabled but have not started yet are told as well. Null slots are
        // those of components destroyed since the last compaction.
        if (c && c->inEnabledState_)
            SafeCall(*c, "OnApplicationPause", [c, paused] { c->OnApplicationPause(paused); });
    }
}

void World::SetApplicationFocused(bool focused) {
    for (size_t i = 0; i < components_.size(); ++i) {
        Component* c = components_[i];
        if (c && c->inEnabledState_)
            SafeCall(*c, "OnApplicationFocus", [c, focused] { c->OnApplicationFocus(focused); });
    }
}

void World::TraceEvent(const std::string& name) {
    // Checked here too, so a closed trace does not cost the making of an empty object.
    if (trace_.IsOpen()) TraceEvent(name, nlohmann::json::object());
}

void World::TraceEvent(const std::string& name, nlohmann::json fields) {
    if (!trace_.IsOpen()) return;
    // Overwrites a field of the same name given by the caller.
    fields["frame"] = time_.frameCount;
    fields["time"] = time_.time;
    trace_.Event(name, std::move(fields));
}

std::size_t World::NewSystemTypeNumber() {
    // Shared by all worlds, so a system type has the same number in each of them; atomic, so two
    // threads cannot draw the same one.
    static std::atomic<std::size_t> next{0};
    return next++;
}

void World::AddSystem(std::size_t typeNumber, std::unique_ptr<WorldSystem> system) {
    // Numbers are handed out program-wide, so this world may have gaps, which stay null: number 5
    // needs six entries.
    if (systemsByType_.size() <= typeNumber) systemsByType_.resize(typeNumber + 1, nullptr);
    // Entered at once, so the system can be looked up during the frame in which it was made, even
    // though its phases begin later.
    systemsByType_[typeNumber] = system.get();
    joiningSystems_.push_back(std::move(system));
    if (!inFrame_) JoinSystems();
}

void World::JoinSystems() {
    for (auto& system : joiningSystems_) {
        // upper_bound puts a system behind those of equal order: with orders 0, 10 and 20, a
        // second 10 lands just before the 20. Equal systems thus run in the order they joined.
        auto at = std::upper_bound(systems_.begin(), systems_.end(), system->Order(),
                                   [](int order, const auto& s) { return order < s->Order(); });
        systems_.insert(at, std::move(system));
    }
    joiningSystems_.clear();
}

// ---------------------------------------------------------------------------------------------------
// Delayed calls and sequences, kept by the scheduler

void World::ScheduleCall(Component& target, std::string_view operation, float seconds) {
    // An unknown name fails here, where the caller can be seen, and not later when the call falls
    // due.
    if (!target.HasOperation(operation))
        throw std::invalid_argument(target.TypeName() + " on '" + target.gameObject().name() +
                                    "' cannot be invoked: no operation named '" + std::string(operation) +
                                    "'");
    scheduler_.Schedule(&target, target.cell_, std::string(operation), seconds);
}

void World::CancelCalls(const Component& target, std::string_view operation) {
    scheduler_.Cancel(&target, operation);
}

bool World::HasScheduledCall(const Component& target, std::string_view operation) const {
    return scheduler_.Has(&target, operation);
}

void World::RunDelayedCalls() {
    scheduler_.RunDueCalls([this](const Scheduler::Call& call) {
        // ScheduleCall passes a Component pointer as the target, so casting back to that type is
        // exact.
        Component& target = *static_cast<Component*>(call.target);
        SafeCall(target, call.operation.c_str(), [&] { target.CallOperation(call.operation); });
    });
}

void World::StartSequence(Component& host, TimedSequence sequence) {
    // Release hands over the coroutine handle, so from here each path must either destroy it or
    // give it to the scheduler.
    TimedSequence::Handle handle = sequence.Release();
    if (!handle) return;
    if (!host.gameObject_ || !host.gameObject_->activeInHierarchy_ || host.destroyed_) {
        LogWarning("cannot start a sequence on inactive '", host.gameObject_ ? host.gameObject_->name() : "?",
                   "'");
        handle.destroy();
        return;
    }
    // The scheduler gets the addresses of the stop count and the active flag, so it can follow the
    // host's state without knowing the Component type.
    scheduler_.Start(handle, {&host, host.cell_, &host.sequenceStops_, &host.gameObject_->activeInHierarchy_},
                     ReportSequenceError, this);
}

void World::StopSequences(Component& host) {
    // The host's sequences see the count move and end at their next turn, or at the end of the frame.
    ++host.sequenceStops_;
    scheduler_.NoteStopped();
}

void World::ResumeSequences(bool endOfFrame) {
    scheduler_.ResumeSequences(endOfFrame, ReportSequenceError, this);
}

void World::ReportSequenceError(void* world, void* host, const char* what) {
    static_cast<World*>(world)->ReportHookError(*static_cast<Component*>(host), "sequence", what);
}

// ---------------------------------------------------------------------------------------------------
// Destruction

void World::Destroy(GameObject& object) {
    // A repeated request is ignored, so an object stands in the queue once and one slot number is
    // enough.
    if (object.destroyRequested_ || object.destroyed_) return;
    object.destroyRequested_ = true;
    object.destroySlot_ = SlotAtEnd(destroyQueue_);
    destroyQueue_.push_back(&object);
}

void World::Destroy(Component& component) {
    if (component.destroyRequested_ || component.destroyed_) return;
    component.destroyRequested_ = true;
    component.destroySlot_ = SlotAtEnd(componentDestroyQueue_);
    componentDestroyQueue_.push_back(&component);
}

void World::DestroyImmediate(GameObject& object) {
    DestroyNow(object);
}

void World::DestroyComponentNow(Component& c) {
    if (c.destroyed_) return;
    SetComponentState(c, false);
    // A component that never awoke gets no OnDestroy. The hook runs while the life cell is still
    // alive, so Refs to the component work inside it.
    if (c.awoken_) SafeCall(c, "OnDestroy", [&] { c.OnDestroy(); });
    // The component stays in its object's list, marked as destroyed, until the object itself is
    // freed; lookups therefore have to test this flag.
    c.destroyed_ = true;
    c.cell_->alive = false;
    c.runnable_ = false;
    // A component without the hook may have given its slot up, and after a compaction that slot
    // can belong to another.
    if (c.overridesUpdate_) {
        updateList_[c.updateSlot_] = nullptr;
        SetBit(updateRunnable_, c.updateSlot_, false);
    }
    if (c.overridesLateUpdate_) {
        lateUpdateList_[c.lateUpdateSlot_] = nullptr;
        SetBit(lateUpdateRunnable_, c.lateUpdateSlot_, false);
    }
    // Its sequences and delayed calls go with its life cell: none runs again, and the end of the frame
    // clears them all in one pass.
    ClearSlot(startQueue_, c.startSlot_, &c);
    ClearSlot(componentDestroyQueue_, c.destroySlot_, &c);
    ClearSlot(components_, c.registrySlot_, &c);
    compaction_.components = true;
    scheduler_.NoteDeath();
}

void World::DestroyNow(GameObject& object) {
    // Also ends the matter when a hook destroys an object that is already gone from the scene but
    // not yet freed.
    if (object.destroyed_) return;
    // Children go first, so a parent's OnDestroy still sees its own object whole.
    while (!object.transform_.children_.empty())
        DestroyNow(object.transform_.children_.back()->gameObject());
    // Deactivating first means every component has had its OnDisable before the first OnDestroy
    // runs.
    if (object.activeInHierarchy_) {
        object.activeInHierarchy_ = false;
        ActivationChanged(object, false);
    }
    for (auto& c : object.components_)
        DestroyComponentNow(*c);
    object.destroyed_ = true;
    object.cell_->alive = false;
    // Takes the object out of its parent's children, which is what brings the parent's loop above
    // to an end.
    object.transform_.DetachAll();
    ClearSlot(destroyQueue_, object.destroySlot_, &object);
    // Build may be waking this very list; the empty slot makes it pass over the object.
    ClearSlot(building_, object.buildSlot_, &object);
    compaction_.objects = true;
    // Frees the object, so the reference must not be used after this line. The slot stays empty
    // until Compact, and the other objects keep their numbers.
    objects_[object.slot_].reset();
}

void World::FlushDestroys() {
    for (size_t i = 0; i < componentDestroyQueue_.size(); ++i)
        if (Component* c = componentDestroyQueue_[i]) DestroyComponentNow(*c);
    // A component queued by an OnDestroy in the object loop below waits for the next flush, unless
    // its object is destroyed first.
    componentDestroyQueue_.clear();
    // Destroying may queue more (an OnDestroy that destroys something else): those go now too.
    for (size_t i = 0; i < destroyQueue_.size(); ++i)
        if (GameObject* object = destroyQueue_[i]) DestroyNow(*object);
    destroyQueue_.clear();
}

void World::Compact() {
    // Taking the flags and clearing them in one step leaves lists without gaps alone and starts
    // the next frame afresh.
    const Compaction due = std::exchange(compaction_, {});
    if (due.objects) {
        std::erase(objects_, nullptr);
        // Erasing moves later entries down: with A, an empty slot and B, B goes from slot 2 to
        // slot 1. The order of creation is kept.
        for (size_t i = 0; i < objects_.size(); ++i)
            objects_[i]->slot_ = static_cast<std::uint32_t>(i);
    }
    if (due.components) {
        std::erase(components_, nullptr);
        for (size_t i = 0; i < components_.size(); ++i)
            components_[i]->registrySlot_ = static_cast<std::uint32_t>(i);
    }
    // A dead component leaves gaps in the update lists as well, so either flag calls for this.
    if (due.updates || due.components) {
        std::erase(updateList_, nullptr);
        for (size_t i = 0; i < updateList_.size(); ++i)
            updateList_[i]->updateSlot_ = static_cast<std::uint32_t>(i);
        std::erase(lateUpdateList_, nullptr);
        for (size_t i = 0; i < lateUpdateList_.size(); ++i)
            lateUpdateList_[i]->lateUpdateSlot_ = static_cast<std::uint32_t>(i);
        auto rebuild = [](std::vector<std::uint64_t>& bits, const std::vector<Component*>& list) {
            // Rounds up to whole words: 64 slots need one, 65 need two. The bits are then set from
            // runnable_, since their old positions no longer match the slots.
            bits.assign((list.size() + 63) / 64, 0);
            for (size_t i = 0; i < list.size(); ++i)
                if (list[i]->runnable_) bits[i / 64] |= std::uint64_t(1) << (i % 64);
        };
        rebuild(updateRunnable_, updateList_);
        rebuild(lateUpdateRunnable_, lateUpdateList_);
    }
    scheduler_.Compact();
}

// ---------------------------------------------------------------------------------------------------
// Finding

Ref<GameObject> World::Find(std::string_view name) const {
    // The list is in creation order, so among several matches the oldest wins. Inactive objects
    // are not found.
    for (const auto& object : objects_)
        if (object && object->activeInHierarchy_ && object->name_ == name) return object->AsRef();
    return {};
}

Ref<GameObject> World::FindWithTag(std::string_view tag) const {
    for (const auto& object : objects_)
        if (object && object->activeInHierarchy_ && object->tag_ == tag) return object->AsRef();
    return {};
}

std::vector<Ref<GameObject>> World::FindGameObjectsWithTag(std::string_view tag) const {
    std::vector<Ref<GameObject>> found;
    // All matches in creation order; an empty result means that no active object has the tag.
    for (const auto& object : objects_)
        if (object && object->activeInHierarchy_ && object->tag_ == tag) found.push_back(object->AsRef());
    return found;
}

// ---------------------------------------------------------------------------------------------------
// Scenes

void World::UnloadScene() {
    // Persistent roots stay with their whole tree. An object created by an OnDestroy joins the end
    // of the list and is still reached, so it goes with the old scene unless it is persistent or
    // has a parent.
    for (size_t i = 0; i < objects_.size(); ++i) {
        GameObject* object = objects_[i].get();
        if (object && !object->destroyed_ && !object->transform_.parent() && !object->persistent_)
            DestroyNow(*object);
    }
    // Systems made during this frame heard of the old scene too; one made here joins the lists below.
    for (auto& system : systems_)
        system->SceneUnloaded();
    for (size_t i = 0; i < joiningSystems_.size(); ++i)
        joiningSystems_[i]->SceneUnloaded();
}

}  // namespace platform
