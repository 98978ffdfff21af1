#pragma once
// AudioMixer: every sound of a World, mixed into interleaved stereo float at 48 kHz for whoever pulls.
//
// Two threads meet here. The main thread (AudioSource, through the mixer) starts and stops voices and
// changes their gain; an audio thread (the device's callback, or a test) pulls samples with Mix(). They
// share a fixed table of voice slots and neither side ever locks or waits: each slot's state is an
// atomic that hands the slot from one side to the other.
//
//   Free ──main fills it──▶ Ready ──audio starts it──▶ Playing ──audio ends it──▶ Done
//    ▲                        │ main takes it back                                 │
//    └────────────────────────┴─────────────── main reclaims it ◀──────────────────┘
//
// A slot's clip and start fields are written by the main thread only while the slot is Free and read by
// the audio thread only after it has seen Ready; the play position belongs to the audio thread. Gain,
// pitch, loop and the stop request are atomics that change while a voice plays. The audio thread never
// allocates and never frees a clip: the table keeps each clip alive until the main thread reclaims the
// slot. A lock would have been simpler, but a main thread that stalls in a long frame would then stall
// the sound as well.
//
// Sound plays in real time: the game's time scale neither slows nor pauses it.

#include <array>
#include <atomic>
#include <cstdint>
#include <memory>
#include <vector>

#include "platform/audio/audio_clip.h"
#include "platform/scene/world.h"

namespace platform {

class AudioSource;

// The pulling side, shared by the mixer and an audio device, so a device that outlives the World goes on
// pulling silence rather than freed memory.
class AudioStream final {
public:
    static constexpr int kSampleRate = 48000;
    static constexpr int kChannels = 2;
    static constexpr int kMaxVoices = 64;
    // Mixes stay exact up to this level; above it a soft knee bends them towards, never past, 1.
    static constexpr float kLimiterKnee = 0.75f;
    // A stop or a gain change glides over at most this many frames (5 ms), so it never clicks.
    static constexpr int kGlideFrames = 256;

    // Fills out[frames × 2] with everything playing. One puller at a time: the audio thread.
    void Mix(float* out, int frames);

private:
    friend class AudioMixer;

    enum State : int { kFree, kReady, kPlaying, kDone };

    struct Voice {
        std::atomic<int> state{kFree};
        std::atomic<bool> stop{false};
        std::atomic<bool> loop{false};
        std::atomic<float> gain{0.0f};
        std::atomic<float> pitch{1.0f};
        const AudioClip* clip = nullptr;  // set while Free
        double position = 0.0;            // audio thread
        float gainNow = 0.0f;             // audio thread
    };

    // True when the voice has ended.
    bool MixVoice(Voice& voice, float* out, int frames, float master);

    std::array<Voice, kMaxVoices> voices_{};
    std::array<AudioClipPtr, kMaxVoices> clips_{};  // main thread only
    std::atomic<float> master_{1.0f};
    static_assert(std::atomic<float>::is_always_lock_free && std::atomic<int>::is_always_lock_free);
};

class AudioMixer final : public WorldSystem {
public:
    explicit AudioMixer(World& world);
    ~AudioMixer() override;

    // See AudioStream::Mix.
    void Mix(float* out, int frames) { stream_->Mix(out, frames); }
    // What an audio device holds and pulls.
    const std::shared_ptr<AudioStream>& stream() const { return stream_; }

    // Voices started and neither finished nor stopped, as the main thread sees them.
    int activeVoiceCount() const;

    // Brings the sources' volume, mute, pitch and loop changes of this frame to their playing voices.
    void PostLateUpdate(float dt) override;

private:
    friend class AudioSource;

    struct VoiceId {
        int slot = -1;
        std::uint32_t generation = 0;
    };
    struct Slot {
        std::uint32_t owner = 0;  // 0 once stopped: no longer follows its source
        std::uint32_t generation = 0;
        std::uint64_t serial = 0;  // start order, to take back the oldest when the table is full
        float scale = 1.0f;
        bool main = false;  // the source's own clip rather than a one-shot
        bool inUse = false;
    };
    struct Registered {
        std::uint32_t id;
        Ref<AudioSource> source;
    };

    std::uint32_t Register(AudioSource& source);
    void Unregister(std::uint32_t owner);
    VoiceId Start(std::uint32_t owner, AudioClipPtr clip, float gain, float scale, float pitch, bool loop,
                  bool main);
    void Stop(VoiceId voice);
    void StopAll(std::uint32_t owner);
    bool IsActive(VoiceId voice) const;
    void SetParameters(std::uint32_t owner, float gain, float pitch, bool loop);
    void Reclaim();
    void Release(int slot);
    int FreeSlot();

    std::shared_ptr<AudioStream> stream_;
    std::array<Slot, AudioStream::kMaxVoices> slots_{};
    std::vector<Registered> sources_;
    std::uint32_t nextOwner_ = 1;
    std::uint64_t nextSerial_ = 1;
    bool warnedFull_ = false;
};

}  // namespace platform
