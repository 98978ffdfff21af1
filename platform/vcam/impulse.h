#pragma once
// Impulses: short shakes of the view, started by a hit and heard by the virtual cameras that carry
// an enabled ImpulseListener. Disabling the listener switches its camera's shake off at once.
//
// An impulse moves the view back and forth along its velocity's direction, |velocity| at its peak,
// at `frequency` Hz, fading out over `duration` seconds. Impulses add up; a full table replaces the
// oldest. They run on the world's scaled clock (unless ignoreTimeScale is set), so a paused game
// holds its shake still.

#include <array>

#include "platform/scene/world.h"

namespace platform {

class Impulses final : public WorldSystem {
public:
    static constexpr int kOrder = 90;  // before the virtual cameras read it
    static constexpr int kCapacity = 16;

    explicit Impulses(World& world) : world_(world) {}

    bool ignoreTimeScale = false;

    // A contact or any other call may start one; a non-positive duration does nothing.
    void Generate(Vec3 velocity, float duration = 0.4f, float frequency = 12.0f);
    // The sum of every live impulse at the current moment.
    Vec3 Displacement() const;
    int activeCount() const { return count_; }
    void Clear() { count_ = 0; }

    void PostLateUpdate(float dt) override;
    void SceneUnloaded() override { Clear(); }
    int Order() const override { return kOrder; }

private:
    struct Impulse {
        Vec3 velocity{0.0f};
        double start = 0.0;
        float duration = 0.0f;
        float frequency = 0.0f;
    };

    World& world_;
    std::array<Impulse, kCapacity> impulses_{};
    int count_ = 0;
    double clock_ = 0.0;
};

// Starts impulses: by a call, or on its object's contacts when asked to.
class ImpulseSource final : public Component {
public:
    Vec3 defaultVelocity{0.0f, -0.5f, 0.0f};
    float amplitudeGain = 1.0f;
    float duration = 0.4f;
    float frequency = 12.0f;
    bool impulseOnCollision = false;  // each contact of this object starts the default impulse
    bool impulseOnTrigger = false;    // and each trigger entry

    void GenerateImpulse() { GenerateImpulse(defaultVelocity); }
    void GenerateImpulse(Vec3 velocity);

protected:
    void OnCollisionEnter(Collision& collision) override;
    void OnTriggerEnter(Collider& other) override;
};

// On a virtual camera: adds the impulses to its view while enabled.
class ImpulseListener final : public Component {
public:
    float gain = 1.0f;

    // The displacement it adds now: zero while disabled or inactive.
    Vec3 Offset() const;
};

}  // namespace platform
