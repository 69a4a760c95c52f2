// Touch, pointer, keyboard and game-controller input. On a desktop the left mouse button acts as one
// finger, so code written against touches also works with a mouse; Ctrl-drag and the wheel stand in for
// a two-finger pinch. Menus read the navigation actions, which keys and controllers both feed. Tests,
// the scenario runner and the autopilot feed the same state through the Inject* calls; everything
// queued is applied at the next BeginFrame.
#pragma once

#include <string>
#include <vector>

#include "engine/core/core.h"

namespace engine {

enum class TouchPhase { Began, Moved, Stationary, Ended, Canceled };
const char* TouchPhaseName(TouchPhase p);

// Positions are screen pixels with the origin at the bottom-left corner.
struct Touch {
    int fingerId = 0;
    Vec2 position{0.0f};
    Vec2 deltaPosition{0.0f};  // movement since the previous frame
    TouchPhase phase = TouchPhase::Began;
    bool fromMouse = false;  // the desktop mouse standing in for a finger
    // A finger the mouse makes up for a pinch (Ctrl-drag's mirror, the wheel's pair): gesture readers
    // see it, the interface's pointers and the junction slider do not.
    bool gestureOnly = false;
};

enum class Key {
    None = 0,
    A,
    B,
    C,
    D,
    E,
    F,
    G,
    H,
    I,
    J,
    K,
    L,
    M,
    N,
    O,
    P,
    Q,
    R,
    S,
    T,
    U,
    V,
    W,
    X,
    Y,
    Z,
    Alpha0,
    Alpha1,
    Alpha2,
    Alpha3,
    Alpha4,
    Alpha5,
    Alpha6,
    Alpha7,
    Alpha8,
    Alpha9,
    UpArrow,
    DownArrow,
    LeftArrow,
    RightArrow,
    Space,
    Escape,
    Return,
    Tab,
    Backspace,
    LeftShift,
    RightShift,
    LeftControl,
    RightControl,
    LeftAlt,
    RightAlt,
    F1,
    F2,
    F3,
    F4,
    F5,
    F6,
    F7,
    F8,
    F9,
    F10,
    F11,
    F12,
    Back,  // the phone's hardware back key
    Count
};
// "A", "Alpha1", "Space", ... as written above; None for an unknown name.
Key KeyFromName(const std::string& name);
const char* KeyName(Key k);

enum class MouseButton { Left = 0, Right = 1, Middle = 2 };

// Game-controller buttons by position on the standard layout: A is the bottom face button, B the right.
enum class GamepadButton {
    A,
    B,
    X,
    Y,
    Back,
    Guide,
    Start,
    LeftStick,
    RightStick,
    LeftShoulder,
    RightShoulder,
    DpadUp,
    DpadDown,
    DpadLeft,
    DpadRight,
    Count
};
// Sticks read -1..1 with +x right and +y up; triggers read 0..1.
enum class GamepadAxis { LeftX, LeftY, RightX, RightY, LeftTrigger, RightTrigger, Count };
// "A", "DpadLeft", "LeftTrigger", ... as written above; Count for an unknown name.
GamepadButton GamepadButtonFromName(const std::string& name);
GamepadAxis GamepadAxisFromName(const std::string& name);
const char* GamepadButtonName(GamepadButton b);
const char* GamepadAxisName(GamepadAxis a);

// What a menu does with input, whichever device it came from: the arrows, Enter and Esc (or the
// phone's back key), a controller's d-pad or left stick, A and B.
enum class NavAction { Up, Down, Left, Right, Submit, Cancel, Count };

class Input {
public:
    // Touches in finger order of arrival; fingers that ended last frame are gone.
    static int touchCount();
    static Touch GetTouch(int index);
    static const std::vector<Touch>& touches();
    // On by default: the left mouse button makes a touch of its own.
    static bool mouseAsTouch();
    static void SetMouseAsTouch(bool on);

    static bool GetKey(Key k);      // held
    static bool GetKeyDown(Key k);  // pressed this frame
    static bool GetKeyUp(Key k);    // released this frame
    // Escape on a keyboard or the phone's back key, pressed this frame.
    static bool backPressed();

    static Vec2 mousePosition();
    static bool mousePresent();
    static bool GetMouseButton(MouseButton b);
    static bool GetMouseButtonDown(MouseButton b);
    static bool GetMouseButtonUp(MouseButton b);
    // Position of the primary pointer (first touch, else the mouse) and whether it was pressed this frame.
    static Vec2 pointerPosition();
    static bool pointerPressed();
    static bool pointerDown();
    static bool pointerReleased();

    // Game controllers, hot-plugged. Every connected controller feeds the one player: a button is held
    // while any controller holds it, an axis reads the controller pushed furthest. Sticks and triggers
    // have a dead zone (a resting stick reads 0).
    static int gamepadCount();
    static bool GetGamepadButton(GamepadButton b);
    static bool GetGamepadButtonDown(GamepadButton b);
    static bool GetGamepadButtonUp(GamepadButton b);
    static float GetGamepadAxis(GamepadAxis a);

    // Navigation, held / pressed this frame / released this frame. A stick counts as pressed past
    // half way and as released once back under a third. Nothing repeats while held.
    static bool GetNavigation(NavAction a);
    static bool GetNavigationDown(NavAction a);
    static bool GetNavigationUp(NavAction a);

    // "Horizontal" / "Vertical" (arrows and WASD, -1..1), "Mouse X" / "Mouse Y" (mouse movement
    // this frame, 0.1 per pixel). Unknown names log an error once and read 0.
    static float GetAxis(const std::string& name);
    static float GetAxisRaw(const std::string& name);

    // The window was closed (or the platform asked the game to quit).
    static bool quitRequested();
    static void ClearQuit();

    // Scripted input, applied in call order at the next BeginFrame. A touch that begins and ends
    // before a frame is seen still shows Began in one frame and Ended in the next.
    static void InjectKey(Key k, bool down);
    static void InjectTouchBegin(int fingerId, Vec2 position);
    static void InjectTouchMove(int fingerId, Vec2 position);
    static void InjectTouchEnd(int fingerId, Vec2 position);
    static void InjectTouchEnd(int fingerId);
    static void InjectTouchCancel(int fingerId);
    static void InjectMouseMove(Vec2 position);
    static void InjectMouseButton(MouseButton b, bool down);
    // Wheel notches, positive away from the player (zooms in: the pinch fingers spread).
    static void InjectMouseWheel(float notches);
    // A scripted pointer: the mouse moved to `position` and the left button pressed or released.
    static void InjectPointer(Vec2 position, bool down);
    // Controllers by an id of the caller's choosing. Buttons and axes of a controller that is not
    // connected are ignored, as they are from a real device that has gone.
    static void InjectGamepadAdded(int id, const std::string& name = "Scripted controller");
    static void InjectGamepadRemoved(int id);
    static void InjectGamepadButton(int id, GamepadButton b, bool down);
    static void InjectGamepadAxis(int id, GamepadAxis a, float value);
    static void InjectQuit();
    // A resize as the window would report it (keeps Screen in step).
    static void InjectResize(int width, int height);

    // Forgets every touch, key, button, scripted controller and queued event (tests, scene restarts).
    // Real controllers stay connected, with nothing held.
    static void Reset();
    // Applies the queued events; the InputSystem calls this once per frame. Exposed for tools that
    // drive input without an engine.
    static void Update();
};

// Owns SDL event polling when SDL video is up (the renderer never polls) and advances Input once per
// frame, before every other system. One per engine; registers itself on construction.
class InputSystem : public System {
public:
    explicit InputSystem(Engine& engine = Engine::Get());
    ~InputSystem() override;
    InputSystem(const InputSystem&) = delete;
    InputSystem& operator=(const InputSystem&) = delete;

    void BeginFrame() override;
    // After the scenario runner (-100), so its scripted input lands in the same frame; before the UI.
    int order() const override { return -90; }

private:
    Engine& engine_;
};

// Idempotent; input has no component types of its own yet. The scenario actions that drive input
// ("key", "touch", "pointer", "wheel", "controller") are registered with the UI's by RegisterUiTypes.
void RegisterInputTypes();

}  // namespace engine
