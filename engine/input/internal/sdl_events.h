// Internal to engine/input: the one event record that SDL's events and scripted input both become,
// and the pieces the module's files share.
#pragma once

#ifndef KORVANE_INTERNAL_ENGINE_INPUT
#error "engine/input/internal/ is private to engine_input; include engine/input/input.h"
#endif

#include <cstdint>
#include <string>

#include "engine/input/input.h"

namespace engine::input_detail {

enum class TouchSource { Script, Sdl, Mouse };

struct RawEvent {
    enum class Kind {
        Key,
        TouchBegin,
        TouchMove,
        TouchEnd,
        TouchCancel,
        MouseMove,
        MouseButton,
        MouseWheel,
        PadAdded,
        PadRemoved,
        PadButton,
        PadAxis,
        Quit,
        Resize
    };
    Kind kind = Kind::Key;
    Key key = Key::None;
    MouseButton button = MouseButton::Left;
    bool down = false;
    TouchSource source = TouchSource::Script;
    std::int64_t id = 0;
    Vec2 position{0.0f};
    bool hasPosition = false;
    int width = 0, height = 0;
    GamepadButton padButton = GamepadButton::A;
    GamepadAxis padAxis = GamepadAxis::LeftX;
    float value = 0.0f;  // wheel notches; raw axis value (sticks -1..1 with +y up, triggers 0..1)
    std::string name;    // a controller's name, when it connects
};

// A key or button as a frame sees it.
struct Pressable {
    bool held = false, down = false, up = false;
    bool upPending = false;  // pressed and released before a frame saw it: released next frame

    void BeginFrame() {
        down = up = false;
        if (upPending) {
            upPending = false;
            held = false;
            up = true;
        }
    }
    void Press() {
        upPending = false;
        if (held) return;
        held = true;
        down = true;
    }
    void Release() {
        if (!held || upPending) return;
        if (down) {
            upPending = true;
            return;
        }
        held = false;
        up = true;
    }
};

void Push(const RawEvent& e);
// Drains SDL's queue into Push when SDL video is initialised; nothing otherwise. Opens SDL's
// controller support with it, so controllers plugged in before the start are announced too.
void PollPlatformEvents();
// Closes the controllers opened for SDL and its controller support.
void ClosePlatformInput();

// Controllers (gamepad.cpp). Ids are SDL instance ids or scripted ids, kept apart by `source`.
void ApplyPad(const RawEvent& e);
void BeginPadFrame();  // before the frame's events
void EndPadFrame();    // after them: navigation from keys and controllers
void ResetPads();

}  // namespace engine::input_detail
