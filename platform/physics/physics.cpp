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
    proxies_.push_back({&collider, collider.id_});
    orderStale_ = true;
    attachStale_ = true;
}

void Physics::Remove(Collider& collider) {
    if (collider.proxy_ < 0) return;
    const auto slot = static_cast<size_t>(collider.proxy_);
    if (slot + 1 != proxies_.size()) {
        proxies_[slot] = proxies_.back();
        proxies_[slot].collider->proxy_ = static_cast<int>(slot);
    }
    proxies_.pop_back();
    collider.proxy_ = -1;
    orderStale_ = true;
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

void Physics::PhysicsStep(float dt) {
    if (listenersRemoved_) {
        std::erase_if(listeners_, [](const Listener& l) { return !l.call; });
        listenersRemoved_ = false;
    }
    if (attachStale_) AttachBodies();
    MeasureBodies(dt);
    RefreshProxies();
    SortAlongAxis();
    FindOverlaps();
    std::sort(found_.begin(), found_.end());
    std::swap(found_, overlaps_);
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
    for (auto& proxy : proxies_) {
        proxy.object = &proxy.collider->gameObject();
        proxy.trigger = proxy.collider->isTrigger;
        proxy.box = proxy.collider->WorldBox();
        const Vec3 half = proxy.box.EnclosingHalfSize();
        proxy.min = proxy.box.center - half;
        proxy.max = proxy.box.center + half;
    }
}

void Physics::SortAlongAxis() {
    const size_t n = proxies_.size();
    if (orderStale_) {
        order_.resize(n);
        std::iota(order_.begin(), order_.end(), 0);
    }
    // Sweep along the axis where the boxes spread most, so fewest intervals overlap.
    Vec3 sum(0.0f), sumSquares(0.0f);
    for (const auto& proxy : proxies_) {
        const Vec3 c = (proxy.min + proxy.max) * 0.5f;
        sum += c;
        sumSquares += c * c;
    }
    const Vec3 spread = n ? sumSquares - sum * sum / static_cast<float>(n) : Vec3(0.0f);
    const int axis = spread.x >= spread.y && spread.x >= spread.z ? 0 : (spread.y >= spread.z ? 1 : 2);

    sweep_.resize(n);
    for (size_t i = 0; i < n; ++i) {
        const Proxy& proxy = proxies_[static_cast<size_t>(order_[i])];
        sweep_[i] = {proxy.min, proxy.max, order_[i]};
    }
    if (orderStale_ || axis != axis_) {
        std::sort(sweep_.begin(), sweep_.end(),
                  [axis](const SweepEntry& a, const SweepEntry& b) { return a.min[axis] < b.min[axis]; });
    } else {
        // Last step's order is nearly right: insertion sort finishes it in about linear time.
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
}

void Physics::FindOverlaps() {
    found_.clear();
    begins_.clear();
    const int axis = axis_, a1 = (axis_ + 1) % 3, a2 = (axis_ + 2) % 3;
    const size_t n = sweep_.size();
    for (size_t i = 0; i < n; ++i) {
        const SweepEntry& p = sweep_[i];
        const float high = p.max[axis];
        for (size_t j = i + 1; j < n; ++j) {
            const SweepEntry& q = sweep_[j];
            if (q.min[axis] > high) break;
            if (q.min[a1] > p.max[a1] || p.min[a1] > q.max[a1] || q.min[a2] > p.max[a2] ||
                p.min[a2] > q.max[a2])
                continue;
            ConsiderPair(proxies_[static_cast<size_t>(p.proxy)], proxies_[static_cast<size_t>(q.proxy)]);
        }
    }
}

void Physics::ConsiderPair(const Proxy& p, const Proxy& q) {
    // Two solid colliders without a body never report anything: skip them before the narrow test.
    if (!p.trigger && !q.trigger && p.body < 0 && q.body < 0) return;
    if (p.object == q.object || (p.body >= 0 && p.body == q.body)) return;
    const Proxy& a = p.id < q.id ? p : q;
    const Proxy& b = p.id < q.id ? q : p;
    if (!Overlap(a.box, b.box)) return;

    const std::uint64_t key = PairKey(a.id, b.id);
    found_.push_back(key);
    if (std::binary_search(overlaps_.begin(), overlaps_.end(), key)) return;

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
