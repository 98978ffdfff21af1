#pragma once
// The game's window: an SDL2 window with an OpenGL 3.3 core context (shaders keep to what GLES 3.0
// also has, so the web build can share them). Without a display, or when asked, SDL's offscreen
// driver stands in and the same frames are drawn into an EGL surface nobody sees.
//
// Events become platform::Input state, and the window minimised or hidden and shown again the app's
// pause and resume in the World. Main thread only.

#include <functional>
#include <memory>
#include <string>
#include <unordered_map>
#include <unordered_set>

#include "platform/core/math.h"

struct SDL_Window;
union SDL_Event;

namespace platform {

class World;

struct WindowOptions {
    std::string title = "Tram";
    int width = 1280;
    int height = 720;
    bool offscreen = false;  // forced on when there is no display
    bool vsync = true;       // where the driver offers it
    bool fullscreen = false;
};

class SdlWindow final {
public:
    // Opens a window; one that cannot be created falls back to offscreen with one log line. Empty
    // (and the reason logged) only when neither works.
    static std::unique_ptr<SdlWindow> Open(const WindowOptions& options);
    ~SdlWindow();
    SdlWindow(const SdlWindow&) = delete;
    SdlWindow& operator=(const SdlWindow&) = delete;

    bool offscreen() const { return offscreen_; }
    bool vsync() const { return vsync_; }
    bool quitRequested() const { return quit_; }
    void RequestQuit() { quit_ = true; }

    // Pixels of the GL drawable (may differ from the window's size on high-density screens).
    int width() const { return width_; }
    int height() const { return height_; }

    // Feeds every pending event to the world's Input (and pause/resume to its components); also
    // keeps Input's screen size current. Call once per frame before World::Step.
    void PumpEvents(World& world);
    // Shows the frame, then waits until the one before it has been drawn: at most two frames are in
    // flight, so a slow rasteriser neither queues up memory nor lets input fall frames behind.
    void Swap();
    // Waits until the GPU has drawn everything asked of it.
    void Finish();
    // Frames swapped, and of those the ones known to be drawn (all of them after Finish).
    long long framesSwapped() const { return framesSwapped_; }
    long long framesDrawn() const { return framesDrawn_; }
    void ToggleFullscreen();

    // A press (left button or finger) for which the filter returns true does not reach Input, nor
    // does the rest of that press: what covers the game (an advert) takes it.
    void SetPressFilter(std::function<bool(Vec2 position)> filter) { pressFilter_ = std::move(filter); }

    // Offscreen windows cannot be resized by a user; tests and tools change their size here.
    void Resize(int width, int height);

    // True when neither $DISPLAY nor $WAYLAND_DISPLAY names a display.
    static bool NoDisplay();

private:
    SdlWindow() = default;
    bool Create(const WindowOptions& options, bool offscreen);
    void Handle(const SDL_Event& event, World& world);
    void RefreshSize();
    void WaitForLastFrame();
    int FingerIndex(long long sdlFinger, bool allocate);
    Vec2 ToScreen(int windowX, int windowY) const;

    SDL_Window* window_ = nullptr;
    void* context_ = nullptr;         // SDL_GLContext
    void* lastFrameFence_ = nullptr;  // GLsync after the last frame swapped; null once it is drawn
    long long framesSwapped_ = 0, framesDrawn_ = 0;
    bool offscreen_ = false;
    bool vsync_ = false;
    bool quit_ = false;
    bool fullscreen_ = false;
    bool sdlStarted_ = false;
    int width_ = 0, height_ = 0;              // drawable pixels
    int windowWidth_ = 0, windowHeight_ = 0;  // window coordinates (events arrive in these)
    std::function<bool(Vec2)> pressFilter_;
    bool backgrounded_ = false;  // minimised or hidden: the app is paused
    bool pointerSwallowed_ = false;
    std::unordered_set<long long> swallowedFingers_;
    std::unordered_map<long long, int> fingers_;
    int nextFinger_ = 0;
};

}  // namespace platform
