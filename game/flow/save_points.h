#pragma once
// The saves around the player: durable when the game leaves the screen, and a word on screen when
// they cannot be made at all.

#include "platform/scene/component.h"
#include "platform/scene/ref.h"
#include "platform/scene/world.h"

namespace game {

// Makes the saves durable when the game goes to the background or loses focus: the moment after
// which a player may switch the device off.
class SaveOnLeave final : public platform::Component {
protected:
    void OnApplicationPause(bool paused) override;
    void OnApplicationFocus(bool focused) override;
};

// Shows the notice once when saving starts failing (a full disk), and takes it away when saving
// works again or after a few seconds. It never takes a touch.
class SaveFailedNotice final : public platform::Component {
public:
    static constexpr float kShownSeconds = 4.0f;
    platform::Ref<platform::GameObject> notice;

protected:
    void Update() override;

private:
    float shownFor_ = 0.0f;
};

// Whether the player has been told about the saving that fails now: kept across scene loads, so
// every new level does not tell it again.
class SaveFailureTold final : public platform::WorldSystem {
public:
    explicit SaveFailureTold(platform::World&) {}
    bool told = false;
};

}  // namespace game
