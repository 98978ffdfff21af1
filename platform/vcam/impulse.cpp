/*
 * Keeps a fixed-size pool of decaying shakes and sums them into one displacement. Sources add
 * impulses stamped with the pool's own clock, and listeners read the sum scaled by their gain. The
 * clock advances once per PostLateUpdate, which also drops impulses that have run out.
 */
#include "platform/vcam/impulse.h"

#include <cmath>

#include <glm/gtc/constants.hpp>

namespace platform {

void Impulses::Generate(Vec3 velocity, float duration, float frequency) {
    if (!(duration > 0.0f) || !std::isfinite(duration) || !std::isfinite(frequency) ||
        !std::isfinite(velocity.x + velocity.y + velocity.z))
        return;
    int slot = count_;
    // When the pool is full, the impulse that started earliest is replaced. Removal shuffles the
    // array, so start times have to be compared.
    if (count_ == kCapacity) {
        slot = 0;
        for (int i = 1; i < count_; ++i)
            if (impulses_[i].start < impulses_[slot].start) slot = i;
    } else {
        ++count_;
    }
    impulses_[slot] = {velocity, clock_, duration, frequency};
}

Vec3 Impulses::Displacement() const {
    Vec3 sum(0.0f);
    for (int i = 0; i < count_; ++i) {
        const Impulse& impulse = impulses_[i];
        const float age = static_cast<float>(clock_ - impulse.start);
        if (age >= impulse.duration) continue;
        // A sine under a squared fade: with duration 1 and frequency 1, age 0.25 gives 0.75² ×
        // sin(π/2), or 0.5625 of the velocity.
        const float fade = 1.0f - age / impulse.duration;
        sum += impulse.velocity * (fade * fade * std::sin(glm::two_pi<float>() * impulse.frequency * age));
    }
    return sum;
}

void Impulses::PostLateUpdate(float dt) {
    clock_ += ignoreTimeScale ? world_.time().unscaledDeltaTime : dt;
    for (int i = 0; i < count_;) {
        // The last impulse fills the gap, and i stays put so that the moved one is checked too.
        if (clock_ - impulses_[i].start >= impulses_[i].duration)
            impulses_[i] = impulses_[--count_];
        else
            ++i;
    }
}

void ImpulseSource::GenerateImpulse(Vec3 velocity) {
    world().System<Impulses>().Generate(velocity * amplitudeGain, duration, frequency);
}

// The engine sends contacts to disabled components too; a disabled source stays quiet.
void ImpulseSource::OnCollisionEnter(Collision&) {
    if (impulseOnCollision && enabled()) GenerateImpulse();
}

void ImpulseSource::OnTriggerEnter(Collider&) {
    if (impulseOnTrigger && enabled()) GenerateImpulse();
}

Vec3 ImpulseListener::Offset() const {
    if (!isActiveAndEnabled()) return Vec3(0.0f);
    const Impulses* impulses = world().FindSystem<Impulses>();
    return impulses ? impulses->Displacement() * gain : Vec3(0.0f);
}

}  // namespace platform
