#pragma once
// Sound: the persistent music and effects sources (kept across scene loads; a reloaded scene's copies
// remove themselves), and the two settings controllers with the effect clips.

#include "content/game_scene/scene_wiring.h"

namespace content::game_scene::audio {

inline constexpr const char* kMusic = "BackGroundMusic";
inline constexpr const char* kClickSound = "ClickSound";
inline constexpr const char* kMusicManager = "MusicManager";
inline constexpr const char* kSoundManager = "SoundManager";

inline constexpr const char* kNames[] = {kMusic, kClickSound, kMusicManager, kSoundManager};

// The effect clips by placement; the win and the crash sit where the game plays them.
inline constexpr const char* kSounds[] = {"click", "coin", "win",    "whoosh",  "tick",
                                          "crash", "bell", "squeal", "crossing"};
inline constexpr int kWinSound = 2;
inline constexpr int kCrashSound = 5;
inline constexpr int kNearMissSound = 3;  // air rushing past
inline constexpr int kBellSound = 6;
inline constexpr int kSquealSound = 7;
inline constexpr int kCrossingSound = 8;

struct Built {
    Ref<game::MusicManager> music;
    Ref<game::SoundManager> sound;
};

Built Build(platform::World& world);

}  // namespace content::game_scene::audio
