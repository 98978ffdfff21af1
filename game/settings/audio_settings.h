#pragma once
// Music and sound. Each channel's source sits on a persistent object (BackGroundMusic, ClickSound)
// that survives scene loads, so music plays on across reloads; in the game scene MusicManager and
// SoundManager bind the paired sliders (main menu, in game), the mute icons and the saved values to
// it. SoundManager also plays the effect clips for the rest of the game.

#include <vector>

#include "platform/audio/audio_clip.h"
#include "platform/audio/audio_source.h"
#include "platform/scene/component.h"
#include "platform/ui/controls.h"
#include "platform/ui/graphic.h"

namespace game {

// The persistent music source; a copy in a later scene removes itself.
class BackGroundMusic final : public platform::Component {
public:
    static inline platform::Ref<BackGroundMusic> backGroundMusic;

protected:
    void Awake() override;
};

// The persistent sound-effect source; a copy in a later scene removes itself.
class ClickSound final : public platform::Component {
public:
    static inline platform::Ref<ClickSound> buttonClickSound;

protected:
    void Awake() override;
};

class MusicManager final : public platform::Component {
public:
    std::vector<platform::Ref<platform::Slider>> musicSlider;        // [0] main menu, [1] in game
    std::vector<platform::Ref<platform::Image>> musicOnIcon;         // shown when not muted
    std::vector<platform::Ref<platform::Image>> musicOffIcon;        // shown when muted
    std::vector<platform::Ref<platform::Image>> musicSliderOpacity;  // dimmed when muted
    bool musicMuted = false;
    static inline platform::Ref<MusicManager> instance;  // set at start-up
    platform::Ref<platform::AudioSource> audioSource;

    void MusicChangeMain();
    void MusicChangeGame();
    void onMusicButtonPress();
    void MusicLoadMain();
    void MusicLoadGame();

protected:
    void Start() override;
};

class SoundManager final : public platform::Component {
public:
    std::vector<platform::Ref<platform::Slider>> soundSlider;
    std::vector<platform::Ref<platform::Image>> soundOnIcon;
    std::vector<platform::Ref<platform::Image>> soundOffIcon;
    std::vector<platform::Ref<platform::Image>> sliderOpacity;
    bool soundMuted = false;
    static inline platform::Ref<SoundManager> instance;  // set at creation
    platform::Ref<platform::AudioSource> audioSource;
    std::vector<platform::AudioClipPtr> Sounds;  // by placement: 2 the win, 5 the crash

    void SoundChangeMain();
    void SoundChangeGame();
    void onSoundButtonPress();
    void SoundLoadMain();
    void SoundLoadGame();
    // Plays Sounds[placement] once on the sound source, over whatever plays.
    void buttonClickSound(int placement);
    // The same for other components, `volumeScale` times as loud: nothing when there is no sound manager.
    static void PlayClip(int placement, float volumeScale = 1.0f);

protected:
    void Awake() override;
    void Start() override;

private:
    void Play(int placement, float volumeScale);

    bool warnedBadPlacement_ = false;
};

}  // namespace game
