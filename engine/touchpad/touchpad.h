// The on-screen touch pad: a screen area where one finger's drag becomes two axes, read by the pad's
// name ("Touchpad"). A finger that goes down on an interface element (a button, a slider) is left to
// the interface. On a desktop the left mouse button is that finger (engine/input), so a mouse drag on
// the area drives the pad; the wheel and Ctrl-drag make the two-finger pinch that gesture readers see.
// A pad can be switched off (PinchZoom does so while two fingers are down): it then reads 0.
#pragma once

#include <string>

#include "engine/core/core.h"

namespace engine {

class TouchPad : public Component {
public:
    std::string padName = "Touchpad";
    // The pad's area as a share of the screen: x, y of the bottom-left corner, width, height.
    Vec4 area{0.0f, 0.0f, 1.0f, 1.0f};
    // Axis value per screen height of drag in one frame; the axes are clamped to -1..1.
    float speed = 7.2f;
    bool invertX = false;
    bool invertY = false;
    // False: the pad ignores fingers and reads 0 (SetActivated).
    bool activated = true;

    void SetActivated(bool on);
    bool isActivated() const { return activated; }
    // This frame's axes, -1..1: "Horizontal" (drag right is +) and "Vertical" (drag up is +).
    float horizontal() const { return axes_.x; }
    float vertical() const { return axes_.y; }
    // The finger that owns the pad, or -1.
    int finger() const { return finger_; }

    // The pad named `pad` among the active ones (null when there is none), its axis by name
    // ("Horizontal", "Vertical"; anything else reads 0), and switching it on and off.
    static TouchPad* Find(const std::string& pad);
    static float GetAxis(const std::string& pad, const std::string& axis);
    static void SetControlActivated(const std::string& pad, bool on);

    void Update() override;
    void OnDisable() override;

private:
    bool InArea(Vec2 screen) const;
    int finger_ = -1;
    Vec2 axes_{0.0f};
};

// Registers "TouchPad" with its fields and the operation SetActivated (idempotent).
void RegisterTouchpadTypes();

}  // namespace engine
