#include "platform/physics/physics.h"

#include <algorithm>
#include <cmath>
#include <numeric>

#include "platform/core/log.h"

namespace platform {
namespace {

std::uint64_t PairKey(std::uint32_t low, std::uint32_t high) {
    return static_cast<std::uint64_t>(low) << 32 | high;
}

bool Finite(Vec3 v) {
    return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z);
}

}  // namespace

Physics::Physics(World& world) : world_(world) {
    proxies_.reserve(512);
    bodies_.reserve(64);
    order_.reserve(512);
    sweep_.reserve(512);
    changed_.reserve(512);
    active_.reserve(512);
    resting_.reserve(512);
    restingWide_.reserve(16);
    extents_.reserve(512);
    overlaps_.reserve(256);
    found_.reserve(256);
    begins_.reserve(64);
    listeners_.reserve(4);
}

// ---------------------------------------------------------------------------------------------------
// Registry

void Physics::Add(Collider& collider) {
    if (collider.proxy_ >= 0) return;
    collider.id_ = nextId_++;
    collider.proxy_ = static_cast<int>(proxies_.size());
    active_.push_back(collider.proxy_);
    proxies_.push_back({&collider, collider.id_, &collider.gameObject()});
    orderStale_ = true;
    attachStale_ = true;
}

void Physics::Remove(Collider& collider) {
    if (collider.proxy_ < 0) return;
    const auto slot = static_cast<size_t>(collider.proxy_);
    if (slot + 1 != proxies_.size()) {
        // The proxy that takes the slot is tested afresh at the next step: the pairs it is in still
        // name its old slot.
        proxies_[slot] = proxies_.back();
        proxies_[slot].collider->proxy_ = static_cast<int>(slot);
        proxies_[slot].dirty = true;
    }
    proxies_.pop_back();
    collider.proxy_ = -1;
    orderStale_ = true;
    restingStale_ = true;  // the index and the active list hold slots
}

void Physics::Add(Rigidbody& body) {
    if (body.slot_ >= 0) return;
    body.slot_ = static_cast<int>(bodies_.size());
    bodies_.push_back({&body});
    attachStale_ = true;
}

void Physics::Remove(Rigidbody& body) {
    if (body.slot_ < 0) return;
    const auto slot = static_cast<size_t>(body.slot_);
    if (slot + 1 != bodies_.size()) {
        bodies_[slot] = bodies_.back();
        bodies_[slot].body->slot_ = static_cast<int>(slot);
    }
    bodies_.pop_back();
    body.slot_ = -1;
    body.velocity_ = Vec3(0.0f);
    attachStale_ = true;
}

int Physics::AddContactListener(ContactListener listener) {
    listeners_.push_back({nextListener_, std::move(listener)});
    return nextListener_++;
}

void Physics::RemoveContactListener(int handle) {
    // Left in place until the next step, so a listener may remove itself while it is being called.
    for (auto& listener : listeners_)
        if (listener.handle == handle) {
            listener.call = nullptr;
            listenersRemoved_ = true;
        }
}

// ---------------------------------------------------------------------------------------------------
// The step

namespace {

template <typename A, typename B>
bool BoundsOverlap(const A& p, const B& q) {
    // Closed intervals, as the sweep's: touching boxes are candidates.
    return !(q.min.x > p.max.x || p.min.x > q.max.x || q.min.y > p.max.y || p.min.y > q.max.y ||
             q.min.z > p.max.z || p.min.z > q.max.z);
}

// The axis along which the boxes' centres spread most, so fewest intervals overlap along it.
template <typename Range, typename Bounds>
int SpreadAxis(const Range& items, Bounds&& bounds) {
    Vec3 sum(0.0f), sumSquares(0.0f);
    size_t n = 0;
    for (const auto& item : items) {
        const auto& [min, max] = bounds(item);
        const Vec3 c = (min + max) * 0.5f;
        sum += c;
        sumSquares += c * c;
        ++n;
    }
    const Vec3 spread = n ? sumSquares - sum * sum / static_cast<float>(n) : Vec3(0.0f);
    return spread.x >= spread.y && spread.x >= spread.z ? 0 : (spread.y >= spread.z ? 1 : 2);
}

}  // namespace

void Physics::PhysicsStep(float dt) {
    if (listenersRemoved_) {
        std::erase_if(listeners_, [](const Listener& l) { return !l.call; });
        listenersRemoved_ = false;
    }
    if (attachStale_) AttachBodies();
    MeasureBodies(dt);
    RefreshProxies();
    if (restingStale_) RebuildRestingIndex();
    found_.clear();
    begins_.clear();
    // A box that cannot be bounded meets whatever the full sweep says it meets.
    if (changed_.size() * 4 > proxies_.size() || unbounded_)
        SweepAll();
    else
        SweepChanged();
    std::sort(found_.begin(), found_.end(), [](const Pair& a, const Pair& b) { return a.key < b.key; });
    std::swap(found_, overlaps_);
    Settle();
    Report();
}

void Physics::AttachBodies() {
    attachStale_ = false;
    for (auto& proxy : proxies_) {
        proxy.body = -1;
        for (const Transform* t = &proxy.collider->transform(); t && proxy.body < 0; t = t->parent())
            for (const auto& component : t->gameObject().components())
                if (auto* body = dynamic_cast<Rigidbody*>(component.get()); body && body->slot_ >= 0) {
                    proxy.body = body->slot_;
                    break;
                }
        const Rigidbody* owner = proxy.body >= 0 ? bodies_[static_cast<size_t>(proxy.body)].body : nullptr;
        if (owner != proxy.bodyOwner) proxy.dirty = true;
        proxy.bodyOwner = owner;
    }
}

void Physics::MeasureBodies(float dt) {
    for (auto& slot : bodies_) {
        const Vec3 position = slot.body->transform().position();
        slot.body->velocity_ = slot.measured && dt > 0.0f ? (position - slot.lastPosition) / dt : Vec3(0.0f);
        slot.lastPosition = position;
        slot.measured = true;
    }
}

void Physics::RefreshProxies() {
    // The one cost every collider pays each step: asking whether its box may have changed, which a
    // resting box answers from its cache.
    changed_.clear();
    unbounded_ = false;
    for (size_t i = 0; i < proxies_.size(); ++i) {
        Proxy& proxy = proxies_[i];
        const Collider& collider = *proxy.collider;
        const bool trigger = collider.isTrigger;
        bool changed = proxy.dirty || trigger != proxy.trigger;
        bool reshaped = proxy.dirty;  // the enclosing size is stale
        OrientedBox box;
        if (collider.BoxChangedSince(proxy.boxVersion, box)) {
            // A box that moved without turning keeps its enclosing size.
            reshaped = reshaped || !SameBits(box.axes[0], proxy.box.axes[0]) ||
                       !SameBits(box.axes[1], proxy.box.axes[1]) ||
                       !SameBits(box.axes[2], proxy.box.axes[2]) ||
                       !SameBits(box.halfExtents, proxy.box.halfExtents);
            changed = changed || reshaped || !SameBits(box.center, proxy.box.center);
            proxy.box = box;
        } else if (changed) {
            proxy.box = collider.WorldBox();
            reshaped = true;
        }
        proxy.changed = changed;
        if (!changed) {
            if (proxy.stillSteps < kSettleSteps) ++proxy.stillSteps;
            continue;
        }
        proxy.stillSteps = 0;
        proxy.dirty = false;
        proxy.trigger = trigger;
        if (reshaped) proxy.half = proxy.box.EnclosingHalfSize();
        proxy.min = proxy.box.center - proxy.half;
        proxy.max = proxy.box.center + proxy.half;
        changed_.push_back(static_cast<int>(i));
        if (proxy.resting) restingStale_ = true;
        if (!Finite(proxy.min) || !Finite(proxy.max)) unbounded_ = true;
    }
}

void Physics::RebuildRestingIndex() {
    restingStale_ = false;
    resting_.clear();
    restingWide_.clear();
    active_.clear();
    for (size_t i = 0; i < proxies_.size(); ++i) {
        Proxy& proxy = proxies_[i];
        proxy.resting = !proxy.changed && proxy.stillSteps >= kSettleSteps;
        if (proxy.resting)
            resting_.push_back({proxy.min, proxy.max, static_cast<int>(i)});
        else
            active_.push_back(static_cast<int>(i));
    }
    restAxis_ = SpreadAxis(resting_, [](const SweepEntry& e) { return std::pair<Vec3, Vec3>(e.min, e.max); });
    const int axis = restAxis_;

    // Boxes far longer than most (the ground) would make every query scan the whole index: they are
    // tested on their own, as are boxes that are not finite and cannot be sorted.
    extents_.clear();
    for (const auto& e : resting_)
        extents_.push_back(e.max[axis] - e.min[axis]);
    float cut = std::numeric_limits<float>::infinity();
    if (!extents_.empty()) {
        auto middle = extents_.begin() + static_cast<long>(extents_.size() / 2);
        std::nth_element(extents_.begin(), middle, extents_.end());
        cut = std::max(4.0f * *middle, 1.0f);
    }
    restReach_ = 0.0f;
    size_t kept = 0;
    for (const auto& e : resting_) {
        const float extent = e.max[axis] - e.min[axis];
        if (!Finite(e.min) || !Finite(e.max) || !(extent <= cut)) {
            restingWide_.push_back(e);
            continue;
        }
        // With a margin for the rounding of the extent, so a query never starts past a box it meets.
        restReach_ = std::max(restReach_, extent + 1e-4f * (std::fabs(e.max[axis]) + 1.0f));
        resting_[kept++] = e;
    }
    resting_.resize(kept);
    std::sort(resting_.begin(), resting_.end(),
              [axis](const SweepEntry& a, const SweepEntry& b) { return a.min[axis] < b.min[axis]; });
}

void Physics::SweepAll() {
    const size_t n = proxies_.size();
    if (orderStale_) {
        order_.resize(n);
        std::iota(order_.begin(), order_.end(), 0);
    }
    // The axis only speeds the sweep up (the pairs are the same along any): it is chosen afresh when
    // the registry changed and now and then as the colliders spread out, not at every step.
    int axis = axis_;
    if (orderStale_ || ++sweepsOnAxis_ >= kSweepsPerAxis) {
        axis = SpreadAxis(proxies_,
                          [](const Proxy& p) { return std::pair<const Vec3&, const Vec3&>(p.min, p.max); });
        sweepsOnAxis_ = 0;
    }

    sweep_.resize(n);
    for (size_t i = 0; i < n; ++i) {
        const Proxy& proxy = proxies_[static_cast<size_t>(order_[i])];
        sweep_[i] = {proxy.min, proxy.max, order_[i]};
    }
    if (orderStale_ || axis != axis_) {
        std::sort(sweep_.begin(), sweep_.end(),
                  [axis](const SweepEntry& a, const SweepEntry& b) { return a.min[axis] < b.min[axis]; });
    } else {
        // The last sweep's order is nearly right: insertion sort finishes it in about linear time.
        for (size_t i = 1; i < n; ++i) {
            const SweepEntry moving = sweep_[i];
            size_t j = i;
            for (; j > 0 && sweep_[j - 1].min[axis] > moving.min[axis]; --j)
                sweep_[j] = sweep_[j - 1];
            sweep_[j] = moving;
        }
    }
    for (size_t i = 0; i < n; ++i)
        order_[i] = sweep_[i].proxy;
    axis_ = axis;
    orderStale_ = false;

    const int a1 = (axis + 1) % 3, a2 = (axis + 2) % 3;
    for (size_t i = 0; i < n; ++i) {
        const SweepEntry& p = sweep_[i];
        const float high = p.max[axis];
        for (size_t j = i + 1; j < n; ++j) {
            const SweepEntry& q = sweep_[j];
            if (q.min[axis] > high) break;
            if (q.min[a1] > p.max[a1] || p.min[a1] > q.max[a1] || q.min[a2] > p.max[a2] ||
                p.min[a2] > q.max[a2])
                continue;
            ConsiderPair(p.proxy, q.proxy);
        }
    }
}

void Physics::SweepChanged() {
    // A pair of two unchanged colliders overlaps now exactly as it did (one whose slots now hold
    // other colliders has lost one of its own).
    const size_t n = proxies_.size();
    for (const Pair& pair : overlaps_) {
        const auto p = static_cast<size_t>(pair.p), q = static_cast<size_t>(pair.q);
        if (p >= n || q >= n) continue;
        const Proxy& a = proxies_[p];
        const Proxy& b = proxies_[q];
        if (a.id == pair.key >> 32 && b.id == static_cast<std::uint32_t>(pair.key) && !a.changed &&
            !b.changed)
            found_.push_back(pair);
    }
    // Every other candidate has a changed side: each pair is tested once, from one side.
    for (size_t i = 0; i < changed_.size(); ++i) {
        const int c = changed_[i];
        for (size_t j = i + 1; j < changed_.size(); ++j)
            TestPair(c, changed_[j]);
        for (int other : active_)
            if (!proxies_[static_cast<size_t>(other)].changed) TestPair(c, other);
        QueryResting(c);
    }
}

void Physics::QueryResting(int changed) {
    const Proxy& p = proxies_[static_cast<size_t>(changed)];
    const int axis = restAxis_;
    const float from = p.min[axis] - restReach_;
    auto it = std::lower_bound(resting_.begin(), resting_.end(), from,
                               [axis](const SweepEntry& e, float v) { return e.min[axis] < v; });
    for (; it != resting_.end() && !(it->min[axis] > p.max[axis]); ++it)
        if (BoundsOverlap(p, *it) && !proxies_[static_cast<size_t>(it->proxy)].changed)
            ConsiderPair(changed, it->proxy);
    for (const SweepEntry& e : restingWide_)
        if (BoundsOverlap(p, e) && !proxies_[static_cast<size_t>(e.proxy)].changed)
            ConsiderPair(changed, e.proxy);
}

void Physics::TestPair(int p, int q) {
    if (BoundsOverlap(proxies_[static_cast<size_t>(p)], proxies_[static_cast<size_t>(q)])) ConsiderPair(p, q);
}

void Physics::Settle() {
    // Colliders that stopped moving join the resting index once enough of them wait for it.
    size_t waiting = 0;
    for (int i : active_)
        if (proxies_[static_cast<size_t>(i)].stillSteps >= kSettleSteps) ++waiting;
    if (waiting >= 8 || waiting * 2 > active_.size()) restingStale_ = true;
}

void Physics::ConsiderPair(int pi, int qi) {
    const Proxy& p = proxies_[static_cast<size_t>(pi)];
    const Proxy& q = proxies_[static_cast<size_t>(qi)];
    // Two solid colliders without a body never report anything: skip them before the narrow test.
    if (!p.trigger && !q.trigger && p.body < 0 && q.body < 0) return;
    if (p.object == q.object || (p.body >= 0 && p.body == q.body)) return;
    const bool pFirst = p.id < q.id;
    const Proxy& a = pFirst ? p : q;
    const Proxy& b = pFirst ? q : p;
    if (!Overlap(a.box, b.box)) return;

    const std::uint64_t key = PairKey(a.id, b.id);
    found_.push_back({key, pFirst ? pi : qi, pFirst ? qi : pi});
    if (std::binary_search(overlaps_.begin(), overlaps_.end(), Pair{key, 0, 0},
                           [](const Pair& x, const Pair& y) { return x.key < y.key; }))
        return;

    BoxContact contact;
    Overlap(a.box, b.box, &contact);
    Begin begin{key,
                Ref<Collider>(a.collider->Cell(), a.collider),
                Ref<Collider>(b.collider->Cell(), b.collider),
                a.id,
                b.id,
                {},
                {},
                a.trigger || b.trigger,
                contact.point,
                contact.normal,
                Vec3(0.0f),
                Vec3(0.0f),
                Impulse(a, b, contact.normal)};
    if (a.body >= 0) {
        Rigidbody* body = bodies_[static_cast<size_t>(a.body)].body;
        begin.bodyA = Ref<Rigidbody>(body->Cell(), body);
        begin.velocityA = body->velocity_;
    }
    if (b.body >= 0) {
        Rigidbody* body = bodies_[static_cast<size_t>(b.body)].body;
        begin.bodyB = Ref<Rigidbody>(body->Cell(), body);
        begin.velocityB = body->velocity_;
    }
    begins_.push_back(std::move(begin));
}

float Physics::Impulse(const Proxy& p, const Proxy& q, Vec3 normal) const {
    // A side without a body is immovable: the other side's mass alone takes the blow.
    auto massOf = [this](const Proxy& proxy) {
        return proxy.body >= 0 ? std::max(bodies_[static_cast<size_t>(proxy.body)].body->mass, 1e-6f) : 0.0f;
    };
    auto velocityOf = [this](const Proxy& proxy) {
        return proxy.body >= 0 ? bodies_[static_cast<size_t>(proxy.body)].body->velocity_ : Vec3(0.0f);
    };
    const float mp = massOf(p), mq = massOf(q);
    const float mass = mp > 0.0f && mq > 0.0f ? mp * mq / (mp + mq) : std::max(mp, mq);
    return mass * std::fabs(glm::dot(velocityOf(q) - velocityOf(p), normal));
}

// ---------------------------------------------------------------------------------------------------
// Reporting

bool Physics::StillThere(const Ref<Collider>& collider, std::uint32_t id) const {
    const Collider* c = collider.get();
    return c && c->proxy_ >= 0 && c->id_ == id;
}

void Physics::Report() {
    // In the order the colliders were enabled, so the same scene reports in the same order.
    std::sort(begins_.begin(), begins_.end(), [](const Begin& x, const Begin& y) { return x.key < y.key; });
    // A handler may enable or disable colliders; it never runs a step, so begins_ stays put.
    for (size_t i = 0; i < begins_.size(); ++i)
        Deliver(begins_[i]);
    begins_.clear();
}

void Physics::Deliver(const Begin& begin) {
    // A collider disabled (or its object deactivated or destroyed) by an earlier handler in this
    // step has left its overlaps: nothing more is said about them.
    auto bothThere = [&] { return StillThere(begin.a, begin.idA) && StillThere(begin.b, begin.idB); };
    if (!bothThere()) return;

    for (size_t i = 0; i < listeners_.size(); ++i) {
        if (!listeners_[i].call) continue;
        try {
            listeners_[i].call(ContactEvent{*begin.a.get(), *begin.b.get(), begin.trigger, begin.point,
                                            begin.normal, begin.impulse});
        } catch (const std::exception& error) {
            LogError("physics contact listener: ", error.what());
        }
        if (!bothThere()) return;
    }

    // The collider's own object hears of it, and so does its body's object when that is a parent.
    auto tell = [&](const Ref<Collider>& self, const Ref<Rigidbody>& body, auto&& send) {
        if (!bothThere()) return;
        GameObject& own = self->gameObject();
        send(own);
        if (!bothThere()) return;
        if (Rigidbody* b = body.get(); b && &b->gameObject() != &own) send(b->gameObject());
    };

    if (begin.trigger) {
        tell(begin.a, begin.bodyA, [&](GameObject& o) { o.SendTriggerEnter(*begin.b.get()); });
        tell(begin.b, begin.bodyB, [&](GameObject& o) { o.SendTriggerEnter(*begin.a.get()); });
        return;
    }
    Collision toA{begin.b,
                  begin.b->gameObject().AsRef(),
                  begin.bodyB,
                  begin.point,
                  -begin.normal,
                  begin.velocityB - begin.velocityA,
                  -begin.normal * begin.impulse};
    tell(begin.a, begin.bodyA, [&](GameObject& o) { o.SendCollisionEnter(toA); });
    if (!bothThere()) return;
    Collision toB{begin.a,
                  begin.a->gameObject().AsRef(),
                  begin.bodyA,
                  begin.point,
                  begin.normal,
                  begin.velocityA - begin.velocityB,
                  begin.normal * begin.impulse};
    tell(begin.b, begin.bodyB, [&](GameObject& o) { o.SendCollisionEnter(toB); });
}

// ---------------------------------------------------------------------------------------------------
// Ray casts

bool Physics::Raycast(Vec3 origin, Vec3 direction, float maxDistance, LayerMask layerMask, RaycastHit& hit,
                      QueryTriggers triggers) const {
    const Vec3 unit = Normalize(direction);
    if (!(maxDistance >= 0.0f) || !Finite(origin) || !Finite(unit) || unit == Vec3(0.0f)) return false;

    const Proxy* best = nullptr;
    float bestDistance = maxDistance;
    Vec3 bestNormal(0.0f);
    for (const auto& proxy : proxies_) {
        const Collider& collider = *proxy.collider;
        if (collider.isTrigger && triggers == QueryTriggers::Ignore) continue;
        if (!layerMask.Contains(collider.gameObject().layer())) continue;
        float distance;
        Vec3 normal;
        if (!RayEnter(collider.WorldBox(), origin, unit, bestDistance, distance, normal)) continue;
        // Equal distances go to the collider enabled first, whatever the registry's order.
        if (best && (distance > bestDistance || (distance == bestDistance && proxy.id > best->id))) continue;
        best = &proxy;
        bestDistance = distance;
        bestNormal = normal;
    }
    if (!best) return false;
    hit.collider = Ref<Collider>(best->collider->Cell(), best->collider);
    hit.gameObject = best->collider->gameObject().AsRef();
    hit.distance = bestDistance;
    hit.point = origin + unit * bestDistance;
    hit.normal = bestNormal;
    return true;
}

}  // namespace platform
