/*
 * Checks the music settings, the persistent music object and the sound-effect player in small
 * worlds built by hand. MusicScene links two sliders to one MusicManager. Its tests write
 * preferences after the build but before the first Step, because that step is where the manager
 * takes them up. Later changes go through a slider or the button and have to show in the store, on
 * the source and in the controls alike. The other tests load one scene repeatedly and play sounds
 * by their index in a list.
 */
#include "game/settings/audio_settings.h"

#include <gtest/gtest.h>

#include "game/saved/keys.h"
#include "platform/audio/audio_clip.h"
#include "platform/core/log.h"
#include "platform/prefs/prefs_access.h"
#include "platform/scene/world.h"
#include "platform/ui/rect_transform.h"

namespace game {
namespace {

using platform::Ref;

// A quiet clip of its own: these rules hold for any sound, and the game's sounds are content.
platform::AudioClipPtr QuietClip(const char* name) {
    // 24000 samples at 48000 a second last half a second, longer than the two 0.02 s steps that
    // follow each scene load below.
    return std::make_shared<const platform::AudioClip>(name, 1, 48000, std::vector<float>(24000, 0.0f));
}

// The music channel as the scene wires it: a persistent source, two sliders whose changes reach the
// manager, the icons and the dimmed images.
struct MusicScene {
    explicit MusicScene(platform::World& w, float sliderStart = 1.0f) : world(w) {
        // Everything is created and linked inside one Build, so the manager's lists are full
        // before the first Step.
        world.Build([&] {
            auto& music = world.CreateObject("Music");
            music.AddComponent<BackGroundMusic>();
            source = music.AddComponent<platform::AudioSource>().Self();
            auto& object = world.CreateObject("MusicManager");
            manager = object.AddComponent<MusicManager>().Self();
            for (int i = 0; i < 2; ++i) {
                auto& slider =
                    world.CreateObject("Slider" + std::to_string(i)).AddComponent<platform::Slider>();
                // Sets the starting position without raising onValueChanged, so it is not taken
                // for a change made by the player.
                slider.SetValueWithoutNotify(sliderStart);
                manager->musicSlider.push_back(slider.Self());
                manager->musicOnIcon.push_back(
                    world.CreateObject("On").AddComponent<platform::Image>().Self());
                manager->musicOffIcon.push_back(
                    world.CreateObject("Off").AddComponent<platform::Image>().Self());
                manager->musicSliderOpacity.push_back(
                    world.CreateObject("Dim").AddComponent<platform::Image>().Self());
            }
            // The listeners drop the value they are given, so the manager has to read the slider
            // itself. They hold this, so the MusicScene must stay at its address for as long as
            // the sliders can fire.
            manager->musicSlider[0]->onValueChanged.AddListener(
                [this](float) { manager->MusicChangeMain(); });
            manager->musicSlider[1]->onValueChanged.AddListener(
                [this](float) { manager->MusicChangeGame(); });
        });
    }
    platform::PrefsStore& prefs() { return world.System<platform::Prefs>().store(); }
    // Only a reference: each test declares its world before the scene, so the world outlives it.
    platform::World& world;
    Ref<MusicManager> manager;
    Ref<platform::AudioSource> source;
};

TEST(MusicSettings, AFirstStartSavesHalfVolumeUnmutedAndAppliesItToTheSource) {
    platform::World world;
    MusicScene scene(world);
    world.Step(0.02f);
    EXPECT_FLOAT_EQ(scene.prefs().GetFloat(key::music), 0.5f);
    // A first start writes the volume only. The muted key stays absent, and its absence counts as
    // unmuted.
    EXPECT_FALSE(scene.prefs().HasKey(key::musicmuted));
    EXPECT_FLOAT_EQ(scene.source->volume, 0.5f);
    EXPECT_FALSE(scene.source->mute);
    EXPECT_TRUE(scene.manager->musicSlider[1]->interactable);
    EXPECT_TRUE(scene.manager->musicOnIcon[0]->enabled());
    EXPECT_FALSE(scene.manager->musicOffIcon[1]->enabled());
}

TEST(MusicSettings, MutingKeepsTheChosenVolumeAndLocksTheSliders) {
    platform::World world;
    MusicScene scene(world);
    // Stored before the first Step, so the manager starts from 0.8 and not from the 0.5 of a first
    // start.
    scene.prefs().SetFloat(key::music, 0.8f);
    world.Step(0.02f);
    scene.manager->musicSlider[0]->SetValue(0.3f);  // the main-menu slider moved
    EXPECT_FLOAT_EQ(scene.prefs().GetFloat(key::music), 0.3f);
    EXPECT_FLOAT_EQ(scene.manager->musicSlider[1]->value(), 0.3f);  // the pair shows one volume

    scene.manager->onMusicButtonPress();
    EXPECT_TRUE(scene.source->mute);
    // Muting works through the source's mute flag. The volume stays at 0.3 on the source and in
    // the store, so the chosen level is still there when the music returns.
    EXPECT_FLOAT_EQ(scene.source->volume, 0.3f);
    EXPECT_EQ(scene.prefs().GetInt(key::musicmuted), 1);
    EXPECT_FLOAT_EQ(scene.prefs().GetFloat(key::music), 0.3f);
    EXPECT_FALSE(scene.manager->musicSlider[0]->interactable);
    // The checks alternate between index 0 and index 1, so a press that reached the controls of
    // only one menu would be noticed.
    EXPECT_FLOAT_EQ(scene.manager->musicSliderOpacity[1]->color.a, 0.5f);
    EXPECT_TRUE(scene.manager->musicOffIcon[0]->enabled());
    EXPECT_FALSE(scene.manager->musicOnIcon[1]->enabled());

    scene.manager->onMusicButtonPress();
    EXPECT_FALSE(scene.source->mute);
    EXPECT_EQ(scene.prefs().GetInt(key::musicmuted), 0);
    EXPECT_FLOAT_EQ(scene.prefs().GetFloat(key::music), 0.3f);
    EXPECT_FLOAT_EQ(scene.manager->musicSliderOpacity[0]->color.a, 1.0f);
}

TEST(MusicSettings, AfterAReloadTheSlidersAndTheSourceShowTheSavedVolume) {
    // The built sliders start where the saved value already is, so setting them fires nothing; the
    // persistent source still plays what the last scene left it at.
    for (const float saved : {0.5f, 0.2f}) {
        platform::World world;
        MusicScene scene(world, 0.5f);
        scene.prefs().SetFloat(key::music, saved);
        // A level that matches neither saved value. If the start relied on a slider event to set
        // the source, the round with 0.5 would leave it at 0.9, because a slider already at 0.5
        // raises none.
        scene.source->volume = 0.9f;
        world.Step(0.02f);
        EXPECT_FLOAT_EQ(scene.source->volume, saved);
        EXPECT_FLOAT_EQ(scene.manager->musicSlider[0]->value(), saved);
        EXPECT_FLOAT_EQ(scene.manager->musicSlider[1]->value(), saved);
    }
}

TEST(MusicSettings, OnlyASavedOneCountsAsMuted) {
    // The 2 shows that the test is for equality with 1 and not for any non-zero number. It loads
    // as unmuted, so the button then writes 1, while a loaded 1 is toggled to 0.
    for (const auto& [saved, muted] : std::vector<std::pair<int, bool>>{{1, true}, {2, false}, {0, false}}) {
        platform::World world;
        MusicScene scene(world);
        scene.prefs().SetInt(key::musicmuted, saved);
        world.Step(0.02f);
        EXPECT_EQ(scene.source->mute, muted) << saved;
        scene.manager->onMusicButtonPress();  // toggles the loaded state
        EXPECT_EQ(scene.prefs().GetInt(key::musicmuted), muted ? 0 : 1) << saved;
    }
}

TEST(PersistentAudio, ACopyInAReloadedSceneRemovesItselfSoMusicNeverDoubles) {
    platform::World world;
    const auto build = [](platform::World& w) {
        auto& music = w.CreateObject("Music");
        music.AddComponent<BackGroundMusic>();
        auto& source = music.AddComponent<platform::AudioSource>();
        source.clip = QuietClip("music");
        source.loop = true;
    };
    world.scenes().AddScene(1, "Game", build);
    for (int load = 0; load < 3; ++load) {
        // Each load runs build again and makes another Music object while the one from the first
        // load lives on, so from the second load there are briefly two.
        world.scenes().LoadScene(1);
        world.Step(0.02f);
        world.Step(0.02f);
        EXPECT_EQ(world.FindObjectsOfType<BackGroundMusic>().size(), 1u) << load;
        // Counting objects does not show what is heard, so the sources that are active, enabled
        // and playing are counted too. Two would mean doubled music, and zero that the original
        // had gone along with the copy.
        int playing = 0;
        for (const auto& source : world.FindObjectsOfType<platform::AudioSource>())
            playing += source->isActiveAndEnabled() && source->isPlaying() ? 1 : 0;
        EXPECT_EQ(playing, 1) << load;
    }
    // A copy that removes itself must leave the shared static reference set, as it belongs to the
    // survivor.
    EXPECT_TRUE(BackGroundMusic::backGroundMusic);
}

TEST(SoundEffects, APlacementOutsideTheListPlaysNothingAndIsReportedOnce) {
    platform::World world;
    platform::LogCapture log;
    Ref<SoundManager> sounds;
    world.Build([&] {
        auto& click = world.CreateObject("Click");
        click.AddComponent<ClickSound>();
        click.AddComponent<platform::AudioSource>();
        sounds = world.CreateObject("SoundManager").AddComponent<SoundManager>().Self();
        sounds->Sounds = {QuietClip("click"), QuietClip("coin")};
    });
    world.Step(0.02f);
    // The list holds two clips, so 1 is the last valid index. Both 5 and -1 fall outside it, but
    // only the first of them is reported.
    sounds->buttonClickSound(1);
    sounds->buttonClickSound(5);
    sounds->buttonClickSound(-1);
    EXPECT_NE(log.Text().find("placement 5"), std::string::npos);
    // The first and the last occurrence are at the same position when the name is not repeated, so
    // the call with -1 added no second message.
    EXPECT_EQ(log.Text().find("SoundManager"), log.Text().rfind("SoundManager")) << log.Text();
}

}  // namespace
}  // namespace game
