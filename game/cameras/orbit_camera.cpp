// The orbit camera's swing, touch-pad steering and crash circling, and the pinch that sets its distance.
#include "game/cameras/orbit_camera.h"

#include <algorithm>

#include "engine/input/input.h"
#include "engine/physics/physics.h"
#include "engine/touchpad/touchpad.h"
#include "game/cameras/level_link.h"

using namespace engine;

namespace {
// Steering fed in by the automatic swing, in the same units as the touch pad's axes.
const Vec2 kSwingStart(-0.05f, -0.1f);
}

// Takes off or adds one turn at most before clamping: with limits -20 to 80, -400 becomes -40 and
// then -20.
float OrbitCamera::ClampAngle(float angle, float min, float max) {
    if (angle < -360.0f) angle += 360.0f;
    if (angle > 360.0f) angle -= 360.0f;
    return std::clamp(angle, min, max);
}

float OrbitCamera::newClampAngle(float angle) { return ClampAngle(angle, -15.0f, 65.0f); }

void OrbitCamera::ResetCam() {
    x = XYResets.x;
    y = XYResets.y;
    // Zero reopens the swing branch of LateUpdate, which shuts out the touch pad until the timer
    // reaches 3.
    DummyTimer = 0.0f;
    DiffValue = kSwingStart;
}

void OrbitCamera::Start() {
    instance = Handle<OrbitCamera>(this);
    DiffValue = kSwingStart;
    const Vec3 e = transform().localEulerAngles();
    x = e.y;
    y = e.x;
    XYResets = Vec2(x, y);
    if (Rigidbody* rb = GetComponent<Rigidbody>()) {
        rigidbody = Handle<Rigidbody>(rb);
        // Added to the constraints already set; the rotation belongs to LookAt, not to physics.
        rb->constraints = rb->constraints | RigidbodyConstraints::FreezeRotation;
    }
}

void OrbitCamera::LateUpdate() {
    // Where there is no level controller (the showroom) the camera counts as not crashed.
    if (level_link::BoolField("Crashed", false)) {
        DiffValue = Vec2(-0.05f, 0.0f);
    } else if (DummyTimer < 3.0f) {
        // Counts frames, not seconds: at 0.1 a frame the swing lasts about 30 frames. It is cut
        // off there rather than fading out, since at 60 frames a second roughly two thirds of the
        // starting push is still left.
        DummyTimer += 0.1f;
        const float t = std::clamp(Time::deltaTime() * 0.8f, 0.0f, 1.0f);
        DiffValue += (Vec2(0.0f) - DiffValue) * t;
    } else {
        DiffValue = Vec2(TouchPad::GetAxis("Touchpad", "Horizontal"), TouchPad::GetAxis("Touchpad", "Vertical"));
    }
    Transform* t = target.Get();
    if (t) {
        x += DiffValue.x * xSpeed * distance * 0.05f;
        y += DiffValue.y * ySpeed * distance * 0.05f;
    }
    y = ClampAngle(y, yMinLimit, yMaxLimit);
    float pitch = y;
    if (TrainSelection) {
        x = newClampAngle(x);
        pitch = 0.0f;
    }
    if (!t) return;
    const Quat r = math::FromEuler(pitch, x, 0.0f);
    // The showroom camera sits on the opposite side of the target from a level's camera at the
    // same yaw.
    const Vec3 offset = r * Vec3(0.0f, 0.0f, TrainSelection ? -distance : distance);
    transform().SetLocalPosition(t->localPosition() + offset + Shake);
    if (!TrainSelection) KeepClear(*t);
    // Comes after KeepClear, which may have moved the camera.
    transform().LookAt(t->position());
}

void OrbitCamera::KeepClear(const Transform& t) {
    clearance_.Find();
    if (clearance_.empty()) return;
    const Vec3 pivot = t.position();
    const Vec3 goal = transform().position();
    const float dt = Time::deltaTime();
    // The target's motion, to see a portal or a cutting coming; not over a jump (a respawn).
    Vec3 ahead(0.0f);
    // Scales one frame's motion up to kLookAhead seconds: 0.2 units in 0.02 s gives 0.2 * 30 = 6
    // units ahead. A step of 2 units or more counts as a jump and leaves `ahead` at zero.
    if (havePivot_ && dt > 0.0f && glm::length(pivot - lastPivot_) < 2.0f)
        ahead = (pivot - lastPivot_) * (kLookAhead / dt);
    lastPivot_ = pivot;
    havePivot_ = true;
    const float clear = clearance_.Reach(pivot, goal);
    // Pivot and goal shift together, so the same boom is tested where the target is heading.
    const float soon = glm::length(ahead) > 1e-4f ? clearance_.Reach(pivot + ahead, goal + ahead) : clear;
    const float reach = boom_.Step(clear, soon, dt);
    if (reach < 1.0f) transform().SetPosition(pivot + (goal - pivot) * reach);
}

void PinchZoom::Update() {
    engine::TouchPad* pad = TouchPad.Get();
    const auto& touches = Input::touches();
    if (touches.size() != 2 || count != 2) {
        if (pad) pad->SetActivated(true);
        return;
    }
    if (pad) pad->SetActivated(false);
    const Touch& a = touches[0];
    const Touch& b = touches[1];
    // Taking off each finger's last movement gives the previous gap. Spreading from 100 to 103
    // gives -3, limited to -0.8, so the camera moves closer.
    const float before = glm::length((a.position - a.deltaPosition) - (b.position - b.deltaPosition));
    const float now = glm::length(a.position - b.position);
    const float change = std::clamp(before - now, -kMaxStep, kMaxStep);
    if (OrbitCamera* cam = OrbitCamera::instance.Get())
        cam->distance = std::clamp(cam->distance + change, kMinDistance, kMaxDistance);
}
