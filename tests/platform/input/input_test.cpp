/*
 * Tests how pointer, finger and key events become the state a game reads once per frame. Events
 * are queued on Input between frames, and World::Step turns them into down, held and up flags and
 * touch phases, so the tests feed, step and then read. A press and release that fall into the same
 * frame are spread over two, so neither is lost. The first finger also acts as mouse button 0.
 */
#include "platform/input/input.h"

#include <gtest/gtest.h>

#include <functional>
#include <vector>

namespace platform {
namespace {

// What the game reads in one frame, after feeding that frame's events.
struct Frame {
    // Runs before the step, while the values below are what must be read after it.
    std::function<void(Input&)> feed;
    bool down, held, up;
    int touches;
};

TEST(Input, PrimaryButtonStatePerFrame) {
    const Vec2 at(100, 200);
    auto press = [at](Input& in) { in.PointerDown(at); };
    auto release = [at](Input& in) { in.PointerUp(at); };
    auto nothing = [](Input&) {};
    struct Case {
        const char* name;
        std::vector<Frame> frames;
    };
    // With press and release in one frame, the first frame shows down and held, the second shows
    // up with the ended touch still counted, and the third is empty. Release and press in one
    // frame works the other way round: up shows first, and the new press is reported a frame
    // later.
    const std::vector<Case> cases = {
        {"press, hold, release",
         {{press, true, true, false, 1},
          {nothing, false, true, false, 1},
          {release, false, false, true, 1},  // the ended touch is still reported this frame
          {nothing, false, false, false, 0}}},
        // Neither the press nor the release is lost: the release shows the frame after.
        {"press and release in one frame",
         {{[&](Input& in) { press(in), release(in); }, true, true, false, 1},
          {nothing, false, false, true, 1},
          {nothing, false, false, false, 0}}},
        {"release and press again in one frame",
         {{press, true, true, false, 1},
          {nothing, false, true, false, 1},
          {[&](Input& in) { release(in), press(in); }, false, false, true, 1},
          {nothing, true, true, false, 1},
          {nothing, false, true, false, 1}}},
        {"a second press while held is not a new press",
         {{press, true, true, false, 1}, {press, false, true, false, 1}}},
    };
    for (const Case& c : cases) {
        // A new world for each case, so a button left held by one sequence does not carry over.
        World world;
        Input& input = world.System<Input>();
        for (size_t i = 0; i < c.frames.size(); ++i) {
            const Frame& f = c.frames[i];
            f.feed(input);
            world.Step(0.02f);
            EXPECT_EQ(input.GetMouseButtonDown(0), f.down) << c.name << ", frame " << i;
            EXPECT_EQ(input.GetMouseButton(0), f.held) << c.name << ", frame " << i;
            EXPECT_EQ(input.GetMouseButtonUp(0), f.up) << c.name << ", frame " << i;
            EXPECT_EQ(input.touchCount(), f.touches) << c.name << ", frame " << i;
            // Pointer events must drive button 0 alone.
            EXPECT_FALSE(input.GetMouseButton(1)) << c.name;
        }
    }
}

TEST(Input, TouchPhasesAndPointerFollowTheFirstFinger) {
    World world;
    Input& input = world.System<Input>();
    input.PointerDown(Vec2(10, 20));
    world.Step(0.02f);
    EXPECT_EQ(input.GetTouch(0).phase, TouchPhase::Began);
    // A step without new events turns Began into Stationary, so Began lasts one frame.
    world.Step(0.02f);
    EXPECT_EQ(input.GetTouch(0).phase, TouchPhase::Stationary);
    input.PointerMove(Vec2(30, 40));
    world.Step(0.02f);
    EXPECT_EQ(input.GetTouch(0).phase, TouchPhase::Moved);
    EXPECT_EQ(input.GetTouch(0).position, Vec2(30, 40));
    EXPECT_EQ(input.mousePosition(), Vec2(30, 40));
    // One touch is down, so index 1 is just past the end; reading it throws rather than returning
    // an empty touch.
    EXPECT_THROW(input.GetTouch(1), std::out_of_range);

    // Focus lost: the touch ends as cancelled (no control takes it for a click) and keys let go.
    input.KeyDown(Key::UpArrow);
    // The key has to be seen as held before ReleaseAll, or the check that it is let go would prove
    // nothing.
    world.Step(0.02f);
    input.ReleaseAll();
    world.Step(0.02f);
    EXPECT_EQ(input.GetTouch(0).phase, TouchPhase::Canceled);
    // The cancelled touch still ends the button press, so code waiting for the release is not left
    // hanging.
    EXPECT_TRUE(input.GetMouseButtonUp(0));
    EXPECT_FALSE(input.GetKey(Key::UpArrow));
}

TEST(Input, MultiTouchOffReportsOnlyTheFirstFinger) {
    World world;
    Input& input = world.System<Input>();
    // The ids 3 and 7 are no valid indexes here, which keeps GetTouch(0) from passing by mixing up
    // index and id.
    input.FingerDown(3, Vec2(10, 10));
    input.FingerDown(7, Vec2(50, 50));
    world.Step(0.02f);
    EXPECT_EQ(input.touchCount(), 2);

    // Changed while both fingers are down: after the next step the second one is no longer
    // reported, though it was never lifted.
    input.multiTouchEnabled = false;
    world.Step(0.02f);
    ASSERT_EQ(input.touchCount(), 1);
    EXPECT_EQ(input.GetTouch(0).fingerId, 3);
    EXPECT_TRUE(input.GetMouseButton(0));  // the first finger is the primary button
}

TEST(Input, KeysDownHeldUp) {
    World world;
    Input& input = world.System<Input>();
    // The arrow key is pressed and released before one step, while Space is only pressed. The
    // arrow therefore reads as held in the first frame and as released in the second, just like a
    // quick pointer press.
    input.KeyDown(Key::UpArrow);
    input.KeyUp(Key::UpArrow);
    input.KeyDown(Key::Space);
    world.Step(0.02f);
    EXPECT_TRUE(input.GetKeyDown(Key::UpArrow));
    EXPECT_TRUE(input.GetKey(Key::UpArrow));
    EXPECT_FALSE(input.GetKeyUp(Key::UpArrow));
    EXPECT_TRUE(input.GetKey(Key::Space));
    world.Step(0.02f);
    EXPECT_FALSE(input.GetKeyDown(Key::UpArrow));
    EXPECT_FALSE(input.GetKey(Key::UpArrow));
    EXPECT_TRUE(input.GetKeyUp(Key::UpArrow));
    EXPECT_FALSE(input.GetKeyDown(Key::Space));
    EXPECT_TRUE(input.GetKey(Key::Space));  // still held
}

}  // namespace
}  // namespace platform
