// The window's events as the game sees them: pointer, touches and keys in Input (origin bottom-left),
// the window minimised or hidden as app pause, presses taken by what covers the game.

#include <SDL2/SDL.h>
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "platform/backend/sdl/sdl_window.h"
#include "platform/input/input.h"
#include "platform/scene/world.h"

namespace platform {
namespace {

// Both lists keep each call in order, repeats included, so a pause reported twice fails the
// comparison where a single last-state flag would hide it.
class PauseRecorder final : public Component {
public:
    std::vector<bool> calls;
    std::vector<bool> focus;

protected:
    void OnApplicationPause(bool paused) override { calls.push_back(paused); }
    void OnApplicationFocus(bool focused) override { focus.push_back(focused); }
};

// Tests drive the window through SDL's own event queue. Pushed events wait there until `Frame`
// pumps them, so a test queues its input first, calls `Frame`, and only then asks `Input` what
// happened.
class WindowInput : public ::testing::Test {
protected:
    void SetUp() override {
        window = SdlWindow::Open({.title = "input test", .width = 320, .height = 240, .offscreen = true});
        ASSERT_TRUE(window);
    }

    // Pumping comes before the step so that the step runs with the events just queued, not a frame
    // late.
    void Frame() {
        window->PumpEvents(world);
        world.Step(0.02f);
    }

    // SDL copies the event into its queue, so the helpers can pass locals and a test can change
    // and push the same struct again.
    static void Push(SDL_Event event) { SDL_PushEvent(&event); }
    static void Mouse(Uint32 type, int x, int y) {
        SDL_Event e{};
        e.type = type;
        e.button.button = SDL_BUTTON_LEFT;
        e.button.x = x, e.button.y = y;
        Push(e);
    }
    static void Key(Uint32 type, SDL_Keycode key) {
        SDL_Event e{};
        e.type = type;
        e.key.keysym.sym = key;
        Push(e);
    }
    // Takes any SDL window event code, not just the focus ones; the pause test sends minimise,
    // hide and show through it.
    static void Focus(Uint8 what) {
        SDL_Event e{};
        e.type = SDL_WINDOWEVENT;
        e.window.event = what;
        Push(e);
    }

    // Members are destroyed in reverse order, so the world goes before the window it was pumped
    // from. Keep this order.
    std::unique_ptr<SdlWindow> window;
    World world;
};

TEST_F(WindowInput, TheLeftButtonIsTheFirstTouchMeasuredFromTheBottom) {
    Mouse(SDL_MOUSEBUTTONDOWN, 10, 20);
    Frame();
    Input& input = world.System<Input>();
    EXPECT_EQ(input.screenSize(), Vec2(320, 240));
    EXPECT_TRUE(input.GetMouseButtonDown(0));
    // SDL counts y from the top and Input from the bottom: 240 - 20 = 220.
    EXPECT_EQ(input.mousePosition(), Vec2(10, 220));
    ASSERT_EQ(input.touchCount(), 1);
    EXPECT_EQ(input.GetTouch(0).position, Vec2(10, 220));

    Mouse(SDL_MOUSEBUTTONUP, 10, 20);
    Frame();
    EXPECT_TRUE(input.GetMouseButtonUp(0));
}

TEST_F(WindowInput, FingersAreTouchesAndKeysReachInput) {
    SDL_Event finger{};
    finger.type = SDL_FINGERDOWN;
    finger.tfinger.fingerId = 991;
    // SDL gives finger positions as fractions of the window, y from the top: 0.5 * 320 = 160
    // across, and 240 - 0.25 * 240 = 180 up.
    finger.tfinger.x = 0.5f, finger.tfinger.y = 0.25f;
    Push(finger);
    Key(SDL_KEYDOWN, SDLK_UP);
    Frame();
    Input& input = world.System<Input>();
    ASSERT_EQ(input.touchCount(), 1);
    EXPECT_EQ(input.GetTouch(0).position, Vec2(160, 180));
    EXPECT_TRUE(input.GetKey(platform::Key::UpArrow));

    Key(SDL_KEYUP, SDLK_UP);
    // The struct still holds finger id 991, so the lift belongs to the touch that went down.
    finger.type = SDL_FINGERUP;
    Push(finger);
    Frame();
    EXPECT_FALSE(input.GetKey(platform::Key::UpArrow));
}

TEST_F(WindowInput, LosingFocusReleasesWhatWasHeldAndIsToldButTheGameStaysOnScreen) {
    auto& recorder = world.CreateObject("recorder").AddComponent<PauseRecorder>();
    Mouse(SDL_MOUSEBUTTONDOWN, 50, 50);
    Key(SDL_KEYDOWN, SDLK_UP);
    Frame();
    // No button-up or key-up is pushed, so the releases checked below can come only from the loss
    // of focus.
    Focus(SDL_WINDOWEVENT_FOCUS_LOST);
    Frame();
    Input& input = world.System<Input>();
    EXPECT_FALSE(input.GetMouseButton(0));
    EXPECT_FALSE(input.GetKey(platform::Key::UpArrow));
    Focus(SDL_WINDOWEVENT_FOCUS_GAINED);
    Frame();
    EXPECT_TRUE(recorder.calls.empty()) << "a focus change is neither a pause nor a resume";
    EXPECT_EQ(recorder.focus, (std::vector<bool>{false, true}));
}

TEST_F(WindowInput, TheAppPausesWhenItsWindowIsMinimisedOrHiddenAndResumesOnceWhenShownAgain) {
    struct Case {
        const char* what;
        std::vector<Uint8> events;
        std::vector<bool> pauses;
    };
    const std::vector<Case> cases = {
        {"minimised and restored", {SDL_WINDOWEVENT_MINIMIZED, SDL_WINDOWEVENT_RESTORED}, {true, false}},
        {"hidden and shown", {SDL_WINDOWEVENT_HIDDEN, SDL_WINDOWEVENT_SHOWN}, {true, false}},
        // X11 says both on the way down and both on the way up.
        {"minimised, as X11 tells it",
         {SDL_WINDOWEVENT_FOCUS_LOST, SDL_WINDOWEVENT_HIDDEN, SDL_WINDOWEVENT_MINIMIZED,
          SDL_WINDOWEVENT_SHOWN, SDL_WINDOWEVENT_RESTORED, SDL_WINDOWEVENT_FOCUS_GAINED},
         {true, false}},
        {"un-maximised, never away", {SDL_WINDOWEVENT_MAXIMIZED, SDL_WINDOWEVENT_RESTORED}, {}},
        {"shown at start", {SDL_WINDOWEVENT_SHOWN}, {}},
    };
    // The window is shared while each case gets its own world and recorder. A case that goes away
    // must therefore end shown again, or the next would start with the game already paused.
    for (const Case& c : cases) {
        World fresh;
        auto& recorder = fresh.CreateObject("recorder").AddComponent<PauseRecorder>();
        for (const Uint8 event : c.events) {
            // One pump and one step per event, so a duplicate such as hidden followed by minimised
            // gets its own frame in which to cause a wrong second pause.
            Focus(event);
            window->PumpEvents(fresh);
            fresh.Step(0.02f);
        }
        EXPECT_EQ(recorder.calls, c.pauses) << c.what;
    }
}

TEST_F(WindowInput, APressTheFilterTakesNeverReachesTheGame) {
    // The filter takes the right half of the 320-wide window: the press at x = 300 is swallowed,
    // the one at x = 20 passes.
    window->SetPressFilter([](Vec2 position) { return position.x > 160; });
    Mouse(SDL_MOUSEBUTTONDOWN, 300, 100);
    Frame();
    Input& input = world.System<Input>();
    EXPECT_FALSE(input.GetMouseButton(0));
    Mouse(SDL_MOUSEBUTTONUP, 300, 100);
    Mouse(SDL_MOUSEBUTTONDOWN, 20, 100);
    Frame();
    EXPECT_TRUE(input.GetMouseButton(0));
}

TEST_F(WindowInput, ClosingTheWindowAsksToQuit) {
    SDL_Event quit{};
    quit.type = SDL_QUIT;
    Push(quit);
    Frame();
    EXPECT_TRUE(window->quitRequested());
}

}  // namespace
}  // namespace platform
