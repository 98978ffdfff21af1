/*
 * Checks input scripts, texts of timed lines that play back pointer, key, press and ad actions.
 * InputScript::Parse turns the text into events in time order or throws an InputScriptError naming
 * the file and line, and InputScriptPlayer then feeds the events to Input as they fall due. The
 * player's tests run a World in frames of 0.1 s with Advance called before each Step, so an event
 * shows in the frame it was fed to. Press and ad lines go to two callbacks instead of Input, and a
 * program may leave these unset.
 */
#include "platform/input/input_script.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/support/bounded_run.h"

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
        "4 key UpArrow up\n"
        "5 press LevelComplete.Next_2\n"
        "6 ad watch\n"
        "7 press RateUs.stars(5)\n",
        "run.txt");
    // An ASSERT, because the checks below index into the events and must not run on a shorter
    // list.
    ASSERT_EQ(script.events.size(), 8u);
    EXPECT_EQ(script.events[0].kind, InputScriptEvent::Kind::Hold);
    EXPECT_DOUBLE_EQ(script.events[0].seconds, 0.5);
    EXPECT_EQ(script.events[0].line, 3);
    EXPECT_EQ(script.events[1].kind, InputScriptEvent::Kind::Release);
    EXPECT_EQ(script.events[2].kind, InputScriptEvent::Kind::Tap);
    EXPECT_EQ(script.events[2].position, Vec2(640, 360));
    EXPECT_EQ(script.events[3].kind, InputScriptEvent::Kind::Key);
    EXPECT_EQ(script.events[3].key, Key::UpArrow);
    // In "key up down" the first word names the key and the second says what happens to it. The
    // next event, "key UpArrow up", uses the longer name and lets the key go.
    EXPECT_TRUE(script.events[3].down);
    EXPECT_FALSE(script.events[4].down);
    EXPECT_EQ(script.events[5].kind, InputScriptEvent::Kind::Press);
    EXPECT_EQ(script.events[5].name, "LevelComplete.Next_2");
    EXPECT_EQ(script.events[6].kind, InputScriptEvent::Kind::Ad);
    EXPECT_EQ(script.events[6].name, "watch");
    EXPECT_EQ(script.events[7].name, "RateUs.stars(5)");
}

TEST(InputScript, LinesEndInLfCrlfOrCr) {
    for (const char* end : {"\n", "\r\n", "\r"}) {
        const std::string e = end;
        const auto script =
            InputScript::Parse("# starts with a comment" + e + e + "0.5 hold" + e + "1 release", "run.txt");
        // Prints the code of the last character, 10 for "\n" and "\r\n" and 13 for "\r", since the
        // character itself would not be visible.
        ASSERT_EQ(script.events.size(), 2u) << static_cast<int>(e.back());
        EXPECT_EQ(script.events[0].line, 3);
        EXPECT_EQ(script.events[1].line, 4);
    }
}

TEST(InputScript, RefusesMalformedLinesNamingFileAndLine) {
    struct Case {
        std::string text;
        int line;
        std::string says;
    };
    const std::vector<Case> cases = {
        {"soon hold", 1, "expected a time in seconds, got \"soon\""},
        {"-1 hold", 1, "time must be seconds from 0 to 1000000, got \"-1\""},
        {"inf hold", 1, "expected a time in seconds, got \"inf\""},
        {"0x10 hold", 1, "expected a time in seconds"},
        {"1e999 hold", 1, "from 0 to 1000000"},
        {"3.5e38 hold", 1, "time must be seconds from 0 to 1000000, got \"3.5e38\""},
        {"# fine\n2 hold\n1 release", 3, "time \"1\" is before the previous event's 2"},
        {"1", 1, "expected hold, release, tap, key, press or ad"},
        {"1 jump", 1, "unknown action \"jump\""},
        {"1 hold now", 1, "<seconds> hold"},
        {"1 release 5", 1, "<seconds> release"},
        {"1 tap 10", 1, "<seconds> tap X Y"},
        {"1 tap 10 y", 1, "tap position must be two numbers of pixels from 0 to 16384, got \"10\" \"y\""},
        {"1 tap 1e300 1e300", 1, "from 0 to 16384, got \"1e300\" \"1e300\""},
        {"1 tap 3.5e38 10", 1, "from 0 to 16384"},
        {"1 key warp down", 1,
         "unknown key \"warp\" (known: up, down, left, right, space, return, escape, backspace, f11)"},
        {"1 key up sideways", 1, "expected down or up"},
        {"1 key up", 1, "<seconds> key NAME down|up"},
        {"1 press", 1, "<seconds> press HANDLER"},
        {"1 press Garage..Buy", 1, "expected a handler like Class.Operation"},
        {"1 press 2Garage", 1, "expected a handler like Class.Operation"},
        {"1 press Garage.Buy!", 1, "expected a handler like Class.Operation"},
        {"1 press RateUs.stars()", 1, "expected a handler like Class.Operation"},
        {"1 press RateUs.stars(x)", 1, "expected a handler like Class.Operation"},
        {"1 press RateUs.(5)", 1, "expected a handler like Class.Operation"},
        {"1 ad skip", 1, "expected close or watch after ad, got \"skip\""},
        {"1 ad", 1, "<seconds> ad close|watch"},
        {"0.5 hold\r\r1 jump\x1b[2J", 3, "unknown action \"jump\\x1b[2J\""},
    };
    for (const Case& c : cases) {
        try {
            InputScript::Parse(c.text, "run.txt");
            ADD_FAILURE() << "accepted: " << c.text;
        } catch (const InputScriptError& error) {
            const std::string message = error.what();
            // File and line must stand at the very start, while the rest of the message is
            // searched for anywhere.
            EXPECT_EQ(message.rfind("run.txt:" + std::to_string(c.line) + ": ", 0), 0u) << message;
            EXPECT_NE(message.find(c.says), std::string::npos) << message;
        }
    }
    EXPECT_THROW(InputScript::Load("no/such/script.txt"), InputScriptError);
}

// Turns the exception into plain text for the helper. "(accepted)" matches none of the expected
// messages, so a script that gets through fails its case.
std::string Refusal(const std::string& text) {
    try {
        InputScript::Parse(text, "run.txt");
    } catch (const InputScriptError& error) {
        return error.what();
    }
    return "(accepted)";
}

TEST(InputScript, RefusesHostileScriptsCheaply) {
    using testing::HostileText;
    // 50u << 20 bytes break the size limit, and that message names no line. 1u << 20 is 1048576,
    // under the limit of 4194304, so the line is parsed and the message must quote just the start
    // of the long word. The byte 0x9b lies above ASCII and has to be spelled out like the lower
    // control codes.
    const std::vector<HostileText> cases = {
        {"a 50 MB word", [] { return "1 " + std::string(50u << 20, 'w'); },
         "run.txt: ", "bytes, more than the 4194304 an input script may have"},
        {"a 1 MB word", [] { return "1 " + std::string(1u << 20, 'w'); },
         "run.txt:1: unknown action \"wwwwwwwwwwwwwwwwwwwwwwww...\""},
        {"a 1 MB number", [] { return std::string(1u << 20, '1') + " hold"; },
         "run.txt:1: expected a time in seconds, got \"111111111111111111111111...\""},
        {"terminal controls", [] { return std::string("1 \x1b]0;owned\x07\x9b"); },
         "run.txt:1: unknown action \"\\x1b]0;owned\\x07\\x9b\""},
    };
    testing::ExpectRefusedCheaply(cases, Refusal);
}

TEST(InputScript, AFolderIsNoScript) {
    const std::string folder = ::testing::TempDir();
    try {
        InputScript::Load(folder);
        ADD_FAILURE() << "accepted a folder";
    } catch (const InputScriptError& error) {
        // Compared in full: the path appears as it was given, followed by advice on what --input
        // takes.
        EXPECT_EQ(std::string(error.what()), folder + ": is a folder; --input takes an input script file");
    }
}

// Runs frames of 0.1 s, feeding the player before each, and notes what the game saw.
struct Seen {
    // down and up are true only in the frame where the button changes, held for as long as it
    // stays pressed.
    bool down, held, up;
    Vec2 pointer;
    bool upArrow;
};
std::vector<Seen> Play(const char* text, int frames) {
    World world;
    Input& input = world.System<Input>();
    // Half of this size is (400, 300), where a hold, which has no position of its own, is expected
    // to press.
    input.SetScreenSize(Vec2(800, 600));
    InputScriptPlayer player(InputScript::Parse(text, "run.txt"));
    std::vector<Seen> seen;
    for (int i = 0; i < frames; ++i) {
        // The time passed is the one before the Step, so the first frame gets the events due at 0.
        player.Advance(world.time().unscaledTimeAsDouble, input);
        world.Step(0.1f);
        // Read after the Step and before the next Advance, so entry i tells what frame i saw.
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

TEST(InputScriptPlayer, HandsPressAndAdLinesToTheProgramEachInAFrameOfItsOwn) {
    const char* text =
        "0.1 press Garage.Buy\n0.1 ad watch\n0.1 key up down\n0.4 press Menu.Play\n0.4 ad close\n";
    InputScriptPlayer player(InputScript::Parse(text, "run.txt"));
    std::vector<std::string> handed;
    // Declared outside the loop because both callbacks hold a reference to it and note the frame
    // in which they are called.
    int frame = 0;
    player.onPress = [&](const std::string& handler) {
        handed.push_back(std::to_string(frame) + " " + handler);
    };
    player.onAd = [&](const std::string& action) {
        handed.push_back(std::to_string(frame) + " ad " + action);
    };
    World world;
    Input& input = world.System<Input>();
    for (; frame < 8; ++frame) {
        player.Advance(world.time().unscaledTimeAsDouble, input);
        world.Step(0.1f);
    }
    // Frame 1 begins at 0.1 with three lines due but hands over only the first, and the ad line
    // follows in frame 2. The delay is used up before 0.4, so Menu.Play goes out on time in frame
    // 4 and its ad line in frame 5.
    EXPECT_EQ(handed, (std::vector<std::string>{"1 Garage.Buy", "2 ad watch", "4 Menu.Play", "5 ad close"}));
    // No line lets the key go, so it is still down after the last frame.
    EXPECT_TRUE(input.GetKey(Key::UpArrow));
    EXPECT_TRUE(player.finished());

    // With nobody to hand them to, the lines are skipped and hold nothing up.
    const auto seen = Play("0 press Garage.Buy\n0 ad close\n0 key up down\n", 1);
    // Play sets neither callback. With a single frame to run, the key is seen only if both lines
    // before it are passed over in that same frame.
    EXPECT_TRUE(seen[0].upArrow);
}

}  // namespace
}  // namespace platform
