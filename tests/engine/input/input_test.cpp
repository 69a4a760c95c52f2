// Touch phases and deltas (fingers and the mouse standing in for one), keys per frame, axes and the
// primary pointer, all through scripted input applied by the InputSystem.
#include "engine/input/input.h"

#include <gtest/gtest.h>

#include "engine/core/mesh.h"
#include "tests/support/test_support.h"

namespace engine {
namespace {

// Feeds scripted input through the static Input functions and checks what each frame makes of it.
// A test queues events with the Inject calls, runs ctx.Frame() so that the InputSystem member
// applies them, and then reads the result back from Input. Queued events do not show before that
// frame, so every check on them comes after it. Input's state is static and outlives a fixture,
// which is why it is reset both before and after each test.
class InputTest : public ::testing::Test {
protected:
    InputTest() {
        Input::Reset();
        // Set for every test because MouseAsTouchCanBeSwitchedOff turns it off, and the phase test
        // needs the mouse to count as a finger.
        Input::SetMouseAsTouch(true);
    }
    ~InputTest() override { Input::Reset(); }
    test::TestContext ctx;
    // Declared after ctx because it is built from ctx.engine(); members are destroyed in reverse
    // order, so the system goes before the engine it uses.
    InputSystem input{ctx.engine()};
};

TEST_F(InputTest, MouseActsAsOneFingerThroughEveryPhase) {
    struct Step {
        const char* what;
        std::function<void()> act;
        int count;
        TouchPhase phase;
        Vec2 position, delta;
    };
    // The rows are one continuous press, so their order matters: each delta is measured from the
    // position of the row before. The release, for example, gives (125, 45) - (120, 40) = (5, 5).
    const Step steps[] = {
        {"press",
         [] {
             Input::InjectPointer({100, 50}, true);
         },
         1,
         TouchPhase::Began,
         {100, 50},
         {0, 0}},
        {"hold still", [] {}, 1, TouchPhase::Stationary, {100, 50}, {0, 0}},
        {"two moves in one frame",
         [] {
             // Moves within one frame are merged: the delta runs from the last frame's (100, 50)
             // to the final (130, 40), giving (30, -10), and the stop at (110, 55) leaves no
             // trace.
             Input::InjectMouseMove({110, 55});
             Input::InjectMouseMove({130, 40});
         },
         1,
         TouchPhase::Moved,
         {130, 40},
         {30, -10}},
        {"move back",
         [] {
             Input::InjectMouseMove({120, 40});
         },
         1,
         TouchPhase::Moved,
         {120, 40},
         {-10, 0}},
        {"release elsewhere",
         [] {
             // The release also moves the pointer. Ended takes the place of Moved as the phase,
             // but the last bit of movement is still reported in the delta.
             Input::InjectPointer({125, 45}, false);
         },
         1,
         TouchPhase::Ended,
         {125, 45},
         {5, 5}},
    };
    for (const Step& s : steps) {
        SCOPED_TRACE(s.what);
        s.act();
        ctx.Frame();
        // An assert, so that the loop stops before GetTouch(0) is asked for a finger that is not
        // there.
        ASSERT_EQ(Input::touchCount(), s.count);
        Touch t = Input::GetTouch(0);
        // The names are compared so that a failure prints words; the std::string on one side makes
        // it a comparison of text, not of pointers.
        EXPECT_EQ(TouchPhaseName(t.phase), std::string(TouchPhaseName(s.phase)));
        EXPECT_EQ(t.position, s.position);
        EXPECT_EQ(t.deltaPosition, s.delta);
        EXPECT_TRUE(t.fromMouse);
    }
    ctx.Frame();
    EXPECT_EQ(Input::touchCount(), 0) << "an ended finger is gone one frame later";
    EXPECT_EQ(Input::mousePosition(), Vec2(125, 45));
}

TEST_F(InputTest, MouseAsTouchCanBeSwitchedOff) {
    Input::SetMouseAsTouch(false);
    Input::InjectPointer({10, 10}, true);
    ctx.Frame();
    EXPECT_EQ(Input::touchCount(), 0);
    EXPECT_TRUE(Input::GetMouseButtonDown(MouseButton::Left));
    EXPECT_TRUE(Input::pointerPressed()) << "the primary pointer is the mouse when no finger is down";
}

TEST_F(InputTest, TapWithinOneFrameIsSeenAsBeganThenEnded) {
    Input::InjectTouchBegin(3, {40, 40});
    // Both events are queued before a single frame, but a touch reports one phase per frame, so
    // the end is held over and its position (42, 40) appears in the second frame.
    Input::InjectTouchEnd(3, {42, 40});
    ctx.Frame();
    ASSERT_EQ(Input::touchCount(), 1);
    EXPECT_EQ(Input::GetTouch(0).phase, TouchPhase::Began);
    EXPECT_EQ(Input::GetTouch(0).fingerId, 3);
    EXPECT_TRUE(Input::pointerPressed());
    ctx.Frame();
    ASSERT_EQ(Input::touchCount(), 1);
    EXPECT_EQ(Input::GetTouch(0).phase, TouchPhase::Ended);
    EXPECT_EQ(Input::GetTouch(0).position, Vec2(42, 40));
    EXPECT_FALSE(Input::pointerPressed());
    EXPECT_TRUE(Input::pointerReleased());
    ctx.Frame();
    EXPECT_EQ(Input::touchCount(), 0);
}

TEST_F(InputTest, TwoFingersKeepTheirOwnDeltasAndOrder) {
    Input::InjectTouchBegin(0, {100, 100});
    Input::InjectTouchBegin(1, {300, 100});
    ctx.Frame();
    // Only finger 1 moves: (280, 110) - (300, 100) = (-20, 10). Finger 0 must stay Stationary and
    // not pick up its neighbour's delta.
    Input::InjectTouchMove(1, {280, 110});
    ctx.Frame();
    ASSERT_EQ(Input::touchCount(), 2);
    EXPECT_EQ(Input::GetTouch(0).fingerId, 0);
    EXPECT_EQ(Input::GetTouch(0).phase, TouchPhase::Stationary);
    EXPECT_EQ(Input::GetTouch(1).phase, TouchPhase::Moved);
    EXPECT_EQ(Input::GetTouch(1).deltaPosition, Vec2(-20, 10));
    // A canceled finger is still listed for one frame with its last phase. After that it is
    // dropped and finger 1 moves down to index 0, so an index does not identify a finger across
    // frames; fingerId does.
    Input::InjectTouchCancel(0);
    ctx.Frame();
    EXPECT_EQ(Input::GetTouch(0).phase, TouchPhase::Canceled);
    EXPECT_EQ(Input::GetTouch(1).phase, TouchPhase::Stationary);
    ctx.Frame();
    ASSERT_EQ(Input::touchCount(), 1);
    EXPECT_EQ(Input::GetTouch(0).fingerId, 1);
    // Events for fingers that are not down change nothing.
    Input::InjectTouchMove(7, {1, 1});
    Input::InjectTouchEnd(7);
    ctx.Frame();
    EXPECT_EQ(Input::touchCount(), 1);
}

TEST_F(InputTest, KeysAreDownAndUpForExactlyOneFrame) {
    Input::InjectKey(Key::Q, true);
    ctx.Frame();
    EXPECT_TRUE(Input::GetKeyDown(Key::Q));
    EXPECT_TRUE(Input::GetKey(Key::Q));
    EXPECT_FALSE(Input::GetKeyUp(Key::Q));
    ctx.Frame();
    EXPECT_FALSE(Input::GetKeyDown(Key::Q));
    EXPECT_TRUE(Input::GetKey(Key::Q));
    Input::InjectKey(Key::Q, true);  // a repeat while held is not a new press
    ctx.Frame();
    EXPECT_FALSE(Input::GetKeyDown(Key::Q));
    Input::InjectKey(Key::Q, false);
    ctx.Frame();
    EXPECT_TRUE(Input::GetKeyUp(Key::Q));
    EXPECT_FALSE(Input::GetKey(Key::Q));
    ctx.Frame();
    EXPECT_FALSE(Input::GetKeyUp(Key::Q));

    // Pressed and released between two frames: the press is not lost.
    Input::InjectKey(Key::Escape, true);
    // Like the tap within one frame, the release waits for the next frame, so GetKeyDown and
    // GetKeyUp each get a frame of their own. backPressed follows the press of Escape, not the
    // hold.
    Input::InjectKey(Key::Escape, false);
    ctx.Frame();
    EXPECT_TRUE(Input::GetKeyDown(Key::Escape));
    EXPECT_TRUE(Input::backPressed());
    ctx.Frame();
    EXPECT_TRUE(Input::GetKeyUp(Key::Escape));
    EXPECT_FALSE(Input::GetKey(Key::Escape));
    EXPECT_FALSE(Input::backPressed());
}

TEST_F(InputTest, AxesFollowKeysAndMouseMovement) {
    Input::InjectKey(Key::D, true);
    Input::InjectKey(Key::UpArrow, true);
    // Gives the pointer a known starting point, so that the next move to (20, -10) is also the
    // delta.
    Input::InjectMouseMove({0, 0});
    ctx.Frame();
    EXPECT_EQ(Input::GetAxis("Horizontal"), 1.0f);
    EXPECT_EQ(Input::GetAxis("Vertical"), 1.0f);
    // D is still held from the first frame, so the axis adds +1 and -1.
    Input::InjectKey(Key::LeftArrow, true);
    Input::InjectMouseMove({20, -10});
    ctx.Frame();
    EXPECT_EQ(Input::GetAxis("Horizontal"), 0.0f) << "left and right cancel";
    // The mouse axes scale movement by 0.1: 20 becomes 2.0 and -10 becomes -1.0, with the sign of
    // y kept.
    EXPECT_FLOAT_EQ(Input::GetAxis("Mouse X"), 2.0f);
    EXPECT_FLOAT_EQ(Input::GetAxis("Mouse Y"), -1.0f);
    ctx.Frame();
    EXPECT_EQ(Input::GetAxis("Mouse X"), 0.0f) << "mouse axes are this frame's movement";
    EXPECT_EQ(Input::GetAxis("Jump"), 0.0f);
    EXPECT_EQ(ctx.log().Count(LogLevel::Error, "Input axis \"Jump\" is not set up"), 1);
}

TEST_F(InputTest, KeyNamesRoundTrip) {
    // Covers every value from 1 up to Key::Count, so two keys sharing a name fail here, since the
    // name can lead back to only one of them.
    for (int i = 1; i < static_cast<int>(Key::Count); ++i) {
        Key k = static_cast<Key>(i);
        EXPECT_EQ(KeyFromName(KeyName(k)), k) << KeyName(k);
    }
    EXPECT_EQ(KeyFromName("NoSuchKey"), Key::None);
    EXPECT_FALSE(Input::GetKey(Key::None));
    // A value far outside the enum must read as not held.
    EXPECT_FALSE(Input::GetKey(static_cast<Key>(9999)));
}

TEST_F(InputTest, ResizeAndQuitReachScreenAndFlag) {
    Input::InjectResize(1081, 600);
    Input::InjectQuit();
    EXPECT_FALSE(Input::quitRequested()) << "nothing applies before the frame";
    ctx.Frame();
    EXPECT_EQ(Screen::width(), 1081);
    EXPECT_EQ(Screen::height(), 600);
    EXPECT_TRUE(Input::quitRequested());
    // Unlike injected events, this takes effect at once, without a frame.
    Input::ClearQuit();
    EXPECT_FALSE(Input::quitRequested());
    // The screen size is shared state that this test changed, so it is put back for the tests that
    // follow.
    Screen::SetSize(1280, 720);
}

}  // namespace
}  // namespace engine
