/*
 * Tests the mixer without a sound card: each test builds a World, starts sounds on AudioSource
 * components and pulls frames by hand to compare them with clips of known samples. Starting a
 * sound takes effect at the next pull, while later changes to volume or mute are expected after
 * world.Step and may glide in, so the tests step, pull past the glide and then look at the last
 * frame. The final test pulls the shared AudioStream from a second thread, even after the World is
 * gone.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <functional>
#include <nlohmann/json.hpp>
#include <string>
#include <thread>
#include <vector>

#include <unistd.h>

#include "platform/audio/audio_mixer.h"
#include "platform/audio/audio_source.h"
#include "platform/core/log.h"
#include "platform/scene/world.h"
#include "tests/platform/audio/audio_test_clips.h"

namespace platform {
namespace {

using audio_test::Constant;
using audio_test::Ramp;

constexpr float kExact = 1e-6f;  // single-precision products of a handful of factors

// Pulls `frames` from the world's mixer; left and right of frame i at [2i] and [2i + 1].
std::vector<float> Pull(World& world, int frames) {
    // Each call moves the playing sounds on by this many frames, so successive pulls in a test
    // continue one another.
    std::vector<float> out(static_cast<size_t>(frames) * 2);
    world.System<AudioMixer>().Mix(out.data(), frames);
    return out;
}

AudioSource& MakeSource(World& world, const char* name = "speaker") {
    return world.CreateObject(name).AddComponent<AudioSource>();
}

TEST(AudioMixer, LevelIsVolumeTimesScaleSummedOverOverlappingOneShots) {
    struct Case {
        float volume;
        bool mute;
        int shots;
        float scale;
        float expected;
    };
    // The expected level is 0.2 × volume × scale × shots, or 0 when muted: the fourth case gives
    // 0.2 × 0.5 × 0.5 × 2 = 0.1.
    for (const Case& c : std::vector<Case>{{1.0f, false, 1, 1.0f, 0.2f},
                                           {0.5f, false, 1, 1.0f, 0.1f},
                                           {1.0f, false, 3, 1.0f, 0.6f},
                                           {0.5f, false, 2, 0.5f, 0.1f},
                                           {1.0f, true, 3, 1.0f, 0.0f},
                                           {1.7f, false, 1, 1.0f, 0.2f},   // volume clamps to 1
                                           {-1.0f, false, 1, 1.0f, 0.0f},  // and to 0
                                           {1.0f, false, 1, 0.0f, 0.0f}}) {
        World world;
        AudioSource& source = MakeSource(world);
        source.volume = c.volume;
        source.mute = c.mute;
        const auto clip = Constant(0.2f);
        for (int i = 0; i < c.shots; ++i)
            source.PlayOneShot(clip, c.scale);
        // The clip is 4800 frames long, so no shot ends within these 256. No Step is needed, as a
        // new sound starts at its source's current volume, without a glide from silence.
        const auto out = Pull(world, 256);
        for (int i : {0, 255})
            for (int channel : {0, 1})
                EXPECT_NEAR(out[2 * i + channel], c.expected, kExact)
                    << "volume " << c.volume << (c.mute ? " muted" : "") << ", " << c.shots << " × "
                    << c.scale;
    }
}

TEST(AudioMixer, VolumeAndMuteReachAPlayingSoundAfterTheFrameAndMutingKeepsItPlaying) {
    World world;
    AudioSource& music = MakeSource(world, "music");
    music.clip = Constant(0.2f, 48000);
    music.loop = true;
    music.Play();
    EXPECT_NEAR(Pull(world, 256)[0], 0.2f, kExact);

    music.volume = 0.25f;
    // Step carries the changed field to the voice that is already playing.
    world.Step(0.02f);
    // The change glides over at most AudioStream::kGlideFrames.
    auto out = Pull(world, 512);
    // The first frame must still be above the target of 0.2 × 0.25 = 0.05, which shows a glide
    // instead of a jump; by frame 511 it has to be over.
    EXPECT_GT(out[0], 0.05f);
    EXPECT_NEAR(out[2 * 511], 0.05f, kExact);

    music.mute = true;
    world.Step(0.02f);
    out = Pull(world, 512);
    // Muting must end in exact silence, not just a very low level, while the loop keeps its place
    // as playing.
    EXPECT_EQ(out[2 * 511], 0.0f);
    EXPECT_TRUE(music.isPlaying());

    music.mute = false;
    world.Step(0.02f);
    EXPECT_NEAR(Pull(world, 512)[2 * 511], 0.05f, kExact);
}

TEST(AudioMixer, ClipsPlayAtTheirRateAndPitchAndLoopsWrapWithoutAGap) {
    constexpr long kFrames = 100;
    struct Case {
        const char* name;
        bool loop;
        float pitch;
        int rate;
        // Gives the sample due at an output frame, or NAN where the test makes no claim.
        std::function<float(const std::vector<float>& clip, int frame)> expected;
        bool playingAfter;
    };
    // At 48000 Hz and pitch 1, one clip frame fills one output frame. Pitch 2 skips every second
    // clip frame, so the 100 frames are over after 50; a 24 kHz clip stretches to 200, with clip
    // frame i / 2 landing on even i.
    const std::vector<Case> cases{
        {"loop", true, 1.0f, 48000, [](auto& d, int i) { return d[i % kFrames]; }, true},
        {"once", false, 1.0f, 48000, [](auto& d, int i) { return i < kFrames ? d[i] : 0.0f; }, false},
        {"pitch 2", false, 2.0f, 48000, [](auto& d, int i) { return i < kFrames / 2 ? d[2 * i] : 0.0f; },
         false},
        {"24 kHz clip", false, 1.0f, 24000,
         [](auto& d, int i) { return i % 2 ? NAN : (i < 2 * kFrames ? d[i / 2] : 0.0f); }, false},
    };
    for (const Case& c : cases) {
        World world;
        AudioSource& source = MakeSource(world);
        source.clip = Ramp(kFrames, 0.5f, c.rate);
        source.loop = c.loop;
        source.pitch = c.pitch;
        source.Play();
        // 250 frames outlast the slowest single play, 200 frames, and take the loop through two
        // and a half rounds.
        const auto out = Pull(world, 250);
        for (int i = 0; i < 250; ++i) {
            const float expected = c.expected(source.clip->data(), i);
            if (std::isnan(expected)) continue;  // between two frames of a slower clip
            ASSERT_NEAR(out[2 * i], expected, kExact) << c.name << ", frame " << i;
        }
        EXPECT_EQ(source.isPlaying(), c.playingAfter) << c.name;
    }
}

// The one-shot lasts 48000 frames, longer than the pulls of this test together, so its 0.2 stays
// in the sums to the end.
TEST(AudioMixer, StopEndsThePlayedClipButNotTheOneShotsOnTop) {
    World world;
    AudioSource& source = MakeSource(world);
    source.clip = Constant(0.1f, 48000);
    source.loop = true;
    source.Play();
    source.PlayOneShot(Constant(0.2f, 48000));
    EXPECT_NEAR(Pull(world, 256)[0], 0.3f, kExact);

    source.Stop();
    EXPECT_FALSE(source.isPlaying());
    // The stopped clip may fade, so the check waits for the last frame, where the one-shot's 0.2
    // is left alone.
    EXPECT_NEAR(Pull(world, 512)[2 * 511], 0.2f, kExact);

    // Play again starts the clip from its beginning, in place of the one before.
    source.clip = Ramp(1000);
    source.Play();
    // Moves the ramp to frame 500 so that a restart can be told from a resume. After Play, frame
    // 299 holds 0.5 × 299 / 1000 = 0.1495; carrying on would give frame 799, about 0.4.
    Pull(world, 500);
    source.Play();
    EXPECT_TRUE(source.isPlaying());
    EXPECT_NEAR(Pull(world, 300)[2 * 299], 0.2f + source.clip->data()[299], kExact);
}

TEST(AudioMixer, ASourceThatIsGoneOrSwitchedOffStopsContributing) {
    struct Case {
        const char* name;
        std::function<void(GameObject&, AudioSource&)> silence;
    };
    for (const Case& c : std::vector<Case>{
             {"destroyed", [](GameObject&o, AudioSource&) { o.world().Destroy(o); }},
             {"deactivated", [](GameObject&o, AudioSource&) { o.SetActive(false); }},
             {"disabled", [](GameObject&, AudioSource&s) { s.SetEnabled(false); }},
         }) {
        World world;
        GameObject& object = world.CreateObject("horn");
        AudioSource& source = object.AddComponent<AudioSource>();
        source.clip = Constant(0.2f, 48000);
        source.loop = true;
        source.Play();
        source.PlayOneShot(Constant(0.3f, 48000));
        EXPECT_NEAR(Pull(world, 64)[0], 0.5f, kExact) << c.name;

        // The object and source are not used after this call, because one of the cases destroys
        // them.
        c.silence(object, source);
        world.Step(0.02f);
        // Lets the fade run out first, so that the next pull can demand exact zeros. The voice
        // count then shows that the voices were released and not merely turned down.
        Pull(world, AudioStream::kGlideFrames);
        const auto out = Pull(world, 256);
        for (float sample : out)
            ASSERT_EQ(sample, 0.0f) << c.name;
        EXPECT_EQ(world.System<AudioMixer>().activeVoiceCount(), 0) << c.name;
    }
}

TEST(AudioMixer, PlayOnAwakePlaysTheClipWhenTheSceneWakesAndAgainWhenReEnabled) {
    World world;
    Ref<AudioSource> music, silent;
    // Handles that outlive the Build callback, so the sources can be checked after waking.
    world.Build([&] {
        music = world.CreateObject("music").AddComponent<AudioSource>().Self();
        // The clip is set after AddComponent, so waking has to wait until the callback has filled
        // in the source. playOnAwake is left alone here and must therefore default to true.
        music->clip = Constant(0.2f, 48000);
        silent = world.CreateObject("quiet").AddComponent<AudioSource>().Self();
        silent->clip = Constant(0.2f, 48000);
        silent->playOnAwake = false;
    });
    EXPECT_TRUE(music->isPlaying());
    EXPECT_FALSE(silent->isPlaying());

    music->gameObject().SetActive(false);
    // Deactivating counts as stopped at once, with no Step in between.
    EXPECT_FALSE(music->isPlaying());
    music->gameObject().SetActive(true);
    EXPECT_TRUE(music->isPlaying());
}

TEST(AudioMixer, ADisabledSourcePlaysNothingAndAOneShotWithoutAClipIsAnError) {
    World world;
    AudioSource& source = MakeSource(world, "ClickSound");
    source.SetEnabled(false);
    LogCapture log;
    // Playing on a disabled source is logged under its object's name and stays silent; the missing
    // clip below is a caller's error and throws.
    source.PlayOneShot(Constant(0.2f, 480, "click"));
    EXPECT_TRUE(log.Contains("'ClickSound'")) << log.Text();
    EXPECT_EQ(Pull(world, 16)[0], 0.0f);

    source.SetEnabled(true);
    try {
        source.PlayOneShot(nullptr);
        FAIL() << "expected an error";
    } catch (const std::invalid_argument& error) {
        EXPECT_NE(std::string(error.what()).find("'ClickSound'"), std::string::npos) << error.what();
    }
}

TEST(AudioMixer, LoudMixesBendTowardsButNeverPastFullScale) {
    float previous = 0.0f;
    // Plain sums would be 1, 2, 4 and 8. The output must still rise from one to the next yet stay
    // below 1, so a hard clip at full scale would fail.
    for (int shots : {2, 4, 8, 16}) {
        World world;
        AudioSource& source = MakeSource(world);
        for (int i = 0; i < shots; ++i)
            source.PlayOneShot(Constant(0.5f));
        const float level = Pull(world, 8)[0];
        EXPECT_GT(level, previous) << shots;
        EXPECT_LT(level, 1.0f) << shots;
        previous = level;
    }
    EXPECT_GT(previous, 0.95f);
}

TEST(AudioMixer, WithNothingPullingTheNewestOneShotsAndThePlayedClipsKeepTheirVoices) {
    World world;  // as a headless run: no device
    AudioSource& music = MakeSource(world, "music");
    music.clip = Constant(0.1f, 48000);
    music.loop = true;
    music.Play();
    AudioSource& effects = MakeSource(world, "effects");
    // Nothing pulls during this loop, so no shot can finish and free its voice; the later ones
    // have to push out earlier ones.
    for (int i = 0; i < 3 * AudioStream::kMaxVoices; ++i)
        effects.PlayOneShot(Constant(0.01f));
    EXPECT_TRUE(music.isPlaying());
    EXPECT_EQ(world.System<AudioMixer>().activeVoiceCount(), AudioStream::kMaxVoices);
    // Music keeps one voice and the effects share the rest. The tolerance is wider than kExact
    // because many more rounded terms are added.
    EXPECT_NEAR(Pull(world, 1)[0], 0.1f + 0.01f * (AudioStream::kMaxVoices - 1), 1e-5f);
}

TEST(AudioMixer, EveryStartedSoundIsTracedWithItsClipAndHeardVolume) {
    const auto path = std::filesystem::temp_directory_path() /
                      ("tram-audio-trace-" + std::to_string(::getpid()) + ".jsonl");
    {
        // The inner scope destroys the World, and its trace with it, before the file is read.
        World world;
        ASSERT_TRUE(world.trace().Open(path.string()));
        AudioSource& sound = MakeSource(world, "ClickSound");
        sound.volume = 0.5f;
        sound.PlayOneShot(Constant(0.2f, 480, "win"));
        // Changed without a Step, yet the next sound must be traced with it: "crash" has volume 0
        // despite its scale of 0.5, and "music" is back at 0.5.
        sound.mute = true;
        sound.PlayOneShot(Constant(0.2f, 480, "crash"), 0.5f);
        sound.clip = Constant(0.2f, 480, "music");
        sound.mute = false;
        sound.Play();
    }
    std::ifstream in(path);
    std::vector<nlohmann::json> events;
    for (std::string line; std::getline(in, line);)
        events.push_back(nlohmann::json::parse(line));
    std::filesystem::remove(path);
    // Stops here on a wrong count, since the loop below indexes three events.
    ASSERT_EQ(events.size(), 3u);
    const char* clips[] = {"win", "crash", "music"};
    const float volumes[] = {0.5f, 0.0f, 0.5f};
    for (size_t i = 0; i < 3; ++i) {
        EXPECT_EQ(events[i]["event"], "sound");
        EXPECT_EQ(events[i]["clip"], clips[i]);
        EXPECT_EQ(events[i]["source"], "ClickSound");
        EXPECT_FLOAT_EQ(events[i]["volume"].get<float>(), volumes[i]);
    }
}

// The main thread starts, changes and stops sounds while another thread pulls, as the device's does.
// Run under ThreadSanitizer this proves the hand-off; anywhere it proves the mix stays sane.
TEST(AudioMixer, APullingThreadAndTheMainThreadShareTheMixSafely) {
    // The stream and the flags are declared outside the World's scope because the puller uses them
    // until it is joined.
    std::shared_ptr<AudioStream> stream;
    std::atomic<bool> done{false};
    std::atomic<bool> sane{true};
    std::atomic<long> pulls{0};
    std::thread puller;
    {
        World world;
        stream = world.System<AudioMixer>().stream();
        puller = std::thread([&] {
            std::vector<float> out(2 * 128);
            while (!done.load()) {
                stream->Mix(out.data(), 128);
                // Written as a negated "less than" so that NaN, which fails every comparison, also
                // counts as insane.
                for (float sample : out)
                    if (!(std::fabs(sample) < 1.0f)) sane = false;
                pulls.fetch_add(1);
            }
        });
        const auto loop = Constant(0.3f, 2400, "loop");
        const auto shot = Ramp(960);
        std::vector<Ref<AudioSource>> sources;
        for (int frame = 0; frame < 400; ++frame) {
            // A new source joins every third frame; those from even frames loop, the others run
            // out by themselves.
            if (frame % 3 == 0) {
                AudioSource& source = MakeSource(world);
                source.clip = loop;
                source.loop = frame % 2 == 0;
                source.Play();
                sources.push_back(source.Self());
            }
            for (auto& source : sources) {
                if (!source) continue;
                source->volume = static_cast<float>(frame % 10) / 10.0f;
                source->mute = frame % 7 == 0;
                source->PlayOneShot(shot, 0.5f);
                if (frame % 5 == 0) source->Stop();
                if (frame % 4 == 0) source->Play();
                (void)source->isPlaying();
            }
            // The remainder keeps the index in range as the list grows and shrinks. The erase
            // below has dropped dead handles from earlier frames, so the one picked can be
            // dereferenced.
            if (frame % 11 == 0 && !sources.empty())
                world.Destroy(sources[frame % sources.size()]->gameObject());
            world.Step(0.02f);
            std::erase_if(sources, [](const Ref<AudioSource>& s) { return !s; });
            // The short sleeps give the puller time to mix between bursts of changes.
            if (frame % 50 == 0) std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
    }
    // The World is gone; the stream, held as a device holds it, glides out and falls silent.
    const long before = pulls.load();
    // A pull may be under way when the World dies, so of these eight at least seven run wholly
    // afterwards: 7 × 128 = 896 frames for the glide. The puller must still be running here, or
    // the wait would not end.
    while (pulls.load() < before + 8)
        std::this_thread::yield();
    done = true;
    puller.join();
    // Filled with 1 so that zeros prove Mix wrote the buffer. The puller has been joined, so this
    // thread is now alone in pulling.
    std::vector<float> out(2 * 64, 1.0f);
    stream->Mix(out.data(), 64);
    for (float sample : out)
        EXPECT_EQ(sample, 0.0f);
    EXPECT_TRUE(sane.load());
}

}  // namespace
}  // namespace platform
