// The touch pad: which finger owns it, its axes from that finger's movement, lookup by name.
#include "engine/touchpad/touchpad.h"

#include <algorithm>

#include "engine/input/input.h"
#include "engine/ui/ui.h"

namespace engine {

// Gives the pad to one finger at a time and turns that finger's movement in the current frame into
// two axes. Update clears the axes, looks for the finger it already follows, and only without one
// considers fingers that have just gone down. The static calls find a pad by name and read or
// switch it, so callers need no pointer.
bool TouchPad::InArea(Vec2 p) const {
    const float w = static_cast<float>(Screen::width()), h = static_cast<float>(Screen::height());
    const float x0 = area.x * w, y0 = area.y * h;
    return p.x >= x0 && p.y >= y0 && p.x <= x0 + area.z * w && p.y <= y0 + area.w * h;
}

void TouchPad::SetActivated(bool on) {
    activated = on;
    if (!on) {
        finger_ = -1;
        axes_ = Vec2(0.0f);
    }
}

void TouchPad::OnDisable() {
    // The finger is forgotten too. Since only a new press claims the pad, a finger held down
    // through the switch-off does not get it back.
    finger_ = -1;
    axes_ = Vec2(0.0f);
}

void TouchPad::Update() {
    axes_ = Vec2(0.0f);
    if (!activated) return;
    const Touch* owner = nullptr;
    for (const Touch& t : Input::touches()) {
        if (t.gestureOnly) continue;
        if (t.fingerId == finger_) owner = &t;
    }
    // The followed finger is no longer reported, so the pad is free. The area is tested only at
    // the press: a drag may leave it and still steer, and a finger sliding in from outside is not
    // picked up.
    if (!owner) {
        finger_ = -1;
        for (const Touch& t : Input::touches()) {
            if (t.gestureOnly || t.phase != TouchPhase::Began || !InArea(t.position)) continue;
            UiSystem* ui = UiSystem::Current();
            if (ui && ui->Raycast(t.position)) continue;  // a tap on a control is the control's
            finger_ = t.fingerId;
            owner = &t;
            break;
        }
    }
    if (!owner) return;
    // The axes were cleared above, so the frame of the release reads 0.
    if (owner->phase == TouchPhase::Ended || owner->phase == TouchPhase::Canceled) {
        finger_ = -1;
        return;
    }
    // Dividing by the height makes the axes independent of resolution: at speed 7.2 and height
    // 1080, a drag of 15 pixels gives 0.1. The max avoids dividing by zero.
    const float scale = speed / static_cast<float>(std::max(1, Screen::height()));
    axes_.x = std::clamp(owner->deltaPosition.x * scale * (invertX ? -1.0f : 1.0f), -1.0f, 1.0f);
    axes_.y = std::clamp(owner->deltaPosition.y * scale * (invertY ? -1.0f : 1.0f), -1.0f, 1.0f);
}

TouchPad* TouchPad::Find(const std::string& pad) {
    Engine* e = Engine::TryGet();
    if (!e) return nullptr;
    // Readers ask every frame: the pad found last is kept while it still answers to the name.
    static Handle<TouchPad> last;
    // The static handle can outlast an engine, hence the check that the pad belongs to the current
    // one.
    if (TouchPad* p = last.Get();
        p && !p->destroyed() && p->isActiveAndEnabled() && p->padName == pad && &p->gameObject().engine() == e)
        return p;
    for (TouchPad* p : e->FindObjectsOfType<TouchPad>())
        if (p->enabled() && p->padName == pad) {
            last = Handle<TouchPad>(p);
            return p;
        }
    return nullptr;
}

float TouchPad::GetAxis(const std::string& pad, const std::string& axis) {
    TouchPad* p = Find(pad);
    if (!p) return 0.0f;
    if (axis == "Horizontal") return p->horizontal();
    if (axis == "Vertical") return p->vertical();
    return 0.0f;
}

void TouchPad::SetControlActivated(const std::string& pad, bool on) {
    if (TouchPad* p = Find(pad)) p->SetActivated(on);
}

void RegisterTouchpadTypes() {
    TypeBuilder<TouchPad>("TouchPad")
        .Field("padName", &TouchPad::padName)
        .Field("area", &TouchPad::area)
        .Field("speed", &TouchPad::speed)
        .Field("invertX", &TouchPad::invertX)
        .Field("invertY", &TouchPad::invertY)
        .Field("activated", &TouchPad::activated)
        .Op("SetActivated", &TouchPad::SetActivated);
}

}  // namespace engine
