#pragma once
// A small synthesiser for sounds made in code: deterministic noise, wavetable instruments with an
// envelope and vibrato, decaying partials and filtered noise bursts, written into a mono track that
// becomes an AudioClip at the mixer's rate. The clips themselves are the game's and live with its content.

#include <array>
#include <cmath>
#include <cstdint>
#include <initializer_list>
#include <string>
#include <vector>

#include "platform/audio/audio_clip.h"
#include "platform/audio/audio_mixer.h"

namespace platform::synth {

constexpr int kRate = AudioStream::kSampleRate;
constexpr double kPi = 3.14159265358979323846;
constexpr double kTau = 2.0 * kPi;

// The frequency of a MIDI note number (69 is A4 at 440 Hz).
double Midi(int note);
// Whole frames in `seconds`, rounded.
long Frames(double seconds);
// The factor per frame of an exponential decay with time constant `seconds`.
double Decay(double seconds);

// Deterministic white noise in -1..1, so every run makes the same clips.
class Noise {
public:
    explicit Noise(std::uint32_t seed) : state_(seed ? seed : 1u) {}
    float Next() {
        state_ ^= state_ << 13;
        state_ ^= state_ >> 17;
        state_ ^= state_ << 5;
        return static_cast<float>(state_) / 2147483648.0f - 1.0f;
    }
    float Uniform(float lo, float hi) { return lo + (hi - lo) * (Next() * 0.5f + 0.5f); }

private:
    std::uint32_t state_;
};

// One cycle of a tone from the amplitudes of its harmonics, read with linear interpolation.
class Wavetable {
public:
    Wavetable(std::initializer_list<float> harmonics);
    float operator()(double phase) const {  // phase in cycles, 0..1
        const double at = phase * kSize;
        const auto i = static_cast<int>(at);
        const auto f = static_cast<float>(at - i);
        return table_[i] + (table_[i + 1] - table_[i]) * f;
    }

private:
    static constexpr int kSize = 2048;
    std::array<float, kSize + 1> table_{};
};

struct Instrument {
    const Wavetable* wave;
    double attack, decay, sustain, release;
    double vibratoDepth = 0.0, vibratoRate = 5.5, vibratoDelay = 0.15;
};

// A sine of a fixed frequency, turned by a fixed rotation per frame rather than by calling sin for each.
class Rotor {
public:
    explicit Rotor(double frequency)
        : turnCos_(std::cos(kTau * frequency / kRate)), turnSin_(std::sin(kTau * frequency / kRate)) {}
    double sine() const { return sine_; }
    void Turn() {
        const double next = sine_ * turnCos_ + cosine_ * turnSin_;
        cosine_ = cosine_ * turnCos_ - sine_ * turnSin_;
        sine_ = next;
    }

private:
    double turnCos_, turnSin_;
    double sine_ = 0.0, cosine_ = 1.0;
};

// A mono buffer; a looped one folds writes past its end onto its start.
class Track {
public:
    Track(double seconds, bool looped);

    void Add(long at, float v) {
        const auto size = static_cast<long>(samples_.size());
        if (at < 0) return;
        if (at >= size) {
            if (!looped_) return;
            at %= size;
        }
        samples_[static_cast<size_t>(at)] += v;
    }
    long size() const { return static_cast<long>(samples_.size()); }
    std::vector<float>& samples() { return samples_; }

    // Plays a note of `instrument` starting at `start` seconds, held for `length`, then released.
    // The decay and the vibrato's sine advance by a fixed factor and rotation per frame.
    void Note(const Instrument& instrument, double start, double length, double frequency, float level);

    // A decaying sine partial: the building block of bells, clangs and ticks.
    void Partial(double start, double seconds, double frequency, float level, double decay,
                 double attack = 0.001);

    // A burst of noise through a one-pole low-pass at `cutoff` Hz.
    void NoiseBurst(Noise& noise, double start, double seconds, float level, double decay, double cutoff);

    // Scales to `peak` and smooths the ends so a one-shot neither starts nor stops with a click. The
    // track is empty afterwards.
    AudioClipPtr Finish(const std::string& name, float peak);

private:
    std::vector<float> samples_;
    bool looped_;
};

}  // namespace platform::synth
