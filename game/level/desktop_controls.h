// Keyboard driving on a desktop: the same operations the level's buttons call.
//   W / Up     throttle up (held)        S / Down   throttle down (held)
//   Space      brake (held)              H          horn (held)
//   R          reverse                   A / Left   turn left    D / Right  turn right (held)
//   C          next camera               P / Escape pause and resume
#pragma once

#include "engine/core/core.h"

class DesktopControls : public engine::Component {
public:
    float throttleRate = 0.6f;  // lever travel per second while a throttle key is held

    void Update() override;

private:
    bool turnHeld_ = false;
};
