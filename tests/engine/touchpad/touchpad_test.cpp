// The touch pad: a drag in its area gives the axes, fingers elsewhere or on a control do not, switched
// off it reads 0, the mouse drives it and the wheel's pinch fingers leave it alone.
#include "engine/touchpad/touchpad.h"

#include <gtest/gtest.h>

#include "tests/engine/ui/ui_fixture.h"

namespace engine {
namespace {

class TouchPadTest : public test::UiFixture {
protected:
    TouchPadTest() {
        RegisterTouchpadTypes();
        pad = &ctx.MakeWith<TouchPad>("Pad");
        pad->area = Vec4(0.25f, 0.0f, 0.75f, 1.0f);  // the right three quarters of the screen
    }
    // One frame with finger 0 moved from `from` by `by` pixels (the finger goes down a frame earlier).
    void Drag(Vec2 from, Vec2 by, int finger = 0) {
        Input::InjectTouchBegin(finger, from);
        ctx.Frame();
        Input::InjectTouchMove(finger, from + by);
        ctx.Frame();
    }
    TouchPad* pad = nullptr;
};

TEST_F(TouchPadTest, ADragInTheAreaGivesBothAxesScaledByTheScreenHeight) {
    struct Case {
        Vec2 by;
        float h, v;
    };
    // 7.2 per screen height: 10 px on 720 is 0.1; a huge move is clamped to 1.
    for (Case c : {Case{{10, 0}, 0.1f, 0.0f}, Case{{-20, 5}, -0.2f, 0.05f}, Case{{0, -10}, 0.0f, -0.1f},
                   Case{{2000, -900}, 1.0f, -1.0f}}) {
        Drag({900, 300}, c.by);
        EXPECT_NEAR(TouchPad::GetAxis("Touchpad", "Horizontal"), c.h, 1e-4f);
        EXPECT_NEAR(TouchPad::GetAxis("Touchpad", "Vertical"), c.v, 1e-4f);
        EXPECT_EQ(TouchPad::GetAxis("Touchpad", "Sideways"), 0.0f);
        EXPECT_EQ(TouchPad::GetAxis("Other pad", "Horizontal"), 0.0f);
        Input::InjectTouchEnd(0);
        ctx.Frame();
        EXPECT_EQ(pad->finger(), -1);
        EXPECT_EQ(pad->horizontal(), 0.0f);
    }
}

TEST_F(TouchPadTest, AFingerThatWentDownOutsideTheAreaNeverDrivesIt) {
    Drag({100, 300}, {50, 0});  // the left quarter
    EXPECT_EQ(pad->horizontal(), 0.0f);
    // Moving into the area later does not hand it over either.
    Input::InjectTouchMove(0, {900, 300});
    ctx.Frame();
    Input::InjectTouchMove(0, {950, 300});
    ctx.Frame();
    EXPECT_EQ(pad->horizontal(), 0.0f);
}

TEST_F(TouchPadTest, ATouchOnAControlIsTheControls) {
    Canvas& canvas = MakeCanvas("HUD");
    MakeImage("Button", canvas, Vec2(260, 0), Vec2(100, 100));  // around (900, 360)
    ctx.Frame();
    Drag({900, 360}, {30, 0});
    EXPECT_EQ(pad->horizontal(), 0.0f);
    Input::InjectTouchEnd(0);
    ctx.Frame();
    Drag({900, 100}, {30, 0});
    EXPECT_GT(pad->horizontal(), 0.0f);
}

TEST_F(TouchPadTest, SwitchedOffItReadsZeroAndTakesAFreshFingerWhenBackOn) {
    Input::InjectTouchBegin(0, {900, 300});
    ctx.Frame();
    TouchPad::SetControlActivated("Touchpad", false);
    Input::InjectTouchMove(0, {950, 300});
    ctx.Frame();
    EXPECT_EQ(pad->horizontal(), 0.0f);
    EXPECT_FALSE(pad->isActivated());
    TouchPad::SetControlActivated("Touchpad", true);
    Input::InjectTouchMove(0, {1000, 300});
    ctx.Frame();
    EXPECT_EQ(pad->horizontal(), 0.0f) << "the finger held through the switch is not taken back";
    Input::InjectTouchBegin(1, {900, 200});
    ctx.Frame();
    Input::InjectTouchMove(1, {910, 200});
    ctx.Frame();
    EXPECT_NEAR(pad->horizontal(), 0.1f, 1e-4f);
}

TEST_F(TouchPadTest, AMouseDragDrivesItAndTheWheelPinchDoesNot) {
    Input::InjectPointer({900, 300}, true);
    ctx.Frame();
    Input::InjectMouseMove({920, 290});
    ctx.Frame();
    EXPECT_NEAR(pad->horizontal(), 0.2f, 1e-4f);
    EXPECT_NEAR(pad->vertical(), -0.1f, 1e-4f);
    Input::InjectPointer({920, 290}, false);
    ctx.Frame();
    Input::InjectMouseMove({900, 300});
    Input::InjectMouseWheel(3.0f);
    ctx.Frame();
    ctx.Frame();
    EXPECT_EQ(pad->horizontal(), 0.0f);
    EXPECT_EQ(pad->vertical(), 0.0f);
}

}  // namespace
}  // namespace engine
