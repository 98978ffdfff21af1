#include <gtest/gtest.h>

#include <cmath>
#include <optional>

#include "game/drive/level_progress_bar.h"
#include "game/flow/game_play.h"
#include "game/saved/keys.h"
#include "platform/prefs/prefs_access.h"
#include "platform/scene/world.h"

namespace game {
namespace {

using platform::Vec3;
constexpr float kDt = 0.02f;

// The members initialise in the order they are declared. The world comes first because the objects
// are created in it, and bar comes before the image and labels that hang on it.
struct Hud {
    platform::World world;
    platform::GameObject& tram = world.CreateObject("tram");
    platform::GameObject& trackObject = world.CreateObject("track");
    platform::GameObject& bar = world.CreateObject("bar");
    platform::Image& fill = bar.AddComponent<platform::Image>();
    platform::Text& current = world.CreateObject("current", &bar.transform()).AddComponent<platform::Text>();
    platform::Text& next = world.CreateObject("next", &bar.transform()).AddComponent<platform::Text>();

    // A straight track of this length along z, or a track without a curve.
    explicit Hud(std::optional<float> length, int passed = -1) {
        // A negative number leaves the key unsaved, which is a different input from a saved 0.
        if (passed >= 0) world.System<platform::Prefs>().store().SetInt(key::LevelCompleteFailNo, passed);
        trackObject.SetTag("TramTrack");
        auto& track = trackObject.AddComponent<platform::Track>();
        // Handles at a third and two thirds of the way give an even pace along z, so the curve's
        // length is exactly the number passed in.
        if (length)
            track.SetCurve(platform::TrackCurve(
                {{Vec3(0), Vec3(0), Vec3(0, 0, *length / 3)},
                 {Vec3(0, 0, *length), Vec3(0, 0, 2 * *length / 3), Vec3(0, 0, *length)}},
                false));
        // No expected fill equals 0.25, so finding it later proves the component has not written
        // to the image.
        fill.fillAmount = 0.25f;  // the scene's value
    }
    // Wired before the next step, where it starts.
    LevelProgressBar& AddBar(bool withPlayer = true) {
        auto& progress = bar.AddComponent<LevelProgressBar>();
        progress.uiFillImage = fill.Self();
        progress.currentLevel = current.Self();
        progress.nextLevel = next.Self();
        // Otherwise the field stays empty, and the component has to find the tram through
        // GamePlay.
        if (withPlayer) progress._playerTransform = tram.TransformRef();
        return progress;
    }
    // Sets the position in one jump and runs one frame, so the component measures the whole jump
    // as a single straight movement.
    void MoveTramTo(Vec3 position) {
        tram.transform().SetPosition(position);
        world.Step(kDt);
    }
};

TEST(LevelProgressBar, RunsAheadOfTheTramByALeadThatGrowsToItsFullLengthAtTheEnd) {
    // On 600 units with the default lead of 150: lead = 150 (d + 150) / 600, fill = (d + lead) / 600.
    struct Case {
        float covered;
        float expectedFill;
    };
    // At 300 the lead is 150 * 450 / 600 = 112.5 and the fill 412.5 / 600 = 0.6875. At 450 the
    // lead reaches 150, so the sum is exactly 600. At 590 the formula would give about 1.29, and
    // the bar has to hold at 1.
    const Case cases[] = {
        {0.01f, (0.01f + 37.5025f) / 600.0f},  // the first movement: a lead of about 37.5
        {300.0f, (300.0f + 112.5f) / 600.0f},
        {449.0f, (449.0f + 149.75f) / 600.0f},
        {450.0f, 1.0f},  // full 150 units before the end
        {590.0f, 1.0f},  // never past full
    };
    for (const Case& c : cases) {
        // A new scene for each case, because the covered distance adds up over the life of the
        // component.
        Hud hud(600.0f);
        auto& progress = hud.AddBar();
        hud.world.Step(kDt);
        EXPECT_FLOAT_EQ(hud.fill.fillAmount, 0.25f) << "unmoved";
        hud.MoveTramTo(Vec3(0, 0, c.covered));
        EXPECT_NEAR(hud.fill.fillAmount, c.expectedFill, 1e-5f) << c.covered;
        EXPECT_FLOAT_EQ(progress.distanceCovered, c.covered);
        EXPECT_FLOAT_EQ(progress.maxDistance, 600.0f);
    }
}

TEST(LevelProgressBar, CountsEveryMovementInAnyDirection) {
    Hud hud(600.0f);
    auto& progress = hud.AddBar();
    hud.world.Step(kDt);
    hud.MoveTramTo(Vec3(3, 0, 4));  // 5 sideways and on
    hud.MoveTramTo(Vec3(0, 0, 0));  // 5 back
    EXPECT_FLOAT_EQ(progress.distanceCovered, 10.0f);
    // Ten units covered although the tram is back where it began: the lead is 150 * 160 / 600 =
    // 40, so the fill is 50 / 600, about 0.083.
    EXPECT_NEAR(hud.fill.fillAmount, (10.0f + 150.0f * 160.0f / 600.0f) / 600.0f, 1e-5f);
}

TEST(LevelProgressBar, ShowsTheLevelNumbersAtItsEnds) {
    struct Case {
        int passed;  // -1: never saved
        const char* current;
        const char* next;
    };
    for (const Case& c : {Case{-1, "1", "2"}, Case{0, "1", "2"}, Case{7, "8", "9"}}) {
        Hud hud(600.0f, c.passed);
        hud.AddBar();
        hud.world.Step(kDt);
        EXPECT_EQ(hud.current.text, c.current);
        EXPECT_EQ(hud.next.text, c.next);
    }
    // On a panel that shows in the middle of a frame, as the HUD does when driving begins: the numbers
    // are there for that frame's drawing, before the bar's start-up in the next.
    Hud hud(600.0f, 7);
    hud.bar.SetActive(false);
    hud.AddBar();
    hud.world.Step(kDt);
    hud.bar.SetActive(true);
    EXPECT_EQ(hud.current.text, "8");
    EXPECT_EQ(hud.next.text, "9");
}

TEST(LevelProgressBar, WithoutItsOwnPlayerMeasuresTheFlowControllersTram) {
    Hud hud(600.0f);
    auto& holder = hud.world.CreateObject("Game Manager");
    holder.SetActive(false);  // only the holder of _MainTram: its hooks never run
    auto& game = holder.AddComponent<GamePlay>();
    // Has to be in place before the first step, because that is where the bar picks up the tram.
    GamePlay::instance = game.Self();
    game._MainTram = hud.tram.AsRef();
    auto& progress = hud.AddBar(false);
    hud.world.Step(kDt);
    EXPECT_EQ(progress._playerTransform, hud.tram.TransformRef());
    hud.MoveTramTo(Vec3(0, 0, 450));
    EXPECT_FLOAT_EQ(hud.fill.fillAmount, 1.0f);
}

TEST(LevelProgressBar, ATrackWithoutLengthShowsAFullBarOnceTheTramMoves) {
    // No curve means no length to divide the distance by. The bar must still end at exactly 1 once
    // there is movement, and stay untouched until then.
    Hud hud(std::nullopt);
    hud.AddBar();
    hud.world.Step(kDt);
    EXPECT_FLOAT_EQ(hud.fill.fillAmount, 0.25f);
    hud.MoveTramTo(Vec3(0, 0, 1));
    EXPECT_EQ(hud.fill.fillAmount, 1.0f);
}

}  // namespace
}  // namespace game
