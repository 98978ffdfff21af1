#pragma once
// TramSound: what the player's tram sounds like. A motor hum loops under the drive, its pitch and level
// following the tram's speed (silent standing, loudest at top speed); the bell rings as the run starts
// and at a near miss; the brakes squeal when the finger lifts at speed; a crossing bell rings as a
// train comes near. Everything follows the sound setting and its mute through the effects source, and
// is decided on the scaled clock, so a fixed step gives the same sounds every run.

#include <array>

#include "platform/audio/audio_source.h"
#include "platform/scene/component.h"
#include "platform/scene/transform.h"

namespace game {

class CrashImpact;
class SplineFollower;

class TramSound final : public platform::Component {
public:
    static constexpr int kMaxTrains = 16;

    platform::Ref<platform::AudioSource> hum;  // plays the looped motor clip
    int bellSound = 6;                         // placements in SoundManager's clips
    int squealSound = 7;
    int crossingSound = 8;
    float humLevel = 0.4f;           // the hum's share of the sound volume at top speed
    float humPitchLow = 0.6f;        // its playback speed just moving...
    float humPitchHigh = 1.5f;       // ...and at top speed
    float squealFrom = 0.45f;        // the share of top speed above which lifting squeals
    float squealQuietest = 0.3f;     // its loudness lifting just there; full from top speed up
    float crossingDistance = 45.0f;  // a train this near (units, on the ground) rings the crossing

    // The speed the hum follows now, as a share of top speed (above 1 while cruising to the finish).
    float speedShare() const { return share_; }
    // How loud the squeal plays, as a share of the sound volume, for a lift at `share` of top speed.
    float SquealVolume(float share) const;

protected:
    void Start() override;
    void LateUpdate() override;

private:
    void FindTrains();
    void Ring(int placement, float volumeScale = 1.0f);
    void Crossings(platform::Vec3 tram);

    platform::Ref<SplineFollower> follower_;
    platform::Ref<CrashImpact> impact_;
    std::array<platform::Ref<platform::Transform>, kMaxTrains> trains_{};
    std::array<bool, kMaxTrains> ringing_{};
    std::array<float, kMaxTrains> lastDistance_{};
    int trainCount_ = 0;
    float share_ = 0.0f;
    float lastSpeed_ = 0.0f;
    float level_ = 0.0f;  // the hum's level, glided so it never jumps
    bool started_ = false;
    bool squealArmed_ = false;
    int nearMisses_ = 0;
};

}  // namespace game
