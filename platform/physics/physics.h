#pragma once
// Physics: the world's registry of enabled colliders. Each step finds the overlaps that began since the
// last one and reports them (see collider.h for who meets whom); ray casts answer between steps.
//
// Most colliders are scenery that never moves, and a step spends nothing on finding their pairs:
// each step compares every collider's box with the last step's (a cached box, so a few loads), and
// only the colliders that changed are tested, against each other, against the few others that moved
// lately, and against an index of the resting ones sorted along the axis where they spread most.
// Overlaps between two unchanged colliders carry over from the last step as they were. When many
// changed at once (the first step, a scene built), every box is swept instead. Either way the
// separating axis test settles the candidates, and the pairs found are the same. A step allocates
// nothing once its buffers have grown to the scene's size.

#include <cstdint>
#include <functional>
#include <limits>
#include <vector>

#include "platform/physics/collider.h"
#include "platform/scene/world.h"

namespace platform {

enum class QueryTriggers { Ignore, Collide };

struct RaycastHit {
    Ref<GameObject> gameObject;
    Ref<Collider> collider;
    float distance = 0.0f;
    Vec3 point{0.0f};
    Vec3 normal{0.0f};  // of the face the ray entered through
};

// Handed to contact listeners once per begun contact or trigger entry, before the components hear
// of it. The references hold for the call only.
struct ContactEvent {
    Collider& a;
    Collider& b;
    bool isTrigger;
    Vec3 point;
    Vec3 normal;  // from a towards b
    float impulse;
};

class Physics final : public WorldSystem {
public:
    using ContactListener = std::function<void(const ContactEvent&)>;

    explicit Physics(World& world);

    // Nearest collider whose layer is in the mask that the ray enters within maxDistance; triggers
    // only when asked. Colliders are taken where they stand now, not where the last step saw them.
    bool Raycast(Vec3 origin, Vec3 direction, float maxDistance, LayerMask layerMask, RaycastHit& hit,
                 QueryTriggers triggers = QueryTriggers::Ignore) const;

    // For traces and tools; returns a handle for RemoveContactListener.
    int AddContactListener(ContactListener listener);
    void RemoveContactListener(int handle);

    int colliderCount() const { return static_cast<int>(proxies_.size()); }
    // Overlapping pairs being tracked after the last step.
    int overlapCount() const { return static_cast<int>(overlaps_.size()); }

    void PhysicsStep(float dt) override;

private:
    friend class Collider;
    friend class Rigidbody;

    struct Proxy {
        Collider* collider;  // valid from Add to Remove: the collider leaves when disabled or destroyed
        std::uint32_t id;
        GameObject* object;
        int body = -1;                         // slot in bodies_
        const Rigidbody* bodyOwner = nullptr;  // the body in that slot when it was attached
        OrientedBox box;
        std::uint64_t boxVersion = 0;  // the collider's, when box was read
        Vec3 half{0.0f};               // the box's enclosing half size
        Vec3 min{0.0f}, max{0.0f};
        bool trigger = false;
        bool dirty = true;            // new, or its body changed: tested afresh at the next step
        bool changed = false;         // this step: dirty, moved, or its trigger flag changed
        bool resting = false;         // listed in the resting index
        std::uint8_t stillSteps = 0;  // steps unchanged, up to kSettleSteps
    };
    // Boxes laid out contiguously, so a sweep or a query reads memory in order.
    struct SweepEntry {
        Vec3 min, max;
        int proxy;
    };
    // Two overlapping colliders: the key of their ids (lower first), and their slots in that order.
    struct Pair {
        std::uint64_t key;
        int p, q;
    };
    struct BodySlot {
        Rigidbody* body;  // valid from Add to Remove, as above
        Vec3 lastPosition{0.0f};
        bool measured = false;
    };
    struct Begin {
        std::uint64_t key;
        Ref<Collider> a, b;
        std::uint32_t idA, idB;
        Ref<Rigidbody> bodyA, bodyB;
        bool trigger;
        Vec3 point, normal;  // normal from a towards b
        Vec3 velocityA, velocityB;
        float impulse;
    };
    struct Listener {
        int handle;
        ContactListener call;
    };

    void Add(Collider& collider);
    void Remove(Collider& collider);
    void Add(Rigidbody& body);
    void Remove(Rigidbody& body);

    void AttachBodies();
    void MeasureBodies(float dt);
    void RefreshProxies();
    void RebuildRestingIndex();
    void SweepAll();
    void SweepChanged();
    void QueryResting(int changed);
    void TestPair(int p, int q);
    void ConsiderPair(int p, int q);
    void Settle();
    void Report();
    void Deliver(const Begin& begin);
    bool StillThere(const Ref<Collider>& collider, std::uint32_t id) const;
    float Impulse(const Proxy& p, const Proxy& q, Vec3 normal) const;

    // A collider unchanged for this many steps joins the resting index at its next rebuild.
    static constexpr std::uint8_t kSettleSteps = 16;
    // Full sweeps between two choices of their axis.
    static constexpr int kSweepsPerAxis = 32;

    World& world_;
    std::vector<Proxy> proxies_;
    std::vector<BodySlot> bodies_;
    std::vector<int> order_;               // proxies sorted by the low end along axis_, last full sweep
    std::vector<SweepEntry> sweep_;        // a full sweep's boxes in that order
    std::vector<int> changed_;             // this step's changed proxies
    std::vector<int> active_;              // proxies outside the resting index
    std::vector<SweepEntry> resting_;      // the resting index: sorted by the low end along restAxis_
    std::vector<SweepEntry> restingWide_;  // resting boxes too long (or not finite) to sort usefully
    std::vector<float> extents_;           // scratch for the rebuild
    std::vector<Pair> overlaps_;           // pairs after the last step, sorted by key
    std::vector<Pair> found_;              // this step's pairs
    std::vector<Begin> begins_;
    std::vector<Listener> listeners_;
    std::uint32_t nextId_ = 1;
    int nextListener_ = 1;
    int axis_ = 0;
    int sweepsOnAxis_ = 0;
    int restAxis_ = 0;
    float restReach_ = 0.0f;  // no box in resting_ is longer than this along restAxis_
    bool orderStale_ = true;
    bool attachStale_ = true;
    bool restingStale_ = true;
    bool unbounded_ = false;  // a changed box this step is not finite
    bool listenersRemoved_ = false;
};

}  // namespace platform
