#include "platform/input/input_script.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace platform {
namespace {

TEST(InputScript, ReadsEveryKindOfLine) {
    const auto script = InputScript::Parse(
        "# a run\n"
        "\n"
        "0.5 hold\r\n"
        "  2   release   # let go\n"
        "2 tap 640 360\n"
        "3.25 key up down\n"
        "4 key UpArrow up\n",
        "run.txt");
    ASSERT_EQ(script.events.size(), 5u);
    EXPECT_EQ(script.events[0].kind, InputScriptEvent::Kind::Hold);
    EXPECT_DOUBLE_EQ(script.events[0].seconds, 0.5);
    EXPECT_EQ(script.events[0].line, 3);
    EXPECT_EQ(script.events[1].kind, InputScriptEvent::Kind::Release);
    EXPECT_EQ(script.events[2].kind, InputScriptEvent::Kind::Tap);
    EXPECT_EQ(script.events[2].position, Vec2(640, 360));
    EXPECT_EQ(script.events[3].kind, InputScriptEvent::Kind::Key);
    EXPECT_EQ(script.events[3].key, Key::UpArrow);
    EXPECT_TRUE(script.events[3].down);
    EXPECT_FALSE(script.events[4].down);
}

TEST(InputScript, RefusesMalformedLinesNamingFileAndLine) {
    struct Case {
        const char* text;
        int line;
        const char* says;
    };
    const Case cases[] = {
        {"soon hold", 1, "expected a time in seconds"},
        {"-1 hold", 1, "0 or more"},
        {"inf hold", 1, "finite"},
        {"nan hold", 1, "finite"},
        {"1e999 hold", 1, "finite"},
        {"# fine\n2 hold\n1 release", 3, "before the previous event's 2"},
        {"1", 1, "expected hold, release, tap or key"},
        {"1 jump", 1, "unknown action \"jump\""},
        {"1 hold now", 1, "<seconds> hold"},
        {"1 release 5", 1, "<seconds> release"},
        {"1 tap 10", 1, "<seconds> tap X Y"},
        {"1 tap 10 y", 1, "tap position must be two finite numbers"},
        {"1 tap 10 inf", 1, "tap position must be two finite numbers"},
        {"1 key warp down", 1, "unknown key \"warp\""},
        {"1 key up sideways", 1, "expected down or up"},
        {"1 key up", 1, "<seconds> key NAME down|up"},
    };
    for (const Case& c : cases) {
        try {
            InputScript::Parse(c.text, "run.txt");
            ADD_FAILURE() << "accepted: " << c.text;
        } catch (const InputScriptError& error) {
            const std::string message = error.what();
            EXPECT_EQ(message.rfind("run.txt:" + std::to_string(c.line) + ": ", 0), 0u) << message;
            EXPECT_NE(message.find(c.says), std::string::npos) << message;
        }
    }
    EXPECT_THROW(InputScript::Load("no/such/script.txt"), InputScriptError);
}

// Runs frames of 0.1 s, feeding the player before each, and notes what the game saw.
struct Seen {
    bool down, held, up;
    Vec2 pointer;
    bool upArrow;
};
std::vector<Seen> Play(const char* text, int frames) {
    World world;
    Input& input = world.System<Input>();
    input.SetScreenSize(Vec2(800, 600));
    InputScriptPlayer player(InputScript::Parse(text, "run.txt"));
    std::vector<Seen> seen;
    for (int i = 0; i < frames; ++i) {
        player.Advance(world.time().unscaledTimeAsDouble, input);
        world.Step(0.1f);
        seen.push_back({input.GetMouseButtonDown(0), input.GetMouseButton(0), input.GetMouseButtonUp(0),
                        input.mousePosition(), input.GetKey(Key::UpArrow)});
    }
    return seen;
}

TEST(InputScriptPlayer, HoldsAtTheCentreFromTheDueFrame) {
    // Frames begin at 0, 0.1, 0.2...: the hold due at 0.3 is fed before the fourth frame.
    const auto seen = Play("0.3 hold\n0.5 release\n0.5 hold\n", 8);
    for (int i = 0; i < 3; ++i)
        EXPECT_FALSE(seen[i].held) << i;
    EXPECT_TRUE(seen[3].down);
    EXPECT_EQ(seen[3].pointer, Vec2(400, 300));
    EXPECT_TRUE(seen[4].held);
    EXPECT_TRUE(seen[5].up);
    EXPECT_TRUE(seen[6].down);  // the hold due with the release waits a frame
    EXPECT_TRUE(seen[7].held);
}

TEST(InputScriptPlayer, TapsPressOneFrameAndReleaseTheNext) {
    // Two taps due at once still get a frame each; the key waits behind them in order.
    const auto seen = Play("0 tap 10 20\n0 tap 30 40\n0 key up down\n", 6);
    EXPECT_TRUE(seen[0].down);
    EXPECT_EQ(seen[0].pointer, Vec2(10, 20));
    EXPECT_FALSE(seen[0].upArrow);
    EXPECT_TRUE(seen[1].up);
    EXPECT_TRUE(seen[2].down);
    EXPECT_EQ(seen[2].pointer, Vec2(30, 40));
    EXPECT_FALSE(seen[2].upArrow);
    EXPECT_TRUE(seen[3].up);
    EXPECT_TRUE(seen[3].upArrow);
}

}  // namespace
}  // namespace platform
