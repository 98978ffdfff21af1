#include "content/sounds.h"

#include <array>
#include <cmath>
#include <mutex>
#include <stdexcept>
#include <thread>

#include "platform/audio/synth.h"

namespace content {

using platform::AudioClipPtr;
using namespace platform::synth;

namespace {

// ---------------------------------------------------------------------------------------------------
// The clips

AudioClipPtr MakeClick() {
    Track track(0.05, false);
    Noise noise(11);
    double phase = 0.0;
    for (long i = 0; i < track.size(); ++i) {
        const double t = static_cast<double>(i) / kRate;
        phase += (1150.0 + 550.0 * std::exp(-t / 0.01)) / kRate;  // a slight downward chirp reads as a tap
        const double tone = std::sin(kTau * phase) * std::exp(-t / 0.009) +
                            0.3 * std::sin(kTau * 2.01 * phase) * std::exp(-t / 0.004);
        track.Add(i, static_cast<float>(tone));
    }
    track.NoiseBurst(noise, 0.0, 0.01, 0.35f, 0.0015, 6000.0);
    return track.Finish("click", 0.6f);
}

AudioClipPtr MakeTick() {
    Track track(0.08, false);
    Noise noise(23);
    track.Partial(0.0, 0.08, 880.0, 1.0f, 0.02);
    track.Partial(0.0, 0.08, 880.0 * 2.72, 0.4f, 0.006);
    track.NoiseBurst(noise, 0.0, 0.006, 0.3f, 0.001, 4000.0);
    return track.Finish("tick", 0.55f);
}

AudioClipPtr MakeCoin() {
    static const Wavetable chip{1.0f, 0.15f, 0.3f, 0.05f, 0.15f, 0.03f, 0.08f};
    const Instrument coin{&chip, 0.002, 0.15, 0.0, 0.05};
    Track track(0.45, false);
    track.Note(coin, 0.0, 0.07, Midi(83), 0.8f);   // B5
    track.Note(coin, 0.07, 0.32, Midi(88), 1.0f);  // then E6, held
    return track.Finish("coin", 0.55f);
}

// A small bright bell: struck partials at a bell's inharmonic ratios, higher ones dying faster.
void Strike(Track& track, Noise& noise, double start, double fundamental, float level) {
    struct P {
        double ratio;
        float level;
        double decay;
    };
    const double ring = 1.6 - start;  // to the clip's end
    for (P p : {P{1.0, 1.0f, 0.4}, P{2.0, 0.45f, 0.3}, P{2.76, 0.35f, 0.22}, P{4.07, 0.18f, 0.15},
                P{5.40, 0.15f, 0.1}, P{8.93, 0.06f, 0.05}})
        track.Partial(start, ring, fundamental * p.ratio, level * p.level, p.decay);
    track.Partial(start, ring, fundamental * 1.003, level * 0.5f, 0.38);  // a slow beat makes it shimmer
    track.NoiseBurst(noise, start, 0.004, level * 0.4f, 0.001, 8000.0);
}

AudioClipPtr MakeBell() {
    Track track(1.6, false);
    Noise noise(37);
    Strike(track, noise, 0.0, Midi(88), 1.0f);   // E6: "ding"
    Strike(track, noise, 0.22, Midi(84), 0.9f);  // C6: "ding"
    return track.Finish("bell", 0.65f);
}

AudioClipPtr MakeWin() {
    static const Wavetable brass{1.0f, 0.7f, 0.45f, 0.3f, 0.2f, 0.12f, 0.08f};
    const Instrument lead{&brass, 0.008, 0.25, 0.35, 0.12, 0.0};
    const Instrument held{&brass, 0.01, 0.6, 0.3, 0.25, 0.006, 6.0, 0.2};
    Track track(1.75, false);
    Noise noise(41);
    const int rise[] = {72, 76, 79, 84};  // C5 E5 G5 C6
    for (int i = 0; i < 4; ++i)
        track.Note(lead, 0.1 * i, 0.09, Midi(rise[i]), 0.5f);
    for (int note : {72, 76, 79, 84})
        track.Note(held, 0.42, 0.8, Midi(note), 0.28f);
    track.Note(held, 0.42, 0.85, Midi(88), 0.3f);  // E6 on top
    const int sparkle[] = {91, 96, 100};           // G6 C7 E7
    for (int i = 0; i < 3; ++i) {
        track.Partial(0.42 + 0.08 * i, 0.8, Midi(sparkle[i]), 0.18f, 0.2);
        track.Partial(0.42 + 0.08 * i, 0.8, Midi(sparkle[i]) * 4.0, 0.04f, 0.06);
    }
    track.NoiseBurst(noise, 0.42, 0.3, 0.05f, 0.08, 9000.0);
    return track.Finish("win", 0.7f);
}

AudioClipPtr MakeCrash() {
    Track track(1.1, false);
    Noise noise(53);
    // The thump: a sine falling from 160 Hz to 60 Hz, short, as a phone's speaker barely plays it.
    double phase = 0.0;
    for (long i = 0; i < track.size(); ++i) {
        const double t = static_cast<double>(i) / kRate;
        phase += (60.0 + 100.0 * std::exp(-t / 0.04)) / kRate;
        track.Add(i, static_cast<float>(0.6 * std::sin(kTau * phase) * std::exp(-t / 0.09)));
    }
    // The crunch: noise whose brightness falls away.
    float low = 0.0f;
    for (long i = 0; i < track.size(); ++i) {
        const double t = static_cast<double>(i) / kRate;
        const double cutoff = 700.0 + 6000.0 * std::exp(-t / 0.12);
        const auto k = static_cast<float>(1.0 - std::exp(-kTau * cutoff / kRate));
        low += k * (noise.Next() - low);
        const double rise = std::min(1.0, t / 0.002);
        track.Add(i, low * static_cast<float>(1.6 * rise * std::exp(-t / 0.2)));
    }
    // The clang of bent metal.
    const double clang[][3] = {
        {523, 0.25, 0.35}, {1187, 0.2, 0.25}, {1759, 0.15, 0.2}, {2433, 0.1, 0.15}, {3371, 0.08, 0.1}};
    for (const auto& c : clang)
        track.Partial(0.005, 1.09, c[0], static_cast<float>(c[1]), c[2]);
    // Debris settling: small bright grains, fewer and quieter as it ends.
    for (int i = 0; i < 14; ++i) {
        const double at = 0.12 + 0.68 * (i / 14.0) + noise.Uniform(0.0f, 0.04f);
        const auto level = static_cast<float>(0.25 * (1.0 - i / 16.0));
        track.NoiseBurst(noise, at, 0.03, level, 0.006, 7000.0);
        track.Partial(at, 0.05, noise.Uniform(2200.0f, 4800.0f), level * 0.4f, 0.012);
    }
    return track.Finish("crash", 0.75f);
}

AudioClipPtr MakeWhoosh() {
    constexpr double seconds = 0.45;
    Track track(seconds, false);
    Noise noise(67);
    // Two band-passes of noise sweeping up and back down, as air rushing past.
    float low1 = 0.0f, band1 = 0.0f, low2 = 0.0f, band2 = 0.0f;
    for (long i = 0; i < track.size(); ++i) {
        const double u = static_cast<double>(i) / track.size();
        const double swell = std::pow(std::sin(kPi * u), 2.0);
        const double centre = 400.0 + 2600.0 * std::pow(std::sin(kPi * std::pow(u, 0.8)), 2.0);
        const auto f1 = static_cast<float>(2.0 * std::sin(kPi * centre / kRate));
        const auto f2 = static_cast<float>(2.0 * std::sin(kPi * centre * 1.9 / kRate));
        const float x = noise.Next();
        low1 += f1 * band1;
        band1 += f1 * (x - low1 - 0.6f * band1);
        low2 += f2 * band2;
        band2 += f2 * (x - low2 - 0.8f * band2);
        track.Add(i, static_cast<float>(swell) * (band1 + 0.4f * band2));
    }
    return track.Finish("whoosh", 0.5f);
}

// The motor: a steady tone the game loops and retunes with the tram's speed. Every partial makes whole
// cycles in the loop, so it joins without a seam; a slow throb keeps it from sounding like a test tone.
AudioClipPtr MakeHum() {
    constexpr double seconds = 0.5;
    constexpr double base = 110.0;  // 55 cycles in the loop
    Track track(seconds, true);
    struct P {
        double ratio;
        float level;
    };
    for (long i = 0; i < track.size(); ++i) {
        const double t = static_cast<double>(i) / kRate;
        const double throb = 0.85 + 0.15 * std::cos(kTau * 8.0 * t);
        double v = 0.0;
        for (P p : {P{1.0, 1.0f}, P{2.0, 0.55f}, P{3.0, 0.35f}, P{4.0, 0.2f}, P{6.0, 0.12f}})
            v += p.level * std::cos(kTau * base * p.ratio * t);  // cosines: the loop joins where all are flat
        v += 0.18 * std::cos(kTau * base * 7.0 * t);             // the electric whine on top
        track.Add(i, static_cast<float>(v * throb));
    }
    return track.Finish("hum", 0.5f);
}

// Steel on steel as the brakes bite: a high wavering tone over a hiss, fading as the tram slows.
AudioClipPtr MakeSqueal() {
    static const Wavetable screech{1.0f, 0.1f, 0.45f, 0.05f, 0.2f};
    const Instrument brake{&screech, 0.04, 0.5, 0.45, 0.25, 0.012, 7.0, 0.05};
    Track track(1.0, false);
    Noise noise(89);
    track.Note(brake, 0.0, 0.6, 2350.0, 0.7f);
    track.Note(brake, 0.02, 0.55, 3420.0, 0.3f);
    track.NoiseBurst(noise, 0.0, 0.8, 0.25f, 0.35, 5000.0);
    return track.Finish("squeal", 0.45f);
}

// A level crossing's bell: the same strike again and again while a train comes.
AudioClipPtr MakeCrossing() {
    Track track(1.6, false);
    Noise noise(97);
    for (int i = 0; i < 5; ++i)
        Strike(track, noise, 0.3 * i, Midi(79), i == 0 ? 1.0f : 0.85f);  // G5
    return track.Finish("crossing", 0.55f);
}

AudioClipPtr MakeMusic() {
    constexpr double beat = 0.5;  // 120 bpm
    constexpr double eighth = beat / 2.0;
    constexpr double bar = 4.0 * beat;
    constexpr int bars = 8;
    Track track(bars * bar, true);
    Noise noise(79);

    static const Wavetable sine{1.0f};
    static const Wavetable leadWave{1.0f, 0.25f, 0.35f, 0.08f, 0.15f, 0.04f, 0.08f};
    static const Wavetable pluckWave{1.0f, 0.5f, 0.3f, 0.2f, 0.12f, 0.08f};
    static const Wavetable bassWave{1.0f, 0.6f, 0.35f, 0.2f, 0.1f};  // overtones carry it on small speakers
    const Instrument lead{&leadWave, 0.012, 0.3, 0.6, 0.08, 0.004, 5.5, 0.15};
    const Instrument pluck{&pluckWave, 0.004, 0.09, 0.15, 0.05};
    const Instrument bass{&bassWave, 0.006, 0.2, 0.4, 0.06};

    // C, G, Am, F, twice: each bar's bass root and its chord voiced near middle C.
    struct Chord {
        int root;
        int notes[3];
    };
    const Chord chords[4] = {{36, {60, 64, 67}}, {43, {59, 62, 67}}, {45, {57, 60, 64}}, {41, {57, 60, 65}}};
    // The tune: bar, start and length in eighths, note.
    struct Tone {
        int bar, at, length, note;
    };
    const Tone tune[] = {
        {0, 0, 2, 76}, {0, 2, 2, 79}, {0, 4, 3, 84}, {0, 7, 1, 79},                 // E G C' G
        {1, 0, 2, 74}, {1, 2, 2, 79}, {1, 4, 2, 83}, {1, 6, 2, 81},                 // D G B A
        {2, 0, 2, 84}, {2, 2, 1, 83}, {2, 3, 1, 81}, {2, 4, 4, 76},                 // C' B A E
        {3, 0, 2, 77}, {3, 2, 2, 81}, {3, 4, 2, 79}, {3, 6, 2, 76},                 // F A G E
        {4, 0, 1, 76}, {4, 1, 1, 76}, {4, 2, 2, 79}, {4, 4, 2, 84}, {4, 6, 2, 86},  // E E G C' D'
        {5, 0, 3, 83}, {5, 3, 1, 81}, {5, 4, 4, 79},                                // B A G
        {6, 0, 2, 81}, {6, 2, 2, 84}, {6, 4, 2, 88}, {6, 6, 2, 86},                 // A C' E' D'
        {7, 0, 2, 84}, {7, 2, 2, 81}, {7, 4, 4, 79},                                // C' A G
    };

    for (int b = 0; b < bars; ++b) {
        const Chord& chord = chords[b % 4];
        const double start = b * bar;
        // Bass bounces root, fifth, octave, fifth.
        const int walk[4] = {0, 7, 12, 7};
        for (int q = 0; q < 4; ++q)
            track.Note(bass, start + q * beat, 0.4, Midi(chord.root + walk[q]), 0.3f);
        // Chord stabs on the off-beats.
        for (int e = 1; e < 8; e += 2)
            for (int note : chord.notes)
                track.Note(pluck, start + e * eighth, 0.16, Midi(note), 0.1f);
        // Drums: kick on one and three, snare on two and four, a hat on every off-beat.
        for (int q = 0; q < 4; ++q) {
            const double at = start + q * beat;
            if (q % 2 == 0) {
                // A kick: a sine that falls from 150 Hz to 55 Hz as it fades.
                double phase = 0.0, sweep = 1.0, body = 1.0;
                const double sweepFade = Decay(0.03), bodyFade = Decay(0.09);
                for (long i = 0; i < Frames(0.3); ++i, sweep *= sweepFade, body *= bodyFade) {
                    phase += (55.0 + 95.0 * sweep) / kRate;
                    if (phase >= 1.0) phase -= 1.0;
                    track.Add(Frames(at) + i, static_cast<float>(0.3 * sine(phase) * body));
                }
            } else {
                track.NoiseBurst(noise, at, 0.2, 0.22f, 0.06, 5000.0);
                track.Partial(at, 0.15, 190.0, 0.18f, 0.05);
            }
        }
        for (int e = 1; e < 8; e += 2) {
            // A hat: the noise left after taking out its lows.
            const long first = Frames(start + e * eighth);
            float low = 0.0f;
            double envelope = 0.06;
            const double fade = Decay(0.02);
            for (long i = 0; i < Frames(0.06); ++i, envelope *= fade) {
                const float x = noise.Next();
                low += 0.3f * (x - low);
                track.Add(first + i, (x - low) * static_cast<float>(envelope));
            }
        }
    }
    for (const Tone& t : tune)
        track.Note(lead, t.bar * bar + t.at * eighth, t.length * eighth - 0.03, Midi(t.note), 0.3f);
    // A glockenspiel run into the next phrase at the end of every fourth bar; the last one runs over the
    // loop's end, into its start.
    for (int b : {3, 7})
        for (int i = 0; i < 4; ++i) {
            const int run[] = {84, 88, 91, 96};
            const double at = b * bar + 3.5 * beat + i * eighth / 2.0;
            track.Partial(at, 0.6, Midi(run[i]), 0.08f, 0.15);
            track.Partial(at, 0.3, Midi(run[i]) * 4.0, 0.015f, 0.04);
        }
    return track.Finish("music", 0.6f);
}

struct Entry {
    const char* name;
    AudioClipPtr (*make)();
};
constexpr Entry kClips[] = {{"click", MakeClick},   {"tick", MakeTick},        {"coin", MakeCoin},
                            {"bell", MakeBell},     {"win", MakeWin},          {"crash", MakeCrash},
                            {"whoosh", MakeWhoosh}, {"music", MakeMusic},      {"hum", MakeHum},
                            {"squeal", MakeSqueal}, {"crossing", MakeCrossing}};

}  // namespace

const std::vector<std::string>& SynthClipNames() {
    static const std::vector<std::string> names = [] {
        std::vector<std::string> list;
        for (const Entry& e : kClips)
            list.emplace_back(e.name);
        return list;
    }();
    return names;
}

namespace {

// Each clip is made once, by whichever thread asks first; one asking for another clip meanwhile does
// not wait for it.
struct Made {
    std::once_flag once;
    AudioClipPtr clip;
};
std::array<Made, std::size(kClips)>& MadeClips() {
    static std::array<Made, std::size(kClips)> made;
    return made;
}

}  // namespace

AudioClipPtr SynthClip(std::string_view name) {
    for (size_t i = 0; i < std::size(kClips); ++i) {
        if (name != kClips[i].name) continue;
        Made& made = MadeClips()[i];
        std::call_once(made.once, [&] { made.clip = kClips[i].make(); });
        return made.clip;
    }
    std::string known;
    for (const Entry& e : kClips)
        known += std::string(known.empty() ? "" : ", ") + e.name;
    throw std::invalid_argument("no built-in sound named '" + std::string(name) + "' (known: " + known + ")");
}

SynthClipsAhead::SynthClipsAhead()
    : thread_([] {
          for (const Entry& e : kClips)
              SynthClip(e.name);
      }) {}

SynthClipsAhead::~SynthClipsAhead() {
    thread_.join();
}

}  // namespace content
