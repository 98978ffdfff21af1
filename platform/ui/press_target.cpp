/*
 * Turns an operation name into a screen point where a press would land on a button wired to it.
 * Shown buttons are first narrowed to interactable ones with a matching handler, then each one's
 * centre is hit-tested through the EventSystem. The search succeeds when one operation matches and
 * one button can be reached; otherwise `reason` says what stopped it.
 */
#include "platform/ui/press_target.h"

#include <algorithm>
#include <vector>

#include "platform/ui/controls.h"
#include "platform/ui/event_system.h"
#include "platform/ui/rect_transform.h"

namespace platform {
namespace {

// Returns the name as the button holds it, so a short request still yields the qualified form. The
// first match in the button's order wins; empty means none.
std::string MatchingHandler(const Button& button, const std::string& handler) {
    for (const auto& name : button.handlers())
        if (Button::HandlerNamed(name, handler)) return name;
    return {};
}

}  // namespace

PressTarget FindPressTarget(World& world, const std::string& handler) {
    PressTarget target;
    std::vector<std::string> operations;
    std::vector<Ref<Button>> candidates;
    for (const auto& button : world.FindObjectsOfType<Button>()) {
        if (!button->IsInteractable()) continue;
        const std::string matched = MatchingHandler(*button, handler);
        if (matched.empty()) continue;
        if (std::find(operations.begin(), operations.end(), matched) == operations.end())
            operations.push_back(matched);
        candidates.push_back(button);
    }
    if (candidates.empty()) {
        target.reason = "no shown button calls " + handler;
        return target;
    }
    // Tested before reachability, so a covered button still counts: "Next" matching both
    // "GamePlay.Next" and "Menu.Next" is refused even if one is hidden behind a panel.
    if (operations.size() > 1) {
        target.reason = "ambiguous: shown buttons call";
        for (const auto& name : operations)
            target.reason += " " + name;
        target.reason += "; write Class.Operation";
        return target;
    }
    auto& events = world.System<EventSystem>();
    size_t reachable = 0;
    for (const auto& button : candidates) {
        auto rect = button->gameObject().GetComponent<RectTransform>();
        if (!rect) continue;
        const Vec2 centre = rect->ScreenRect().center();
        // A finger reaches only the top-most control at that point.
        const auto reached = events.HandlerAt(centre);
        // Objects are compared rather than components, since HandlerAt gives a handler and the
        // candidate is a Button.
        if (!reached || &reached->gameObject() != &button->gameObject()) continue;
        // The first reachable centre is kept even if a second one then makes the request
        // ambiguous, so `position` means something only when `found` is set.
        if (reachable++ == 0) target.position = centre;
    }
    if (reachable == 0) {
        target.reason = operations.front() + " is covered by another control";
    } else if (reachable > 1) {
        // Which of them would be pressed is an accident of the wiring order.
        target.reason = "ambiguous: " + std::to_string(reachable) + " shown buttons call " +
                        operations.front() + "; name one by an operation of its own";
    } else {
        target.found = true;
        target.handler = operations.front();
    }
    return target;
}

}  // namespace platform
