// Game controllers through scripted input: hot-plugging, buttons per frame, dead zones, several
// controllers as one player, and the navigation actions that keys and controllers both feed.
#include <gtest/gtest.h>

#include <functional>
#include <limits>

#include "engine/input/input.h"
#include "tests/support/test_support.h"

namespace engine {
namespace {

// Input is static, so it is reset around each test. The constructor body runs after the members
// are built and the destructor body before they are destroyed, so both resets happen while the
// context and the input system exist. Tests inject events, run a frame, then read the result.
class GamepadTest : public ::testing::Test {
protected:
    GamepadTest() { Input::Reset(); }
    ~GamepadTest() override { Input::Reset(); }
    test::TestContext ctx;
    // Declared after the context because it is built from that context's engine; it is also
    // destroyed first.
    InputSystem input{ctx.engine()};
};

TEST_F(GamepadTest, PluggingInAndOutIsLoggedAndCounted) {
    Input::InjectGamepadAdded(4, "Pad Four");
    Input::InjectGamepadAdded(4, "Pad Four");  // announced twice: still one controller
    ctx.Frame();
    EXPECT_EQ(Input::gamepadCount(), 1);
    EXPECT_EQ(ctx.log().Count(LogLevel::Info, "Controller connected: Pad Four"), 1);
    Input::InjectGamepadRemoved(4);
    // Removing an unknown id must leave the count alone: it ends at 0, not below.
    Input::InjectGamepadRemoved(9);  // never connected
    ctx.Frame();
    EXPECT_EQ(Input::gamepadCount(), 0);
    EXPECT_TRUE(ctx.log().Contains(LogLevel::Info, "Controller disconnected: Pad Four"));
}

TEST_F(GamepadTest, ButtonsAreDownAndUpForOneFrameAndUnpluggingLetsGo) {
    // The press and the connection fall before the same frame, so what counts is the order of the
    // calls: a press sent ahead of the connection is dropped, not saved for later.
    Input::InjectGamepadButton(1, GamepadButton::A, true);  // before the controller exists: ignored
    Input::InjectGamepadAdded(1);
    ctx.Frame();
    EXPECT_FALSE(Input::GetGamepadButton(GamepadButton::A));

    struct Step {
        const char* what;
        std::function<void()> act;
        bool held, down, up;
    };
    // The steps run in order on one controller and each depends on the one before. A tap that
    // starts and ends between two frames is still reported as held and down for one frame, and its
    // release is put off to the next, so a quick press is not lost. Unplugging while held counts
    // as a release, with one frame of up.
    const Step steps[] = {
        {"press", [] { Input::InjectGamepadButton(1, GamepadButton::A, true); }, true, true, false},
        {"hold", [] {}, true, false, false},
        {"release", [] { Input::InjectGamepadButton(1, GamepadButton::A, false); }, false, false, true},
        {"tap within a frame",
         [] {
             Input::InjectGamepadButton(1, GamepadButton::A, true);
             Input::InjectGamepadButton(1, GamepadButton::A, false);
         },
         true, true, false},
        {"the tap's release", [] {}, false, false, true},
        {"press again", [] { Input::InjectGamepadButton(1, GamepadButton::A, true); }, true, true, false},
        {"unplugged while held", [] { Input::InjectGamepadRemoved(1); }, false, false, true},
        {"gone", [] {}, false, false, false},
    };
    for (const Step& s : steps) {
        SCOPED_TRACE(s.what);
        s.act();
        ctx.Frame();
        EXPECT_EQ(Input::GetGamepadButton(GamepadButton::A), s.held);
        EXPECT_EQ(Input::GetGamepadButtonDown(GamepadButton::A), s.down);
        EXPECT_EQ(Input::GetGamepadButtonUp(GamepadButton::A), s.up);
    }
}

TEST_F(GamepadTest, AxesHaveADeadZoneAndStayInRange) {
    Input::InjectGamepadAdded(0);
    struct Case {
        GamepadAxis axis;
        float raw, read;
    };
    const float nan = std::numeric_limits<float>::quiet_NaN();
    // Stick readings lose 0.2 and are rescaled with their sign kept: -0.6 gives -(0.6 - 0.2) / 0.8
    // = -0.5. The trigger row fits a smaller zone of 0.05: (0.525 - 0.05) / 0.95 = 0.5. Readings
    // beyond 1 are clamped, and NaN and negative trigger values read as 0.
    for (Case c : {Case{GamepadAxis::LeftX, 0.15f, 0.0f}, Case{GamepadAxis::LeftX, -0.6f, -0.5f},
                   Case{GamepadAxis::LeftY, 1.0f, 1.0f}, Case{GamepadAxis::RightX, 7.0f, 1.0f},
                   Case{GamepadAxis::RightY, nan, 0.0f}, Case{GamepadAxis::LeftTrigger, 0.04f, 0.0f},
                   Case{GamepadAxis::LeftTrigger, -0.5f, 0.0f}, Case{GamepadAxis::RightTrigger, 0.525f, 0.5f}}) {
        SCOPED_TRACE(std::string(GamepadAxisName(c.axis)) + " " + std::to_string(c.raw));
        Input::InjectGamepadAxis(0, c.axis, c.raw);
        ctx.Frame();
        // A tolerance is needed because rescaling rounds. NaN would fail here too, since no
        // comparison with it holds.
        EXPECT_NEAR(Input::GetGamepadAxis(c.axis), c.read, 1e-6f);
    }
    // The last case left the right trigger at 0.5, so the zero below can only come from the
    // removal.
    Input::InjectGamepadRemoved(0);
    ctx.Frame();
    EXPECT_EQ(Input::GetGamepadAxis(GamepadAxis::RightTrigger), 0.0f) << "an unplugged controller lets go";
}

TEST_F(GamepadTest, SeveralControllersPlayAsOne) {
    Input::InjectGamepadAdded(0);
    Input::InjectGamepadAdded(1);
    Input::InjectGamepadAxis(0, GamepadAxis::LeftX, 0.6f);
    Input::InjectGamepadAxis(1, GamepadAxis::LeftX, -1.0f);
    Input::InjectGamepadButton(0, GamepadButton::B, true);
    Input::InjectGamepadButton(1, GamepadButton::B, true);
    ctx.Frame();
    // The readings are 0.5 and -1.0. The larger magnitude wins with its sign; a sum would give
    // -0.5 and a plain maximum 0.5.
    EXPECT_EQ(Input::GetGamepadAxis(GamepadAxis::LeftX), -1.0f) << "the controller pushed furthest";
    Input::InjectGamepadButton(0, GamepadButton::B, false);
    ctx.Frame();
    EXPECT_TRUE(Input::GetGamepadButton(GamepadButton::B));
    EXPECT_FALSE(Input::GetGamepadButtonUp(GamepadButton::B)) << "still held on the other one";
    // Only when the last controller holding the button lets go does the shared button report up.
    Input::InjectGamepadButton(1, GamepadButton::B, false);
    ctx.Frame();
    EXPECT_TRUE(Input::GetGamepadButtonUp(GamepadButton::B));
}

TEST_F(GamepadTest, NamesRoundTrip) {
    // The loops need enumerators that run from 0 without gaps, with Count last. An enumerator
    // added without a name of its own fails here.
    for (int i = 0; i < static_cast<int>(GamepadButton::Count); ++i) {
        auto b = static_cast<GamepadButton>(i);
        EXPECT_EQ(GamepadButtonFromName(GamepadButtonName(b)), b);
    }
    for (int i = 0; i < static_cast<int>(GamepadAxis::Count); ++i) {
        auto a = static_cast<GamepadAxis>(i);
        EXPECT_EQ(GamepadAxisFromName(GamepadAxisName(a)), a);
    }
    // Count doubles as the answer for an unknown name, so callers must check for it before using
    // the result as a button or an axis.
    EXPECT_EQ(GamepadButtonFromName("Jump"), GamepadButton::Count);
    EXPECT_EQ(GamepadAxisFromName("Throttle"), GamepadAxis::Count);
}

TEST_F(GamepadTest, KeysAndControllersFeedTheSameNavigation) {
    Input::InjectGamepadAdded(0);
    // This frame takes in the connection before the first case, so each case starts from a
    // connected controller at rest.
    ctx.Frame();
    struct Case {
        const char* what;
        std::function<void(bool)> press;
        NavAction action;
    };
    // These helpers turn a key, button or stick position into a function that presses on true and
    // lets go on false. They capture by value because the returned function outlives the helper's
    // parameters.
    auto key = [](Key k) { return [k](bool down) { Input::InjectKey(k, down); }; };
    auto pad = [](GamepadButton b) { return [b](bool down) { Input::InjectGamepadButton(0, b, down); }; };
    auto stick = [](GamepadAxis a, float v) {
        // Letting go of a stick means returning it to the centre. Positive LeftY is up.
        return [a, v](bool down) { Input::InjectGamepadAxis(0, a, down ? v : 0.0f); };
    };
    const Case cases[] = {
        {"Up arrow", key(Key::UpArrow), NavAction::Up},
        {"Down arrow", key(Key::DownArrow), NavAction::Down},
        {"Left arrow", key(Key::LeftArrow), NavAction::Left},
        {"Right arrow", key(Key::RightArrow), NavAction::Right},
        {"Enter", key(Key::Return), NavAction::Submit},
        {"Esc", key(Key::Escape), NavAction::Cancel},
        {"phone back", key(Key::Back), NavAction::Cancel},
        {"d-pad up", pad(GamepadButton::DpadUp), NavAction::Up},
        {"d-pad down", pad(GamepadButton::DpadDown), NavAction::Down},
        {"d-pad left", pad(GamepadButton::DpadLeft), NavAction::Left},
        {"d-pad right", pad(GamepadButton::DpadRight), NavAction::Right},
        {"A", pad(GamepadButton::A), NavAction::Submit},
        {"B", pad(GamepadButton::B), NavAction::Cancel},
        {"stick up", stick(GamepadAxis::LeftY, 1.0f), NavAction::Up},
        {"stick down", stick(GamepadAxis::LeftY, -1.0f), NavAction::Down},
        {"stick left", stick(GamepadAxis::LeftX, -1.0f), NavAction::Left},
        {"stick right", stick(GamepadAxis::LeftX, 1.0f), NavAction::Right},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        c.press(true);
        ctx.Frame();
        // All actions are checked, not just the expected one, so a source that also triggers a
        // second action is caught. This works only if the previous case has let go of everything.
        for (int i = 0; i < static_cast<int>(NavAction::Count); ++i) {
            auto a = static_cast<NavAction>(i);
            EXPECT_EQ(Input::GetNavigationDown(a), a == c.action) << i;
            EXPECT_EQ(Input::GetNavigation(a), a == c.action) << i;
        }
        // A frame with nothing injected: the action stays held, but its press was reported in the
        // frame before.
        ctx.Frame();
        EXPECT_TRUE(Input::GetNavigation(c.action));
        EXPECT_FALSE(Input::GetNavigationDown(c.action)) << "nothing repeats while held";
        // The release also restores the resting state that the next case depends on.
        c.press(false);
        ctx.Frame();
        EXPECT_TRUE(Input::GetNavigationUp(c.action));
        EXPECT_FALSE(Input::GetNavigation(c.action));
    }
}

TEST_F(GamepadTest, NavigationIsOneActionWhateverHoldsIt) {
    Input::InjectGamepadAdded(0);
    Input::InjectKey(Key::LeftArrow, true);
    ctx.Frame();
    EXPECT_TRUE(Input::GetNavigationDown(NavAction::Left));
    // The arrow key is still down, so the action is already held when the d-pad joins it.
    Input::InjectGamepadButton(0, GamepadButton::DpadLeft, true);
    ctx.Frame();
    EXPECT_FALSE(Input::GetNavigationDown(NavAction::Left)) << "a second source is not a second press";
    // The d-pad keeps the action held after the key is gone, so no release is reported. Press and
    // release follow the combined state, not the single sources.
    Input::InjectKey(Key::LeftArrow, false);
    ctx.Frame();
    EXPECT_FALSE(Input::GetNavigationUp(NavAction::Left));
    EXPECT_TRUE(Input::GetNavigation(NavAction::Left));
}

TEST_F(GamepadTest, QuickTapsFrameAfterFrameAreEachANavigationPress) {
    Input::InjectGamepadAdded(0);
    ctx.Frame();
    struct Case {
        const char* what;
        std::function<void(bool)> press;
        NavAction action;
    } cases[] = {
        {"Enter", [](bool d) { Input::InjectKey(Key::Return, d); }, NavAction::Submit},
        {"Right arrow", [](bool d) { Input::InjectKey(Key::RightArrow, d); }, NavAction::Right},
        {"B", [](bool d) { Input::InjectGamepadButton(0, GamepadButton::B, d); }, NavAction::Cancel},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Pressed and released before a frame sees it, three frames running.
        for (int tap = 0; tap < 3; ++tap) {
            // From the second tap on, the release put off from the tap before meets a new press in
            // the same frame. The action looks held throughout, yet each tap must still count as a
            // press, so comparing the held state of two frames is not enough.
            c.press(true);
            c.press(false);
            ctx.Frame();
            EXPECT_TRUE(Input::GetNavigationDown(c.action)) << "tap " << tap;
        }
        // With nothing new injected, this frame delivers the release of the third tap.
        ctx.Frame();
        EXPECT_FALSE(Input::GetNavigationDown(c.action));
        EXPECT_TRUE(Input::GetNavigationUp(c.action));
        EXPECT_FALSE(Input::GetNavigation(c.action));
    }
}

TEST_F(GamepadTest, StickPressesPastHalfWayAndLetsGoUnderAThird) {
    Input::InjectGamepadAdded(0);
    struct Step {
        float raw;  // the stick's own reading; the dead zone takes 0.2 off and rescales
        bool held, down;
    };
    // Read values: 0.45 -> 0.3125, 0.62 -> 0.525, 0.5 -> 0.375, 0.46 -> 0.325.
    for (Step s : {Step{0.45f, false, false}, Step{0.62f, true, true}, Step{0.5f, true, false},
                   Step{0.46f, false, false}, Step{0.5f, false, false}, Step{0.62f, true, true}}) {
        SCOPED_TRACE(s.raw);
        Input::InjectGamepadAxis(0, GamepadAxis::LeftX, s.raw);
        ctx.Frame();
        EXPECT_EQ(Input::GetNavigation(NavAction::Right), s.held);
        // Down is true only for the steps that cross the upper limit from a released state, so the
        // last step counts as a second press.
        EXPECT_EQ(Input::GetNavigationDown(NavAction::Right), s.down);
    }
}

}  // namespace
}  // namespace engine
