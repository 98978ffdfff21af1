#pragma once
// Pressing a button by the operation it is wired to (a script's `press HANDLER`, a test, the
// autopilot): the shown, interactable button wired to that operation, and the point a finger would
// press to reach it. The press itself goes through the input like any tap.

#include <string>

#include "platform/core/math.h"
#include "platform/scene/world.h"

namespace platform {

struct PressTarget {
    bool found = false;
    Vec2 position{0.0f};  // screen pixels, origin bottom-left
    std::string handler;  // the qualified handler that matched ("GamePlay.Next")
    std::string reason;   // why nothing can be pressed, when not found
};

// `handler` is "Operation" or "Class.Operation". Two shown buttons wired to different operations of
// that name make the request ambiguous, and so do two that a finger could reach wired to the same one
// (every button has an operation of its own to name it by); a button under another control cannot be
// reached.
PressTarget FindPressTarget(World& world, const std::string& handler);

}  // namespace platform
