/*
 * Opens an AudioDevice under two SDL driver names that give no audible output and checks that it
 * stays closed, logs this once and leaves the world's mixer usable by hand.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "platform/audio/audio_source.h"
#include "platform/backend/sdl/audio_device.h"
#include "platform/core/log.h"
#include "platform/scene/world.h"

namespace platform {
namespace {

TEST(AudioDevice, WithoutAnOutputTheGameRunsSilentAndSaysSoOnce) {
    for (const char* driver : {"dummy", "no-such-driver"}) {
        ::setenv("SDL_AUDIODRIVER", driver, 1);
        World world;
        LogCapture log;
        {
            AudioDevice device(world.System<AudioMixer>());
            EXPECT_FALSE(device.isOpen()) << driver;
            device.SetPaused(true);  // harmless without an output
            // The mixer goes on working, for a test or a later device to pull.
            AudioSource& source = world.CreateObject("music").AddComponent<AudioSource>();
            source.clip = std::make_shared<const AudioClip>("tone", 1, 48000, std::vector<float>(480, 0.25f));
            source.Play();
            // One stereo frame takes two floats.
            float out[2];
            world.System<AudioMixer>().Mix(out, 1);
            EXPECT_FLOAT_EQ(out[0], 0.25f) << driver;
        }
        // Counted after the device's scope ends, so a second message from its destructor would
        // fail the test as well.
        EXPECT_EQ(log.Count("audio:"), 1) << log.Text();
        EXPECT_TRUE(log.Contains("runs silent")) << log.Text();
    }
    ::unsetenv("SDL_AUDIODRIVER");
}

}  // namespace
}  // namespace platform
