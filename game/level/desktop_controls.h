// Keyboard and game-controller driving: the same operations the level's on-screen controls call, each
// only while its control is shown and a press there would reach it (not hidden, not greyed out, not
// under a panel), so a key never does what the screen does not offer.
//   key                      controller                 action
//   W / Up (held)            right trigger, d-pad up    throttle up (a light pull raises it slowly)
//   S / Down (held)          d-pad down                 throttle down
//   Space (held)             left trigger               brake
//   H (held)                 A                          horn
//   R                        X                          reverse
//   C                        Y                          next camera
//   A / Left, D / Right      d-pad or left stick        turn left / right (held)
//   P / Escape               Start; B resumes           pause and resume
//   Enter / Space            A                          dismiss the help panel in front while one holds
//                                                       the game frozen (that press does nothing else)
#pragma once

#include <vector>

#include "engine/core/core.h"

class GameManager;

class DesktopControls : public engine::Component {
public:
    float throttleRate = 0.6f;  // lever travel per second while a throttle key is held
    // The on-screen controls the keys stand for; the lever is the level controller's AccelSlider.
    engine::Handle<engine::GameObject> brakeButton, hornButton, reverseButton, cameraButton, pauseButton, resumeButton,
        turnSlider;
    // Help panels beyond the level controller's own help fields (the later panels of a chain).
    std::vector<engine::Handle<engine::GameObject>> helpPanels;

    void Update() override;

    // Whether a press on `control` would reach it now: shown, interactable, and on top where it is
    // drawn. Empty handles are never usable.
    static bool Usable(engine::GameObject* control);

    // The help panel a press would reach now (shown, on top, carrying the tap-to-dismiss behaviour),
    // or none: the level controller's help fields first, then `more` (the later panels of chains).
    static engine::GameObject* FrontHelp(const GameManager& gm,
                                         const std::vector<engine::Handle<engine::GameObject>>& more = {});
    // Dismisses `panel` as a tap on it does; false when it has no tap-to-dismiss behaviour.
    static bool DismissHelp(engine::GameObject& panel);

private:
    bool brakeHeld_ = false, hornHeld_ = false, turnHeld_ = false;  // the inputs, pressed or not
    bool braking_ = false, horning_ = false, turning_ = false;      // what they started
    bool brakeTrigger_ = false;                                     // left trigger past its press point
    bool stickLeft_ = false, stickRight_ = false;
};
