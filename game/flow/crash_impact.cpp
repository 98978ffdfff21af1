/*
 * Turns one contact into effects that play out over the following frames. Hit and Warn only set
 * the state going: they start the knock, the jolt and the flash, and LateUpdate then moves the
 * knocked car, rocks the tram's body and watches the road cars, in that order. ImpactCues runs its
 * own clocks in Update. An age below zero means that effect is idle, so starting one is setting
 * its age to 0, and the resting pose or colour is saved only from the idle state. At most one car
 * is knocked at a time.
 */
#include "game/flow/crash_impact.h"

#include <algorithm>
#include <cmath>

#include <glm/glm.hpp>
#include <nlohmann/json.hpp>

#include "game/drive/ground_hit_particles.h"
#include "game/drive/spline_follower.h"
#include "game/flow/game_play.h"
#include "game/settings/audio_settings.h"
#include "platform/physics/collider.h"
#include "platform/physics/oriented_box.h"
#include "platform/scene/world.h"
#include "platform/traffic/traffic_spawner.h"
#include "platform/vcam/impulse.h"

namespace game {

namespace {

using platform::Vec3;

// Twice the hop time: the car lands halfway through and slides for the rest.
constexpr float kKnockSeconds = 0.9f;    // then the car goes back to the traffic
constexpr float kHopSeconds = 0.45f;     // the knocked car's one hop, up and down again
// Over the whole knock the speed falls to exp(-2.2 × 0.9), about 14 percent of what it started
// with.
constexpr float kKnockDrag = 2.2f;       // per second
constexpr float kClearance = 0.05f;      // left between a pushed-out car and the tram
constexpr float kCarSpeedKept = 0.3f;    // of the tram's drive speed, after hitting a car
constexpr float kTrainSpeedKept = 0.1f;  // a train is a wall
constexpr float kJoltSeconds = 0.35f;
constexpr float kMovingSpeed = 0.5f;  // a tram slower than this earns no near miss
// Without this margin a car hovering at the edge of the near box would end and restart its pass
// again and again.
constexpr float kLeaveMargin = 0.5f;  // a car must get this much further away to end its pass

constexpr platform::Color kCrashFlash{1.0f, 0.93f, 0.85f, 0.75f};
constexpr platform::Color kTrainFlash{1.0f, 0.25f, 0.2f, 0.6f};
constexpr platform::Color kWarnFlash{1.0f, 0.72f, 0.2f, 0.4f};

// Unit direction on the ground plane. A vector that is almost vertical has no usable heading, so
// the fallback is returned just as given, neither flattened nor normalised here.
Vec3 Flat(Vec3 v, Vec3 fallback) {
    v.y = 0.0f;
    const float length = platform::Magnitude(v);
    return length > 1e-4f ? v / length : fallback;
}

// Null when the object has no box collider; callers must check before asking for the world box.
const platform::Collider* SolidBox(const platform::GameObject& object) {
    auto box = object.GetComponent<platform::BoxCollider>();
    return box ? box.get() : nullptr;
}

}  // namespace

// ---------------------------------------------------------------------------------------------------
// The screen's cues

void ImpactCues::Awake() {
    instance = Self();
}

// A new flash replaces one still fading and starts at full time. The image is switched on with
// alpha 0 and Update leaves it so until the frame count has moved on.
void ImpactCues::Flash(platform::Color color) {
    if (!flash) return;
    flashColor_ = color;
    flashLeft_ = flashSeconds;
    flashFrame_ = Time().frameCount;
    flash->color = platform::Color{color.r, color.g, color.b, 0.0f};
    flash->gameObject().SetActive(true);
}

void ImpactCues::NearMiss() {
    if (!nearMiss) return;
    // While a pop-up is running the label's colour may already be faded; saving it then would make
    // the faded alpha the permanent one.
    if (popupAge_ < 0.0f) popupColor_ = nearMiss->color;
    popupAge_ = 0.0f;
    nearMiss->gameObject().SetActive(true);
    nearMiss->transform().SetLocalScale(Vec3(0.6f));
}

void ImpactCues::Update() {
    const float dt = Time().deltaTime;
    if (flashLeft_ > 0.0f && flash && Time().frameCount > flashFrame_) {
        flashLeft_ = std::max(flashLeft_ - dt, 0.0f);
        // Squared below, so the flash drops fast and trails off: with half the time left, an alpha
        // of 0.75 is down to 0.19.
        const float left = flashLeft_ / flashSeconds;
        flash->color =
            platform::Color{flashColor_.r, flashColor_.g, flashColor_.b, flashColor_.a * left * left};
        if (flashLeft_ <= 0.0f) flash->gameObject().SetActive(false);
    }
    if (popupAge_ >= 0.0f && nearMiss) {
        popupAge_ += dt;
        // Pops up past its size and settles, holds, then fades.
        const float grow = std::min(popupAge_ / 0.12f, 1.0f);
        // The scale runs from 0.6 to 1.2 at 0.12 s, then back to 1.0 at 0.22 s.
        const float settle = std::clamp((popupAge_ - 0.12f) / 0.1f, 0.0f, 1.0f);
        const float scale = 0.6f + 0.6f * grow - 0.2f * settle;
        nearMiss->transform().SetLocalScale(Vec3(scale));
        // Stays at 1 until the last 0.3 s, which is from 0.6 s on with the default popupSeconds of
        // 0.9.
        const float fade = std::clamp((popupSeconds - popupAge_) / 0.3f, 0.0f, 1.0f);
        nearMiss->color = platform::Color{popupColor_.r, popupColor_.g, popupColor_.b, popupColor_.a * fade};
        if (popupAge_ >= popupSeconds) {
            popupAge_ = -1.0f;
            // Full colour and size go back on the label, because the next NearMiss takes its
            // colour from there.
            nearMiss->color = popupColor_;
            nearMiss->transform().SetLocalScale(Vec3(1.0f));
            nearMiss->gameObject().SetActive(false);
        }
    }
}

// ---------------------------------------------------------------------------------------------------
// The hit

void CrashImpact::Hit(platform::GameObject& other, Vec3 point, Vec3 normal, bool train) {
    auto follower = gameObject().GetComponent<SplineFollower>();
    // A drive speed of 10 drops to 3 against a car and to 1 against a train. Knock takes its carry
    // from followSpeed, not from this value.
    if (follower) follower->tempSpeed *= train ? kTrainSpeedKept : kCarSpeedKept;
    if (!train) Knock(other, normal, 1.0f);
    Cue(point, normal, 1.0f, train ? kTrainFlash : kCrashFlash);
    world().TraceEvent("impact", {{"knocked", !train}});
}

// Leaves the tram's speed alone. With the default knockSpeed the car is thrown off at 5.4 units/s
// instead of 9.
void CrashImpact::Warn(platform::GameObject& car, Vec3 point, Vec3 normal) {
    Knock(car, normal, 0.6f);
    Cue(point, normal, 0.45f, kWarnFlash);
    world().TraceEvent("impact", {{"knocked", true}, {"harmless", true}});
}

void CrashImpact::Cue(Vec3 point, Vec3 normal, float strength, platform::Color flash) {
    const Vec3 away = Flat(-normal, -transform().forward());
    world().System<platform::Impulses>().Generate((away + Vec3(0.0f, 0.6f, 0.0f)) * (shake * strength), 0.45f,
                                                  13.0f);
    if (sparks) {
        sparks->transform().SetPosition(point);
        // 56 sparks for a full hit, 29 for a warning at strength 0.45.
        sparks->Emit(static_cast<int>(48.0f * strength) + 8);
    }
    if (ImpactCues::instance) ImpactCues::instance->Flash(flash);
    // The rest pose is read only when no jolt is running. A second blow during a jolt would
    // otherwise save the displaced pose, and the body would settle there for good.
    if (body && joltAge_ < 0.0f) {
        bodyPosition_ = body->localPosition();
        bodyRotation_ = body->localRotation();
    }
    joltAge_ = 0.0f;
    joltStrength_ = strength;
    // The body gives way to the blow: pushed from the side it was hit on.
    joltDirection_ = glm::inverse(transform().rotation()) * Flat(normal, -transform().forward());
}

void CrashImpact::Knock(platform::GameObject& car, Vec3 normal, float strength) {
    // The state below describes a single car, so an earlier one is set down and released before it
    // is overwritten. The same car hit again just restarts its knock.
    if (knocked_ && knocked_.get() != &car) EndKnock();
    // If the normal is vertical, the line from tram to car gives the direction, and if that is
    // vertical too, the tram's forward.
    const Vec3 away =
        Flat(-normal, Flat(car.transform().position() - transform().position(), transform().forward()));
    float tramSpeed = 0.0f;
    if (auto follower = gameObject().GetComponent<SplineFollower>()) tramSpeed = follower->followSpeed;
    // Thrown off the tram's face, and carried a little the way the tram was going.
    knockVelocity_ = away * (knockSpeed * strength) + transform().forward() * (0.25f * tramSpeed * strength);
    // Spun the way the blow turns it: a hit on its side turns it about the vertical.
    const float side = glm::dot(glm::cross(car.transform().forward(), away), Vec3(0.0f, 1.0f, 0.0f));
    spinAxis_ = Vec3(0.0f, 1.0f, 0.0f);
    spinSpeed_ = (side >= 0.0f ? 1.0f : -1.0f) * 420.0f * strength;
    hop_ = 0.6f * strength;
    knockAge_ = 0.0f;
    // A car hit again in mid-hop keeps its first base height; reading it anew would leave the car
    // floating.
    if (!knocked_) knockBaseY_ = car.transform().position().y;
    knocked_ = car.AsRef();
    if (auto traffic = car.GetComponent<platform::TrafficCar>()) traffic->Knock();
    PushOut(car);
}

// Both objects need a box collider, otherwise the car stays where it is.
void CrashImpact::PushOut(platform::GameObject& car) {
    const platform::Collider* tramBox = SolidBox(gameObject());
    const platform::Collider* carBox = SolidBox(car);
    if (!tramBox || !carBox) return;
    // A few passes: a box turned while it moves may need a second nudge.
    for (int pass = 0; pass < 4; ++pass) {
        platform::BoxContact contact;
        if (!platform::Overlap(carBox->WorldBox(), tramBox->WorldBox(), &contact)) return;
        // The contact's normal points from the car towards the tram: the car goes the other way.
        const Vec3 out = Flat(-contact.normal, Flat(-knockVelocity_, -transform().forward()));
        // Goes past the measured depth by the clearance, so a depth of 0.3 moves the car 0.35 and
        // the boxes do not end up just touching.
        car.transform().SetPosition(car.transform().position() + out * (contact.depth + kClearance));
    }
}

void CrashImpact::MoveKnocked(float dt) {
    platform::GameObject* car = knocked_.get();
    if (!car) return;
    knockAge_ += dt;
    if (knockAge_ >= kKnockSeconds) {
        EndKnock();
        return;
    }
    // An exponential factor makes the decay independent of the frame rate: two half steps multiply
    // to the same as one whole step.
    knockVelocity_ *= std::exp(-kKnockDrag * dt);
    spinSpeed_ *= std::exp(-kKnockDrag * dt);
    Vec3 at = car->transform().position() + knockVelocity_ * dt;
    // At 0.225 s u is 0.5 and the car is at the full hop_ above its base. From 0.45 s on u stays
    // 1, the hop term is 0 and the car keeps to the ground.
    const float u = std::min(knockAge_ / kHopSeconds, 1.0f);
    at.y = knockBaseY_ + hop_ * 4.0f * u * (1.0f - u);  // one hop, back on the road
    car->transform().SetPosition(at);
    // True only in the step that crosses the landing time, so the dust comes once per hop.
    if (landing && knockAge_ >= kHopSeconds && knockAge_ - dt < kHopSeconds) {
        landing->transform().SetPositionAndRotation(at, platform::Quat{1.0f, 0.0f, 0.0f, 0.0f});
        landing->GroundHitPar();
    }
    car->transform().SetLocalRotation(platform::AngleAxisDegrees(spinSpeed_ * dt, spinAxis_) *
                                      car->transform().localRotation());
    // Checked again after each move, since the turn can swing a corner into the tram and the tram
    // itself may still be rolling.
    PushOut(*car);
}

// Safe to call with no car or one already destroyed. The height is restored because a knock can be
// cut short in mid-hop; position along the road and rotation stay as the knock left them.
void CrashImpact::EndKnock() {
    if (platform::GameObject* car = knocked_.get()) {
        Vec3 at = car->transform().position();
        at.y = knockBaseY_;
        car->transform().SetPosition(at);
        if (auto traffic = car->GetComponent<platform::TrafficCar>()) traffic->Release();
    }
    knocked_ = {};
}

void CrashImpact::Jolt(float dt) {
    if (joltAge_ < 0.0f) return;
    joltAge_ += dt;
    if (!body) {
        joltAge_ = -1.0f;
        return;
    }
    if (joltAge_ >= kJoltSeconds) {
        // Put back exactly, so no rounding or leftover swing builds up over several jolts.
        body->SetLocalPosition(bodyPosition_);
        body->SetLocalRotation(bodyRotation_);
        joltAge_ = -1.0f;
        return;
    }
    // A damped rock: thrown back from the blow, tipping away from it, settling.
    const float fade = 1.0f - joltAge_ / kJoltSeconds;
    // The sine changes sign about every 0.11 s, giving roughly three swings before the fade
    // reaches 0. Offset and tilt are both applied to the saved rest pose, not to the current one.
    const float swing = std::sin(joltAge_ * 28.0f) * fade * fade * joltStrength_;
    body->SetLocalPosition(bodyPosition_ + joltDirection_ * (0.35f * swing));
    const Vec3 tipAxis = Flat(glm::cross(Vec3(0.0f, 1.0f, 0.0f), joltDirection_), Vec3(1.0f, 0.0f, 0.0f));
    body->SetLocalRotation(platform::AngleAxisDegrees(7.0f * swing, tipAxis) * bodyRotation_);
}

void CrashImpact::LateUpdate() {
    const float dt = Time().deltaTime;
    // Also skips a stopped clock, where nothing may advance.
    if (!(dt > 0.0f)) return;
    MoveKnocked(dt);
    Jolt(dt);
    WatchTraffic();
}

// LateUpdate no longer runs once disabled, so a car in the air or a tilted body would stay that
// way.
void CrashImpact::OnDisable() {
    EndKnock();
    if (joltAge_ >= 0.0f && body) {
        body->SetLocalPosition(bodyPosition_);
        body->SetLocalRotation(bodyRotation_);
    }
    joltAge_ = -1.0f;
}

// ---------------------------------------------------------------------------------------------------
// Near misses

void CrashImpact::WatchTraffic() {
    const GamePlay* game = GamePlay::instance.get();
    if (!game) return;
    // The container is looked up until it is found, as the spawner may not have one yet.
    if (!container_ && game->_TrafficSpawnerController)
        if (auto spawner = game->_TrafficSpawnerController->GetComponent<platform::TrafficSpawner>())
            container_ = spawner->container;
    if (!container_) return;
    if (!follower_) follower_ = gameObject().GetComponent<SplineFollower>();
    const SplineFollower* follower = follower_.get();
    // A near miss counts only while the run is undecided and the tram is really moving, both when
    // the pass begins and when it ends.
    const bool running = game->hitCheck && game->outcome() == GamePlay::Outcome::None && follower &&
                         follower->follow && follower->tempSpeed > kMovingSpeed;
    if (!tramBox_) tramBox_ = gameObject().GetComponent<platform::BoxCollider>();
    const platform::Collider* tramCollider = tramBox_.get();
    if (!tramCollider) return;
    const platform::OrientedBox tramBox = tramCollider->WorldBox();
    platform::OrientedBox nearBox = tramBox;
    // Half extents grow at both ends: a half length of 6 becomes 8.5 for entering and 9 for
    // leaving with the default gap.
    nearBox.halfExtents.z += nearMissGap;  // ahead and behind only: the tram's own length axis
    platform::OrientedBox leaveBox = nearBox;
    leaveBox.halfExtents.z += kLeaveMargin;

    const auto& cars = container_->transform().children();
    // Cars past the first kMaxCars have no slot in pass_ and are not watched.
    const int count = std::min(static_cast<int>(cars.size()), kMaxCars);
    for (int i = 0; i < count; ++i) {
        std::uint8_t& pass = pass_[static_cast<size_t>(i)];
        // A car far off while nothing runs stays far, whatever it is: it costs no look at its box.
        if (pass == kFar && !running) continue;
        const platform::GameObject& car = cars[static_cast<size_t>(i)]->gameObject();
        const platform::Collider* carCollider = SolidBox(car);
        if (!car.activeInHierarchy() || !carCollider || knocked_.get() == &car) {
            // Forgetting the pass keeps a car that was knocked, hidden or left without a box from
            // being counted as a near miss later.
            pass = kFar;
            continue;
        }
        const platform::OrientedBox carBox = carCollider->WorldBox();
        if (platform::Overlap(carBox, tramBox)) {
            pass = kTouched;  // a touch is no near miss, however it ends
        } else if (pass == kFar) {
            if (platform::Overlap(carBox, nearBox)) pass = kNear;
        } else if (!platform::Overlap(carBox, leaveBox)) {
            // Counted on leaving, because until then the car could still touch. A car that comes
            // within 2.4 and drifts to 2.8 is still passing; beyond 3.0 it scores, unless it was
            // touched.
            if (pass == kNear && running) {
                ++nearMisses_;
                world().TraceEvent("near_miss", {{"car", i}});
                SoundManager::PlayClip(nearMissSound);
                if (ImpactCues::instance) ImpactCues::instance->NearMiss();
            }
            // The car is ready for a new pass, so the same one can score again.
            pass = kFar;
        }
    }
}

}  // namespace game
