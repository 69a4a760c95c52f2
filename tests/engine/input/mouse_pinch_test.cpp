// The mouse as fingers: the left button is touch 0, Ctrl-drag adds a mirrored second finger, and the
// wheel pinches with a pair of made-up fingers around the pointer.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <optional>

#include "engine/core/mesh.h"
#include "engine/input/input.h"
#include "tests/support/test_support.h"

namespace engine {
namespace {

// Checks the fingers that the mouse stands in for: the real one from the left button and the
// made-up ones from Ctrl or the wheel. Events are injected, ctx.Frame() applies them, and
// Gesture() picks the made-up touches out of Input's list by their gestureOnly flag. The input
// state, the mouse-as-touch switch and the screen size are shared between tests, so the
// constructor sets all three.
class MousePinchTest : public ::testing::Test {
protected:
    MousePinchTest() {
        Input::Reset();
        Input::SetMouseAsTouch(true);
        // The Ctrl finger is mirrored about the screen's middle, so the expected positions hold
        // only for this size, whose middle is (640, 360).
        Screen::SetSize(1280, 720);
    }
    ~MousePinchTest() override {
        Input::Reset();
        // The wheel test ends with the switch off, so it is turned on again for whatever runs
        // next.
        Input::SetMouseAsTouch(true);
    }
    // Returns a copy of the made-up touch at index nth, in list order, or nullopt if there are too
    // few. The countdown runs only for gestureOnly touches, so a real mouse finger ahead of them
    // does not shift the index.
    static std::optional<Touch> Gesture(int nth = 0) {
        for (const Touch& t : Input::touches())
            if (t.gestureOnly && nth-- == 0) return t;
        return std::nullopt;
    }
    test::TestContext ctx;
    InputSystem input{ctx.engine()};
};

TEST_F(MousePinchTest, TheLeftButtonIsTouchZero) {
    Input::InjectPointer({320, 200}, true);
    ctx.Frame();
    ASSERT_EQ(Input::touchCount(), 1);
    Touch t = Input::GetTouch(0);
    EXPECT_EQ(t.fingerId, 0);
    EXPECT_TRUE(t.fromMouse);
    EXPECT_FALSE(t.gestureOnly);
}

TEST_F(MousePinchTest, CtrlDragMirrorsASecondFingerAboutTheMiddle) {
    struct Step {
        const char* what;
        std::function<void()> act;
        int count;
        std::optional<Vec2> mirror;  // where the made-up finger is, if it is down
        TouchPhase phase = TouchPhase::Began;
    };
    // The inner lambda captures down by value because it outlives the call that makes it.
    auto ctrl = [](bool down) { return [down] { Input::InjectKey(Key::LeftControl, down); }; };
    // The mirrored point is (1280 - x, 720 - y): the press at (800, 360) gives (480, 360) and the
    // drag to (900, 400) gives (380, 320). A lifted finger still counts in its Ended frame, so the
    // count drops one row later.
    const Step steps[] = {
        {"Ctrl alone makes no finger", ctrl(true), 0, std::nullopt},
        {"press with Ctrl held",
         [] {
             Input::InjectPointer({800, 360}, true);
         },
         2, Vec2(480, 360)},
        {"drag away from the middle",
         [] {
             Input::InjectMouseMove({900, 400});
         },
         2, Vec2(380, 320), TouchPhase::Moved},
        {"let go of Ctrl", ctrl(false), 2, Vec2(380, 320), TouchPhase::Ended},
        {"the mouse finger stays", [] {}, 1, std::nullopt},
        {"Ctrl again mid-drag", [] { Input::InjectKey(Key::RightControl, true); }, 2, Vec2(380, 320)},
        {"release the button",
         [] {
             Input::InjectPointer({900, 400}, false);
         },
         2, Vec2(380, 320), TouchPhase::Ended},
        {"both gone", [] {}, 0, std::nullopt},
    };
    for (const Step& s : steps) {
        SCOPED_TRACE(s.what);
        s.act();
        ctx.Frame();
        ASSERT_EQ(Input::touchCount(), s.count);
        std::optional<Touch> m = Gesture();
        ASSERT_EQ(m.has_value(), s.mirror.has_value());
        if (!m) continue;
        EXPECT_EQ(m->position, *s.mirror);
        EXPECT_EQ(TouchPhaseName(m->phase), std::string(TouchPhaseName(s.phase)));
        EXPECT_TRUE(m->fromMouse);
    }
}

TEST_F(MousePinchTest, TheWheelPinchesAroundThePointerAndLiftsWhenStill) {
    Input::InjectMouseMove({300, 200});
    ctx.Frame();
    // Spacing before and after each frame's movement, as a pinch reader works it out.
    auto spacing = [] {
        // Taking the delta off each position gives the spacing of the frame before. The -1 pair
        // stands for missing fingers and matches no expected row.
        std::optional<Touch> a = Gesture(0), b = Gesture(1);
        if (!a || !b) return std::pair(-1.0f, -1.0f);
        float before = glm::length((a->position - a->deltaPosition) - (b->position - b->deltaPosition));
        return std::pair(before, glm::length(a->position - b->position));
    };
    struct Step {
        float notches;
        float before, after;
    };
    // Each notch changes the spacing by 20, and each row starts where the last one ended: 200 + 20
    // = 220, then 220 - 60 = 160. Twenty notches inward would give -240, so the spacing stops at
    // 20; half a notch then adds 10.
    for (Step s : {Step{1, 200, 220}, Step{-3, 220, 160}, Step{-20, 160, 20}, Step{0.5f, 20, 30}}) {
        SCOPED_TRACE(s.notches);
        Input::InjectMouseWheel(s.notches);
        ctx.Frame();
        ASSERT_EQ(Input::touchCount(), 2);
        EXPECT_EQ(spacing(), std::pair(s.before, s.after));
        EXPECT_NEAR((Gesture(0)->position.x + Gesture(1)->position.x) * 0.5f, 300.0f, 1e-4f) << "around the pointer";
    }
    // After the last wheel event the fingers hold still for six frames, report Ended in the
    // seventh and are gone in the eighth.
    for (int frame = 0; frame < 6; ++frame) {
        ctx.Frame();
        ASSERT_EQ(Input::touchCount(), 2) << frame;
        EXPECT_EQ(Gesture()->phase, TouchPhase::Stationary);
    }
    ctx.Frame();
    ASSERT_EQ(Input::touchCount(), 2);
    EXPECT_EQ(Gesture()->phase, TouchPhase::Ended);
    ctx.Frame();
    EXPECT_EQ(Input::touchCount(), 0);

    Input::SetMouseAsTouch(false);
    Input::InjectMouseWheel(1);
    ctx.Frame();
    EXPECT_EQ(Input::touchCount(), 0) << "no made-up fingers when the mouse is not a finger";
}

}  // namespace
}  // namespace engine
