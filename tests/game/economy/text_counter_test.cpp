/*
 * Steps a small world in fixed 0.02 s frames and compares what counting labels show with the frame
 * at which it is due. A label starts as "-", a helper finds the first frame whose text differs,
 * and the tests match that number against delay divided by step. The first test checks the
 * rounding function alone; the others start a player component directly or run a coroutine on a
 * host object, then let frames pass.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <memory>
#include <string>
#include <vector>

#include "game/economy/text_counter.h"
#include "platform/core/log.h"
#include "platform/scene/world.h"

namespace game {
namespace {

// At this step 0.3 s is 15 frames and 1.5 s is 75, which is where the frame numbers below come
// from.
constexpr float kDt = 0.02f;

// Has no behaviour of its own; it gives coroutines an owner on an object apart from the labels,
// which tests hide and show.
class Host final : public platform::Component {};

struct Labels {
    platform::World world;
    // Initialised from world, so it has to stay declared after it.
    Host& host = world.CreateObject("host").AddComponent<Host>();

    platform::Text& Label(const char* name, bool shown = true) {
        auto& object = world.CreateObject(name);
        object.SetActive(shown);
        auto& label = object.AddComponent<platform::Text>();
        // The placeholder means "not written yet"; a written count contains digits, so the two
        // cannot be confused.
        label.text = "-";
        return label;
    }
    // The label's text after each frame, for this many frames.
    std::vector<std::string> Record(const platform::Text& label, int frames) {
        std::vector<std::string> texts;
        for (int i = 0; i < frames; ++i) {
            // Stepping comes before reading, so texts[i] is the label after frame i + 1.
            world.Step(kDt);
            texts.push_back(label.text);
        }
        return texts;
    }
};

// Gives a frame number counted from 1, or -1 when the placeholder stayed; {"-", "-", "0"} gives 3.
int FirstChange(const std::vector<std::string>& texts) {
    for (size_t i = 0; i < texts.size(); ++i)
        if (texts[i] != "-") return static_cast<int>(i) + 1;
    return -1;
}

TEST(CountValue, RoundsHalvesToEvenAndKeepsTheFractionInRange) {
    struct Case {
        int from, to;
        float p;
        int expected;
    };
    // NaN progress yields the first amount. In the last case both ints become 2147483648 as
    // floats, one past the largest int, so the maximum is expected and not the even neighbour
    // 2147483646.
    const Case cases[] = {
        {0, 5, 0.5f, 2},    // 2.5
        {0, 7, 0.5f, 4},    // 3.5
        {10, 0, 0.25f, 8},  // 7.5, counting down
        {0, 500, 0.0f, 0},
        {0, 500, 1.0f, 500},
        {0, 500, 1.7f, 500},  // an overshooting curve
        {0, 500, -0.3f, 0},
        {0, 500, std::numeric_limits<float>::quiet_NaN(), 0},
        {std::numeric_limits<int>::max() - 1, std::numeric_limits<int>::max(), 0.5f,
         std::numeric_limits<int>::max()},
    };
    for (const Case& c : cases)
        EXPECT_EQ(CountValue(c.from, c.to, c.p), c.expected) << c.from << ".." << c.to << " at " << c.p;
}

TEST(TextPlayer, CountsAfterItsDelayFromTheFirstAmountToExactlyTheLastAndRemovesItself) {
    Labels labels;
    auto& label = labels.Label("reward");
    label.gameObject().AddComponent<TextPlayer>().StartDisplaying("+", 0, 500, " coins", 0.3f, 1.5f, nullptr);
    const auto texts = labels.Record(label, 120);

    EXPECT_EQ(FirstChange(texts), 15) << "nothing new for 0.3 s";
    // Progress is still 0 on the frame that ends the delay, so the first amount is seen before it
    // grows.
    EXPECT_EQ(texts[14], "+0 coins");
    int previous = 0;
    for (size_t i = 15; i < texts.size(); ++i) {
        // Drops the plus sign; stoi then stops at the space, so "+37 coins" reads as 37.
        const int value = std::stoi(texts[i].substr(1));
        EXPECT_GE(value, previous) << i;
        previous = value;
    }
    // Frame 15 is index 14 and 1.5 s adds 75 frames, so the last amount is due at index 89. Index
    // 88 must still be lower, which rules out an early finish.
    EXPECT_EQ(texts[14 + 75], "+500 coins") << "the last frame of 1.5 s";
    EXPECT_LT(std::stoi(texts[14 + 74].substr(1)), 500);
    EXPECT_FALSE(label.gameObject().GetComponent<TextPlayer>());
}

TEST(TextPlayer, ADurationOfZeroOrLessWritesTheFinalTextRightAfterTheDelay) {
    // Neither value can serve as a divisor for progress, so no intermediate amounts are expected:
    // "500" stands there at frame 5, which is 0.1 / 0.02.
    for (float duration : {0.0f, -1.0f}) {
        Labels labels;
        auto& label = labels.Label("reward");
        label.gameObject().AddComponent<TextPlayer>().StartDisplaying("", 0, 500, "", 0.1f, duration,
                                                                      nullptr);
        const auto texts = labels.Record(label, 10);
        EXPECT_EQ(FirstChange(texts), 5) << duration;
        EXPECT_EQ(texts[4], "500") << duration;
    }
}

TEST(TextPlayer, ACurveLeavingZeroToOneIsClampedToTheTwoAmounts) {
    Labels labels;
    auto& label = labels.Label("reward");
    // Unclamped, this curve would show 50 at its start (100 + 100 * -0.5) and 280 at half time
    // (100 + 100 * 1.8).
    auto curve = std::make_shared<platform::AnimationCurve>(platform::AnimationCurve{
        {0.0f, -0.5f, platform::TangentMode::Linear},
        {0.5f, 1.8f, platform::TangentMode::Linear},
        {1.0f, 1.0f, platform::TangentMode::Linear},
    });
    label.gameObject().AddComponent<TextPlayer>().StartDisplaying("", 100, 200, "", 0.0f, 1.0f, curve);
    bool sawBottom = false, sawTop = false;
    // With no delay the first frame must already have written a number, because stoi throws on the
    // placeholder.
    for (const std::string& text : labels.Record(label, 60)) {
        const int value = std::stoi(text);
        EXPECT_GE(value, 100);
        EXPECT_LE(value, 200);
        sawBottom |= value == 100;
        sawTop |= value == 200;
    }
    EXPECT_TRUE(sawBottom && sawTop);
}

TEST(TextPlayer, OnAnObjectWithoutALabelIsAUsageErrorThatIsLogged) {
    // Has to exist before the calls below, since no frame is stepped and the message must come
    // from them.
    platform::LogCapture log;
    Labels labels;
    labels.world.CreateObject("no label")
        .AddComponent<TextPlayer>()
        .StartDisplaying("", 0, 1, "", 0.0f, 1.0f, nullptr);
    EXPECT_TRUE(log.Contains("no Text"));
}

TEST(TextCounter, TheSoloCountWaitsForItsHiddenLabelBeforeItsDelayStarts) {
    Labels labels;
    auto& label = labels.Label("reward", false);
    labels.host.StartCoroutine(
        TextCounter::DisplayTextSolo(label.Self(), "", 0, 10, "", 0.2f, 0.5f, nullptr));
    // These 2 s exceed the 0.7 s that delay and count take together, so an unchanged label shows
    // that the delay is not running yet.
    EXPECT_EQ(FirstChange(labels.Record(label, 100)), -1);
    label.gameObject().SetActive(true);
    // One frame to notice the label, 10 of delay and 25 of counting make 36, so 50 frames reach
    // the final text.
    const auto texts = labels.Record(label, 50);
    EXPECT_EQ(FirstChange(texts), 11) << "seen on the next frame, then 0.2 s";
    EXPECT_EQ(texts.back(), "10");

    labels.host.StartCoroutine(
        TextCounter::DisplayTextSolo({}, "", 0, 10, "", 0.0f, 1.0f, nullptr));  // no label
}

TEST(TextCounter, ArrayFormsWaitForEveryLabelAndStartTogetherOrOneAfterAnother) {
    struct Case {
        bool consecutive;
        int expectedFirstChange[3];  // frames
    };
    // Delay 1 s, duration 2 s: together at 1 s, or at 1, 3 and 5 s.
    for (const Case& c : {Case{false, {50, 50, 50}}, Case{true, {50, 150, 250}}}) {
        Labels labels;
        platform::Text* shown[3] = {&labels.Label("a"), &labels.Label("b", false), &labels.Label("c")};
        std::vector<TextData> entries;
        entries.emplace_back(shown[0]->Self(), "", 0, 10, "");
        // If this entry took a turn in the consecutive case, the two labels after it would start
        // at frames 250 and 350.
        entries.emplace_back(platform::Ref<platform::Text>(), "", 0, 10, "");  // skipped, not counted
        entries.emplace_back(shown[1]->Self(), "", 0, 10, "");
        entries.emplace_back(shown[2]->Self(), "", 0, 10, "");
        // The conditional evaluates one branch, so entries is moved from once.
        labels.host.StartCoroutine(
            c.consecutive ? TextCounter::DisplayTextsConsecutively(std::move(entries), 1.0f, 2.0f, nullptr)
                          : TextCounter::DisplayTextsConcurrently(std::move(entries), 1.0f, 2.0f, nullptr));
        labels.Record(*shown[0], 20);
        EXPECT_EQ(shown[0]->text, "-") << "one hidden label holds back all of them";
        shown[1]->gameObject().SetActive(true);
        labels.world.Step(kDt);  // seen: the counts are handed over in this frame
        int firstChange[3] = {-1, -1, -1};
        // The last consecutive count begins at frame 250 and takes 100 frames, so 400 leave it
        // time to reach 10.
        for (int frame = 1; frame <= 400; ++frame) {
            labels.world.Step(kDt);
            for (int k = 0; k < 3; ++k)
                if (firstChange[k] < 0 && shown[k]->text != "-") firstChange[k] = frame;
        }
        for (int k = 0; k < 3; ++k) {
            EXPECT_EQ(firstChange[k], c.expectedFirstChange[k])
                << (c.consecutive ? "consecutive " : "together ") << k;
            EXPECT_EQ(shown[k]->text, "10");
        }
    }
}

}  // namespace
}  // namespace game
