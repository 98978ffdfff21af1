#include "game/settings/audio_settings.h"

#include <nlohmann/json.hpp>

#include "game/flow/prefs_keys.h"
#include "game/settings/music_duck.h"
#include "platform/core/log.h"
#include "platform/prefs/prefs_access.h"
#include "platform/scene/game_object.h"
#include "platform/scene/world.h"

namespace game {
namespace {

platform::PrefsStore& Saved(platform::Component& component) {
    return component.world().System<platform::Prefs>().store();
}

// A copy of a persistent audio object silences itself at once and goes at the end of the frame, so
// the music never doubles for even one frame of a reload.
template <typename T>
void KeepFirst(T& self, platform::Ref<T>& live) {
    if (live && live.get() != &self) {
        for (const auto& source :
             self.gameObject().template GetComponentsInChildren<platform::AudioSource>(true))
            source->SetEnabled(false);
        self.world().Destroy(self.gameObject());
        return;
    }
    live = self.Self();
    self.world().DontDestroyOnLoad(self.gameObject());
}

// The dimmed images keep their colour and take the muted state's alpha.
void SetOpacity(const std::vector<platform::Ref<platform::Image>>& images, float alpha) {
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

// ---- music

void MusicManager::Start() {
    instance = Self();
    auto music = BackGroundMusic::backGroundMusic ? BackGroundMusic::backGroundMusic
                                                  : world().FindObjectOfType<BackGroundMusic>();
    if (music) audioSource = music->gameObject().GetComponent<platform::AudioSource>();
    DefaultMusic();
}

void MusicManager::DefaultMusic() {
    auto& prefs = Saved(*this);
    if (!prefs.HasKey(key::music)) prefs.SetFloat(key::music, 0.5f);
    MusicLoadMain();
    MusicLoadGame();
    UpdateMusicButtonIcon();
    // A slider already at the saved value fires nothing, so the source takes the value here.
    if (audioSource) audioSource->volume = prefs.GetFloat(key::music);
    if (audioSource) audioSource->mute = musicMuted;
    SetOpacity(musicSliderOpacity, musicMuted ? 0.5f : 1.0f);
    SetInteractable(musicSlider, !musicMuted);
}

void MusicManager::MusicLoadMain() {
    auto& prefs = Saved(*this);
    // Setting the value fires the slider's change handler when it differs, as a drag would.
    if (!musicSlider.empty() && musicSlider[0]) musicSlider[0]->SetValue(prefs.GetFloat(key::music));
    musicMuted = prefs.GetInt(key::musicmuted) == 1;
}

void MusicManager::MusicLoadGame() {
    auto& prefs = Saved(*this);
    if (musicSlider.size() > 1 && musicSlider[1]) musicSlider[1]->SetValue(prefs.GetFloat(key::music));
    musicMuted = prefs.GetInt(key::musicmuted) == 1;
}

void MusicManager::MusicChangeMain() {
    if (audioSource) audioSource->volume = SliderValue(musicSlider, 0);
    Mirror(musicSlider, 0);
    SaveMain();
}

void MusicManager::MusicChangeGame() {
    if (audioSource) audioSource->volume = SliderValue(musicSlider, 1);
    Mirror(musicSlider, 1);
    SaveGame();
}

void MusicManager::onMusicButtonPress() {
    SetOpacity(musicSliderOpacity, musicMuted ? 1.0f : 0.5f);
    musicMuted = !musicMuted;
    if (audioSource) audioSource->mute = musicMuted;
    SetInteractable(musicSlider, !musicMuted);
    // Muting saves the state only: the volume stays what the player chose.
    Saved(*this).SetInt(key::musicmuted, musicMuted ? 1 : 0);
    UpdateMusicButtonIcon();
}

void MusicManager::SaveMain() {
    Saved(*this).SetFloat(key::music, SliderValue(musicSlider, 0));
}

void MusicManager::SaveGame() {
    Saved(*this).SetFloat(key::music, SliderValue(musicSlider, 1));
}

void MusicManager::UpdateMusicButtonIcon() {
    if (musicMuted)
        ShowIcons(musicOffIcon, musicOnIcon);
    else
        ShowIcons(musicOnIcon, musicOffIcon);
}

// ---- sound effects

void SoundManager::Awake() {
    instance = Self();
}

void SoundManager::Start() {
    auto click =
        ClickSound::buttonClickSound ? ClickSound::buttonClickSound : world().FindObjectOfType<ClickSound>();
    if (click) audioSource = click->gameObject().GetComponent<platform::AudioSource>();
    DefaultSound();
}

void SoundManager::DefaultSound() {
    auto& prefs = Saved(*this);
    if (!prefs.HasKey(key::sound)) prefs.SetFloat(key::sound, 0.5f);
    SoundLoadMain();
    SoundLoadGame();
    UpdateSoundButtonIcon();
    if (audioSource) audioSource->volume = prefs.GetFloat(key::sound);
    if (audioSource) audioSource->mute = soundMuted;
    SetOpacity(sliderOpacity, soundMuted ? 0.5f : 1.0f);
    SetInteractable(soundSlider, !soundMuted);
}

void SoundManager::SoundLoadMain() {
    auto& prefs = Saved(*this);
    if (!soundSlider.empty() && soundSlider[0]) soundSlider[0]->SetValue(prefs.GetFloat(key::sound));
    soundMuted = prefs.GetInt(key::soundmuted) == 1;
}

void SoundManager::SoundLoadGame() {
    auto& prefs = Saved(*this);
    if (soundSlider.size() > 1 && soundSlider[1]) soundSlider[1]->SetValue(prefs.GetFloat(key::sound));
    soundMuted = prefs.GetInt(key::soundmuted) == 1;
}

void SoundManager::SoundChangeMain() {
    if (audioSource) audioSource->volume = SliderValue(soundSlider, 0);
    Mirror(soundSlider, 0);
    SaveMain();
}

void SoundManager::SoundChangeGame() {
    if (audioSource) audioSource->volume = SliderValue(soundSlider, 1);
    Mirror(soundSlider, 1);
    SaveGame();
}

void SoundManager::onSoundButtonPress() {
    SetOpacity(sliderOpacity, soundMuted ? 1.0f : 0.5f);
    soundMuted = !soundMuted;
    if (audioSource) audioSource->mute = soundMuted;
    SetInteractable(soundSlider, !soundMuted);
    Saved(*this).SetInt(key::soundmuted, soundMuted ? 1 : 0);
    UpdateSoundButtonIcon();
}

void SoundManager::SaveMain() {
    Saved(*this).SetFloat(key::sound, SliderValue(soundSlider, 0));
}

void SoundManager::SaveGame() {
    Saved(*this).SetFloat(key::sound, SliderValue(soundSlider, 1));
}

void SoundManager::UpdateSoundButtonIcon() {
    if (soundMuted)
        ShowIcons(soundOffIcon, soundOnIcon);
    else
        ShowIcons(soundOnIcon, soundOffIcon);
}

void SoundManager::buttonClickSound(int placement) {
    if (placement < 0 || placement >= static_cast<int>(Sounds.size()) || !Sounds[placement]) {
        // A binding outside the list is the scene's mistake: say so once, play nothing.
        if (!warnedBadPlacement_)
            platform::LogWarning("SoundManager: no sound at placement ", placement, " (", Sounds.size(),
                                 " sounds)");
        warnedBadPlacement_ = true;
        return;
    }
    const bool muted = !audioSource || audioSource->mute;
    world().TraceEvent("sound", {{"placement", placement}, {"muted", muted}});
    if (audioSource && audioSource->isActiveAndEnabled()) audioSource->PlayOneShot(Sounds[placement]);
    if (MusicDuck::instance) MusicDuck::instance->Heard(placement, Sounds[placement]->length());
}

void SoundManager::PlayClip(int placement) {
    if (instance) instance->buttonClickSound(placement);
}

}  // namespace game
