#pragma once
// AudioSource: plays a clip from a scene object, and one-shots on top of it, through its World's mixer.
//
// The fields are plain settings, as a scene sets them. Play and PlayOneShot take them at once; later
// changes of volume, mute, pitch and loop reach the playing sounds at the end of the frame's late update.
// Disabling the source, deactivating its object or destroying it silences everything it plays.

#include <cstdint>

#include "platform/audio/audio_clip.h"
#include "platform/audio/audio_mixer.h"
#include "platform/scene/component.h"

namespace platform {

class AudioSource final : public Component {
public:
    AudioClipPtr clip;
    float volume = 1.0f;  // 0..1; values outside are clamped when used
    bool mute = false;    // silences without stopping: a muted sound plays on unheard
    bool loop = false;
    bool playOnAwake = true;  // plays `clip` each time the source becomes enabled
    float pitch = 1.0f;       // playback speed: 2 plays an octave higher in half the time

    // Plays `clip` from its start, replacing what Play started before; one-shots go on. Without a clip,
    // or on a disabled source, nothing plays.
    void Play();
    // Stops what Play started; one-shots play to their end.
    void Stop();
    // Whether what Play started is still playing (a one-shot clip ends on its own when pulled to its end).
    bool isPlaying() const;

    // Plays `oneShot` once on top of everything this source plays, at volume × volumeScale; any number
    // overlap. Throws std::invalid_argument naming the object when the clip is missing.
    void PlayOneShot(const AudioClipPtr& oneShot, float volumeScale = 1.0f);

protected:
    void Awake() override;
    void OnEnable() override;
    void OnDisable() override;
    void OnDestroy() override;

private:
    friend class AudioMixer;

    AudioMixer& Mixer();
    float Gain() const;
    float Pitch() const;
    void PushChanges();
    void TraceSound(const AudioClip& played, float gain);

    AudioMixer* mixer_ = nullptr;  // a system of the World, which outlives every component
    std::uint32_t id_ = 0;
    AudioMixer::VoiceId main_;
    float pushedGain_ = -1.0f;
    float pushedPitch_ = -1.0f;
    bool pushedLoop_ = false;
};

}  // namespace platform
