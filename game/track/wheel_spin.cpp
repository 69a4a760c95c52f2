// Wheel spin.
#include "game/track/wheel_spin.h"

#include <cmath>

#include "engine/physics/physics.h"

namespace Korvane::Track {

namespace math = engine::math;
using engine::Rigidbody;

void WheelSpin::Start() {
    TrackCart* c = cart.Get();
    if (!c) c = GetComponentInParent<TrackCart>();
    Rigidbody* body = c ? c->GetComponent<Rigidbody>() : nullptr;
    if (!c || !body) {
        engine::Log::Warning("No parent TrackCart, cannot spin wheels");
        cart.Reset();
        rb.Reset();
        return;
    }
    cart = engine::Handle<TrackCart>(c);
    rb = engine::Handle<Rigidbody>(body);
}

void WheelSpin::Update() {
    TrackCart* c = cart.Get();
    if (!c || !rb || !c->CurrentTrack()) return;
    // A wheel of no size cannot roll; turning it would divide by zero.
    if (!(wheelRadius > 0.0f)) return;
    const float s = glm::dot(c->GetVelocityOnTrack(), c->transform().forward());
    const float degrees = s * engine::Time::deltaTime() / (2.0f * math::kPi * wheelRadius) * 360.0f;
    if (degrees == 0.0f || !std::isfinite(degrees)) return;
    // One walk up the hierarchy for the wheel's pose: right() and rotation() would each walk it again.
    engine::Transform& t = transform();
    const engine::Quat r = t.rotation();
    t.SetRotation(math::AngleAxis(degrees, r * engine::Vec3(1, 0, 0)) * r);
}

}  // namespace Korvane::Track
