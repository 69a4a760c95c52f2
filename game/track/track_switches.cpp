// Switches: the bending piece, the one-shot re-linking trigger and the tap target.
#include "game/track/track_switches.h"

#include <string>

#include "engine/input/input.h"
#include "engine/physics/physics.h"
#include "engine/render/render.h"

namespace Korvane::Track {

// ---------------------------------------------------------------- TrackSwitcher

void TrackSwitcher::Awake() { track = engine::Handle<Track>(GetComponent<Track>()); }

// Starts a move that FixedUpdate carries out. A missing piece or bad index returns before any
// state changes, so a move already running goes on.
void TrackSwitcher::Switch(int index) {
    Track* piece = track.Get();
    if (!piece) {
        engine::Log::Error("TrackSwitcher on " + gameObject().name() + " has no Track on its object");
        return;
    }
    // A bad index from a button or a scene would otherwise read past the list.
    if (index < 0 || index >= static_cast<int>(positions.size()) || !positions[static_cast<size_t>(index)]) {
        engine::Log::Error("TrackSwitcher on " + gameObject().name() + " has no position " + std::to_string(index) +
                           " (" + std::to_string(positions.size()) + " positions)");
        return;
    }
    // Reads the moving end where it is now, so a switch thrown in mid-move continues from there
    // without a jump.
    lastPosition = endSwitching() ? piece->TrackAbsoluteEnd() : piece->TrackAbsoluteStart();
    desiredPosition = index;
    switchStartTime = engine::Time::time();
    switching = true;
    // Unlinks all positions, not just the old one, on the side that faces the moving end.
    for (const auto& h : positions)
        if (Track* p = h.Get()) {
            if (endSwitching()) p->SetPrevTrack(nullptr);
            else p->SetNextTrack(nullptr);
        }
}

void TrackSwitcher::Switch() {
    if (positions.empty()) {
        engine::Log::Error("TrackSwitcher on " + gameObject().name() + " has no positions to switch to");
        return;
    }
    const int n = static_cast<int>(positions.size());
    // Steps to the next position and wraps round: with three positions, 2 goes to 0. The second
    // modulo handles a negative start, since % keeps the sign: -3 with four positions gives 2.
    Switch(((desiredPosition + 1) % n + n) % n);
}

void TrackSwitcher::FixedUpdate() {
    if (!switching) return;
    Track* piece = track.Get();
    // Checked again on each step because the list may have changed since the switch was thrown.
    Track* target = desiredPosition >= 0 && desiredPosition < static_cast<int>(positions.size())
                        ? positions[static_cast<size_t>(desiredPosition)].Get()
                        : nullptr;
    if (!piece || !target) {
        // The target went away mid-switch: the end stays where it got to.
        switching = false;
        return;
    }
    // switchSpeed is a duration in seconds: at 2, half a second gives t = 0.25. Zero means at once
    // and must not reach the division.
    const float t = switchSpeed == 0.0f ? 1.0f : (engine::Time::time() - switchStartTime) / switchSpeed;
    if (switchSpeed == 0.0f || t >= 1.0f) {
        // The last step goes through SnapTogether instead of a blend, so the move finishes on the
        // target.
        piece->SnapTogether(target, true, endSwitching());
        switching = false;
    } else if (endSwitching()) {
        // The target's pose is read on each step, so a target that moves is followed.
        piece->SetTrackAbsoluteEnd(SimpleTransform::Lerp(lastPosition, target->TrackAbsoluteStart(), t));
    } else {
        piece->SetTrackAbsoluteStart(SimpleTransform::Lerp(lastPosition, target->TrackAbsoluteEnd(), t));
    }
}

// ---------------------------------------------------------------- TriggerTrackSwitch

void TriggerTrackSwitch::Update() {
    TrackCart* cart = triggerCart.Get();
    Track* trigger = triggerTrack.Get();
    Track* moved = switched.Get();
    Track* to = switchedTo.Get();
    if (!cart || !trigger || !moved || !to) {
        engine::Log::Error("TriggerTrackSwitch on " + gameObject().name() +
                           " needs triggerCart, triggerTrack, switched and switchedTo; disabling");
        // Disabling keeps the error from repeating each frame.
        SetEnabled(false);
        return;
    }
    // Waits, frame after frame, until the cart is on the trigger piece.
    if (cart->CurrentTrack() != trigger) return;
    if (moved->NextTrack()) moved->SetNextTrack(nullptr);
    // The two pieces are joined start to start, so the pose is turned about and both links below
    // are previous links.
    moved->SetTrackAbsoluteStart(to->TrackAbsoluteStart().AboutFaced());
    moved->SetPrevTrack(to);
    to->SetPrevTrack(moved);
    // Makes the trigger work once; it must be enabled again to fire anew.
    SetEnabled(false);
}

// ---------------------------------------------------------------- TouchSwitch

bool TouchSwitch::IsHitAt(const engine::Vec2& screen) const {
    // Accepts a hit on this object or a descendant, so colliders may sit on child objects. Without
    // a main camera nothing is hit.
    engine::Camera* cam = engine::Camera::main();
    if (!cam) return false;
    engine::Ray ray = cam->ScreenPointToRay(screen);
    engine::RaycastHit hit;
    if (!engine::Physics::Raycast(ray.origin, ray.direction, hit, cam->farClipPlane)) return false;
    return hit.collider &&
           (&hit.collider->gameObject() == &gameObject() || hit.collider->transform().IsChildOf(&transform()));
}

void TouchSwitch::Update() {
    TrackSwitcher* s = switcher.Get();
    if (!s) return;
    for (const engine::Touch& touch : engine::Input::touches())
        if (touch.phase == engine::TouchPhase::Began && IsHitAt(touch.position)) {
            s->Switch();
            return;  // one throw per frame, however many fingers land on it
        }
}

}  // namespace Korvane::Track
