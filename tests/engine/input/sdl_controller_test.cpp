// A controller through SDL itself: a virtual device plugged in and out while the input system polls,
// so the hot-plug events, the button and axis translation (y up) and the closing are the real ones.
#include <SDL.h>
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "engine/input/input.h"
#include "tests/support/test_support.h"

namespace engine {
namespace {

class SdlControllerTest : public ::testing::Test {
protected:
    SdlControllerTest() {
        Input::Reset();
        SDL_SetHint(SDL_HINT_VIDEODRIVER, "dummy");
        videoUp = SDL_InitSubSystem(SDL_INIT_VIDEO) == 0;
    }
    ~SdlControllerTest() override {
        Input::Reset();
        if (videoUp) SDL_QuitSubSystem(SDL_INIT_VIDEO);
    }
    bool videoUp = false;
    test::TestContext ctx;
};

TEST_F(SdlControllerTest, AVirtualControllerIsAnnouncedReadAndLetGo) {
    if (!videoUp) GTEST_SKIP() << "SDL's dummy video driver is not available: " << SDL_GetError();
    auto input = std::make_unique<InputSystem>(ctx.engine());
    ctx.Frame();  // opens SDL's controller support
    int index = SDL_JoystickAttachVirtual(SDL_JOYSTICK_TYPE_GAMECONTROLLER, SDL_CONTROLLER_AXIS_MAX,
                                          SDL_CONTROLLER_BUTTON_MAX, 0);
    ASSERT_GE(index, 0) << SDL_GetError();
    const char* sdlName = SDL_GameControllerNameForIndex(index);
    std::string name = sdlName ? sdlName : "";
    ctx.Frame();
    ASSERT_EQ(Input::gamepadCount(), 1);
    EXPECT_TRUE(ctx.log().Contains(LogLevel::Info, "Controller connected: " + name));

    SDL_Joystick* joy = SDL_JoystickOpen(index);
    ASSERT_NE(joy, nullptr) << SDL_GetError();
    SDL_JoystickSetVirtualButton(joy, SDL_CONTROLLER_BUTTON_START, 1);
    SDL_JoystickSetVirtualAxis(joy, SDL_CONTROLLER_AXIS_LEFTY, -32768);  // pushed away: up
    SDL_JoystickSetVirtualAxis(joy, SDL_CONTROLLER_AXIS_TRIGGERRIGHT, 32767);
    ctx.Frame();
    EXPECT_TRUE(Input::GetGamepadButtonDown(GamepadButton::Start));
    EXPECT_EQ(Input::GetGamepadAxis(GamepadAxis::LeftY), 1.0f);
    EXPECT_EQ(Input::GetGamepadAxis(GamepadAxis::RightTrigger), 1.0f);
    EXPECT_TRUE(Input::GetNavigationDown(NavAction::Up));

    SDL_JoystickClose(joy);
    SDL_JoystickDetachVirtual(index);
    ctx.Frame();
    EXPECT_EQ(Input::gamepadCount(), 0);
    EXPECT_TRUE(Input::GetGamepadButtonUp(GamepadButton::Start)) << "unplugged while held: released";
    EXPECT_EQ(Input::GetGamepadAxis(GamepadAxis::RightTrigger), 0.0f);
    EXPECT_TRUE(ctx.log().Contains(LogLevel::Info, "Controller disconnected: " + name));
    input.reset();  // closes the controller support again
    EXPECT_FALSE(SDL_WasInit(SDL_INIT_GAMECONTROLLER));
}

}  // namespace
}  // namespace engine
