/*
 * Builds the scene's sound as four objects: looping music, a click source and two managers. Clips
 * come from SynthClip by name, and only the managers' references go back to the caller in Built.
 */
#include "content/game_scene/audio.h"

#include "content/sounds.h"
#include "game/settings/music_duck.h"

namespace content::game_scene::audio {

Built Build(platform::World& world) {
    Built built;
    // The persistence rule first on each object, so a copy goes before its source can play.
    GameObject& music = world.CreateObject(kMusic);
    music.AddComponent<game::BackGroundMusic>();
    auto& loop = music.AddComponent<platform::AudioSource>();
    loop.clip = content::SynthClip("music");
    loop.loop = true;
    loop.volume = 0.5f;

    GameObject& effects = world.CreateObject(kClickSound);
    effects.AddComponent<game::ClickSound>();
    auto& source = effects.AddComponent<platform::AudioSource>();
    // No clip is assigned here, so this source has nothing to play on waking.
    source.playOnAwake = false;
    source.volume = 0.5f;

    built.music = world.CreateObject(kMusicManager).AddComponent<game::MusicManager>().Self();
    auto& sound = world.CreateObject(kSoundManager).AddComponent<game::SoundManager>();
    // Clips are appended in kSounds order, so reordering that list shifts their indices in Sounds.
    for (const char* name : kSounds)
        sound.Sounds.push_back(content::SynthClip(name));
    // Sharing the sound manager's object ties the duck's lifetime to it.
    auto& duck = sound.gameObject().AddComponent<game::MusicDuck>();
    duck.under = {kWinSound, kCrashSound};
    built.sound = sound.Self();
    return built;
}

}  // namespace content::game_scene::audio
