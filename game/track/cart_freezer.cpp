// Cart freezer.
#include "game/track/cart_freezer.h"

#include "engine/physics/physics.h"

namespace Korvane::Track {

using engine::Rigidbody;

// Makes the listed carts kinematic at the start, so forces do not move them, and frees them
// together once unlockCar is on unlockPoint.
void CartFreezer::Start() {
    for (const auto& h : cartsToFreeze)
        if (TrackCart* c = h.Get())
            if (auto* body = c->GetComponent<Rigidbody>()) body->isKinematic = true;
}

void CartFreezer::Update() {
    TrackCart* unlock = unlockCar.Get();
    if (!unlock || !unlockPoint || unlock->CurrentTrack() != unlockPoint.Get()) return;
    for (const auto& h : cartsToFreeze)
        if (TrackCart* c = h.Get())
            if (auto* body = c->GetComponent<Rigidbody>()) body->isKinematic = false;
    // Works once: with Update off, later changes to isKinematic are left alone.
    SetEnabled(false);
}

}  // namespace Korvane::Track
