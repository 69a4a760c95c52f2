// The junction turn slider: thresholds, clamping, the half-screen split, spring back, screen rect, the
// mouse as a finger.
#include "game/level/turn_slider.h"

#include <set>

#include "engine/input/input.h"
#include "tests/game/level/level_fixture.h"

namespace level_test {

// Steers a TurnSlider with made-up touches and mouse events, one frame at a time, and checks where
// the knob lands and what becomes of GameManager's LeftTurn. MakeSlider builds the slider under a
// canvas, and TouchAt places or moves a finger and runs the frame that lets the slider see it. The
// knob follows fingers only while the static Dragging flag is set, so most tests set it by hand,
// and one lets a mouse press do it through the interface. Input, Dragging and the screen size
// outlive a test, so the fixture resets them.
class TurnSliderTest : public LevelTest {
protected:
    TurnSliderTest() : input(ctx.engine()), uiSystem(ctx.engine()) {
        Input::Reset();
        TurnSlider::Dragging = false;
    }
    ~TurnSliderTest() override {
        Input::Reset();
        TurnSlider::Dragging = false;
        Screen::SetSize(1280, 720);
    }

    // A 200 x 40 slider whose left edge is at x = 100, knob at rest in its middle (x = 200).
    TurnSlider& MakeSlider() {
        GameObject& c = ctx.Make("HUD");
        c.AddComponent<RectTransform>();
        canvas = c.AddComponent<Canvas>();
        // Made inactive so that Thumb and canvas are filled in before the slider first wakes;
        // SetActive(true) comes last for that reason.
        GameObject& s = ctx.Make("TurnSlider", &c, false);
        RectTransform* r = s.AddComponent<RectTransform>();
        // Anchors and pivot in the lower left corner make anchoredPosition that corner itself: the
        // slider spans x 100 to 300 and y 50 to 90.
        r->anchorMin = r->anchorMax = Vec2(0, 0);
        r->pivot = Vec2(0, 0);
        r->anchoredPosition = Vec2(100, 50);
        r->sizeDelta = Vec2(200, 40);
        s.AddComponent<Image>();
        GameObject& k = ctx.Make("Thumb", &s);
        RectTransform* kr = k.AddComponent<RectTransform>();
        kr->anchoredPosition = Vec2(0, 0);
        kr->sizeDelta = Vec2(40, 40);
        TurnSlider& ts = *s.AddComponent<TurnSlider>();
        ts.Thumb = Handle<GameObject>(&k);
        ts.canvas = Handle<Canvas>(canvas);
        thumb = &k;
        s.SetActive(true);
        return ts;
    }
    float KnobX() const { return thumb->transform().position().x; }
    // A finger number begins a touch on its first use and moves it afterwards. No finger is
    // lifted, so earlier ones stay down for the rest of the test.
    void TouchAt(float x, int finger = 1) {
        if (fingers.count(finger)) Input::InjectTouchMove(finger, Vec2(x, 70));
        else Input::InjectTouchBegin(finger, Vec2(x, 70));
        fingers.insert(finger);
        ctx.Frame();
    }

    InputSystem input;
    UiSystem uiSystem;
    Canvas* canvas = nullptr;
    GameObject* thumb = nullptr;
    std::set<int> fingers;
};

TEST_F(TurnSliderTest, ScreenRectCountsYDownFromTheTop) {
    TurnSlider& ts = MakeSlider();
    ctx.Frame();
    Rect r = TurnSlider::GetScreenRect(*ts.GetComponent<RectTransform>(), canvas);
    EXPECT_FLOAT_EQ(r.x, 100.0f);
    // The slider's top edge is 50 + 40 = 90 above the bottom, which is 630 down from the top of a
    // 720 screen.
    EXPECT_FLOAT_EQ(r.y, 720.0f - 90.0f);
    EXPECT_FLOAT_EQ(r.width, 200.0f);
    EXPECT_FLOAT_EQ(r.height, 40.0f);
    EXPECT_EQ(ts.screenRect(), r);
}

TEST_F(TurnSliderTest, KnobPicksTheSideBeyondFivePixelsAndClampsToTheSlider) {
    GameManager& gm = MakeController();
    MakeSlider();
    ctx.Frame();
    ASSERT_FLOAT_EQ(KnobX(), 200.0f);
    TurnSlider::Dragging = true;
    struct Case {
        float x;
        bool startLeft;
        bool leftAfter;
        float knob;
    };
    // Offsets of 3 from the rest position keep the old side, offsets of 6 change it. The last two
    // lie beyond the slider's ends, 440 and 20, so the knob stops at 300 and 100 while the side
    // still changes.
    for (Case c : {Case{203, true, true, 203}, Case{206, true, false, 206}, Case{197, false, false, 197},
                   Case{194, false, true, 194}, Case{900 / 2 - 10, true, false, 300}, Case{20, false, true, 100}}) {
        SCOPED_TRACE(c.x);
        gm.LeftTurn = c.startLeft;
        TouchAt(c.x);
        EXPECT_EQ(gm.LeftTurn, c.leftAfter);
        EXPECT_FLOAT_EQ(KnobX(), c.knob);
    }
}

TEST_F(TurnSliderTest, TouchesOnTheRightHalfAreIgnored) {
    GameManager& gm = MakeController();
    MakeSlider();
    ctx.Frame();
    TurnSlider::Dragging = true;
    gm.LeftTurn = true;
    TouchAt(800, 1);
    EXPECT_FLOAT_EQ(KnobX(), 200.0f);
    TouchAt(240, 2);  // one finger on each half: only the left one moves the knob
    EXPECT_FLOAT_EQ(KnobX(), 240.0f);
    EXPECT_FALSE(gm.LeftTurn);
}

TEST_F(TurnSliderTest, DividingLineIsHalfTheWidthInWholePixels) {
    GameManager& gm = MakeController();
    // An odd width tells whole-number halving from float: 1081 / 2 is 540, whereas 540.5 would let
    // the touch at 540 count as left.
    Screen::SetSize(1081, 720);
    TurnSlider& ts = MakeSlider();
    ctx.Frame();
    (void)ts;
    TurnSlider::Dragging = true;
    gm.LeftTurn = true;
    TouchAt(540.0f);
    EXPECT_FLOAT_EQ(KnobX(), 200.0f);  // 540 is not left of 540
    TouchAt(539.5f);
    EXPECT_FLOAT_EQ(KnobX(), 300.0f);
}

TEST_F(TurnSliderTest, ReleasedKnobSpringsBackOneSixthPerFrameAtSixtyHertz) {
    MakeController();
    MakeSlider();
    ctx.Frame();
    TurnSlider::Dragging = true;
    TouchAt(260);
    ASSERT_FLOAT_EQ(KnobX(), 260.0f);
    // The finger is still down at 260, so clearing the flag alone must start the return. The
    // offset of 60 shrinks to 50, then to about 41.67.
    TurnSlider::Dragging = false;
    ctx.Frame(1.0f / 60.0f);
    EXPECT_NEAR(KnobX(), 200.0f + 60.0f * 5.0f / 6.0f, 1e-3f);
    ctx.Frame(1.0f / 60.0f);
    EXPECT_NEAR(KnobX(), 200.0f + 60.0f * 25.0f / 36.0f, 1e-3f);
}

TEST_F(TurnSliderTest, TheMouseDragsTheKnobAsAFingerWould) {
    GameManager& gm = MakeController();
    MakeSlider();
    ctx.Frame();
    gm.LeftTurn = false;
    Input::InjectPointer({200, 70}, true);  // on the slider: the interface tells it the pointer is down
    ctx.Frame();
    EXPECT_TRUE(TurnSlider::Dragging);
    Input::InjectMouseMove({120, 70});
    ctx.Frame();
    EXPECT_FLOAT_EQ(KnobX(), 120.0f);
    EXPECT_TRUE(gm.LeftTurn);
    Input::InjectMouseMove({700, 70});  // past the middle of the screen: ignored, as a finger there is
    ctx.Frame();
    EXPECT_FLOAT_EQ(KnobX(), 120.0f);
    // Released well off the slider, which ends at x 300, yet the drag must still end.
    Input::InjectPointer({700, 70}, false);
    ctx.Frame();
    EXPECT_FALSE(TurnSlider::Dragging);
}

TEST_F(TurnSliderTest, TheMouseMadeUpPinchFingersLeaveTheKnobAlone) {
    GameManager& gm = MakeController();
    MakeSlider();
    ctx.Frame();
    TurnSlider::Dragging = true;
    gm.LeftTurn = false;
    Input::InjectMouseMove({150, 70});
    Input::InjectMouseWheel(1);  // fingers at x 40 and 260, both on the left half
    ctx.Frame();
    // Proves the pinch fingers exist, so a resting knob means they were ignored and not that they
    // were absent.
    ASSERT_EQ(Input::touchCount(), 2);
    EXPECT_FLOAT_EQ(KnobX(), 200.0f);
    EXPECT_FALSE(gm.LeftTurn);
}

TEST_F(TurnSliderTest, PointerDownAndUpSetTheSharedFlag) {
    TurnSlider& ts = MakeSlider();
    ts.OnPointerDown({});
    EXPECT_TRUE(TurnSlider::Dragging);
    EXPECT_TRUE(ctx.log().Contains(LogLevel::Info, "Down"));
    ts.OnPointerUp({});
    EXPECT_FALSE(TurnSlider::Dragging);
    EXPECT_TRUE(ctx.log().Contains(LogLevel::Info, "Up"));
}

}  // namespace level_test
