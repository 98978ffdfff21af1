#include "platform/input/input.h"

#include <algorithm>
#include <cctype>
#include <stdexcept>
#include <string>

namespace platform {

// The table holds lower-case names only, which is why the input is lowered first: "UpArrow"
// becomes "uparrow" and matches. On an unknown name, key is left as it was.
bool ParseKeyName(std::string_view name, Key& key) {
    std::string lower(name);
    std::transform(lower.begin(), lower.end(), lower.begin(),
                   [](unsigned char c) { return std::tolower(c); });
    static const std::pair<const char*, Key> kNames[] = {
        {"up", Key::UpArrow},          {"uparrow", Key::UpArrow},
        {"down", Key::DownArrow},      {"downarrow", Key::DownArrow},
        {"left", Key::LeftArrow},      {"leftarrow", Key::LeftArrow},
        {"right", Key::RightArrow},    {"rightarrow", Key::RightArrow},
        {"space", Key::Space},         {"return", Key::Return},
        {"enter", Key::Return},        {"escape", Key::Escape},
        {"backspace", Key::Backspace}, {"f11", Key::F11},
    };
    for (const auto& [text, value] : kNames)
        if (lower == text) {
            key = value;
            return true;
        }
    return false;
}

Input::Input(World&) {
    queue_.reserve(64);
    applying_.reserve(64);
    deferred_.reserve(16);
    redeferred_.reserve(16);
    fingers_.reserve(10);
    touches_.reserve(10);
}

Touch Input::GetTouch(int index) const {
    if (index < 0 || index >= touchCount())
        throw std::out_of_range("touch " + std::to_string(index) + " requested, " +
                                std::to_string(touchCount()) + " touches this frame");
    return touches_[static_cast<size_t>(index)];
}

void Input::PointerDown(Vec2 position) {
    if (covered_) return;
    queue_.push_back({EventKind::Down, kPointerFinger, position, Key::Count});
}
void Input::PointerMove(Vec2 position) {
    queue_.push_back({EventKind::Move, kPointerFinger, position, Key::Count});
}
void Input::PointerUp(Vec2 position) {
    queue_.push_back({EventKind::Up, kPointerFinger, position, Key::Count});
}
void Input::FingerDown(int id, Vec2 position) {
    if (covered_) return;
    queue_.push_back({EventKind::Down, id, position, Key::Count});
}
void Input::FingerMove(int id, Vec2 position) {
    queue_.push_back({EventKind::Move, id, position, Key::Count});
}
void Input::FingerUp(int id, Vec2 position) {
    queue_.push_back({EventKind::Up, id, position, Key::Count});
}
void Input::KeyDown(Key key) {
    if (covered_) return;
    queue_.push_back({EventKind::KeyDown, 0, {}, key});
}
void Input::KeyUp(Key key) {
    queue_.push_back({EventKind::KeyUp, 0, {}, key});
}

// The releases are queued like any other event and take effect at the next EarlyUpdate. Each
// finger is cancelled at its last position so the pointer does not jump, and one already ending is
// left out.
void Input::ReleaseAll() {
    for (const auto& finger : fingers_)
        if (!finger.releasePending)
            queue_.push_back({EventKind::Cancel, finger.id, finger.position, Key::Count});
    for (size_t i = 0; i < keys_.size(); ++i)
        if (keys_[i].held) queue_.push_back({EventKind::KeyUp, 0, {}, static_cast<Key>(i)});
}

void Input::SetCovered(bool covered) {
    if (covered == covered_) return;
    covered_ = covered;
    if (!covered) return;
    // Presses that came before the cover but have not been applied yet are the cover's too.
    std::erase_if(queue_,
                  [](const Event& e) { return e.kind == EventKind::Down || e.kind == EventKind::KeyDown; });
    ReleaseAll();
}

void Input::EarlyUpdate() {
    // Last frame's ended touches leave; the rest stand still unless an event moves them.
    std::erase_if(fingers_, [](const Finger& f) { return f.releasePending; });
    // Replacing Began here is what lets a held-back release go through this frame.
    for (auto& finger : fingers_)
        finger.phase = TouchPhase::Stationary;
    for (auto& key : keys_)
        key.down = key.up = false;
    pressedThisFrame_ = releasedThisFrame_ = false;

    // Releases held back from the previous frame come first, then this frame's events in order.
    std::swap(queue_, applying_);
    queue_.clear();
    // Whatever a held-back event holds back again waits another frame.
    std::swap(deferred_, redeferred_);
    for (const Event& event : redeferred_)
        Apply(event);
    redeferred_.clear();
    for (const Event& event : applying_)
        Apply(event);
    applying_.clear();
    Report();
}

// Down, Up, Down of one finger within a single frame shows Began in frame 1, Ended in frame 2 and
// Began again in frame 3: the Up is held back, the second Down waits behind it, and is held back
// once more while the ended finger is still listed.
void Input::Apply(const Event& event) {
    // Once an event of a finger or key is held back, its later events wait behind it, in order.
    const bool isKey = event.kind == EventKind::KeyDown || event.kind == EventKind::KeyUp;
    for (const Event& waiting : deferred_) {
        const bool waitingKey = waiting.kind == EventKind::KeyDown || waiting.kind == EventKind::KeyUp;
        if (isKey == waitingKey && (isKey ? waiting.key == event.key : waiting.finger == event.finger)) {
            // Return at once, because push_back may move the list this loop is walking. The event
            // itself lives in another list, so the reference stays valid for the copy.
            deferred_.push_back(event);
            return;
        }
    }
    auto finger =
        std::find_if(fingers_.begin(), fingers_.end(), [&](const Finger& f) { return f.id == event.finger; });
    const bool isPrimary =
        event.finger == kPointerFinger || (finger != fingers_.end() && finger == fingers_.begin());
    switch (event.kind) {
        case EventKind::Down:
            // A press right after a release of the same finger: the release shows this frame, the
            // press the next, rather than the press being lost.
            if (finger != fingers_.end() && finger->releasePending) {
                deferred_.push_back(event);
                break;
            }
            if (finger != fingers_.end()) break;  // already down
            fingers_.push_back({event.finger, event.position, TouchPhase::Began, false});
            if (event.finger == kPointerFinger || fingers_.size() == 1) {
                pointer_ = event.position;
                pressedThisFrame_ = !held_;
                held_ = true;
            }
            break;
        case EventKind::Move:
            if (finger != fingers_.end() && !finger->releasePending) {
                finger->position = event.position;
                // A finger that went down this frame stays Began even if it also moved, so the
                // press is still seen; the position is updated either way.
                if (finger->phase != TouchPhase::Began) finger->phase = TouchPhase::Moved;
            }
            // For the pointer this runs even with no press, so mousePosition follows a hovering
            // mouse.
            if (isPrimary) pointer_ = event.position;
            break;
        case EventKind::Up:
        case EventKind::Cancel:
            if (finger == fingers_.end() || finger->releasePending) break;
            // A press and its release within one frame: the press shows this frame, the release next,
            // so that no frame loses either.
            if (finger->phase == TouchPhase::Began) {
                deferred_.push_back(event);
                break;
            }
            finger->position = event.position;
            finger->phase = event.kind == EventKind::Cancel ? TouchPhase::Canceled : TouchPhase::Ended;
            // The finger stays in the list so that Report can show its last phase; the next
            // EarlyUpdate removes it.
            finger->releasePending = true;
            if (isPrimary) {
                pointer_ = event.position;
                releasedThisFrame_ = held_;
                held_ = false;
            }
            break;
        case EventKind::KeyDown: {
            KeyState& key = keys_[Index(event.key)];
            if (key.up) {  // released earlier this frame: the new press shows next frame
                deferred_.push_back(event);
                break;
            }
            key.down = !key.held;
            key.held = true;
            break;
        }
        case EventKind::KeyUp: {
            KeyState& key = keys_[Index(event.key)];
            // Pressed earlier this frame, so the release waits: GetKeyDown is true now and
            // GetKeyUp in the next frame.
            if (key.down) {
                deferred_.push_back(event);
                break;
            }
            key.up = key.held;
            key.held = false;
            break;
        }
    }
}

void Input::Report() {
    touches_.clear();
    for (const auto& finger : fingers_) {
        // The pointer's internal id of -1 is reported as 0. With multi-touch off the loop stops
        // after the first entry, the earliest finger still listed, even if it is ending.
        touches_.push_back({finger.id < 0 ? 0 : finger.id, finger.position, finger.phase});
        if (!multiTouchEnabled) break;
    }
}

}  // namespace platform
