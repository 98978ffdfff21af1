/*
 * Mixes playing clips into a stereo float buffer on the audio thread, while the main thread
 * starts, adjusts and stops them without locks. Each voice slot has an atomic state that says who
 * may touch it: Start fills a free slot and marks it ready, Mix claims it as playing and marks it
 * done at the end, and Reclaim frees it on the main thread. Gain, pitch, loop and stop are
 * separate atomics that Mix reads once per block. The main thread's own bookkeeping sits in
 * slots_, and clips_ keeps each clip alive until its slot is released.
 */
#include "platform/audio/audio_mixer.h"

#include <algorithm>
#include <cmath>

#include "platform/audio/audio_source.h"
#include "platform/core/log.h"

namespace platform {

namespace {

// The largest gain change per output frame: a move from 0 to 1 takes kGlideFrames frames, which
// avoids clicks.
constexpr float kGlideStep = 1.0f / AudioStream::kGlideFrames;

// Linear up to the knee, then a shoulder u / (1 + u) that meets it with the same slope and nears 1 only
// slowly (16 sounds at full scale still come out below it), so loud mixes keep their shape.
float SoftLimit(float x) {
    constexpr float knee = AudioStream::kLimiterKnee;
    constexpr float room = 1.0f - knee;
    const float magnitude = std::fabs(x);
    if (magnitude <= knee) return x;
    // Excess measured in units of the room above the knee. An input of 1.0 gives over = 1, so the
    // result lies halfway between the knee and 1; copysign restores the sign.
    const float over = (magnitude - knee) / room;
    return std::copysign(knee + room * over / (1.0f + over), x);
}

}  // namespace

// ---------------------------------------------------------------------------------------------------
// The audio thread

void AudioStream::Mix(float* out, int frames) {
    if (frames <= 0) return;
    std::fill(out, out + static_cast<size_t>(frames) * kChannels, 0.0f);
    const float master = master_.load(std::memory_order_relaxed);
    for (Voice& voice : voices_) {
        // Acquire pairs with the release store in Start, so a voice seen as ready has its clip and
        // parameters visible too.
        int state = voice.state.load(std::memory_order_acquire);
        if (state == kReady) {
            // The main thread may be taking the slot back at this moment: whoever swaps first owns it.
            if (!voice.state.compare_exchange_strong(state, kPlaying, std::memory_order_acq_rel)) continue;
            voice.position = 0.0;
            // Starts at the target gain rather than gliding up from zero, so the attack of a sound
            // is kept.
            voice.gainNow = voice.gain.load(std::memory_order_relaxed) * master;
        } else if (state != kPlaying) {
            continue;
        }
        // The voice must not be touched after this store: once the main thread sees kDone it may
        // drop the clip and reuse the slot.
        if (MixVoice(voice, out, frames, master)) voice.state.store(kDone, std::memory_order_release);
    }
    for (size_t i = 0, n = static_cast<size_t>(frames) * kChannels; i < n; ++i)
        out[i] = SoftLimit(out[i]);
}

// Adds one block of the voice to out and returns true when the voice is finished, either by
// running off the end of a one-shot or by gliding to zero after a stop.
bool AudioStream::MixVoice(Voice& voice, float* out, int frames, float master) {
    const AudioClip& clip = *voice.clip;
    const long length = clip.samples();
    // An empty clip ends at once; below, it would read data that isn't there and take a remainder
    // by zero.
    if (length == 0) return true;
    const bool stopping = voice.stop.load(std::memory_order_relaxed);
    const bool loop = voice.loop.load(std::memory_order_relaxed);
    const float target = stopping ? 0.0f : voice.gain.load(std::memory_order_relaxed) * master;
    // Clip frames to advance per output frame. At pitch 1, a clip at half of kSampleRate gives
    // 0.5, so every second output frame falls midway between two clip frames.
    const double step = static_cast<double>(voice.pitch.load(std::memory_order_relaxed)) * clip.frequency() /
                        static_cast<double>(kSampleRate);
    const float* data = clip.data().data();
    const auto end = static_cast<double>(length);

    double position = voice.position;
    float gain = voice.gainNow;
    bool ended = false;
    // The channel count arrives as an integral_constant, so the mono and stereo loops are compiled
    // separately and the inner loop needs no run-time test for it.
    auto run = [&](auto channels) {
        for (int i = 0; i < frames; ++i) {
            // The clamp lets the last step land exactly on the target, which is how a stopping
            // voice reaches 0 and meets the test below.
            gain += std::clamp(target - gain, -kGlideStep, kGlideStep);
            if (stopping && gain <= 0.0f) {
                ended = true;
                return;
            }
            const auto at = static_cast<long>(position);
            const auto fraction = static_cast<float>(position - static_cast<double>(at));
            long next = at + 1;
            // Past the last frame a loop blends into its first; a one-shot fades into silence.
            const bool wraps = next >= length;
            // For a one-shot this only keeps the index in range; tail silences the frame read from
            // there.
            if (wraps) next = 0;
            const float tail = wraps && !loop ? 0.0f : 1.0f;
            for (int c = 0; c < 2; ++c) {
                const int source = channels == 1 ? 0 : c;
                const float a = data[at * channels + source];
                const float b = data[next * channels + source] * tail;
                out[2 * i + c] += (a + (b - a) * fraction) * gain;
            }
            position += step;
            if (position >= end) {
                if (!loop) {
                    ended = true;
                    return;
                }
                // Keeps the overshoot so the loop stays in time: with 100 frames, position 100.5
                // becomes 0.5. The remainder also covers a step longer than the whole clip.
                position = std::fmod(position, end);
            }
        }
    };
    if (clip.channels() == 1)
        run(std::integral_constant<int, 1>{});
    else
        run(std::integral_constant<int, 2>{});
    voice.position = position;
    voice.gainNow = gain;
    return ended;
}

// ---------------------------------------------------------------------------------------------------
// The main thread

AudioMixer::AudioMixer(World&) : stream_(std::make_shared<AudioStream>()) {
    sources_.reserve(32);
}

AudioMixer::~AudioMixer() {
    // A device may still pull the stream: it plays out the stop glides, then silence.
    for (int slot = 0; slot < AudioStream::kMaxVoices; ++slot)
        if (slots_[slot].inUse) Stop({slot, slots_[slot].generation});
}

// Voices gliding out after a stop aren't counted, since Stop clears their owner.
int AudioMixer::activeVoiceCount() const {
    int count = 0;
    for (int slot = 0; slot < AudioStream::kMaxVoices; ++slot)
        if (IsActive({slot, slots_[slot].generation})) ++count;
    return count;
}

// Frees finished voices first, then lets living sources push their settings and stops the voices
// of vanished ones. Dead entries are erased only after the loop, as their ids are needed for
// StopAll.
void AudioMixer::PostLateUpdate(float) {
    Reclaim();
    for (size_t i = 0; i < sources_.size(); ++i) {
        if (auto* source = sources_[i].source.get())
            source->PushChanges();
        else
            StopAll(sources_[i].id);  // gone without its OnDestroy (destroyed before it ever woke)
    }
    std::erase_if(sources_, [](const Registered& r) { return !r.source; });
}

std::uint32_t AudioMixer::Register(AudioSource& source) {
    const std::uint32_t id = nextOwner_++;
    sources_.push_back({id, source.Self()});
    return id;
}

void AudioMixer::Unregister(std::uint32_t owner) {
    StopAll(owner);
    std::erase_if(sources_, [owner](const Registered& r) { return r.id == owner; });
}

AudioMixer::VoiceId AudioMixer::Start(std::uint32_t owner, AudioClipPtr clip, float gain, float scale,
                                      float pitch, bool loop, bool main) {
    const int slot = FreeSlot();
    if (slot < 0) {
        if (!warnedFull_)
            LogWarning("audio: all ", AudioStream::kMaxVoices, " voices busy; '", clip->name(),
                       "' and later sounds are skipped until one ends");
        warnedFull_ = true;
        return {};
    }
    AudioStream::Voice& voice = stream_->voices_[slot];
    // The audio thread reads this raw pointer; the owning reference is moved into clips_ below, so
    // the pointer has to be taken first.
    voice.clip = clip.get();
    voice.stop.store(false, std::memory_order_relaxed);
    voice.loop.store(loop, std::memory_order_relaxed);
    voice.gain.store(gain * scale, std::memory_order_relaxed);
    voice.pitch.store(pitch, std::memory_order_relaxed);
    stream_->clips_[slot] = std::move(clip);
    Slot& s = slots_[slot];
    // The raised generation makes ids from the slot's earlier use fail in IsActive, so a late Stop
    // can't hit the new sound.
    s = {owner, s.generation + 1, nextSerial_++, scale, main, true};
    // Must come last: this release store hands the slot to the audio thread together with
    // everything written above.
    voice.state.store(AudioStream::kReady, std::memory_order_release);
    return {slot, s.generation};
}

void AudioMixer::Stop(VoiceId id) {
    if (!IsActive(id)) return;
    AudioStream::Voice& voice = stream_->voices_[id.slot];
    int expected = AudioStream::kReady;
    // If the audio thread claims the voice first, the swap fails and the voice is asked to glide
    // out instead.
    if (voice.state.compare_exchange_strong(expected, AudioStream::kFree, std::memory_order_acq_rel)) {
        Release(id.slot);  // never started: nothing to glide out
        return;
    }
    voice.stop.store(true, std::memory_order_relaxed);
    // Detaches the gliding voice so SetParameters no longer reaches it; the slot stays in use
    // until Reclaim finds it done.
    slots_[id.slot].owner = 0;
}

void AudioMixer::StopAll(std::uint32_t owner) {
    for (int slot = 0; slot < AudioStream::kMaxVoices; ++slot)
        if (slots_[slot].inUse && slots_[slot].owner == owner) Stop({slot, slots_[slot].generation});
}

bool AudioMixer::IsActive(VoiceId id) const {
    if (id.slot < 0) return false;
    const Slot& s = slots_[id.slot];
    if (!s.inUse || s.generation != id.generation || s.owner == 0) return false;
    const int state = stream_->voices_[id.slot].state.load(std::memory_order_acquire);
    return state == AudioStream::kReady || state == AudioStream::kPlaying;
}

void AudioMixer::SetParameters(std::uint32_t owner, float gain, float pitch, bool loop) {
    for (int slot = 0; slot < AudioStream::kMaxVoices; ++slot) {
        const Slot& s = slots_[slot];
        if (!s.inUse || s.owner != owner) continue;
        AudioStream::Voice& voice = stream_->voices_[slot];
        // The scale fixed at Start is applied again: gain 0.5 with scale 0.8 gives 0.4. Only the
        // main voice follows the loop setting, so one-shots don't start repeating.
        voice.gain.store(gain * s.scale, std::memory_order_relaxed);
        voice.pitch.store(pitch, std::memory_order_relaxed);
        if (s.main) voice.loop.store(loop, std::memory_order_relaxed);
    }
}

void AudioMixer::Reclaim() {
    for (int slot = 0; slot < AudioStream::kMaxVoices; ++slot)
        if (slots_[slot].inUse &&
            stream_->voices_[slot].state.load(std::memory_order_acquire) == AudioStream::kDone) {
            stream_->voices_[slot].state.store(AudioStream::kFree, std::memory_order_relaxed);
            Release(slot);
        }
}

// Call only when the audio thread has no claim on the slot, that is after kDone or after winning
// the swap from kReady. The clip reference is dropped here, on the main thread.
void AudioMixer::Release(int slot) {
    stream_->clips_[slot].reset();
    stream_->voices_[slot].clip = nullptr;
    slots_[slot].inUse = false;
    slots_[slot].owner = 0;
}

// Tries an unused slot, then finished voices, then the oldest waiting one-shot; returns -1 when
// none can be had. Main voices and sounds already playing are never evicted.
int AudioMixer::FreeSlot() {
    auto firstFree = [&] {
        for (int slot = 0; slot < AudioStream::kMaxVoices; ++slot)
            if (!slots_[slot].inUse) return slot;
        return -1;
    };
    int slot = firstFree();
    if (slot >= 0) return slot;
    Reclaim();
    if ((slot = firstFree()) >= 0) return slot;
    // Nothing is pulling (a headless run) or the pulls lag: take back the oldest one-shot not yet begun.
    int oldest = -1;
    for (int i = 0; i < AudioStream::kMaxVoices; ++i)
        if (!slots_[i].main &&
            stream_->voices_[i].state.load(std::memory_order_acquire) == AudioStream::kReady &&
            (oldest < 0 || slots_[i].serial < slots_[oldest].serial))
            oldest = i;
    if (oldest < 0) return -1;
    // The audio thread may have begun this voice since the scan. Then it keeps playing and the new
    // sound is given up, with no second search.
    int expected = AudioStream::kReady;
    if (!stream_->voices_[oldest].state.compare_exchange_strong(expected, AudioStream::kFree,
                                                                std::memory_order_acq_rel))
        return -1;
    Release(oldest);
    return oldest;
}

}  // namespace platform
