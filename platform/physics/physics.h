#pragma once
// Physics: the world's registry of enabled colliders. Each step finds the overlaps that began since the
// last one and reports them (see collider.h for who meets whom); ray casts answer between steps.
//
// The broad phase sorts the colliders' enclosing boxes along the axis where they spread most (the
// order carries over between steps, so re-sorting is nearly free) and sweeps for overlapping
// intervals; the separating axis test settles the candidates. A step allocates nothing once its
// buffers have grown to the scene's size.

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
        int body = -1;  // slot in bodies_
        GameObject* object = nullptr;
        OrientedBox box;
        Vec3 min{0.0f}, max{0.0f};
        bool trigger = false;
    };
    // The broad phase's working copy: contiguous, so the sweep reads memory in order.
    struct SweepEntry {
        Vec3 min, max;
        int proxy;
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
    void SortAlongAxis();
    void FindOverlaps();
    void ConsiderPair(const Proxy& p, const Proxy& q);
    void Report();
    void Deliver(const Begin& begin);
    bool StillThere(const Ref<Collider>& collider, std::uint32_t id) const;
    float Impulse(const Proxy& p, const Proxy& q, Vec3 normal) const;

    World& world_;
    std::vector<Proxy> proxies_;
    std::vector<BodySlot> bodies_;
    std::vector<int> order_;               // proxies sorted by the low end along axis_, last step
    std::vector<SweepEntry> sweep_;        // this step's boxes in that order
    std::vector<std::uint64_t> overlaps_;  // pair keys after the last step, sorted
    std::vector<std::uint64_t> found_;     // this step's pair keys
    std::vector<Begin> begins_;
    std::vector<Listener> listeners_;
    std::uint32_t nextId_ = 1;
    int nextListener_ = 1;
    int axis_ = 0;
    bool orderStale_ = true;
    bool attachStale_ = true;
    bool listenersRemoved_ = false;
};

}  // namespace platform
