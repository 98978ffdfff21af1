/*
 * Plays a tween frame by frame and compares the position it writes with the value worked out from
 * its duration, delay and ease. Slide builds a world with one tween that runs from x = -10 to x =
 * 0 in one second and counts its completions. Tests start it with PlayForward or PlayBackward and
 * advance it with StepFrames, 50 frames to the second. The last test checks the ease curves by
 * themselves, without a world.
 */
#include "platform/tween/position_tween.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace platform {
namespace {

constexpr float kDt = 0.02f;

void StepFrames(World& world, int frames) {
    for (int i = 0; i < frames; ++i)
        world.Step(kDt);
}

struct Slide {
    World world;
    PositionTween* tween = nullptr;
    int completions = 0;

    explicit Slide(Ease ease = Ease::Linear, float delay = 0.0f) {
        world.Build([&] {
            tween = &world.CreateObject("GarageButton").AddComponent<PositionTween>();
            tween->from = Vec3(-10.0f, 0.0f, 0.0f);
            tween->to = Vec3(0.0f, 0.0f, 0.0f);
            tween->duration = 1.0f;
            tween->delay = delay;
            tween->ease = ease;
            // The callback keeps a pointer to this Slide, so the object must stay where it was
            // built and not be copied or moved.
            tween->onComplete = [this] { ++completions; };
        });
    }
    float x() const { return tween->transform().localPosition().x; }
};

TEST(PositionTween, PlaysForwardToItsEndAndBackwardToItsStart) {
    Slide slide;
    slide.tween->PlayForward();
    EXPECT_FLOAT_EQ(slide.x(), -10.0f) << "a play from rest writes its start at once";
    // 25 frames are 0.5 s, half of the linear way from -10 to 0.
    StepFrames(slide.world, 25);
    EXPECT_NEAR(slide.x(), -5.0f, 1e-3f);
    StepFrames(slide.world, 25);
    EXPECT_FLOAT_EQ(slide.x(), 0.0f);
    EXPECT_FALSE(slide.tween->IsPlaying());
    EXPECT_EQ(slide.completions, 1);

    slide.tween->PlayForward();  // already there: nothing to play
    EXPECT_FALSE(slide.tween->IsPlaying());
    slide.tween->PlayBackward();
    StepFrames(slide.world, 50);
    EXPECT_FLOAT_EQ(slide.x(), -10.0f);
    // One for each full run; the forward play asked for at the end added none.
    EXPECT_EQ(slide.completions, 2);
}

TEST(PositionTween, ReversingMidWayTurnsBackFromTheCurrentPoint) {
    Slide slide(Ease::OutCubic);
    slide.tween->PlayForward();
    StepFrames(slide.world, 15);  // 0.3 s out
    // Out-cubic after 0.3 of the time has covered 1 - 0.7³ = 0.657 of the way, so x is about
    // -3.43.
    const float turnedAt = slide.x();
    slide.tween->PlayBackward();
    EXPECT_FLOAT_EQ(slide.x(), turnedAt) << "no jump when turning";
    slide.world.Step(kDt);
    EXPECT_LT(slide.x(), turnedAt);
    // A single frame back must be a small step; starting the backward play from the far end or the
    // start would jump by several units.
    EXPECT_GT(slide.x(), turnedAt - 1.0f);
    // With the frame above this makes 14 of the 15 that the way out took, so one is still to go.
    StepFrames(slide.world, 13);
    EXPECT_TRUE(slide.tween->IsPlaying());
    slide.world.Step(kDt);  // as long back as it went out
    EXPECT_FLOAT_EQ(slide.x(), -10.0f);
    // The forward play was cut short and never completed, so only the way back counts.
    EXPECT_EQ(slide.completions, 1);
}

TEST(PositionTween, AskingForTheSameDirectionEveryFrameChangesNothing) {
    Slide slide(Ease::Linear, 0.2f);
    // Puts the tween at its end, so that the backward play has the full second of travel before
    // it.
    slide.tween->Goto(1.0f);
    for (int frame = 0; frame < 60; ++frame) {
        // A call that restarted the play would begin the 0.2 s delay afresh in each frame, and the
        // tween would never leave its end.
        slide.tween->PlayBackward();  // as a per-frame caller does
        slide.world.Step(kDt);
    }
    EXPECT_FLOAT_EQ(slide.x(), -10.0f);
    EXPECT_EQ(slide.completions, 1) << "1.2 s: the delay, then one second of travel, once";

    // The delay holds a play from rest at its start; a reversal mid-way turns at once.
    Slide delayed(Ease::Linear, 0.2f);
    delayed.tween->PlayForward();
    StepFrames(delayed.world, 5);
    EXPECT_FLOAT_EQ(delayed.x(), -10.0f);
    EXPECT_TRUE(delayed.tween->IsDelaying());
    // 35 frames are 0.7 s: 0.2 s of delay and 0.5 s of travel, so the tween is about half-way and
    // the turn below is a true reversal.
    StepFrames(delayed.world, 30);
    const float out = delayed.x();
    delayed.tween->PlayBackward();
    delayed.world.Step(kDt);
    EXPECT_LT(delayed.x(), out);
}

TEST(PositionTween, DrivesAnyPositionThroughItsCallbacks) {
    Slide slide;
    Vec2 anchored(0.0f, 50.0f);
    // The getter and setter take the place of the object's own transform; only x and y pass
    // through them, and z reads as 0.
    slide.tween->SetTarget2D([&] { return anchored; }, [&](Vec2 p) { anchored = p; });
    slide.tween->from = Vec3(0.0f, -100.0f, 0.0f);
    slide.tween->to = Vec3(0.0f, 100.0f, 0.0f);
    EXPECT_EQ(slide.tween->CurrentPosition(), Vec3(0.0f, 50.0f, 0.0f));
    slide.tween->PlayForward();
    StepFrames(slide.world, 50);
    EXPECT_FLOAT_EQ(anchored.y, 100.0f);
    EXPECT_EQ(slide.tween->transform().localPosition(), Vec3(0.0f)) << "its own transform is left alone";
}

TEST(PositionTween, StandsStillWhilePausedUnlessItRunsOnUnscaledTime) {
    for (bool unscaled : {false, true}) {
        Slide slide;
        slide.tween->useUnscaledTime = unscaled;
        slide.world.time().timeScale = 0.0f;
        slide.tween->PlayForward();
        StepFrames(slide.world, 25);
        // Half a second of unscaled time brings it to the middle; on scaled time it stays at the
        // start that PlayForward wrote.
        EXPECT_NEAR(slide.x(), unscaled ? -5.0f : -10.0f, 1e-3f) << unscaled;
    }
}

TEST(Ease, EveryCurveRunsFromZeroToOne) {
    for (Ease ease : {Ease::Linear, Ease::InQuad, Ease::OutQuad, Ease::InOutQuad, Ease::InCubic,
                      Ease::OutCubic, Ease::InOutCubic, Ease::OutBack, Ease::OutBounce}) {
        EXPECT_NEAR(ApplyEase(ease, 0.0f), 0.0f, 1e-6f) << static_cast<int>(ease);
        EXPECT_NEAR(ApplyEase(ease, 1.0f), 1.0f, 1e-6f) << static_cast<int>(ease);
        EXPECT_NEAR(ApplyEase(ease, 2.0f), 1.0f, 1e-6f) << "clamped";
    }
    struct Case {
        Ease ease;
        float t;
        float expected;
    };
    // Worked values: in-out-cubic is 4t³ in its first half, so 0.25 gives 0.0625, and the mirrored
    // second half gives 1 - 0.0625 at 0.75.
    for (auto c : std::vector<Case>{{Ease::InQuad, 0.5f, 0.25f},
                                    {Ease::OutQuad, 0.5f, 0.75f},
                                    {Ease::InOutCubic, 0.25f, 0.0625f},
                                    {Ease::InOutCubic, 0.75f, 0.9375f},
                                    {Ease::OutBounce, 0.5f, 0.765625f}})
        EXPECT_NEAR(ApplyEase(c.ease, c.t), c.expected, 1e-5f) << static_cast<int>(c.ease) << " at " << c.t;
    float highest = 0.0f;
    // A plain ease-out never passes 1, so a peak above 1.05 tells the overshooting curve from it.
    for (float t = 0.0f; t <= 1.0f; t += 0.01f)
        highest = std::max(highest, ApplyEase(Ease::OutBack, t));
    EXPECT_GT(highest, 1.05f) << "out-back overshoots before settling";
}

}  // namespace
}  // namespace platform
