/*
 * Turns the follower's speed into a share of top speed once a frame, then decides the bell,
 * squeal, crossing and hum from it and from values kept from the frame before. One-shot sounds go
 * through Ring to SoundManager, while the hum is a looping source whose volume, mute and pitch are
 * rewritten each frame. Start must run first: it finds the follower and the near-miss counter on
 * this object and takes the first train distances.
 */
#include "game/drive/tram_sound.h"

#include <algorithm>
#include <cmath>

#include "game/drive/spline_follower.h"
#include "game/drive/train_move.h"
#include "game/flow/crash_impact.h"
#include "game/flow/game_play.h"
#include "game/settings/audio_settings.h"
#include "platform/scene/world.h"

namespace game {

namespace {

constexpr float kGlidePerSecond = 6.0f;  // the hum's level reaches a new speed's within about 0.2 s

float Ground(platform::Vec3 a, platform::Vec3 b) {
    const float x = a.x - b.x, z = a.z - b.z;
    return std::sqrt(x * x + z * z);
}

}  // namespace

void TramSound::Start() {
    follower_ = gameObject().GetComponent<SplineFollower>();
    impact_ = gameObject().GetComponent<CrashImpact>();
    if (hum) {
        hum->loop = true;
        hum->volume = 0.0f;
        hum->Play();
    }
    FindTrains();
}

void TramSound::FindTrains() {
    trainCount_ = 0;
    for (const auto& train : world().FindObjectsOfType<TrainMove>()) {
        if (trainCount_ == kMaxTrains) break;
        trains_[trainCount_] = train->gameObject().TransformRef();
        ringing_[trainCount_] = false;
        // Seeded with the present distance, so the first nearing test compares against a real one.
        lastDistance_[trainCount_] = Ground(train->transform().position(), transform().position());
        ++trainCount_;
    }
}

void TramSound::LateUpdate() {
    const float dt = world().time().deltaTime;
    const SplineFollower* drive = follower_.get();
    float speed = 0.0f;
    if (drive && drive->enabled()) {
        speed = drive->tempSpeed;
        // LateRun adds this cruise as a separate move on top of tempSpeed, so the two are summed:
        // a speed of 30 adds 42.
        if (drive->levelEnd && drive->follow) speed += drive->speed * 1.4f;
    }
    const float top = drive && drive->followSpeed > 0.0f ? drive->followSpeed : 1.0f;
    share_ = std::min(speed / top, 1.5f);

    const bool playing = !GamePlay::instance || GamePlay::instance->outcome() == GamePlay::Outcome::None;
    if (!started_ && speed > 0.0f && playing) {
        started_ = true;
        Ring(bellSound);
        if (trainCount_ == 0) FindTrains();  // a level placed after the tram woke
    }
    // The finger lifts: the speed turns from rising (or held at the top) to falling.
    if (dt > 0.0f) {
        // Arming allows one squeal per release: the first falling frame disarms it, even when too
        // slow to squeal, and only a new rise or top speed arms it again.
        if (speed > lastSpeed_ + 1e-4f || (speed >= top && speed > 0.0f))
            squealArmed_ = true;
        else if (speed < lastSpeed_ - 1e-4f && squealArmed_) {
            squealArmed_ = false;
            if (playing && lastSpeed_ / top >= squealFrom) Ring(squealSound, SquealVolume(lastSpeed_ / top));
        }
        lastSpeed_ = speed;
    }
    if (impact_ && impact_->nearMisses() > nearMisses_) {
        nearMisses_ = impact_->nearMisses();
        Ring(bellSound);
    }
    if (playing && dt > 0.0f) Crossings(transform().position());

    // The hum: silent standing and while the game stands still (paused), rising with the speed.
    if (hum) {
        // With the default level of 0.4, half speed gives 0.4 * 0.625 = 0.25.
        const float target =
            dt > 0.0f && share_ > 0.0f ? humLevel * std::min(1.0f, 0.25f + 0.75f * share_) : 0.0f;
        // Unscaled time lets the hum fade out during a pause, when a scaled step would be zero and
        // freeze it.
        const float step = kGlidePerSecond * world().time().unscaledDeltaTime;
        level_ += std::clamp(target - level_, -step, step);
        const auto& sound = SoundManager::instance;
        const platform::AudioSource* effects = sound ? sound->audioSource.get() : nullptr;
        hum->volume = level_ * (effects ? effects->volume : 1.0f);
        hum->mute = effects && effects->mute;
        hum->pitch = humPitchLow + (humPitchHigh - humPitchLow) * std::min(share_, 1.2f);
    }
}

// Each train rings the crossing once as it comes within reach, and again only after it has gone.
void TramSound::Crossings(platform::Vec3 tram) {
    for (int i = 0; i < trainCount_; ++i) {
        const platform::Transform* train = trains_[i].get();
        if (!train || !train->gameObject().activeInHierarchy()) continue;
        const float distance = Ground(train->position(), tram);
        const bool nearing = distance < lastDistance_[i];
        lastDistance_[i] = distance;
        // Between 45 and 67.5 units (by default) the flag keeps its state, so a train hovering at
        // the edge does not ring repeatedly.
        if (!ringing_[i] && nearing && distance < crossingDistance) {
            ringing_[i] = true;
            Ring(crossingSound);
        } else if (ringing_[i] && distance > crossingDistance * 1.5f) {
            ringing_[i] = false;
        }
    }
}

float TramSound::SquealVolume(float share) const {
    if (share < squealFrom) return 0.0f;
    // The floor avoids dividing by zero when squealFrom is 1. By default a share of 0.725 is
    // halfway up the span and gives 0.65.
    const float span = std::max(1.0f - squealFrom, 1e-3f);
    return squealQuietest + (1.0f - squealQuietest) * std::min(1.0f, (share - squealFrom) / span);
}

void TramSound::Ring(int placement, float volumeScale) {
    SoundManager::PlayClip(placement, volumeScale);
}

}  // namespace game
