#pragma once
// MusicDuck: the music steps back under the sounds that matter (the win, the crash) and comes back
// once they have rung out. It scales the music source's volume for that time only; a volume the
// player sets meanwhile is kept and returns with the music. Runs on the real clock, as sound does.

#include <vector>

#include "platform/audio/audio_source.h"
#include "platform/scene/component.h"

namespace game {

class MusicDuck final : public platform::Component {
public:
    static inline platform::Ref<MusicDuck> instance;  // set when created
    std::vector<int> under;  // placements in SoundManager's clips the music ducks under
    float depth = 0.3f;      // the music's share of its volume while ducked
    float fade = 0.15f;      // seconds to go down, and to come back up

    // A clip at `placement`, lasting `seconds`, has just started.
    void Heard(int placement, float seconds);
    bool ducked() const { return factor_ < 1.0f; }

protected:
    void Awake() override;
    void LateUpdate() override;
    void OnDisable() override;

private:
    platform::AudioSource* Music() const;

    float left_ = 0.0f;    // seconds the music stays down
    float factor_ = 1.0f;  // the share of its volume the music plays at now
    float base_ = 0.0f;    // the volume the player chose
    float written_ = -1.0f;
};

}  // namespace game
