#pragma once
// Test: a developer diagnostic. At start-up it writes "hello", then the names of the blend shapes
// of every skinned mesh on its object and active children, as warnings to the debug log.

#include "platform/scene/component.h"

namespace game {

class Test final : public platform::Component {
protected:
    void Start() override;
};

}  // namespace game
