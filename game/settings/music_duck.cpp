/*
 * Lowers the persistent music source while listed clips ring, then raises it again. Heard sets a
 * countdown; LateUpdate runs it down, moves the factor towards its target and writes base times
 * factor. The last written volume is kept, so a different one found later becomes the new base.
 */
#include "game/settings/music_duck.h"

#include <algorithm>

#include "game/settings/audio_settings.h"
#include "platform/scene/game_object.h"
#include "platform/scene/world.h"

namespace game {

void MusicDuck::Awake() {
    instance = Self();
}

platform::AudioSource* MusicDuck::Music() const {
    const auto& music = BackGroundMusic::backGroundMusic;
    return music ? music->gameObject().GetComponent<platform::AudioSource>().get() : nullptr;
}

void MusicDuck::Heard(int placement, float seconds) {
    if (std::find(under.begin(), under.end(), placement) == under.end()) return;
    // Overlapping clips keep the longer time, not the sum: 2 s left and a 1 s clip stay 2 s.
    left_ = std::max(left_, seconds);
}

void MusicDuck::LateUpdate() {
    if (left_ <= 0.0f && factor_ >= 1.0f) return;
    platform::AudioSource* music = Music();
    if (!music) return;
    // A volume written by anyone else since the last frame is the player's.
    if (music->volume != written_) base_ = music->volume;
    const float dt = world().time().unscaledDeltaTime;
    left_ = std::max(0.0f, left_ - dt);
    // Crosses the whole 1 - depth span in fade seconds: with 0.3 and 0.15, a 0.03 s frame moves
    // 0.14.
    const float step = fade > 0.0f ? dt * (1.0f - depth) / fade : 1.0f;
    const float target = left_ > 0.0f ? depth : 1.0f;
    factor_ += std::clamp(target - factor_, -step, step);
    music->volume = written_ = base_ * factor_;
}

void MusicDuck::OnDisable() {
    // Never leave the music down: it outlives this scene.
    if (factor_ < 1.0f)
        if (platform::AudioSource* music = Music(); music && music->volume == written_) music->volume = base_;
    factor_ = 1.0f;
    left_ = 0.0f;
}

}  // namespace game
