// Boarding, riding and leaving a cart on foot.
#include "game/stations/character_rides_cart.h"

#include <algorithm>
#include <cmath>

#include "engine/input/input.h"
#include "engine/physics/physics.h"
#include "engine/render/render.h"

namespace Korvane::Track {

namespace math = engine::math;
using engine::Rigidbody;

namespace {

// Moves a figure between two states, walking by itself and riding as a child of a cart. ridingCart
// decides which one holds: Board sets it, Leave clears it, and Update and FixedUpdate both read
// it. Start has to settle the walker and camera handles first, because Update does nothing while
// either is missing. Looking and the buttons run per frame, while the push is applied in the
// physics step.
bool Finite(const Vec3& v) { return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z); }

}  // namespace

void CharacterRidesCart::Start() {
    FirstPersonWalker* walker = character.Get();
    if (!walker) walker = GetComponentInChildren<FirstPersonWalker>();
    if (!walker) {
        engine::Log::Warning("Could not find character controller and none assigned, disabling");
        SetEnabled(false);
        return;
    }
    character = engine::Handle<FirstPersonWalker>(walker);
    engine::Camera* cam = characterCamera.Get();
    if (!cam) cam = walker->GetComponentInChildren<engine::Camera>();
    if (!cam) {
        engine::Log::Warning("Could not find camera in character, disabling");
        SetEnabled(false);
        return;
    }
    characterCamera = engine::Handle<engine::Camera>(cam);
}

// The limit starts at boardDistance and shrinks with each closer cart: at 3.0, carts 4.0, 2.5 and
// 2.8 away give the one at 2.5. Returns null when none is in reach, which Board ignores.
TrackCart* CharacterRidesCart::NearestCart() const {
    FirstPersonWalker* walker = character.Get();
    if (!walker) return nullptr;
    const Vec3 p = walker->transform().position();
    TrackCart* best = nullptr;
    float bestDistance = boardDistance;
    for (TrackCart* c : gameObject().engine().FindObjectsOfType<TrackCart>()) {
        const float d = glm::distance(c->transform().position(), p);
        if (d <= bestDistance) {
            bestDistance = d;
            best = c;
        }
    }
    return best;
}

void CharacterRidesCart::Board(TrackCart* cart) {
    FirstPersonWalker* walker = character.Get();
    if (!cart || !walker) return;
    // The walker's own Update puts it back at eyeHeight every frame, which would pull the rider
    // off the seat.
    walker->SetEnabled(false);
    walker->transform().SetParent(&cart->transform(), false);
    walker->transform().SetLocalPosition(seatOffset);
    walker->transform().SetLocalRotation(math::Identity());
    ridingCart = engine::Handle<TrackCart>(cart);
}

void CharacterRidesCart::Leave() {
    FirstPersonWalker* walker = character.Get();
    TrackCart* cart = ridingCart.Get();
    // Cleared before the walker check, so the ride ends even if the walker is gone.
    ridingCart.Reset();
    if (!walker) return;
    engine::Transform& t = walker->transform();
    Vec3 p = t.position();
    Quat facing = t.rotation();
    // Steps two units to the cart's right; if the cart no longer exists, the rider's own position
    // serves.
    if (cart) p = cart->transform().position() + cart->transform().right() * 2.0f;
    t.SetParent(nullptr);
    // Step off upright, facing where the rider looked.
    Vec3 f = facing * Vec3(0, 0, 1);
    f.y = 0.0f;
    t.SetPositionAndRotation(Vec3(p.x, walker->eyeHeight, p.z), math::LookRotation(math::SafeNormalize(f)));
    walker->SetEnabled(true);
}

void CharacterRidesCart::Update() {
    FirstPersonWalker* walker = character.Get();
    engine::Camera* cam = characterCamera.Get();
    if (!walker || !cam) return;
    const float dt = 1.0f;  // the mouse axes are already per frame
    // Pitch is summed in a field and limited, so the view cannot tip over: from 75, an axis of
    // -0.5 at lookSpeed 30 gives 90, cut to 80.
    pitch_ = std::clamp(pitch_ - engine::Input::GetAxis("Mouse Y") * lookSpeed * dt, -80.0f, 80.0f);
    cam->transform().SetLocalRotation(math::AngleAxis(pitch_, Vec3(1, 0, 0)));

    if (ridingCart) {
        const float turn = engine::Input::GetAxis("Mouse X") * lookSpeed;
        // Multiplying from the left turns about the cart's up axis, not the rider's own.
        if (turn != 0.0f)
            walker->transform().SetLocalRotation(math::AngleAxis(turn, Vec3(0, 1, 0)) *
                                                 walker->transform().localRotation());
        if (engine::Input::GetKeyDown(engine::KeyFromName(leaveButton))) Leave();
    } else if (engine::Input::GetKeyDown(engine::KeyFromName(boardButton))) {
        Board(NearestCart());
    }
}

void CharacterRidesCart::FixedUpdate() {
    TrackCart* cart = ridingCart.Get();
    if (!cart) return;
    const float push = engine::Input::GetAxis("Vertical");
    if (push == 0.0f) return;
    if (auto* body = cart->GetComponent<Rigidbody>()) {
        const Vec3 f = cart->transform().forward() * push * pushForce;
        // A NaN or infinite force would spread into the body's velocity and position.
        if (Finite(f)) body->AddForce(f);
    }
}

}  // namespace Korvane::Track
