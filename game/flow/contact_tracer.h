#pragma once
// ContactTracer: traces every contact and trigger entry of its object (the viewer's tram) with the
// other object's name and tag, so a run's trace shows what the tram met.

#include "platform/scene/component.h"

namespace game {

class ContactTracer final : public platform::Component {
protected:
    void OnEnable() override;
    void OnDisable() override;

private:
    int listener_ = -1;
};

}  // namespace game
