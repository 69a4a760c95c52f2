// Cart tracking, propulsion, brakes and end behaviour.
#include "game/track/track_cart.h"

#include <cmath>

#include "game/track/track_manager.h"

namespace Korvane::Track {

namespace math = engine::math;
using engine::ConfigurableJoint;
using engine::ConfigurableJointMotion;
using engine::Rigidbody;

namespace {

// Joints are removed at once (not at the end of the frame) so later steps of this frame are free.
template <class J>
void RemoveJoint(engine::Handle<J>& h) {
    if (J* j = h.Get()) {
        j->SetEnabled(false);
        engine::GameObject::Destroy(j);
    }
    // The handle is cleared even when the joint is already gone, so the `!brakeJoint` and
    // `!endJoint` tests find it empty and can make a new joint.
    h.Reset();
}

// Moves the guide object and its body together, so a joint re-captured now sees the new pose (the
// body writes the transform too).
void PlaceGuide(engine::GameObject& g, const SimpleTransform& pose) {
    if (auto* rb = g.GetComponent<Rigidbody>()) rb->SetPositionAndRotation(pose.position, pose.rotation);
    else pose.ApplyTo(g);
}

// `onto` need not be unit length, since the dot product is divided by its squared length. (3, 4,
// 0) onto (2, 0, 0) gives 6 / 4 times (2, 0, 0), which is (3, 0, 0). A zero `onto` gives zero
// instead of dividing by zero.
Vec3 Project(const Vec3& v, const Vec3& onto) {
    float d = glm::dot(onto, onto);
    return d > 0.0f ? onto * (glm::dot(v, onto) / d) : Vec3(0.0f);
}

}  // namespace

float TrackCart::ProrateForce(float current, float target, float mass) {
    return (target - current) * mass / engine::Time::fixedDeltaTime();
}

// cartRB is filled in Start, so a call that comes earlier still finds the body by lookup. The
// result can be null, which is why the commands below test it.
Rigidbody* TrackCart::Body() const {
    if (Rigidbody* rb = cartRB.Get()) return rb;
    return GetComponent<Rigidbody>();
}

// ---------------------------------------------------------------- lifecycle

void TrackCart::Start() {
    cartRB = engine::Handle<Rigidbody>(GetComponent<Rigidbody>());
    Track* first = CurrentTrack();
    if (!first)
        if (TrackManager* manager = TrackManager::instance.Get())
            if (!manager->GameTracks.empty()) first = manager->GameTracks[0].Get();
    // A track already set in the scene goes through here too, because trackRB, the ignored
    // collisions and the enter callback come from SetCurrentTrack. Old and new piece are then the
    // same, so its leave callback fires just before its enter callback.
    if (first) SetCurrentTrack(first);
}

void TrackCart::FixedUpdate() {
    TrainDriver* driver = Driver();
    // An AI cart stays where it is until its train runs.
    if (isAITrain && (!driver || !driver->Running())) return;
    // Speed is still the value PushThings stored in an earlier step, so the display trails by one
    // step. The fraction is dropped: 2.5 * 16.5 = 41.25 shows as 41.
    if (!isAITrain && isFirstCart && driver)
        driver->PublishDisplaySpeed(static_cast<int>(std::trunc(Speed * kDisplaySpeedFactor)));
    // Counted down before PushThings tests it: a 2 set between steps becomes 1, which keeps the
    // brakes off for one step, then 0, which lets them act again.
    if (brakesCooldown > 0) --brakesCooldown;
    if (!CurrentTrack() || !cartRB) return;
    // SetCurrentTrack(nullptr) and OnDisable both drop the guide, so it is rebuilt here once the
    // cart is on a piece again.
    if (!guide) SetupGuide();

    // Written in place when nobody else holds the last one, so a step does not allocate.
    if (LastTangent && LastTangent.use_count() == 1) *LastTangent = UpdateTrackSlider();
    else LastTangent = MakeRef(UpdateTrackSlider());
    // Order matters from here: the tangent is settled first, since finding it can change the
    // piece, then the velocity is turned onto it, and only then are push and brake worked out from
    // that velocity.
    PreserveCurve(*LastTangent);
    bool handled = false;
    float forwardness = PushThings(*LastTangent, handled);
    // A piece without a brakes record leaves an existing end stop as it is. A cart that has just
    // left the track counts as handled, so its stop is removed.
    if (handled) UpdateEndStop(*LastTangent, forwardness);
}

// The guide is a separate object beside the cart and would outlive it if it were not removed here.
// The current piece is kept, so tracking resumes when the cart is enabled again.
void TrackCart::OnDisable() {
    RemoveGuide();
    RemoveEndStop();
    RemoveBrakeLock();
}

// While the cooldown runs, PushThings applies no brake force and makes no new weld, so the push
// that broke the weld can move the cart. It also clears the handle of the broken weld.
void TrackCart::OnJointBreak(float) { brakesCooldown = 2; }

// ---------------------------------------------------------------- guide

void TrackCart::RemoveGuide() {
    // Both joints are components of the guide and go with it, so only their handles need clearing.
    // Deactivating first ends their pull at once.
    if (engine::GameObject* g = guide.Get()) {
        g->SetActive(false);
        engine::GameObject::Destroy(g);
    }
    guide.Reset();
    trackJoint.Reset();
    guideJoint.Reset();
}

// Needs a body on the cart and, when trackRB is set, a current piece. Both callers check this
// first.
void TrackCart::SetupGuide() {
    RemoveGuide();
    Rigidbody* body = Body();
    Track* piece = CurrentTrack();

    engine::GameObject* g = engine::GameObject::Create("TrackCartGuide", gameObject().scene());
    g->transform().SetParent(transform().parent());
    auto* rb = g->AddComponent<Rigidbody>();
    rb->drag = 0.0f;
    rb->angularDrag = 0.0f;
    rb->useGravity = body->useGravity;
    // A guide as heavy as its cart keeps the solver from letting a heavy cart sag off the rail.
    rb->mass = body->mass;
    guide = engine::Handle<engine::GameObject>(g);

    // On a moving track the guide is locked to the track's body where it stands. On static track a
    // kinematic guide placed every step does the same with one body and one joint fewer.
    if (trackRB) {
        // The guide must stand in place before SetConnectedBody, which takes the current pose as
        // the rest pose. UpdateTrackSlider captures it again each time it moves the guide.
        PlaceGuide(*g, piece->TrackAbsoluteStart());
        auto* lock = g->AddComponent<ConfigurableJoint>();
        lock->SetAllMotions(ConfigurableJointMotion::Locked);
        lock->swapBodies = true;
        lock->SetConnectedBody(trackRB.Get());
        guideJoint = engine::Handle<ConfigurableJoint>(lock);
    } else {
        rb->isKinematic = true;
    }

    // Made while guide and cart coincide: the cart keeps its origin on the guide's Z axis and
    // the guide's rotation.
    PlaceGuide(*g, SimpleTransform(gameObject()));
    auto* slider = g->AddComponent<ConfigurableJoint>();
    slider->SetAllMotions(ConfigurableJointMotion::Locked);
    slider->zMotion = ConfigurableJointMotion::Free;
    slider->anchor = Vec3(0.0f);
    slider->SetConnectedBody(body);
    trackJoint = engine::Handle<ConfigurableJoint>(slider);
}

// ---------------------------------------------------------------- tracking

SimpleTransform TrackCart::UpdateTrackSlider() {
    Rigidbody* body = Body();
    const Vec3 position = transform().position();
    // Looks one step ahead, so the guide waits where the cart will be after the physics step: at
    // speed 10 and a 0.02 step, 0.2 further on.
    const Vec3 predicted = position + body->velocity() * engine::Time::fixedDeltaTime() * leadFactor;

    Track* piece = CurrentTrack();
    float f = 0.0f;
    // One change of piece per call at most. A predicted point before the start of one piece and
    // past the end of its neighbour would otherwise send the cart back and forth without end.
    bool rolled = false;
    while (true) {
        piece = CurrentTrack();
        f = piece->Curve().GetFraction(piece->WorldToCurve(predicted));
        if (f < 0.0f) {
            if (!rolled && piece->PrevTrack()) {
                RollToNextTrack(false);
                rolled = true;
                continue;
            }
            // Clamped to the end point, so a cart beyond the piece is guided along the tangent
            // there and runs straight on. Falling off is decided by the distance from the cart's
            // present position, not from the predicted point.
            f = 0.0f;
            if (!piece->PrevTrack() && piece->outOfTrack == EndOfLineBehavior::FallOffTrack &&
                glm::distance(piece->TrackAbsoluteStart().position, position) >= clearingDistance)
                SetCurrentTrack(nullptr);
        } else if (f > 1.0f) {
            if (!rolled && piece->NextTrack()) {
                RollToNextTrack(true);
                rolled = true;
                continue;
            }
            f = 1.0f;
            if (!piece->NextTrack() && piece->outOfTrack == EndOfLineBehavior::FallOffTrack &&
                glm::distance(piece->TrackAbsoluteEnd().position, position) >= clearingDistance)
                SetCurrentTrack(nullptr);
        }
        break;
    }

    // After a fall `piece` still names the piece just left, so the caller gets one last tangent.
    // The guide is gone by then and the placing below is skipped.
    SimpleTransform tangent = piece->TrackAbsoluteStart() * piece->Curve().GetPointAt(f);
    CurPos = f;
    // From here on the tangent points the way the cart faces, not the way the piece runs.
    // PushThings turns the sign back where the piece's direction counts.
    if (cartReversed) tangent.AboutFace();

    if (trackJoint && guide) {
        if (ConfigurableJoint* lock = guideJoint.Get()) {
            // Re-assigning the connected body makes the lock take the guide's new pose as its rest pose.
            Rigidbody* b = lock->connectedBody();
            // The stopgap connection must differ from `b`: null if there is a body, the cart's own
            // body if there is none. The guide is moved between the two calls so that the second
            // one captures the new pose.
            lock->SetConnectedBody(b ? nullptr : body);
            PlaceGuide(*guide.Get(), tangent);
            lock->SetConnectedBody(b);
        } else {
            PlaceGuide(*guide.Get(), tangent);
        }
    }
    return tangent;
}

void TrackCart::RollToNextTrack(bool offEnd) {
    Track* current = CurrentTrack();
    if (!current) return;
    Track* next = offEnd ? current->NextTrack() : current->PrevTrack();
    if (!next) return;
    // Start meeting end keeps the direction: leaving by the end (true) onto a piece whose start is
    // nearest (true) changes nothing. If its end is nearest (false), the flag flips.
    Vec3 joint = offEnd ? current->TrackAbsoluteEnd().position : current->TrackAbsoluteStart().position;
    // A neighbour that meets us with its own end runs the other way.
    if (next->IsStartNearest(joint) != offEnd) cartReversed = !cartReversed;
    // The flag is set before this call, so the leave and enter callbacks already see the new
    // direction.
    SetCurrentTrack(next);
}

// Turns the velocity toward the tangent without losing speed in a bend. With velocity (3, 0, 4),
// forward (0, 0, 1) and curvePreservation 0.5, the goal is (0, 0, 5) and the result (1.5, 0, 4.5).
// A cart rolling backwards gets a negative speed and keeps rolling backwards.
void TrackCart::PreserveCurve(const SimpleTransform& tangent) {
    Rigidbody* body = Body();
    // On a moving track the body's velocity includes the track's own motion, which must not be
    // bent onto the tangent.
    if (trackRB || body->IsSleeping()) return;
    Vec3 v = body->velocity();
    Vec3 f = tangent.forward();
    float s = glm::length(v);
    if (glm::dot(v, f) < 0.0f) s = -s;
    body->SetVelocity(v + (f * s - v) * math::Clamp01(curvePreservation));
}

Vec3 TrackCart::GetVelocityOnTrack(const SimpleTransform* tangent) const {
    if (!CurrentTrack()) return Vec3(0.0f);
    if (!tangent) tangent = LastTangent.get();
    if (!tangent) return Vec3(0.0f);
    Rigidbody* body = Body();
    if (!body) return Vec3(0.0f);
    Vec3 v = body->velocity();
    // Taken at the tangent point, so a turning track counts with its local speed there. A cart at
    // 12 on a track moving at 10 the same way has 2.
    if (Rigidbody* track = trackRB.Get()) v -= track->GetPointVelocity(tangent->position);
    return Project(v, tangent->forward());
}

// A moving track gets the equal and opposite force at the cart's position, so driving or braking
// pushes back on it.
void TrackCart::AddForceFromTrack(const Vec3& force) {
    Body()->AddForce(force);
    if (Rigidbody* track = trackRB.Get()) track->AddForceAtPosition(-force, transform().position());
}

// ---------------------------------------------------------------- push and brakes

float TrackCart::PushThings(const SimpleTransform& tangent, bool& handled) {
    handled = false;
    Track* piece = CurrentTrack();
    if (!piece) {
        handled = true;
        return 0.0f;
    }
    Rigidbody* body = Body();
    const Vec3 v = GetVelocityOnTrack(&tangent);
    const Vec3 f = tangent.forward();
    float forwardness = glm::dot(v, f);
    // Now signed by the piece's direction: a reversed cart rolling forward at 3 has -3. IsActive
    // and UpdateEndStop both expect this sign.
    if (cartReversed) forwardness = -forwardness;
    const float speed = glm::length(v);
    if (isFirstCart) Speed = speed;

    if (!piece->brakes) {
        engine::Log::Warning("No brakes object " + piece->gameObject().name());
        return forwardness;
    }
    handled = true;
    const SpeedAndForce& brakes = *piece->brakes;
    const int bA = brakes.IsActive(forwardness);
    // Zero without an acceleration record, which also keeps the branch below from reading a null
    // one.
    const int aA = piece->acceleration ? piece->acceleration->IsActive(forwardness) : 0;

    bool prorated = false;
    if (bA != 0 && speed > brakes.targetSpeed) {
        float force = -brakes.maxForce;
        if (prorateForces) {
            // Both forces are negative, so the larger is the gentler. With a limit of 20000, mass
            // 500, a 0.02 step and target 8, speed 10 would need -50000 and gets -20000, while 8.5
            // needs -12500 and gets just that. Full force there would overshoot the target.
            float r = ProrateForce(speed, brakes.targetSpeed, body->mass);
            if (r > force) {
                force = r;
                prorated = true;
            }
        }
        if (brakesCooldown == 0) {
            Vec3 direction = speed > 0.00001f ? v / speed : Vec3(0.0f);
            AddForceFromTrack(direction * force);
        }
    } else if (aA != 0 && speed < piece->acceleration->targetSpeed) {
        const SpeedAndForce& accel = *piece->acceleration;
        float force = accel.maxForce;
        if (prorateForces) {
            float r = ProrateForce(speed, accel.targetSpeed, body->mass);
            if (r < force) force = r;
        }
        Vec3 d = f * static_cast<float>(aA);
        // For a reversed cart `f` is already turned round. Turning it back makes an AI train's
        // push follow the piece, while other carts are pushed along their own facing.
        if (isAITrain && cartReversed) d = -d;
        float k = 0.0f;
        // Without its train a cart is not driven.
        if (TrainDriver* driver = Driver()) {
            k = driver->Throttle();
            if (driver->BrakeHeld()) d = -d;
        }
        AddForceFromTrack(d * force * k);
    }

    // A stopping brake holds a cart that it has (nearly) stopped with a weld that gives way to a
    // push stronger than the brake.
    if (bA != 0 && brakesCooldown == 0 && brakes.targetSpeed == 0.0f) {
        // `prorated` means this step's force is just enough to reach the target of zero, so the
        // weld can be made now. The handle test keeps it to one weld.
        if ((prorated || std::fabs(forwardness) < kStandingSpeed) && !brakeJoint) {
            auto* weld = gameObject().AddComponent<engine::FixedJoint>();
            weld->breakForce = brakes.maxForce;
            weld->SetConnectedBody(piece->GetComponentInParent<Rigidbody>());
            brakeJoint = engine::Handle<engine::FixedJoint>(weld);
        }
    } else {
        RemoveBrakeLock();
    }
    return forwardness;
}

void TrackCart::RemoveBrakeLock() { RemoveJoint(brakeJoint); }

// ---------------------------------------------------------------- end stop

void TrackCart::UpdateEndStop(const SimpleTransform& tangent, float forwardness) {
    Track* piece = CurrentTrack();
    if (piece && piece->outOfTrack == EndOfLineBehavior::EndStop) {
        const Vec3 position = transform().position();
        // Matches the anchor distance in BlockMovement, so with the default 0.5 the stop is made
        // within 1 of the open end. Moving away from that end removes it again.
        const float window = 2.0f * clearingDistance;
        if (forwardness > 0.0f && !piece->NextTrack()) {
            Vec3 end = piece->TrackAbsoluteEnd().position;
            if (glm::distance(position, end) <= window) {
                BlockMovement(tangent, end);
                return;
            }
        } else if (forwardness < 0.0f && !piece->PrevTrack()) {
            Vec3 start = piece->TrackAbsoluteStart().position;
            if (glm::distance(position, start) <= window) {
                BlockMovement(tangent.AboutFaced(), start);
                return;
            }
        }
    }
    RemoveEndStop();
}

// The joint is made once and only its anchor is refreshed. With the tangent pointing at an end at
// 100 and clearingDistance 0.5, the anchor lies at 99 and the cart can move between 98.5 and 99.5.
void TrackCart::BlockMovement(const SimpleTransform& tangent, const Vec3& end) {
    if (!endJoint) {
        auto* j = gameObject().AddComponent<ConfigurableJoint>();
        j->SetAllMotions(ConfigurableJointMotion::Free);
        j->zMotion = ConfigurableJointMotion::Limited;
        j->axis = Vec3(1, 0, 0);
        j->secondaryAxis = Vec3(0, 1, 0);
        j->autoConfigureConnectedAnchor = false;
        j->anchor = Vec3(0.0f);
        j->linearLimit.limit = clearingDistance;
        j->SetConnectedBody(trackRB.Get());
        endJoint = engine::Handle<ConfigurableJoint>(j);
    }
    Vec3 target = end + tangent.backward() * 2.0f * clearingDistance;
    // The anchor is given in the space of the connected body, or in world space when there is
    // none.
    if (Rigidbody* track = trackRB.Get()) target = track->transform().InverseTransformPoint(target);
    endJoint->connectedAnchor = target;
}

void TrackCart::RemoveEndStop() { RemoveJoint(endJoint); }

// ---------------------------------------------------------------- changing piece

void TrackCart::SetCurrentTrack(Track* track) {
    Track* old = CurrentTrack();
    auto colliders = GetComponentsInChildren<engine::Collider>(true);
    if (old) {
        old->FireCartLeave(*this);
        for (engine::Collider* c : colliders) old->ResumeCollisionsWith(c);
        // Must come before trackRB is overwritten, since RepairVelocity reads the motion of the
        // piece being left.
        if (!track) RepairVelocity(LastTangent.get());
    }
    _currentTrack = engine::Handle<Track>(track);
    trackRB = engine::Handle<Rigidbody>(track ? track->GetComponentInParent<Rigidbody>() : nullptr);
    if (ConfigurableJoint* lock = guideJoint.Get())
        if (lock->connectedBody() != trackRB.Get()) lock->SetConnectedBody(trackRB.Get());
    // Between static and moving track the guide changes kind: build it afresh.
    if (track && guide && static_cast<bool>(guideJoint) != static_cast<bool>(trackRB) && cartRB) SetupGuide();
    if (track) {
        for (engine::Collider* c : colliders) track->IgnoreCollisionsWith(c);
        track->FireCartEnter(*this);
    }
    // Both joints were set up for the old piece and its body. PushThings and UpdateEndStop make
    // new ones if the new piece calls for them.
    RemoveBrakeLock();
    RemoveEndStop();
    if (!track) RemoveGuide();
}

void TrackCart::RepairVelocity(const SimpleTransform* tangent) {
    // Leaving a moving track: drop the sideways share of its motion once the step has run.
    Rigidbody* track = trackRB.Get();
    Rigidbody* body = Body();
    if (!track || !tangent || !body) return;
    Vec3 now = body->velocity();
    // Only sideways motion relative to the track is removed: cart (3, 0, 10), track (2, 0, 0) and
    // forward Z give a relative (1, 0, 10), a lateral (1, 0, 0) and a final (2, 0, 10).
    Vec3 rel = now - track->GetPointVelocity(tangent->position);
    Vec3 lateral = rel - Project(rel, tangent->forward());
    StartRoutine(SetVelocityAfterStep(now - lateral));
}

// The velocity is passed by value because the routine outlives its caller, and the body is looked
// up again because it may be gone after the wait.
engine::Routine TrackCart::SetVelocityAfterStep(Vec3 velocity) {
    co_await engine::WaitForFixedUpdate{};
    if (Rigidbody* body = Body()) body->SetVelocity(velocity);
}

// ---------------------------------------------------------------- commands

void TrackCart::ApplyBrakes(float BreakForce) {
    // A force of 5000 closes half the gap, so drag 0.3 becomes 1.15; 10000 or more goes straight
    // to 2. Repeated calls keep closing in on it.
    if (Rigidbody* body = Body())
        body->drag += (kBrakedDrag - body->drag) * math::Clamp01(BreakForce * kBrakeDragShare);
}

// The raised drag stays until MoveNow or ApplyBrakes changes it, whereas Stabilize stops the cart
// and leaves the drag alone.
void TrackCart::HardSTop() {
    if (Rigidbody* body = Body()) {
        body->SetVelocity(Vec3(0.0f));
        body->drag = 5.0f;
    }
}

void TrackCart::Stabilize() {
    if (Rigidbody* body = Body()) body->SetVelocity(Vec3(0.0f));
}

void TrackCart::MoveNow() {
    if (Rigidbody* body = Body()) body->drag = runningDrag;
}

void TrackCart::ResetCart() {
    if (TrainDriver* driver = Driver()) driver->ThrottleToZero();
    if (Rigidbody* body = Body()) {
        body->SetVelocity(Vec3(0.0f));
        body->drag = 5.0f;
    }
    // MoveNow is found by its name, so renaming the method means changing this string. Until it
    // runs, the high drag holds the cart back.
    Invoke("MoveNow", 2.0f);
}

}  // namespace Korvane::Track
