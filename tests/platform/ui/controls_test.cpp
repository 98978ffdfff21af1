/*
 * Feeds pointer and finger events to a small screen and checks which controls react: clicks,
 * selection, highlighting, tints and changed values. TwoButtons and SliderUi extend the shared
 * fixture with known rectangles and record what the listeners hear. Events given straight to
 * ui.input take effect when the fixture steps, so those tests call Step before they look.
 * Positions are screen units worked out from the rectangles, so moving a box means changing the
 * points that aim at it.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/platform/ui/ui_fixture.h"

namespace platform {
namespace {

using testing::UiFixture;

// Two buttons side by side, 200×100 at (100, 100) and (400, 100), and a plain image at (700, 100).
struct TwoButtons : UiFixture {
    Button& a = ButtonBox("A", {100.0f, 100.0f});
    Button& b = ButtonBox("B", {400.0f, 100.0f});
    GameObject& picture = Box("Picture", {0.0f, 0.0f}, {700.0f, 100.0f}, {200.0f, 100.0f});
    std::vector<std::string> clicks;

    // The middles of the three boxes, for example 100 + 200/2 and 100 + 100/2 for A, and a point
    // that none of them covers.
    static constexpr Vec2 kA{200.0f, 150.0f}, kB{500.0f, 150.0f}, kPicture{800.0f, 150.0f},
        kEmpty{1000.0f, 800.0f};

    TwoButtons() {
        // The listeners hold a pointer to this fixture, so it must not be copied or moved once
        // built.
        a.onClick.AddListener([this] { clicks.push_back("A"); });
        b.onClick.AddListener([this] { clicks.push_back("B"); });
    }
    std::string selected() const {
        // The selected object may be gone or never set, so the result is tested before its name is
        // read; an empty string stands for no selection.
        auto s = events.currentSelectedGameObject();
        return s ? s->name() : "";
    }
};

TEST(UiClick, NeedsAPressAndAReleaseOnTheSameInteractableControl) {
    struct Case {
        const char* name;
        Vec2 press, moveTo, release;
        bool aInteractable;
        std::vector<std::string> expected;
    };
    using V = TwoButtons;
    for (const Case& c : std::vector<Case>{
             {"press and release on A", V::kA, V::kA, V::kA, true, {"A"}},
             {"press A, release on B", V::kA, V::kB, V::kB, true, {}},
             {"press on empty, release on A", V::kEmpty, V::kA, V::kA, true, {}},
             {"press A, wander off and back", V::kA, V::kEmpty, V::kA, true, {"A"}},
             {"press A, release off it", V::kA, V::kEmpty, V::kEmpty, true, {}},
             {"A not interactable", V::kA, V::kA, V::kA, false, {}},
         }) {
        // A new screen for each case, so no press, selection or recorded click carries over.
        TwoButtons ui;
        ui.a.interactable = c.aInteractable;
        ui.Press(c.press);
        ui.Move(c.moveTo);
        ui.Release(c.release);
        // One more frame, so that a click arriving late would still be seen in the cases that
        // expect none.
        ui.Step();
        EXPECT_EQ(ui.clicks, c.expected) << c.name;
    }
}

TEST(UiClick, APressAndReleaseInOneFrameStillClicks) {
    TwoButtons ui;
    // Both events are queued before the first Step. The click is only required after the second,
    // which leaves room for the release to be handled a frame after the press.
    ui.input.PointerDown(TwoButtons::kB);
    ui.input.PointerUp(TwoButtons::kB);
    ui.Step();
    ui.Step();
    EXPECT_EQ(ui.clicks, std::vector<std::string>{"B"});
}

TEST(UiSelection, IsTheControlLastPressedUntilAPressOnNoControl) {
    TwoButtons ui;
    ui.Press(TwoButtons::kA);
    EXPECT_EQ(ui.selected(), "A") << "selected from the press, before the release";
    ui.Release(TwoButtons::kA);
    EXPECT_EQ(ui.selected(), "A") << "stays selected after the click";
    ui.Tap(TwoButtons::kB);
    EXPECT_EQ(ui.selected(), "B");
    ui.b.gameObject().SetActive(false);
    ui.Step();
    EXPECT_EQ(ui.selected(), "B") << "hiding a control does not deselect it";
    // Shown again because B is pressed once more below; hidden, it would not be hit and that press
    // would count as one on empty screen.
    ui.b.gameObject().SetActive(true);

    ui.Tap(TwoButtons::kEmpty);
    EXPECT_EQ(ui.selected(), "") << "a press on empty screen clears it";
    ui.Tap(TwoButtons::kA);
    ui.Tap(TwoButtons::kPicture);
    EXPECT_EQ(ui.selected(), "") << "a plain image is no control";
    ui.Tap(TwoButtons::kA);
    ui.b.interactable = false;
    // A was selected just before, so the empty result shows that pressing the disabled B clears
    // the selection and does not merely leave B out.
    ui.Tap(TwoButtons::kB);
    EXPECT_EQ(ui.selected(), "") << "a control that is not interactable is none either";

    ui.Tap(TwoButtons::kA);
    ui.world.Destroy(ui.a.gameObject());
    ui.Step();
    EXPECT_FALSE(ui.events.currentSelectedGameObject());
}

TEST(UiPointer, WithMultiTouchOffOnlyTheFirstTouchCounts) {
    for (bool multiTouch : {false, true}) {
        TwoButtons ui;
        ui.input.multiTouchEnabled = multiTouch;
        // Finger 3 stays down while finger 7 touches B, so the touches overlap. With multi-touch
        // off the second one is ignored from its press to its release.
        ui.input.FingerDown(3, TwoButtons::kA);
        ui.Step();
        ui.input.FingerDown(7, TwoButtons::kB);
        ui.Step();
        ui.input.FingerUp(7, TwoButtons::kB);
        ui.input.FingerUp(3, TwoButtons::kA);
        ui.Step();
        ui.Step();
        // Finger 7 lifts first, yet with multi-touch the clicks are expected as A, then B: they do
        // not follow the order of lifting.
        const std::vector<std::string> expected =
            multiTouch ? std::vector<std::string>{"A", "B"} : std::vector<std::string>{"A"};
        EXPECT_EQ(ui.clicks, expected) << "multi-touch " << multiTouch;
    }
}

TEST(UiPointer, ClickControlByNamePressesAtItsCentreAndRefusesWhatCannotBeClicked) {
    TwoButtons ui;
    // The result says only that the press could be made; the click itself arrives while the next
    // frames run.
    EXPECT_TRUE(ClickControl(ui.world, "B"));
    ui.Step();
    ui.Step();
    EXPECT_EQ(ui.clicks, std::vector<std::string>{"B"});
    EXPECT_FALSE(ClickControl(ui.world, "Nothing"));
    EXPECT_FALSE(ClickControl(ui.world, "Picture")) << "no control on it";
    // Comes last because it lies over both buttons and would block the clicks above.
    ui.Box("Cover", {0.0f, 0.0f}, {0.0f, 0.0f}, {1920.0f, 1080.0f});
    EXPECT_FALSE(ClickControl(ui.world, "A")) << "covered by a later image";
}

TEST(UiPointer, IsPointerOverUIFollowsTheGraphicsUnderThePointer) {
    TwoButtons ui;
    ui.Move(TwoButtons::kPicture);
    // The picture is no control, but it still counts as UI under the pointer.
    EXPECT_TRUE(ui.events.IsPointerOverUI());
    ui.Move(TwoButtons::kEmpty);
    EXPECT_FALSE(ui.events.IsPointerOverUI());
    ui.input.FingerDown(5, TwoButtons::kA);
    ui.Step();
    EXPECT_TRUE(ui.events.IsPointerOverUI(5));
    // No finger 6 is down, and an unknown pointer is over nothing.
    EXPECT_FALSE(ui.events.IsPointerOverUI(6));
}

// Hover follows the pointer and also what moves under a pointer standing still: a control shown
// there, a graphic drawn over it, a control's child graphic beyond its own rectangle.
TEST(UiPointer, AControlIsHighlightedWhileItIsTheTopHandlerUnderThePointer) {
    TwoButtons ui;
    auto highlighted = [&](const Selectable& control) {
        return control.currentState() == SelectionState::Highlighted;
    };
    ui.Move(TwoButtons::kA);
    EXPECT_TRUE(highlighted(ui.a));
    ui.Move(TwoButtons::kPicture);
    EXPECT_FALSE(highlighted(ui.a));
    ui.Move(TwoButtons::kB);
    EXPECT_TRUE(highlighted(ui.b));

    ui.Move(TwoButtons::kEmpty);
    EXPECT_FALSE(highlighted(ui.b));
    // The button spans (950, 750) to (1150, 850), around the pointer resting at (1000, 800). Only
    // a Step follows, with no pointer event, so the hover must be worked out anew in each frame.
    Button& c = ui.ButtonBox("C", TwoButtons::kEmpty - Vec2(50.0f));
    ui.Step();
    EXPECT_TRUE(highlighted(c)) << "shown under the pointer";
    // Only 20 units square and centred on the pointer: it hides one spot of C, which is enough,
    // since only the graphic under the pointer matters.
    GameObject& cover = ui.Box("Cover", {0.0f, 0.0f}, TwoButtons::kEmpty - Vec2(10.0f), {20.0f, 20.0f});
    ui.Step();
    EXPECT_FALSE(highlighted(c)) << "covered by a plain image";
    cover.SetActive(false);
    ui.Step();
    EXPECT_TRUE(highlighted(c));
    c.gameObject().SetActive(false);
    ui.Step();
    EXPECT_FALSE(highlighted(c));

    // 400 units from A's middle along y, where A's own rectangle reaches only 50.
    const Vec2 beside = TwoButtons::kA + Vec2(0.0f, 400.0f);
    ui.Box("Tail", {0.5f, 0.5f}, {0.0f, 400.0f}, {50.0f, 50.0f}, &ui.a.transform());
    ui.Move(beside);
    EXPECT_TRUE(highlighted(ui.a)) << "over the control's child, outside its own rectangle";
    ui.Move(TwoButtons::kEmpty);
    EXPECT_FALSE(highlighted(ui.a));
}

TEST(UiButton, TintsItsGraphicByStateAndListenersCanLeaveDuringAClick) {
    TwoButtons ui;
    Image& image = *ui.a.gameObject().GetComponent<Image>();
    auto tintAfterDraw = [&] {
        // Building the draw list first makes sure that the tint read is the one for the control's
        // present state.
        BuildUiDrawList(ui.world, ui.input.screenSize());
        return image.tint;
    };
    EXPECT_EQ(tintAfterDraw(), ui.a.colors.normalColor);
    ui.Press(TwoButtons::kA);
    EXPECT_EQ(tintAfterDraw(), ui.a.colors.pressedColor);
    ui.Release(TwoButtons::kA);
    // The press is over but A remains selected, so it does not go back to the normal colour.
    EXPECT_EQ(tintAfterDraw(), ui.a.colors.selectedColor);
    ui.a.interactable = false;
    EXPECT_EQ(tintAfterDraw(), ui.a.colors.disabledColor);
    EXPECT_EQ(image.color, Color{}) << "the game's own colour is left alone";

    ui.a.interactable = true;
    int once = 0;
    ListenerId id = 0;
    // The id is declared before the lambda, which captures it by reference: it has its value by
    // the time a click runs the listener, and the listener then removes itself while onClick is
    // still calling.
    id = ui.a.onClick.AddListener([&] {
        ++once;
        ui.a.onClick.RemoveListener(id);
    });
    ui.Tap(TwoButtons::kA);
    ui.Tap(TwoButtons::kA);
    EXPECT_EQ(once, 1);
    // One click from the press and release above and one from each tap; the other listener's
    // leaving costs this one nothing.
    EXPECT_EQ(ui.clicks, (std::vector<std::string>{"A", "A", "A"}));
}

// A slider 1000 wide at (400, 500), no fill or handle: the value follows x across it.
struct SliderUi : UiFixture {
    Slider& slider = Box("Slider", {0.0f, 0.0f}, {400.0f, 500.0f}, {1000.0f, 40.0f}).AddComponent<Slider>();
    std::vector<float> changes;
    SliderUi() {
        slider.onValueChanged.AddListener([this](float v) { changes.push_back(v); });
    }
    // Maps a fraction of the slider's width to a screen point at half its height: 0.25 gives (650,
    // 520), and 1.5 lies 500 units past the right edge.
    static Vec2 At(float fraction) { return {400.0f + 1000.0f * fraction, 520.0f}; }
};

TEST(UiSlider, ValueChangedFiresOnEveryChangeFromCodeAndNeverForTheSameValue) {
    SliderUi ui;
    Slider& s = ui.slider;
    s.SetValue(0.5f);
    s.SetValue(0.5f);
    // Changes the value without an event, so 0.7 is missing from the list below.
    s.SetValueWithoutNotify(0.7f);
    EXPECT_FLOAT_EQ(s.value(), 0.7f);
    s.SetValue(2.0f);  // clamped to 1
    s.SetValue(5.0f);  // clamps to 1 again: no change
    s.SetValue(0.0f);
    EXPECT_EQ(ui.changes, (std::vector<float>{0.5f, 1.0f, 0.0f}));

    ui.changes.clear();
    s.minValue = 0.0f;
    s.maxValue = 10.0f;
    s.wholeNumbers = true;
    // With whole numbers 3.4 becomes 3 and 6.6 becomes 7; the comparison is with the rounded
    // value, so 3.2 in between is no change.
    s.SetValue(3.4f);
    s.SetValue(3.2f);  // rounds to 3 again
    s.SetValue(6.6f);
    EXPECT_EQ(ui.changes, (std::vector<float>{3.0f, 7.0f}));
}

TEST(UiSlider, DraggingSetsTheValueAlongItsRectangleAndFiresLikeCode) {
    SliderUi ui;
    GameObject& fill = ui.world.CreateObject("Fill", &ui.slider.transform());
    ui.slider.fillRect = fill.AddComponent<RectTransform>().Self();
    // The press alone already sets the value, before any dragging.
    ui.Press(SliderUi::At(0.25f));
    ui.Move(SliderUi::At(0.75f));
    ui.Move(SliderUi::At(0.75f));  // no motion, no event
    ui.Move(SliderUi::At(1.5f));   // past the end: clamped
    ui.Move({2000.0f, 50.0f});     // still clamped, wherever the finger goes
    ui.Release({2000.0f, 50.0f});
    // Ends the test on a wrong count, since the lines below index the list. The three are the
    // press, the move to 0.75 and the first move past the end.
    ASSERT_EQ(ui.changes.size(), 3u);
    EXPECT_NEAR(ui.changes[0], 0.25f, 1e-4f);
    EXPECT_NEAR(ui.changes[1], 0.75f, 1e-4f);
    EXPECT_FLOAT_EQ(ui.changes[2], 1.0f);
    EXPECT_FLOAT_EQ(fill.GetComponent<RectTransform>()->anchorMax.x, 1.0f) << "the fill follows the value";

    ui.changes.clear();
    ui.slider.interactable = false;
    ui.Press(SliderUi::At(0.5f));
    ui.Move(SliderUi::At(0.1f));
    ui.Release(SliderUi::At(0.1f));
    EXPECT_TRUE(ui.changes.empty()) << "a slider that is not interactable cannot be moved";
}

TEST(UiToggle, AClickFlipsItAndShowsTheCheckmarkWhileOn) {
    UiFixture ui;
    GameObject& box = ui.Box("Toggle", {0.0f, 0.0f}, {100.0f, 100.0f}, {80.0f, 80.0f});
    Toggle& toggle = box.AddComponent<Toggle>();
    GameObject& check = ui.Box("Check", {0.5f, 0.5f}, {0.0f, 0.0f}, {60.0f, 60.0f}, &box.transform());
    // The checkmark takes no pointer hits, so a tap in the middle lands on the box beneath it.
    check.GetComponent<Image>()->raycastTarget = false;
    toggle.graphic = check.GetComponent<Image>();
    std::vector<bool> changes;
    toggle.onValueChanged.AddListener([&](bool on) { changes.push_back(on); });

    // The middle of the 80-unit box that starts at (100, 100).
    ui.Tap({140.0f, 140.0f});
    EXPECT_TRUE(toggle.isOn());
    // The checkmark is shown and hidden through its fade, so its object can stay active all the
    // time.
    EXPECT_FLOAT_EQ(check.GetComponent<Image>()->fadeAlpha, 1.0f);
    toggle.SetIsOn(true);  // unchanged: no event
    ui.Tap({140.0f, 140.0f});
    EXPECT_FALSE(toggle.isOn());
    EXPECT_FLOAT_EQ(check.GetComponent<Image>()->fadeAlpha, 0.0f);
    toggle.SetIsOnWithoutNotify(true);
    // Only the two taps are recorded: setting the same value and setting without notice both leave
    // the list as it was.
    EXPECT_EQ(changes, (std::vector<bool>{true, false}));
}

}  // namespace
}  // namespace platform
