/*
 * Builds clips offline by adding notes, partials and noise bursts into one mono buffer. Each
 * generator converts seconds to frames, advances its envelope by a constant factor per frame and
 * sums through Track::Add, so sounds overlap freely and a looped track wraps their tails. Levels
 * only matter relative to each other, because Finish rescales the whole mix. It must come last, as
 * it gives the buffer away.
 */
#include "platform/audio/synth.h"

#include <algorithm>

namespace platform::synth {

namespace {

constexpr long kTailFrames = 240;  // 5 ms

}  // namespace

double Midi(int note) {
    return 440.0 * std::pow(2.0, (note - 69) / 12.0);
}

long Frames(double seconds) {
    return std::lround(seconds * kRate);
}

double Decay(double seconds) {
    // After `seconds` the envelope has fallen to 1/e, about 0.37.
    return std::exp(-1.0 / (seconds * kRate));
}

Wavetable::Wavetable(std::initializer_list<float> harmonics) {
    float peak = 0.0f;
    // Runs one step past the cycle: the extra point repeats the start, so interpolating from the
    // last step has a right-hand neighbour.
    for (int i = 0; i <= kSize; ++i) {
        double v = 0.0;
        int h = 1;
        for (float amplitude : harmonics)
            v += amplitude * std::sin(kTau * h++ * i / kSize);
        table_[i] = static_cast<float>(v);
        peak = std::max(peak, std::fabs(table_[i]));
    }
    for (float& v : table_)
        v /= peak;
}

Track::Track(double seconds, bool looped)
    : samples_(static_cast<size_t>(Frames(seconds)), 0.0f), looped_(looped) {}

void Track::Note(const Instrument& instrument, double start, double length, double frequency, float level) {
    const long first = Frames(start);
    // The release comes on top of the held length.
    const long count = Frames(length + instrument.release);
    const double fade = Decay(instrument.decay);
    const double step = frequency / kRate;
    const bool vibrato = instrument.vibratoDepth > 0.0;
    Rotor wobble(instrument.vibratoRate);
    double decaying = 1.0, phase = 0.0;
    for (long i = 0; i < count; ++i, decaying *= fade) {
        const double t = static_cast<double>(i) / kRate;
        const double rise = t < instrument.attack ? t / instrument.attack : 1.0;
        // Falls from 1 towards the sustain level, not to zero: with sustain 0.4 and decaying at
        // 0.5 it is 0.7.
        const double body = instrument.sustain + (1.0 - instrument.sustain) * decaying;
        const double fall = t <= length ? 1.0 : std::max(0.0, 1.0 - (t - length) / instrument.release);
        double bend = 1.0;
        if (vibrato) {
            if (t > instrument.vibratoDelay) bend += instrument.vibratoDepth * wobble.sine();
            // The rotor turns during the delay too, so the vibrato comes in at whatever point of
            // its cycle it has reached.
            wobble.Turn();
        }
        phase += step * bend;  // under a cycle a frame: one wrap at most
        if (phase >= 1.0) phase -= 1.0;
        Add(first + i, static_cast<float>((*instrument.wave)(phase)*rise * body * fall) * level);
    }
}

void Track::Partial(double start, double seconds, double frequency, float level, double decay,
                    double attack) {
    const long first = Frames(start);
    const long count = Frames(seconds);
    Rotor tone(frequency);
    const double fade = Decay(decay);
    double envelope = 1.0;
    for (long i = 0; i < count; ++i) {
        const double t = static_cast<double>(i) / kRate;
        const double rise = t < attack ? t / attack : 1.0;
        // Ramps down over the last 240 frames: 120 before the end it is 0.5. A partial shorter
        // than that starts below full level.
        const double tail = std::min(1.0, static_cast<double>(count - i) / kTailFrames);  // no cut-off click
        Add(first + i, static_cast<float>(tone.sine() * rise * tail * envelope) * level);
        tone.Turn();
        envelope *= fade;
    }
}

void Track::NoiseBurst(Noise& noise, double start, double seconds, float level, double decay, double cutoff) {
    const long first = Frames(start);
    const long count = Frames(seconds);
    // One-pole smoothing factor: a cutoff of 1000 Hz gives about 0.123, so each frame moves `low`
    // some 12% of the way to the new noise value.
    const auto k = static_cast<float>(1.0 - std::exp(-kTau * cutoff / kRate));
    const double fade = Decay(decay);
    double envelope = 1.0;
    float low = 0.0f;
    for (long i = 0; i < count; ++i, envelope *= fade) {
        low += k * (noise.Next() - low);
        Add(first + i, low * static_cast<float>(envelope) * level);
    }
}

AudioClipPtr Track::Finish(const std::string& name, float peak) {
    float highest = 0.0f;
    for (float v : samples_)
        highest = std::max(highest, std::fabs(v));
    // A silent track is left alone, which avoids dividing by zero.
    if (highest > 0.0f)
        for (float& v : samples_)
            v *= peak / highest;
    // A looped track gets no fades, since they would leave a dip at the seam. Otherwise 24 frames
    // fade in and 288 fade out, capped at the track's size, and the first and last samples become
    // exactly 0.
    if (!looped_) {
        const long in = std::min(size(), Frames(0.0005));
        const long out = std::min(size(), Frames(0.006));
        for (long i = 0; i < in; ++i)
            samples_[static_cast<size_t>(i)] *= static_cast<float>(i) / in;
        for (long i = 0; i < out; ++i)
            samples_[static_cast<size_t>(size() - 1 - i)] *= static_cast<float>(i) / out;
    }
    return std::make_shared<const AudioClip>(name, 1, kRate, std::move(samples_));
}

}  // namespace platform::synth
