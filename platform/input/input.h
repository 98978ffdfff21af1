#pragma once
// Input as the game sees it: touches, the pointer, the primary button and keys, one state per frame.
// Backends (window, headless input script) queue events at any time between frames; the frame's
// first phase applies them, so every component of a frame sees the same state.
//
// Screen positions are pixels with the origin at the bottom-left corner, y up.

#include <array>
#include <string_view>
#include <vector>

#include "platform/core/math.h"
#include "platform/scene/world.h"

namespace platform {

enum class TouchPhase { Began, Moved, Stationary, Ended, Canceled };

struct Touch {
    int fingerId = 0;
    Vec2 position{0.0f};
    TouchPhase phase = TouchPhase::Began;
};

enum class Key { UpArrow, DownArrow, LeftArrow, RightArrow, Space, Return, Escape, Backspace, F11, Count };

// "up", "UpArrow", "space"... as an input script or a binding names them; false when unknown.
bool ParseKeyName(std::string_view name, Key& key);

class Input final : public WorldSystem {
public:
    explicit Input(World& world);

    // ---- what the game reads

    int touchCount() const { return static_cast<int>(touches_.size()); }
    // throws std::out_of_range for an index at or beyond touchCount()
    Touch GetTouch(int index) const;
    Vec2 mousePosition() const { return pointer_; }
    bool GetMouseButtonDown(int button) const { return button == 0 && pressedThisFrame_; }
    bool GetMouseButton(int button) const { return button == 0 && held_; }
    bool GetMouseButtonUp(int button) const { return button == 0 && releasedThisFrame_; }
    bool GetKey(Key key) const { return keys_[Index(key)].held; }
    bool GetKeyDown(Key key) const { return keys_[Index(key)].down; }
    bool GetKeyUp(Key key) const { return keys_[Index(key)].up; }

    // Off: at most one touch is reported (the first finger down).
    bool multiTouchEnabled = true;

    Vec2 screenSize() const { return screen_; }
    void SetScreenSize(Vec2 pixels) { screen_ = pixels; }

    // ---- what backends feed (from the main thread, between frames)

    // The primary pointer: the left mouse button, or a headless hold. It is also the first touch.
    void PointerDown(Vec2 position);
    void PointerMove(Vec2 position);
    void PointerUp(Vec2 position);
    void FingerDown(int fingerId, Vec2 position);
    void FingerMove(int fingerId, Vec2 position);
    void FingerUp(int fingerId, Vec2 position);
    void KeyDown(Key key);
    void KeyUp(Key key);
    // Drops every press (focus lost): held buttons and keys end this frame; the touches end as
    // cancelled, so no control takes the release for a click.
    void ReleaseAll();
    // A full-screen view over the game (an advert) covers the screen, or no longer does. While it
    // covers, presses and key presses are its own and never reach the game; the ones held when it
    // came end as ReleaseAll ends them.
    void SetCovered(bool covered);
    bool covered() const { return covered_; }

    void EarlyUpdate() override;
    int Order() const override { return -100; }

private:
    static size_t Index(Key key) { return static_cast<size_t>(key); }
    static constexpr int kPointerFinger = -1;

    enum class EventKind { Down, Move, Up, Cancel, KeyDown, KeyUp };
    struct Event {
        EventKind kind;
        int finger;
        Vec2 position;
        Key key;
    };
    struct KeyState {
        bool held = false, down = false, up = false;
    };
    struct Finger {
        int id;
        Vec2 position;
        TouchPhase phase;
        bool releasePending;
    };

    void Apply(const Event& event);
    void Report();

    std::vector<Event> queue_;
    std::vector<Event> applying_;
    std::vector<Event> deferred_;    // held back to the next frame
    std::vector<Event> redeferred_;  // last frame's held-back events while they are applied
    std::vector<Finger> fingers_;    // in the order they went down
    std::vector<Touch> touches_;     // this frame's report
    std::array<KeyState, static_cast<size_t>(Key::Count)> keys_{};
    Vec2 pointer_{0.0f};
    Vec2 screen_{1280.0f, 720.0f};
    bool held_ = false;
    bool pressedThisFrame_ = false;
    bool releasedThisFrame_ = false;
    bool covered_ = false;
};

}  // namespace platform
