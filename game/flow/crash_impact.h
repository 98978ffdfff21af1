#pragma once
// What makes a hit felt. CrashImpact sits on the player's tram beside LevelFail, which calls it when a
// contact counts: the car is knocked off along the contact normal (spinning, hopping, never left inside
// the tram), the tram's body jolts and the impact takes most of its speed before it brakes as a crash
// brakes, the view shakes through the impulses the follow camera listens to, sparks burst at the
// contact point and the screen flashes. It also watches the road cars: one that passes close ahead of
// or behind the moving tram without touching it is a near miss, cheered with a pop-up and a sound.
//
// ImpactCues is the screen's side: a full-screen flash and the near-miss pop-up, on an overlay that
// the scene builds. Both run on the scaled clock, so a fixed step gives the same frames every run, and
// both do nothing at all while idle.

#include <array>
#include <cstdint>

#include "platform/render/particle_system.h"
#include "platform/scene/component.h"
#include "platform/scene/game_object.h"
#include "platform/ui/graphic.h"
#include "platform/ui/text.h"

namespace platform {
class BoxCollider;
class TrafficCar;
class TrafficSpawner;
}  // namespace platform

namespace game {

class GroundHitParticles;
class SplineFollower;

class ImpactCues final : public platform::Component {
public:
    static inline platform::Ref<ImpactCues> instance;  // set when created
    platform::Ref<platform::Image> flash;              // full screen, hidden while idle
    platform::Ref<platform::Text> nearMiss;            // "CLOSE!", hidden while idle
    float flashSeconds = 0.35f;
    float popupSeconds = 0.9f;

    // Shown from the next frame on, so the picture taken at the end of the crash frame for the
    // second-chance panel stays clear.
    void Flash(platform::Color color);
    void NearMiss();
    bool Flashing() const { return flashLeft_ > 0.0f; }
    bool PoppedUp() const { return popupAge_ >= 0.0f; }

protected:
    void Awake() override;
    void Update() override;

private:
    platform::Color flashColor_{};
    float flashLeft_ = 0.0f;
    int flashFrame_ = -1;
    float popupAge_ = -1.0f;
    platform::Color popupColor_{};
};

class CrashImpact final : public platform::Component {
public:
    static constexpr int kMaxCars = 256;

    platform::Ref<platform::ParticleSystem> sparks;  // world-space, moved to the contact point
    platform::Ref<platform::Transform> body;         // the tram's model, jolted on a hit
    platform::Ref<GroundHitParticles> landing;       // dust where the knocked car comes down
    int nearMissSound = 3;                           // placement in SoundManager's clips
    float nearMissGap = 2.5f;                        // free road ahead or behind that still counts
    float shake = 0.7f;                              // the view's peak offset on a crash, units
    float knockSpeed = 9.0f;                         // the knocked car's speed off the tram, units/s

    // A contact that ends the run; `normal` points from the other object towards the tram.
    void Hit(platform::GameObject& other, platform::Vec3 point, platform::Vec3 normal, bool train);
    // A road car's touch that only warns: the same knock and cues, lighter, and the run goes on.
    void Warn(platform::GameObject& car, platform::Vec3 point, platform::Vec3 normal);

    // The car being knocked away now, if any.
    platform::GameObject* knockedCar() const { return knocked_ ? knocked_.get() : nullptr; }
    int nearMisses() const { return nearMisses_; }

protected:
    void LateUpdate() override;
    void OnDisable() override;

private:
    void Knock(platform::GameObject& car, platform::Vec3 normal, float strength);
    void Cue(platform::Vec3 point, platform::Vec3 normal, float strength, platform::Color flash);
    void MoveKnocked(float dt);
    void Jolt(float dt);
    void PushOut(platform::GameObject& car);
    void WatchTraffic();
    void EndKnock();

    platform::Ref<platform::GameObject> container_;  // the level's road cars
    // The tram's own, looked up again only once gone: the watch reads them every frame.
    platform::Ref<SplineFollower> follower_;
    platform::Ref<platform::BoxCollider> tramBox_;
    platform::Ref<platform::GameObject> knocked_;
    platform::Vec3 knockVelocity_{0.0f};
    platform::Vec3 spinAxis_{0.0f, 1.0f, 0.0f};
    float spinSpeed_ = 0.0f;  // degrees per second
    float knockAge_ = 0.0f;
    float knockBaseY_ = 0.0f;
    float hop_ = 0.0f;
    float joltAge_ = -1.0f;
    float joltStrength_ = 0.0f;
    platform::Vec3 joltDirection_{0.0f};  // in the tram's own space
    platform::Vec3 bodyPosition_{0.0f};
    platform::Quat bodyRotation_{};
    // Per car of the traffic container, by its place among the container's children.
    enum : std::uint8_t { kFar, kNear, kTouched };
    std::array<std::uint8_t, kMaxCars> pass_{};
    int nearMisses_ = 0;
};

}  // namespace game
