// Internal to engine/input: the one event record that SDL's events and scripted input both become.
#pragma once

#include <cstdint>

#include "engine/input/input.h"

namespace engine::input_detail {

enum class TouchSource { Script, Sdl, Mouse };

struct RawEvent {
    enum class Kind { Key, TouchBegin, TouchMove, TouchEnd, TouchCancel, MouseMove, MouseButton, Quit, Resize };
    Kind kind = Kind::Key;
    Key key = Key::None;
    MouseButton button = MouseButton::Left;
    bool down = false;
    TouchSource source = TouchSource::Script;
    std::int64_t id = 0;
    Vec2 position{0.0f};
    bool hasPosition = false;
    int width = 0, height = 0;
};

void Push(const RawEvent& e);
// Drains SDL's queue into Push when SDL video is initialised; nothing otherwise.
void PollPlatformEvents();

}  // namespace engine::input_detail
