#include "game/settings/audio_settings.h"

#include <nlohmann/json.hpp>

#include <string_view>

#include "game/saved/keys.h"
#include "game/saved/saved_values.h"
#include "game/settings/music_duck.h"
#include "platform/core/log.h"
#include "platform/prefs/prefs_access.h"
#include "platform/scene/game_object.h"
#include "platform/scene/world.h"

namespace game {
namespace {

// A copy of a persistent audio object silences itself at once and goes at the end of the frame, so
// the music never doubles for even one frame of a reload.
template <typename T>
void KeepFirst(T& self, platform::Ref<T>& live) {
    // An empty reference, or one that already names this object, falls through to registration.
    // Only a second object takes this branch, and it returns without touching live, so the first
    // one stays registered.
    if (live && live.get() != &self) {
        for (const auto& source :
             self.gameObject().template GetComponentsInChildren<platform::AudioSource>(true))
            source->SetEnabled(false);
        // The sources are switched off before this call because the object lives on until the end
        // of the frame and could be heard until then.
        self.world().Destroy(self.gameObject());
        return;
    }
    live = self.Self();
    self.world().DontDestroyOnLoad(self.gameObject());
}

// The dimmed images keep their colour and take the muted state's alpha.
void SetOpacity(const std::vector<platform::Ref<platform::Image>>& images, float alpha) {
    // The first image supplies the colour for the pair. Without it nothing is changed, not even a
    // second image that is present.
    if (images.empty() || !images[0]) return;
    platform::Color color = images[0]->color;
    color.a = alpha;
    for (size_t i = 0; i < 2 && i < images.size(); ++i)
        if (images[i]) images[i]->color = color;
}

void SetInteractable(const std::vector<platform::Ref<platform::Slider>>& sliders, bool on) {
    for (size_t i = 0; i < 2 && i < sliders.size(); ++i)
        if (sliders[i]) sliders[i]->interactable = on;
}

// Shows one pair of icons and hides the other; the images switch, their objects stay active.
void ShowIcons(const std::vector<platform::Ref<platform::Image>>& shown,
               const std::vector<platform::Ref<platform::Image>>& hidden) {
    for (size_t i = 0; i < 2 && i < shown.size(); ++i)
        if (shown[i]) shown[i]->SetEnabled(true);
    for (size_t i = 0; i < 2 && i < hidden.size(); ++i)
        if (hidden[i]) hidden[i]->SetEnabled(false);
}

// A missing or unset slider reads as 0, and the change and save methods use that 0 like any other
// volume.
float SliderValue(const std::vector<platform::Ref<platform::Slider>>& sliders, size_t index) {
    return index < sliders.size() && sliders[index] ? sliders[index]->value() : 0.0f;
}

// The pair shows one volume: a move of one slider puts the other where it is, quietly, so a later
// save from either never writes a value the player left behind.
void Mirror(const std::vector<platform::Ref<platform::Slider>>& sliders, size_t moved) {
    const float value = SliderValue(sliders, moved);
    for (size_t i = 0; i < 2 && i < sliders.size(); ++i)
        if (i != moved && sliders[i]) sliders[i]->SetValueWithoutNotify(value);
}

}  // namespace

// ---- persistent sources

void BackGroundMusic::Awake() {
    KeepFirst(*this, backGroundMusic);
}

void ClickSound::Awake() {
    KeepFirst(*this, buttonClickSound);
}

// ---- the two volume settings

namespace {

// Music and sound are one setting twice: a saved volume with a pair of sliders (main menu, in game),
// a saved mute with its icons and the dimmed sliders, and the source they drive.
struct VolumeChannel {
    platform::PrefsStore& prefs;
    std::string_view volumeKey;
    std::string_view mutedKey;
    std::vector<platform::Ref<platform::Slider>>& sliders;
    std::vector<platform::Ref<platform::Image>>& onIcons;   // shown when not muted
    std::vector<platform::Ref<platform::Image>>& offIcons;  // shown when muted
    std::vector<platform::Ref<platform::Image>>& opacity;   // dimmed when muted
    bool& muted;
    platform::Ref<platform::AudioSource>& source;

    void Default() {
        if (!prefs.HasKey(volumeKey)) prefs.SetFloat(volumeKey, 0.5f);
        Load(0);
        Load(1);
        UpdateIcons();
        // A slider already at the saved value fires nothing, so the source takes the value here.
        if (source) source->volume = prefs.GetFloat(volumeKey);
        if (source) source->mute = muted;
        SetOpacity(opacity, muted ? 0.5f : 1.0f);
        SetInteractable(sliders, !muted);
    }

    // Setting the value fires the slider's change handler when it differs, as a drag would.
    void Load(size_t which) {
        if (which < sliders.size() && sliders[which]) sliders[which]->SetValue(prefs.GetFloat(volumeKey));
        muted = prefs.GetInt(mutedKey) == 1;
    }

    void Change(size_t which) {
        if (source) source->volume = SliderValue(sliders, which);
        Mirror(sliders, which);
        prefs.SetFloat(volumeKey, SliderValue(sliders, which));
    }

    void ToggleMute() {
        SetOpacity(opacity, muted ? 1.0f : 0.5f);
        muted = !muted;
        if (source) source->mute = muted;
        SetInteractable(sliders, !muted);
        // Muting saves the state only: the volume stays what the player chose.
        prefs.SetInt(mutedKey, muted ? 1 : 0);
        UpdateIcons();
    }

    void UpdateIcons() {
        if (muted)
            ShowIcons(offIcons, onIcons);
        else
            ShowIcons(onIcons, offIcons);
    }
};

VolumeChannel Channel(MusicManager& m) {
    return {Saved(m.world()), key::music,           key::musicmuted, m.musicSlider, m.musicOnIcon,
            m.musicOffIcon,   m.musicSliderOpacity, m.musicMuted,    m.audioSource};
}

VolumeChannel Channel(SoundManager& m) {
    return {Saved(m.world()), key::sound,      key::soundmuted, m.soundSlider, m.soundOnIcon,
            m.soundOffIcon,   m.sliderOpacity, m.soundMuted,    m.audioSource};
}

}  // namespace

// ---- music

void MusicManager::Start() {
    instance = Self();
    auto music = BackGroundMusic::backGroundMusic ? BackGroundMusic::backGroundMusic
                                                  : world().FindObjectOfType<BackGroundMusic>();
    if (music) audioSource = music->gameObject().GetComponent<platform::AudioSource>();
    Channel(*this).Default();
}

void MusicManager::MusicLoadMain() {
    Channel(*this).Load(0);
}

void MusicManager::MusicLoadGame() {
    Channel(*this).Load(1);
}

void MusicManager::MusicChangeMain() {
    Channel(*this).Change(0);
}

void MusicManager::MusicChangeGame() {
    Channel(*this).Change(1);
}

void MusicManager::onMusicButtonPress() {
    Channel(*this).ToggleMute();
}

// ---- sound effects

void SoundManager::Awake() {
    // PlayClip goes through this reference, so it is set here rather than in Start, where the
    // source is looked up.
    instance = Self();
}

void SoundManager::Start() {
    auto click =
        ClickSound::buttonClickSound ? ClickSound::buttonClickSound : world().FindObjectOfType<ClickSound>();
    if (click) audioSource = click->gameObject().GetComponent<platform::AudioSource>();
    Channel(*this).Default();
}

void SoundManager::SoundLoadMain() {
    Channel(*this).Load(0);
}

void SoundManager::SoundLoadGame() {
    Channel(*this).Load(1);
}

void SoundManager::SoundChangeMain() {
    Channel(*this).Change(0);
}

void SoundManager::SoundChangeGame() {
    Channel(*this).Change(1);
}

void SoundManager::onSoundButtonPress() {
    Channel(*this).ToggleMute();
}

void SoundManager::buttonClickSound(int placement) {
    Play(placement, 1.0f);
}

void SoundManager::Play(int placement, float volumeScale) {
    if (placement < 0 || placement >= static_cast<int>(Sounds.size()) || !Sounds[placement]) {
        // A binding outside the list is the scene's mistake: say so once, play nothing.
        if (!warnedBadPlacement_)
            platform::LogWarning("SoundManager: no sound at placement ", placement, " (", Sounds.size(),
                                 " sounds)");
        warnedBadPlacement_ = true;
        return;
    }
    const bool muted = !audioSource || audioSource->mute;
    if (world().trace().IsOpen()) {
        if (volumeScale == 1.0f)
            world().TraceEvent("sound", {{"placement", placement}, {"muted", muted}});
        else
            world().TraceEvent("sound",
                               {{"placement", placement}, {"muted", muted}, {"volume", volumeScale}});
    }
    if (audioSource && audioSource->isActiveAndEnabled())
        audioSource->PlayOneShot(Sounds[placement], volumeScale);
    if (MusicDuck::instance) MusicDuck::instance->Heard(placement, Sounds[placement]->length());
}

void SoundManager::PlayClip(int placement, float volumeScale) {
    if (instance) instance->Play(placement, volumeScale);
}

}  // namespace game
