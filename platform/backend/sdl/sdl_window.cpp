#include "platform/backend/sdl/sdl_window.h"

#include <SDL2/SDL.h>
#include <epoxy/gl.h>

#include <cstdlib>
#include <string>

#include "platform/core/log.h"
#include "platform/input/input.h"
#include "platform/scene/world.h"

namespace platform {

namespace {

// On false `key` is left unwritten, and both callers pass an uninitialised one, so they may read
// it only after a true result.
bool MapKey(SDL_Keycode code, Key& key) {
    switch (code) {
        case SDLK_UP:
            key = Key::UpArrow;
            return true;
        case SDLK_DOWN:
            key = Key::DownArrow;
            return true;
        case SDLK_LEFT:
            key = Key::LeftArrow;
            return true;
        case SDLK_RIGHT:
            key = Key::RightArrow;
            return true;
        case SDLK_SPACE:
            key = Key::Space;
            return true;
        case SDLK_RETURN:
        case SDLK_KP_ENTER:
            key = Key::Return;
            return true;
        case SDLK_ESCAPE:
            key = Key::Escape;
            return true;
        case SDLK_BACKSPACE:
            key = Key::Backspace;
            return true;
        case SDLK_F11:
            key = Key::F11;
            return true;
        default:
            return false;
    }
}

// A variable that is set but empty counts as unset, so an empty DISPLAY does not pass for a
// display.
bool EnvSet(const char* name) {
    const char* value = std::getenv(name);
    return value && *value;
}

}  // namespace

bool SdlWindow::NoDisplay() {
    return !EnvSet("DISPLAY") && !EnvSet("WAYLAND_DISPLAY");
}

// When the first attempt is already offscreen, its failure is final. Otherwise a second, offscreen
// attempt reuses the same object, so Create has to cope with whatever a failed attempt left
// behind.
std::unique_ptr<SdlWindow> SdlWindow::Open(const WindowOptions& options) {
    std::unique_ptr<SdlWindow> window(new SdlWindow());
    const bool offscreen = options.offscreen || NoDisplay();
    if (window->Create(options, offscreen)) return window;
    if (offscreen) return nullptr;
    // The error text must be read before the second Create, which restarts the video subsystem and
    // may replace it.
    LogWarning("window: cannot open a window (", SDL_GetError(), "); drawing offscreen instead");
    if (window->Create(options, true)) return window;
    return nullptr;
}

// On failure window_ and context_ are null, but sdlStarted_ may still be true; the next Create or
// the destructor then stops the subsystem. Failures are logged here only for an offscreen attempt,
// because Open reports the other kind in its fallback warning.
bool SdlWindow::Create(const WindowOptions& options, bool offscreen) {
    // The hint only takes effect when the video subsystem starts, so a fallback restarts it.
    if (sdlStarted_) {
        SDL_QuitSubSystem(SDL_INIT_VIDEO);
        sdlStarted_ = false;
    }
    SDL_SetHint(SDL_HINT_VIDEODRIVER, offscreen ? "offscreen" : "");
    // Mouse and touch stay separate: the backend reports each once.
    SDL_SetHint(SDL_HINT_TOUCH_MOUSE_EVENTS, "0");
    SDL_SetHint(SDL_HINT_MOUSE_TOUCH_EVENTS, "0");
    if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) {
        if (offscreen) LogError("window: cannot start SDL video (", SDL_GetError(), ")");
        return false;
    }
    sdlStarted_ = true;

    // SDL reads these attributes when it creates the window and the context, so they have to be
    // set before both.
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_CORE);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 3);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 3);
    SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
    SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, 24);
    SDL_GL_SetAttribute(SDL_GL_RED_SIZE, 8);
    SDL_GL_SetAttribute(SDL_GL_GREEN_SIZE, 8);
    SDL_GL_SetAttribute(SDL_GL_BLUE_SIZE, 8);

    Uint32 flags = SDL_WINDOW_OPENGL | SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI;
    if (options.fullscreen && !offscreen) flags |= SDL_WINDOW_FULLSCREEN_DESKTOP;
    window_ = SDL_CreateWindow(options.title.c_str(), SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED,
                               options.width, options.height, flags);
    if (!window_) {
        if (offscreen) LogError("window: cannot create an offscreen surface (", SDL_GetError(), ")");
        return false;
    }
    context_ = SDL_GL_CreateContext(window_);
    if (!context_) {
        // The message is copied first because destroying the window may change SDL's error. It is
        // then put back with SDL_SetError, so that Open's warning names the context failure and
        // not something later.
        const std::string reason = SDL_GetError();
        SDL_DestroyWindow(window_);
        window_ = nullptr;
        SDL_SetError("%s", reason.c_str());
        if (offscreen) LogError("window: cannot create an OpenGL 3.3 context (", reason, ")");
        return false;
    }
    SDL_GL_MakeCurrent(window_, context_);
    // SDL falls back on its own when no display answers; such a window is offscreen too.
    const char* driver = SDL_GetCurrentVideoDriver();
    const bool drivenOffscreen =
        driver && (std::string(driver) == "offscreen" || std::string(driver) == "dummy");
    if (drivenOffscreen && !offscreen) LogWarning("window: no display answered; drawing offscreen instead");
    offscreen = offscreen || drivenOffscreen;
    offscreen_ = offscreen;
    fullscreen_ = options.fullscreen && !offscreen;
    // The order of the tests matters: the swap interval is requested only for a visible window
    // that wants it. SDL returns 0 on success, so vsync_ records what the driver granted, not what
    // was asked for. A refusal ends in an explicit interval of 0.
    vsync_ = options.vsync && !offscreen && SDL_GL_SetSwapInterval(1) == 0;
    if (!vsync_) SDL_GL_SetSwapInterval(0);
    RefreshSize();
    return true;
}

// Teardown runs in reverse order of creation, and each step is guarded because Create may have
// stopped halfway. The fence is deleted by hand only while its own context is current, since a GL
// call would otherwise reach another context or none.
SdlWindow::~SdlWindow() {
    if (lastFrameFence_ && context_ && SDL_GL_GetCurrentContext() == context_)
        glDeleteSync(static_cast<GLsync>(lastFrameFence_));
    if (context_) SDL_GL_DeleteContext(context_);
    if (window_) SDL_DestroyWindow(window_);
    if (sdlStarted_) SDL_QuitSubSystem(SDL_INIT_VIDEO);
}

// Called whenever the size may have changed, since event conversion relies on these four values.
// The lower limit of 1 also keeps ToScreen from dividing by zero.
void SdlWindow::RefreshSize() {
    SDL_GetWindowSize(window_, &windowWidth_, &windowHeight_);
    SDL_GL_GetDrawableSize(window_, &width_, &height_);
    // A window minimised or dragged to nothing still draws a one-pixel frame.
    if (width_ < 1) width_ = 1;
    if (height_ < 1) height_ = 1;
    if (windowWidth_ < 1) windowWidth_ = 1;
    if (windowHeight_ < 1) windowHeight_ = 1;
}

void SdlWindow::Resize(int width, int height) {
    SDL_SetWindowSize(window_, width < 1 ? 1 : width, height < 1 ? 1 : height);
    RefreshSize();
}

// At the first swap there is no older fence, so nothing is waited for. At the second, the wait is
// on frame 1, which leaves framesSwapped_ at 2 and framesDrawn_ at 1.
void SdlWindow::Swap() {
    SDL_GL_SwapWindow(window_);
    ++framesSwapped_;
    // The fence follows this frame's commands; waiting on the last one lets only this frame stay in
    // flight while the caller builds the next.
    GLsync fence = glFenceSync(GL_SYNC_GPU_COMMANDS_COMPLETE, 0);
    WaitForLastFrame();
    // Stored only after the wait, which takes the old fence out of this member and clears it;
    // storing earlier would make Swap wait on its own frame.
    lastFrameFence_ = fence;
}

// Takes ownership of the stored fence and clears the member first, so one fence is waited on,
// deleted and counted once.
void SdlWindow::WaitForLastFrame() {
    if (!lastFrameFence_) return;
    GLsync fence = static_cast<GLsync>(lastFrameFence_);
    lastFrameFence_ = nullptr;
    // A software rasteriser may take longer than a second on a large frame: wait for as long as it
    // takes, a second at a time, unless the driver reports a failure.
    GLbitfield flags = GL_SYNC_FLUSH_COMMANDS_BIT;
    // The first wait flushes, because a fence still sitting in the command queue might never
    // signal. Once flushed, later rounds need no flag. Any result other than a timeout ends the
    // loop, including a failed wait.
    while (glClientWaitSync(fence, flags, 1'000'000'000) == GL_TIMEOUT_EXPIRED)
        flags = 0;
    glDeleteSync(fence);
    ++framesDrawn_;
}

// After glFinish the stored fence has nothing left to wait for, so the next call mainly deletes
// it. The counters are then made equal, as no swapped frame is outstanding.
void SdlWindow::Finish() {
    glFinish();
    WaitForLastFrame();
    framesDrawn_ = framesSwapped_;
}

void SdlWindow::ToggleFullscreen() {
    if (offscreen_) return;
    fullscreen_ = !fullscreen_;
    SDL_SetWindowFullscreen(window_, fullscreen_ ? SDL_WINDOW_FULLSCREEN_DESKTOP : 0);
    RefreshSize();
}

// With a 1280x720 window and a 2560x1440 drawable both scales are 2, so a click at (100, 50)
// becomes (200, 1440 - 100) = (200, 1340).
Vec2 SdlWindow::ToScreen(int windowX, int windowY) const {
    // Window coordinates are top-down in window units; Input wants drawable pixels from the bottom.
    const float sx = static_cast<float>(width_) / static_cast<float>(windowWidth_);
    const float sy = static_cast<float>(height_) / static_cast<float>(windowHeight_);
    return {static_cast<float>(windowX) * sx, static_cast<float>(height_) - static_cast<float>(windowY) * sy};
}

// Returns -2 for an unknown finger unless `allocate` is set. Two fingers get 0 and 1; if the first
// lifts and another lands, that one gets 2, as numbering restarts at 0 only when the map is empty.
int SdlWindow::FingerIndex(long long sdlFinger, bool allocate) {
    auto it = fingers_.find(sdlFinger);
    if (it != fingers_.end()) return it->second;
    if (!allocate) return -2;
    // Small ids the game can compare, reused once every finger has lifted.
    if (fingers_.empty()) nextFinger_ = 0;
    const int id = nextFinger_++;
    fingers_.emplace(sdlFinger, id);
    return id;
}

void SdlWindow::PumpEvents(World& world) {
    SDL_Event event;
    while (SDL_PollEvent(&event))
        Handle(event, world);
    // Set after the queue is drained, so a resize handled in this call already counts for the
    // coming step.
    world.System<Input>().SetScreenSize({static_cast<float>(width_), static_cast<float>(height_)});
}

void SdlWindow::Handle(const SDL_Event& event, World& world) {
    Input& input = world.System<Input>();
    switch (event.type) {
        case SDL_QUIT:
            quit_ = true;
            break;
        case SDL_WINDOWEVENT:
            switch (event.window.event) {
                case SDL_WINDOWEVENT_SIZE_CHANGED:
                case SDL_WINDOWEVENT_RESIZED:
                    RefreshSize();
                    break;
                // Another window taking the keyboard is no pause: the game stays on screen. A
                // press that began before never sees its release, so it ends here.
                case SDL_WINDOWEVENT_FOCUS_LOST:
                    input.ReleaseAll();
                    world.SetApplicationFocused(false);
                    break;
                case SDL_WINDOWEVENT_FOCUS_GAINED:
                    world.SetApplicationFocused(true);
                    break;
                // The app goes to the background when its window is minimised or hidden, and
                // resumes when it is shown again; each counts once, however many events say so.
                case SDL_WINDOWEVENT_MINIMIZED:
                case SDL_WINDOWEVENT_HIDDEN:
                    input.ReleaseAll();
                    if (!backgrounded_) {
                        backgrounded_ = true;
                        world.SetApplicationPaused(true);
                    }
                    break;
                case SDL_WINDOWEVENT_RESTORED:
                case SDL_WINDOWEVENT_SHOWN:
                    if (backgrounded_) {
                        backgrounded_ = false;
                        world.SetApplicationPaused(false);
                    }
                    break;
                case SDL_WINDOWEVENT_CLOSE:
                    quit_ = true;
                    break;
                default:
                    break;
            }
            break;
        case SDL_MOUSEBUTTONDOWN:
            // Mouse events that SDL derives from touches carry this id. They are dropped because
            // the finger events below already report the same touch.
            if (event.button.which == SDL_TOUCH_MOUSEID || event.button.button != SDL_BUTTON_LEFT) break;
            if (pressFilter_ && pressFilter_(ToScreen(event.button.x, event.button.y))) {
                // Stays set until the left button is released, which holds back the moves in
                // between and the release itself.
                pointerSwallowed_ = true;
                break;
            }
            input.PointerDown(ToScreen(event.button.x, event.button.y));
            break;
        case SDL_MOUSEBUTTONUP:
            if (event.button.which == SDL_TOUCH_MOUSEID || event.button.button != SDL_BUTTON_LEFT) break;
            if (pointerSwallowed_) {
                pointerSwallowed_ = false;
                break;
            }
            input.PointerUp(ToScreen(event.button.x, event.button.y));
            break;
        case SDL_MOUSEMOTION:
            if (event.motion.which != SDL_TOUCH_MOUSEID && !pointerSwallowed_)
                input.PointerMove(ToScreen(event.motion.x, event.motion.y));
            break;
        case SDL_FINGERDOWN:
        case SDL_FINGERMOTION:
        case SDL_FINGERUP: {
            // Finger positions are fractions of the window, top-down.
            const Vec2 position{event.tfinger.x * static_cast<float>(width_),
                                (1.0f - event.tfinger.y) * static_cast<float>(height_)};
            const long long finger = event.tfinger.fingerId;
            // The filter is asked only when a finger lands, so a touch that began in the game
            // stays with it even if it slides over something the filter would claim.
            if (event.type == SDL_FINGERDOWN && pressFilter_ && pressFilter_(position))
                swallowedFingers_.insert(finger);
            // The lift is checked against the set before the finger is removed, so the lift is
            // swallowed too and the same SDL id can start afresh later.
            if (swallowedFingers_.count(finger)) {
                if (event.type == SDL_FINGERUP) swallowedFingers_.erase(finger);
                break;
            }
            const int id = FingerIndex(finger, event.type == SDL_FINGERDOWN);
            // A motion or lift whose landing was not registered here has no id and is ignored.
            if (id < 0) break;
            if (event.type == SDL_FINGERDOWN) {
                input.FingerDown(id, position);
            } else if (event.type == SDL_FINGERMOTION) {
                input.FingerMove(id, position);
            } else {
                input.FingerUp(id, position);
                // Forgotten only after Input has received the lift under this id; removing the
                // last finger lets the numbering restart.
                fingers_.erase(finger);
            }
            break;
        }
        case SDL_KEYDOWN: {
            // Auto-repeat is skipped, so a held key gives one KeyDown and a held F11 toggles once.
            // F11 is also passed on to Input below.
            if (event.key.repeat) break;
            if (event.key.keysym.sym == SDLK_F11) ToggleFullscreen();
            Key key;
            if (MapKey(event.key.keysym.sym, key)) input.KeyDown(key);
            break;
        }
        case SDL_KEYUP: {
            Key key;
            if (MapKey(event.key.keysym.sym, key)) input.KeyUp(key);
            break;
        }
        default:
            break;
    }
}

}  // namespace platform
