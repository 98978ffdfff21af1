/*
 * Turns a component's plain fields into calls on the World's AudioMixer. The source registers
 * once, on first need, and its id then marks every voice it starts, while main_ remembers just the
 * voice from Play. That split lets Stop end the main sound alone and OnDisable end everything
 * under the id.
 */
#include "platform/audio/audio_source.h"

#include <nlohmann/json.hpp>
#include <stdexcept>

#include "platform/core/log.h"
#include "platform/scene/game_object.h"
#include "platform/scene/world.h"

namespace platform {

namespace {
float Clamp01(float v) {
    // Written as a negation so that NaN falls to 0.
    return !(v > 0.0f) ? 0.0f : (v > 1.0f ? 1.0f : v);
}

constexpr float kMinPitch = 0.01f;
constexpr float kMaxPitch = 4.0f;
}  // namespace

void AudioSource::Play() {
    if (!clip) return;
    if (!isActiveAndEnabled()) {
        LogWarning("AudioSource on '", gameObject().name(), "': cannot play '", clip->name(),
                   "' while the source is disabled");
        return;
    }
    AudioMixer& mixer = Mixer();
    // The old main voice must be stopped before main_ is overwritten, or its handle would be lost
    // and Stop could no longer reach it.
    mixer.Stop(main_);
    const float gain = Gain();
    main_ = mixer.Start(id_, clip, gain, 1.0f, Pitch(), loop, true);
    PushChanges();
    TraceSound(*clip, gain);
}

void AudioSource::Stop() {
    if (mixer_) mixer_->Stop(main_);
    main_ = {};
}

bool AudioSource::isPlaying() const {
    return mixer_ && mixer_->IsActive(main_);
}

void AudioSource::PlayOneShot(const AudioClipPtr& oneShot, float volumeScale) {
    if (!oneShot)
        throw std::invalid_argument("AudioSource on '" + gameObject().name() +
                                    "': PlayOneShot without a clip");
    if (!isActiveAndEnabled()) {
        LogWarning("AudioSource on '", gameObject().name(), "': cannot play '", oneShot->name(),
                   "' while the source is disabled");
        return;
    }
    // Unlike volume, the scale has no upper limit here: volume 0.5 with scale 3 is traced as 1.5.
    const float scale = !(volumeScale > 0.0f) ? 0.0f : volumeScale;
    Mixer().Start(id_, oneShot, Gain(), scale, Pitch(), false, false);
    TraceSound(*oneShot, Gain() * scale);
}

void AudioSource::Awake() {
    Mixer();
}

void AudioSource::OnEnable() {
    if (playOnAwake && clip) Play();
}

void AudioSource::OnDisable() {
    if (mixer_) mixer_->StopAll(id_);
    // StopAll has ended the one-shots too; an empty handle leaves nothing for a later Stop to act
    // on.
    main_ = {};
}

void AudioSource::OnDestroy() {
    if (mixer_) mixer_->Unregister(id_);
    mixer_ = nullptr;
}

AudioMixer& AudioSource::Mixer() {
    if (!mixer_) {
        mixer_ = &world().System<AudioMixer>();
        id_ = mixer_->Register(*this);
    }
    return *mixer_;
}

float AudioSource::Gain() const {
    return mute ? 0.0f : Clamp01(volume);
}

float AudioSource::Pitch() const {
    // Zero, negative and NaN pitches all become 0.01, so a voice is never asked to stand still or
    // run backwards.
    return !(pitch > kMinPitch) ? kMinPitch : (pitch > kMaxPitch ? kMaxPitch : pitch);
}

void AudioSource::PushChanges() {
    // Needs mixer_ to be set, as Play ensures. The remembered gain and pitch start at −1, which no
    // clamped value equals, so the first call always gets through; later ones return early unless
    // something changed.
    const float gain = Gain();
    const float speed = Pitch();
    if (gain == pushedGain_ && speed == pushedPitch_ && loop == pushedLoop_) return;
    pushedGain_ = gain;
    pushedPitch_ = speed;
    pushedLoop_ = loop;
    mixer_->SetParameters(id_, gain, speed, loop);
}

void AudioSource::TraceSound(const AudioClip& played, float gain) {
    // The fields are built only for a trace that takes them: a sound plays in the middle of a frame.
    if (!world().trace().IsOpen()) return;
    world().TraceEvent("sound", {{"clip", played.name()}, {"source", gameObject().name()}, {"volume", gain}});
}

}  // namespace platform
