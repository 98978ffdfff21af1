/*
 * Runs animators in a World stepped by 0.02 s frames and checks the effects of their clips: curve
 * values, transform channels, operation calls and the current state. The tests create objects and
 * clips, keep pointers or references to them, step the world or call Update, then read the results
 * back. Receiver ends the event path: a clip's event names an operation, and the handler
 * registered under that name counts the call. Rebind followed by Update(0) resets an animator and
 * applies its first pose without letting time pass.
 */
#include "platform/render/animator.h"

#include "platform/core/log.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>

namespace platform {
namespace {

// Clip lengths here are whole numbers of frames: 1 s is 50 steps, 0.5 s is 25 and 0.4 s is 20, so
// a test can name the exact frame in which a clip ends.
constexpr float kDt = 0.02f;

// Counts the calls of one named operation, as a game component's handler would receive them.
class Receiver final : public Component {
public:
    // The handler captures this, so the component must stay at its address for as long as the
    // operation can be called.
    explicit Receiver(std::string operation) {
        RegisterOperation(std::move(operation), [this] { ++calls; });
    }
    int calls = 0;
};

float AngleBetween(Quat a, Quat b) {
    return Angle(a, b);
}

TEST(Animator, EndEventCallsTheNamedOperationInTheFrameTheClipEnds) {
    World world;
    // Starts outside the curve's range of 0 to 1, so a setter that never ran would show.
    float fill = -1.0f;
    Animator* animator = nullptr;
    Receiver* receiver = nullptr;
    world.Build([&] {
        auto& circle = world.CreateObject("CircleChance");
        receiver = &circle.AddComponent<Receiver>("LevelFailedCheck");
        animator = &circle.AddComponent<Animator>();
        AnimationClip countdown("Countdown");
        // No length is set on this clip: it ends with its last key, at 1 s.
        countdown.AddFloatCurve(AnimationCurve::Linear(0, 1, 1, 0), [&](float v) { fill = v; });
        countdown.AddEndEvent("LevelFailedCheck");
        animator->AddState("Countdown", countdown);
    });

    // 49 steps make 0.98 s, so the falling curve stands at 1 - 0.98 = 0.02 and the end event is
    // still one frame away.
    for (int frame = 1; frame < 50; ++frame)
        world.Step(kDt);
    EXPECT_EQ(receiver->calls, 0);
    EXPECT_NEAR(fill, 0.02f, 1e-4f);
    world.Step(kDt);  // 50 frames of 0.02 s: the clip's end
    EXPECT_EQ(receiver->calls, 1);
    EXPECT_FLOAT_EQ(fill, 0.0f);
    for (int frame = 0; frame < 50; ++frame)
        world.Step(kDt);
    EXPECT_EQ(receiver->calls, 1) << "a clip that does not loop ends once";

    // Disabled, the countdown stops; enabled, reset and evaluated at 0 it starts over from full.
    animator->SetEnabled(false);
    animator->SetEnabled(true);
    animator->Rebind();
    // A step of zero evaluates the curve at time 0, giving exactly 1; a normal frame would already
    // give 0.98.
    animator->Update(0.0f);
    EXPECT_FLOAT_EQ(fill, 1.0f);
    // A second full run must raise the count from 1 to 2, which shows that Rebind also lets the
    // end event fire again.
    for (int frame = 0; frame < 50; ++frame)
        world.Step(kDt);
    EXPECT_EQ(receiver->calls, 2);
}

TEST(Animator, EventsReachAnExplicitReceiverOrTheObjectsComponents) {
    World world;
    Receiver* onObject = nullptr;
    Receiver* elsewhere = nullptr;
    world.Build([&] {
        auto& manager = world.CreateObject("Game Manager");
        elsewhere = &manager.AddComponent<Receiver>("SaveCircleOnAnim");
        auto& object = world.CreateObject("Spinner");
        onObject = &object.AddComponent<Receiver>("Tick");
        auto& animator = object.AddComponent<Animator>();
        AnimationClip spin("Spin");
        spin.loop = true;
        // The clip has no curves to take a length from, so it is set by hand.
        spin.length = 0.5f;
        // 0.25 s falls between frame 12 (0.24 s) and frame 13 (0.26 s), so the event has to fire
        // when time passes it, not only on an exact match.
        spin.AddEvent(0.25f, "Tick");
        // With a receiver given, the call goes to the component on the other object; "Tick" names
        // none and is looked for on the animator's own object.
        spin.AddEndEvent("SaveCircleOnAnim", elsewhere->Self());
        animator.AddState("Spin", spin);
    });
    // Ticks fall due at 0.25, 0.75 and 1.25 s and ends at 0.5, 1.0 and 1.5 s, the last of them in
    // the final frame.
    for (int frame = 0; frame < 75; ++frame)  // 1.5 s: three cycles
        world.Step(kDt);
    EXPECT_EQ(onObject->calls, 3);
    EXPECT_EQ(elsewhere->calls, 3);
}

TEST(Animator, BoolParametersSwitchStatesAndUnanimatedAxesKeepTheirValues) {
    World world;
    Animator* animator = nullptr;
    Transform* jaw = nullptr;
    world.Build([&] {
        auto& monster = world.CreateObject("Monster");
        jaw = &world.CreateObject("Jaw", &world.CreateObject("Head", &monster.transform()).transform())
                   .transform();
        jaw->SetLocalRotation(EulerDegrees({0.0f, 30.0f, 0.0f}));
        animator = &monster.AddComponent<Animator>();
        AnimationClip idle("Idle");
        idle.loop = true;
        // Paths start below the animator's object, and an empty path means that object itself.
        // Only the X angle has a curve, so the jaw's 30 degrees about Y must survive both clips.
        idle.AddTransformCurve("Head/Jaw", TransformChannel::EulerX, AnimationCurve::Constant(0, 1, 0));
        AnimationClip open("Open");
        open.AddTransformCurve("Head/Jaw", TransformChannel::EulerX, AnimationCurve::Linear(0, 0, 0.5f, 40));
        open.AddTransformCurve("", TransformChannel::PositionY, AnimationCurve::Linear(0, 0, 0.5f, 2));
        animator->AddBool("Mouth_Open");
        animator->AddState("Idle", idle);
        animator->AddState("Open", open);
        // The two transitions wait for opposite values of one parameter, so each state holds until
        // the bool changes.
        animator->AddTransition("Idle", {"Open", {{"Mouth_Open", true}}});
        animator->AddTransition("Open", {"Idle", {{"Mouth_Open", false}}});
    });

    world.Step(kDt);
    EXPECT_TRUE(animator->IsInState("Idle"));
    animator->SetBool("Mouth_Open", true);
    world.Step(kDt);
    EXPECT_TRUE(animator->IsInState("Open"));
    // 30 more frames take Open past its 0.5 s end; as it does not loop, it holds its last keys, 40
    // degrees and a height of 2.
    for (int frame = 0; frame < 30; ++frame)
        world.Step(kDt);
    EXPECT_LT(AngleBetween(jaw->localRotation(), EulerDegrees({40.0f, 30.0f, 0.0f})), 0.01f);
    EXPECT_FLOAT_EQ(animator->transform().localPosition().y, 2.0f);

    // Reset: the entry state at time 0 with the parameters at their defaults.
    animator->Rebind();
    animator->Update(0.0f);
    EXPECT_TRUE(animator->IsInState("Idle"));
    EXPECT_FALSE(animator->GetBool("Mouth_Open"));
    EXPECT_LT(AngleBetween(jaw->localRotation(), EulerDegrees({0.0f, 30.0f, 0.0f})), 0.01f);
}

TEST(Animator, StandsStillWhileDisabledOrPausedUnlessItRunsOnUnscaledTime) {
    struct Case {
        const char* name;
        bool disable;
        float timeScale;
        Animator::UpdateMode mode;
        // 25 frames of 0.02 s are 0.5 s, half of a curve that rises to 10 in 1 s: 5 if the
        // animator runs, 0 if it stands still.
        float expectedX;
    };
    for (const auto& c : {
             Case{"running", false, 1.0f, Animator::UpdateMode::Scaled, 5.0f},
             Case{"disabled", true, 1.0f, Animator::UpdateMode::Scaled, 0.0f},
             Case{"paused", false, 0.0f, Animator::UpdateMode::Scaled, 0.0f},
             Case{"paused, unscaled", false, 0.0f, Animator::UpdateMode::Unscaled, 5.0f},
         }) {
        World world;
        Animator* animator = nullptr;
        world.Build([&] {
            auto& object = world.CreateObject("Mover");
            animator = &object.AddComponent<Animator>();
            animator->updateMode = c.mode;
            AnimationClip move("Move");
            move.AddTransformCurve("", TransformChannel::PositionX, AnimationCurve::Linear(0, 0, 1, 10));
            animator->AddState("Move", move);
        });
        animator->SetEnabled(!c.disable);
        world.time().timeScale = c.timeScale;
        for (int frame = 0; frame < 25; ++frame)
            world.Step(kDt);
        EXPECT_NEAR(animator->transform().localPosition().x, c.expectedX, 1e-3f) << c.name;
    }
}

TEST(Animator, ExitTimeTransitionFollowsTheEndOfAClip) {
    World world;
    Animator* animator = nullptr;
    world.Build([&] {
        animator = &world.CreateObject("Door").AddComponent<Animator>();
        AnimationClip swing("Swing");
        swing.length = 0.4f;
        AnimationClip rest("Rest");
        rest.loop = true;
        animator->AddState("Swing", swing);
        animator->AddState("Rest", rest);
        // There are no conditions, only an exit time, counted in clip lengths: 1.0 means the end
        // of Swing at 0.4 s, not one second.
        animator->AddTransition("Swing", {"Rest", {}, 1.0f});
    });
    // 19 steps reach 0.38 s; the 20th reaches 0.4 s and must change the state within that same
    // frame.
    for (int frame = 0; frame < 19; ++frame)
        world.Step(kDt);
    EXPECT_TRUE(animator->IsInState("Swing"));
    world.Step(kDt);
    EXPECT_TRUE(animator->IsInState("Rest"));
}

TEST(Animator, SetUpMistakesAreRefusedWithTheirNames) {
    World world;
    auto& animator = world.CreateObject("Monster").AddComponent<Animator>();
    animator.AddBool("Mouth_Open");
    animator.AddState("Idle", AnimationClip("Idle"));
    // Returns the text of an invalid_argument, or "no error" so that the searches below fail when
    // nothing is thrown. An exception of another type passes through and fails the test.
    auto message = [](auto&& call) {
        try {
            call();
        } catch (const std::invalid_argument& error) {
            return std::string(error.what());
        }
        return std::string("no error");
    };
    EXPECT_NE(message([&] { animator.SetBool("Mouth_Opn", true); }).find("'Mouth_Opn'"), std::string::npos);
    // A transition with neither a condition nor an exit time is refused, even between known
    // states.
    EXPECT_NE(message([&] {
                  animator.AddTransition("Idle", {"Idle", {}});
              }).find("neither"),
              std::string::npos);
    EXPECT_NE(message([&] {
                  animator.AddTransition("Idle", {"Open", {{"Mouth_Open", true}}});
              }).find("'Open'"),
              std::string::npos);
    EXPECT_NE(message([&] { animator.Play("Walk"); }).find("Monster"), std::string::npos);

    // A clip path that is not below the object is reported, and the rest of the clip still plays.
    LogCapture log;
    // The log capture is in place before AddState, Play and Update, so the report is caught
    // whichever of them makes it.
    AnimationClip lost("Lost");
    lost.AddTransformCurve("Nowhere", TransformChannel::PositionX, AnimationCurve::Constant(0, 1, 3));
    lost.AddTransformCurve("", TransformChannel::PositionY, AnimationCurve::Constant(0, 1, 4));
    animator.AddState("Lost", lost);
    animator.Play("Lost");
    animator.Update(0.0f);
    EXPECT_TRUE(log.Contains("'Nowhere'"));
    EXPECT_FLOAT_EQ(animator.transform().localPosition().y, 4.0f);
}

}  // namespace
}  // namespace platform
