// The physics components as game code uses them; they hand their state to the world of the
// current engine's PhysicsSystem.
#include <atomic>

#include "world.h"

namespace engine {

using physics_detail::FromBt;
using physics_detail::ToBt;

namespace {
// Null without an engine or a physics system. Components enabled then stay unregistered until the
// PhysicsSystem constructor collects them.
physics_detail::World* CurrentWorld() {
    PhysicsSystem* s = PhysicsSystem::Current();
    return s ? &s->world() : nullptr;
}
// Also null when the state exists but RebuildBody hasn't made its body yet, so the accessors below
// must have a fallback for both cases.
btRigidBody* BodyOfState(physics_detail::BodyState* s) { return s ? s->body.get() : nullptr; }
// Atomic, so colliders made on different threads get different serials. Contact pairs are ordered
// by serial and ignored pairs are keyed by it, so two colliders must not share one.
std::atomic<std::uint64_t> g_colliderSerial{1};
}  // namespace

Transform* Collision::transform() const { return gameObject ? &gameObject->transform() : nullptr; }
Transform* RaycastHit::transform() const { return collider ? &collider->transform() : nullptr; }

// ---------------------------------------------------------------- Rigidbody

Rigidbody::Rigidbody() = default;
Rigidbody::~Rigidbody() {
    // Goes through the world that holds the state, not CurrentWorld(), since another system or
    // none may be current by now.
    if (state_) state_->world->RemoveBody(this);
}

void Rigidbody::OnEnable() {
    if (auto* w = CurrentWorld()) w->AddBody(this);
}
void Rigidbody::OnDisable() {
    if (state_) state_->world->RemoveBody(this);
}
void Rigidbody::OnDestroy() { OnDisable(); }

// The live body's velocity wins. The stored field only answers until there is a body, and
// RebuildBody copies it into a new one.
Vec3 Rigidbody::velocity() const {
    if (btRigidBody* b = BodyOfState(state_)) return FromBt(b->getLinearVelocity());
    return velocity_;
}
void Rigidbody::SetVelocity(const Vec3& v) {
    velocity_ = v;
    if (btRigidBody* b = BodyOfState(state_)) {
        // The value is kept in the field, but a kinematic body itself is left alone.
        if (isKinematic) return;
        b->setLinearVelocity(ToBt(v));
        // A zero velocity doesn't wake the body, so stopping one that already sleeps leaves it
        // asleep.
        if (v != Vec3(0.0f)) b->activate(true);
    }
}
Vec3 Rigidbody::angularVelocity() const {
    if (btRigidBody* b = BodyOfState(state_)) return FromBt(b->getAngularVelocity());
    return angularVelocity_;
}
// Follows the same rules as SetVelocity: stored in any case, not passed on to a kinematic body,
// and waking only when not zero.
void Rigidbody::SetAngularVelocity(const Vec3& w) {
    angularVelocity_ = w;
    if (btRigidBody* b = BodyOfState(state_)) {
        if (isKinematic) return;
        b->setAngularVelocity(ToBt(w));
        if (w != Vec3(0.0f)) b->activate(true);
    }
}

// Reads the simulated pose, which may differ from the transform's while the two haven't been
// synced.
Vec3 Rigidbody::position() const {
    if (btRigidBody* b = BodyOfState(state_)) return FromBt(b->getWorldTransform().getOrigin());
    return transform().position();
}
Quat Rigidbody::rotation() const {
    if (btRigidBody* b = BodyOfState(state_)) return FromBt(b->getWorldTransform().getRotation());
    return transform().rotation();
}
// Teleports transform and body together, keeping the body's own rotation. Without a body only the
// transform is written, and RebuildBody starts the body from there.
void Rigidbody::SetPosition(const Vec3& p) {
    transform().SetPosition(p);
    if (btRigidBody* b = BodyOfState(state_)) {
        btTransform x = b->getWorldTransform();
        x.setOrigin(ToBt(p));
        b->setWorldTransform(x);
        b->setInterpolationWorldTransform(x);
        b->activate(true);
        // SetPosition has raised the transform's version; recording it keeps SyncFromTransform
        // from taking this move for a new one.
        state_->syncedVersion = transform().version();
    }
}
void Rigidbody::SetRotation(const Quat& q) {
    transform().SetRotation(q);
    if (btRigidBody* b = BodyOfState(state_)) {
        btTransform x = b->getWorldTransform();
        x.setRotation(ToBt(q));
        b->setWorldTransform(x);
        b->setInterpolationWorldTransform(x);
        b->activate(true);
        state_->syncedVersion = transform().version();
    }
}
// Sets the whole pose in one go, so unlike the two methods above it needn't read the body's
// current pose first.
void Rigidbody::SetPositionAndRotation(const Vec3& p, const Quat& q) {
    transform().SetPositionAndRotation(p, q);
    if (btRigidBody* b = BodyOfState(state_)) {
        btTransform x(ToBt(q), ToBt(p));
        b->setWorldTransform(x);
        b->setInterpolationWorldTransform(x);
        b->activate(true);
        state_->syncedVersion = transform().version();
    }
}
// A body that isn't kinematic jumps at once. For a kinematic one only the target and its flag are
// recorded, and neither transform nor body moves in this call; a second call before the target is
// used replaces the first.
void Rigidbody::MovePosition(const Vec3& p) {
    if (!isKinematic) {
        SetPosition(p);
        return;
    }
    moveTarget_ = true;
    movePosition_ = p;
}
void Rigidbody::MoveRotation(const Quat& q) {
    if (!isKinematic) {
        SetRotation(q);
        return;
    }
    moveRotTarget_ = true;
    moveRotation_ = q;
}

// Only adds to the component's totals and doesn't touch the Bullet body. With mass 2 and f = 10,
// Force adds 10 to force_, Acceleration adds 20 to force_, Impulse adds 5 to deltaV_ and
// VelocityChange adds 10 to deltaV_.
void Rigidbody::AddForce(const Vec3& f, ForceMode mode) {
    // The same floor as in ApplySettings, so that the division below can't be by zero and both
    // agree on the body's mass.
    float m = std::max(mass, 1e-7f);
    switch (mode) {
        case ForceMode::Force: force_ += f; break;
        case ForceMode::Acceleration: force_ += f * m; break;
        case ForceMode::Impulse: deltaV_ += f / m; break;
        case ForceMode::VelocityChange: deltaV_ += f; break;
    }
}
// Turns a vector given in the body's own axes into world axes, which AddForce expects.
void Rigidbody::AddRelativeForce(const Vec3& f, ForceMode mode) { AddForce(rotation() * f, mode); }
void Rigidbody::AddTorque(const Vec3& t, ForceMode mode) {
    switch (mode) {
        case ForceMode::Force: torque_ += t; break;
        case ForceMode::Impulse:
        case ForceMode::Acceleration:
        case ForceMode::VelocityChange: {
            // Through the inverse inertia where the body exists; unit inertia before that.
            Vec3 w = t;
            if (btRigidBody* b = BodyOfState(state_)) {
                // An angular impulse becomes a change of spin through the inverse inertia: an
                // impulse of 4 about an axis with inertia 2 adds 2 to deltaW_. VelocityChange is
                // already a change of spin and passes unchanged.
                if (mode == ForceMode::Impulse) w = FromBt(b->getInvInertiaTensorWorld() * ToBt(t));
                else if (mode == ForceMode::Acceleration) {
                    torque_ += FromBt(b->getInvInertiaTensorWorld().inverse() * ToBt(t));
                    break;
                }
            }
            deltaW_ += w;
            break;
        }
    }
}
// Splits an off-centre force into a force and the torque r x f. In the two modes that leave out
// mass, f is per unit of mass, so the torque is multiplied by the mass and sent as a real Force or
// Impulse. With mass 2, an acceleration (0, 3, 0) at r = (1, 0, 0) gives the torque (0, 0, 6).
void Rigidbody::AddForceAtPosition(const Vec3& f, const Vec3& p, ForceMode mode) {
    Vec3 r = p - position();
    AddForce(f, mode);
    Vec3 torque = glm::cross(r, f);
    if (mode == ForceMode::Force || mode == ForceMode::Impulse) AddTorque(torque, mode);
    else
        AddTorque(torque * std::max(mass, 1e-7f),
                  mode == ForceMode::Acceleration ? ForceMode::Force : ForceMode::Impulse);
}
// Adds the speed that spin gives the point: a spin of (0, 0, 2) at an offset of (1, 0, 0) from the
// body adds (0, 2, 0).
Vec3 Rigidbody::GetPointVelocity(const Vec3& p) const {
    return velocity() + glm::cross(angularVelocity(), p - position());
}

void Rigidbody::Sleep() {
    // Stays set while there is no body to put to sleep, and IsSleeping answers from it until then.
    sleepRequest_ = true;
    if (btRigidBody* b = BodyOfState(state_)) {
        if (isKinematic) return;
        // Velocities go first, so the body doesn't carry old motion on when something wakes it.
        b->setLinearVelocity(btVector3(0, 0, 0));
        b->setAngularVelocity(btVector3(0, 0, 0));
        b->setActivationState(ISLAND_SLEEPING);
        sleepRequest_ = false;
    }
}
// Also cancels a sleep asked for before the body existed.
void Rigidbody::WakeUp() {
    sleepRequest_ = false;
    if (btRigidBody* b = BodyOfState(state_)) b->activate(true);
}
bool Rigidbody::IsSleeping() const {
    if (btRigidBody* b = BodyOfState(state_)) return b->getActivationState() == ISLAND_SLEEPING;
    return sleepRequest_;
}
// Clears the whole rotation group before setting it, so single frozen rotation axes are lost while
// position bits stay. ApplySettings notices the change by comparing the value with the one it
// applied last.
void Rigidbody::SetFreezeRotation(bool on) {
    int c = static_cast<int>(constraints) & ~static_cast<int>(RigidbodyConstraints::FreezeRotation);
    if (on) c |= static_cast<int>(RigidbodyConstraints::FreezeRotation);
    constraints = static_cast<RigidbodyConstraints>(c);
}

// ---------------------------------------------------------------- Collider

Collider::Collider() : serial_(g_colliderSerial.fetch_add(1)) {}
Collider::~Collider() {
    if (state_) state_->world->RemoveCollider(this);
}
void Collider::OnEnable() {
    if (auto* w = CurrentWorld()) w->AddCollider(this);
}
void Collider::OnDisable() {
    if (state_) state_->world->RemoveCollider(this);
}
void Collider::OnDestroy() { OnDisable(); }

Rigidbody* Collider::attachedRigidbody() const {
    // The holder found by ResolveMembership answers directly, and a static holder has no Rigidbody
    // to give. Only a collider without a holder needs the walk below, which asks for an active and
    // enabled Rigidbody instead of a known one.
    if (state_ && state_->holder) return state_->holder->rb;
    for (const Transform* t = &transform(); t; t = t->parent())
        for (Rigidbody* r : t->gameObject().GetComponents<Rigidbody>())
            if (r->isActiveAndEnabled()) return r;
    return nullptr;
}

// Places the shape by its holder's pose and its offset within the holder, so the box follows the
// simulation. Before the shape or holder exists it is an empty box at the transform's position.
Bounds Collider::bounds() const {
    Bounds b;
    b.min = b.max = transform().position();
    if (!state_ || !state_->shape || !state_->holder) return b;
    btTransform world = state_->world->HolderTransform(*state_->holder) * state_->childTransform;
    btVector3 lo, hi;
    state_->shape->getAabb(world, lo, hi);
    b.min = FromBt(lo);
    b.max = FromBt(hi);
    return b;
}

// Clamps each axis by itself, so a point inside the box comes back unchanged.
Vec3 Collider::ClosestPointOnBounds(const Vec3& p) const {
    Bounds b = bounds();
    return glm::clamp(p, b.min, b.max);
}

// An assigned mesh wins; otherwise the mesh of a MeshFilter on the same object is used, and the
// result is null if there is neither.
Mesh* MeshCollider::sharedMesh() const {
    if (sharedMesh_) return sharedMesh_.get();
    if (auto* f = GetComponent<MeshFilter>()) return f->sharedMesh();
    return nullptr;
}

// ---------------------------------------------------------------- joints

Joint::~Joint() {
    if (state_) state_->world->RemoveJoint(this);
}
void Joint::OnEnable() {
    // A broken joint must not come back when its object is enabled again.
    if (broken_) return;
    if (!GetComponent<Rigidbody>())
        Log::Error("Joint on " + gameObject().name() + " needs a Rigidbody on the same object");
    // Reached even after the error above, which only logs.
    if (auto* w = CurrentWorld()) w->AddJoint(this);
}
void Joint::OnDisable() {
    if (state_) state_->world->RemoveJoint(this);
}
void Joint::OnDestroy() { OnDisable(); }

void Joint::SetConnectedBody(Rigidbody* body) {
    // The joint keeps a handle, not a plain pointer.
    connectedBody_ = Handle<Rigidbody>(body);
    if (state_) state_->world->CaptureRest(*state_);
}

void ConfigurableJoint::SetAllMotions(ConfigurableJointMotion m) {
    xMotion = yMotion = zMotion = angularXMotion = angularYMotion = angularZMotion = m;
}

// ---------------------------------------------------------------- system

PhysicsSystem::PhysicsSystem(Engine& engine) : engine_(&engine) {
    // A set bit means the two layers ignore each other, so all zero lets every layer collide with
    // every other.
    for (auto& m : layerMask_) m = 0;
    world_ = std::make_unique<physics_detail::World>(this);
    // From here on Current() can find this system, so world_ has to exist before this line.
    engine.AddSystem(this);
    // Components that were enabled before the system existed.
    for (Rigidbody* r : engine.FindObjectsOfType<Rigidbody>())
        if (r->isActiveAndEnabled()) world_->AddBody(r);
    for (Collider* c : engine.FindObjectsOfType<Collider>())
        if (c->isActiveAndEnabled()) world_->AddCollider(c);
    // Broken joints are left out, as in Joint::OnEnable.
    for (Joint* j : engine.FindObjectsOfType<Joint>())
        if (j->isActiveAndEnabled() && !j->broken()) world_->AddJoint(j);
}

PhysicsSystem::~PhysicsSystem() {
    // engine_ is only used if it is still the current engine, since it may be gone by now. Leaving
    // the engine comes before the world is destroyed, so Current() can't hand out a system without
    // one.
    if (Engine::TryGet() == engine_) engine_->RemoveSystem(this);
    world_.reset();
}

PhysicsSystem* PhysicsSystem::Current() {
    Engine* e = Engine::TryGet();
    return e ? e->FindSystem<PhysicsSystem>() : nullptr;
}

void PhysicsSystem::FixedStep() { Step(engine_->fixedDeltaTime()); }

void PhysicsSystem::Step(float dt) {
    // Written as a negated test so that NaN is turned away along with zero and negative steps.
    if (!(dt > 0.0f)) return;
    world_->Step(dt);
    ++steps_;
    // Events go out after the step is finished and counted, so callbacks see the new state and may
    // change the world.
    world_->Deliver();
}

void PhysicsSystem::OnObjectDestroyed(GameObject&) {}

// Only stores the value. ApplySettings compares it with what each body last got, and hands it on
// and wakes the body there.
void PhysicsSystem::SetGravity(const Vec3& g) { gravity_ = g; }

void PhysicsSystem::IgnoreLayerCollision(int l1, int l2, bool ignore) {
    // Each layer is one bit of a 32-bit row, so anything outside 0..31 would index past the table
    // or shift too far.
    if (l1 < 0 || l1 > 31 || l2 < 0 || l2 > 31) {
        Log::Error("IgnoreLayerCollision: layers must be 0..31");
        return;
    }
    // Without a change the cached pairs stay valid, and bodies needn't be woken to rebuild them.
    if (GetIgnoreLayerCollision(l1, l2) == ignore) return;
    // Both rows are written to keep the matrix symmetric: ignoring 3 and 5 sets bit 5 in row 3 and
    // bit 3 in row 5. That is why the getter can read just one row.
    auto set = [&](int a, int b) {
        if (ignore) layerMask_[a] |= (1u << b);
        else layerMask_[a] &= ~(1u << b);
    };
    set(l1, l2);
    set(l2, l1);
    // Cached pairs were judged by the old matrix.
    for (auto* cs : world_->colliderOrder)
        if (cs->built && (cs->layer == l1 || cs->layer == l2)) world_->CleanPairsOfCollider(*cs);
}

// Layers out of range count as not ignored, without an error.
bool PhysicsSystem::GetIgnoreLayerCollision(int l1, int l2) const {
    if (l1 < 0 || l1 > 31 || l2 < 0 || l2 > 31) return false;
    return (layerMask_[l1] >> l2) & 1u;
}

void PhysicsSystem::IgnoreCollision(Collider* a, Collider* b, bool ignore) {
    if (!a || !b || a == b) return;
    // Keyed by serial, not by address, so a new collider at the address of a deleted one doesn't
    // inherit its ignored pairs.
    std::uint64_t h = physics_detail::World::PairHash(a->serial(), b->serial());
    bool had = world_->ignoredPairs.count(h) > 0;
    if (had == ignore) return;
    if (ignore) world_->ignoredPairs.insert(h);
    else world_->ignoredPairs.erase(h);
    // Contacts cached before the change would go on as they were, so the pairs of both sides are
    // dropped. A collider that isn't built has none yet.
    for (Collider* c : {a, b})
        if (c->state_ && c->state_->built) world_->CleanPairsOfCollider(*c->state_);
}

bool PhysicsSystem::GetIgnoreCollision(const Collider* a, const Collider* b) const {
    if (!a || !b) return false;
    return world_->ignoredPairs.count(physics_detail::World::PairHash(a->serial(), b->serial())) > 0;
}

int PhysicsSystem::bodyCount() const { return static_cast<int>(world_->bodyOrder.size()); }
int PhysicsSystem::movedColliderCount() const { return world_->movedColliders; }
// Counts only joints that have a Bullet constraint right now; one whose constraint RemoveFromWorld
// dropped is left out until it has a new one.
int PhysicsSystem::jointCount() const {
    int n = 0;
    for (auto* js : world_->jointOrder) n += js->constraint ? 1 : 0;
    return n;
}

std::vector<RaycastHit> PhysicsSystem::RaycastAll(const Vec3& origin, const Vec3& direction, float maxDistance,
                                                  int layerMask, bool nearestOnly) {
    std::vector<RaycastHit> hits;
    float len = glm::length(direction);
    // Also turns away NaN, and keeps the division below from a zero length.
    if (!(len > 0.0f) || !(maxDistance > 0.0f)) return hits;
    Vec3 dir = direction / len;
    // Far enough for "unbounded" rays while staying finite for Bullet.
    float reach = std::isfinite(maxDistance) ? maxDistance : 1.0e6f;
    world_->Prepare(engine_->fixedDeltaTime(), false);
    btTransform from(btQuaternion::getIdentity(), ToBt(origin));
    btTransform to(btQuaternion::getIdentity(), ToBt(origin + dir * reach));
    for (auto* cs : world_->colliderOrder) {
        if (!cs->shape || !cs->holder) continue;
        if (cs->desc.trigger && !queriesHitTriggers_) continue;
        if (!((layerMask >> cs->layer) & 1)) continue;
        // A trigger has an object of its own, while a solid shares its holder's body. The ray is
        // tested against the collider's own shape and pose, so a body with several solids can give
        // a hit for each.
        btCollisionObject* obj = cs->triggerObject ? cs->triggerObject.get() : cs->holder->body.get();
        if (!obj) continue;
        btTransform x = world_->HolderTransform(*cs->holder) * cs->childTransform;
        // A new callback for each collider, so a near hit on one doesn't shorten the ray for the
        // next.
        btCollisionWorld::ClosestRayResultCallback cb(from.getOrigin(), to.getOrigin());
        btCollisionWorld::rayTestSingle(from, to, obj, cs->shape.get(), x, cb);
        if (!cb.hasHit()) continue;
        RaycastHit h;
        h.point = FromBt(cb.m_hitPointWorld);
        h.normal = glm::normalize(FromBt(cb.m_hitNormalWorld));
        // The fraction is of the whole ray: 0.25 of a reach of 20 is a distance of 5, whatever the
        // length of the direction passed in.
        h.distance = cb.m_closestHitFraction * reach;
        h.collider = cs->collider;
        h.rigidbody = cs->holder->rb;
        hits.push_back(h);
    }
    // Stable, so hits at equal distance keep the order of colliderOrder.
    std::stable_sort(hits.begin(), hits.end(),
                     [](const RaycastHit& a, const RaycastHit& b) { return a.distance < b.distance; });
    // Every collider is tested even for the nearest hit; the list is only cut after sorting.
    if (nearestOnly && hits.size() > 1) hits.resize(1);
    return hits;
}

// ---------------------------------------------------------------- Physics functions

namespace {
// Settings that answer while no physics system is current.
struct Defaults {
    Vec3 gravity{0.0f, -9.81f, 0.0f};
    bool queriesHitTriggers = true;
};
Defaults& Fallback() {
    // Each thread has its own copy, and a system created later doesn't take these values over.
    thread_local Defaults d;
    return d;
}
}  // namespace

namespace Physics {
Vec3 gravity() {
    if (auto* s = PhysicsSystem::Current()) return s->gravity();
    return Fallback().gravity;
}
void SetGravity(const Vec3& g) {
    if (auto* s = PhysicsSystem::Current()) s->SetGravity(g);
    else Fallback().gravity = g;
}
// Has no effect without a system, as there is no fallback for ignored pairs; the getter then
// reports false.
void IgnoreCollision(Collider* a, Collider* b, bool ignore) {
    if (auto* s = PhysicsSystem::Current()) s->IgnoreCollision(a, b, ignore);
}
bool GetIgnoreCollision(Collider* a, Collider* b) {
    auto* s = PhysicsSystem::Current();
    return s && s->GetIgnoreCollision(a, b);
}
void IgnoreLayerCollision(int l1, int l2, bool ignore) {
    if (auto* s = PhysicsSystem::Current()) s->IgnoreLayerCollision(l1, l2, ignore);
}
bool GetIgnoreLayerCollision(int l1, int l2) {
    auto* s = PhysicsSystem::Current();
    return s && s->GetIgnoreLayerCollision(l1, l2);
}
bool queriesHitTriggers() {
    if (auto* s = PhysicsSystem::Current()) return s->queriesHitTriggers();
    return Fallback().queriesHitTriggers;
}
void SetQueriesHitTriggers(bool on) {
    if (auto* s = PhysicsSystem::Current()) s->SetQueriesHitTriggers(on);
    else Fallback().queriesHitTriggers = on;
}
// hit is written only when something was struck, so on false it keeps what the caller had in it.
bool Raycast(const Vec3& origin, const Vec3& direction, RaycastHit& hit, float maxDistance, int layerMask) {
    auto* s = PhysicsSystem::Current();
    if (!s) return false;
    auto hits = s->RaycastAll(origin, direction, maxDistance, layerMask, true);
    if (hits.empty()) return false;
    hit = hits.front();
    return true;
}
// The same query with the last arguments in another order.
bool Raycast(const Vec3& origin, const Vec3& direction, float maxDistance, RaycastHit& hit, int layerMask) {
    return Raycast(origin, direction, hit, maxDistance, layerMask);
}
bool Raycast(const Vec3& origin, const Vec3& direction, float maxDistance, int layerMask) {
    RaycastHit h;
    return Raycast(origin, direction, h, maxDistance, layerMask);
}
std::vector<RaycastHit> RaycastAll(const Vec3& origin, const Vec3& direction, float maxDistance, int layerMask) {
    auto* s = PhysicsSystem::Current();
    if (!s) return {};
    return s->RaycastAll(origin, direction, maxDistance, layerMask, false);
}
}  // namespace Physics

// ---------------------------------------------------------------- registration

void RegisterPhysicsTypes() {
    TypeBuilder<SoftJointLimit>("SoftJointLimit")
        .Field("limit", &SoftJointLimit::limit)
        .Field("bounciness", &SoftJointLimit::bounciness)
        .Field("contactDistance", &SoftJointLimit::contactDistance);
    TypeBuilder<Rigidbody>("Rigidbody")
        .Field("mass", &Rigidbody::mass)
        .Field("drag", &Rigidbody::drag)
        .Field("angularDrag", &Rigidbody::angularDrag)
        .Field("useGravity", &Rigidbody::useGravity)
        .Field("isKinematic", &Rigidbody::isKinematic)
        .Field("constraints", &Rigidbody::constraints)
        .Op("Sleep", &Rigidbody::Sleep)
        .Op("WakeUp", &Rigidbody::WakeUp);
    // Fields shared by all colliders are registered once here; the types below name this one as
    // their base and add only their own.
    TypeBuilder<Collider>("Collider").Field("isTrigger", &Collider::isTrigger);
    TypeBuilder<BoxCollider>("BoxCollider")
        .Base("Collider")
        .Field("center", &BoxCollider::center)
        .Field("size", &BoxCollider::size);
    TypeBuilder<SphereCollider>("SphereCollider")
        .Base("Collider")
        .Field("center", &SphereCollider::center)
        .Field("radius", &SphereCollider::radius);
    TypeBuilder<CapsuleCollider>("CapsuleCollider")
        .Base("Collider")
        .Field("center", &CapsuleCollider::center)
        .Field("radius", &CapsuleCollider::radius)
        .Field("height", &CapsuleCollider::height)
        .Field("direction", &CapsuleCollider::direction);
    TypeBuilder<MeshCollider>("MeshCollider").Base("Collider").Field("convex", &MeshCollider::convex);
    TypeBuilder<Joint>("Joint")
        .Field("connectedBody", &Joint::connectedBody_)
        .Field("breakForce", &Joint::breakForce)
        .Field("enableCollision", &Joint::enableCollision)
        .Field("anchor", &Joint::anchor)
        .Field("connectedAnchor", &Joint::connectedAnchor)
        .Field("autoConfigureConnectedAnchor", &Joint::autoConfigureConnectedAnchor);
    TypeBuilder<ConfigurableJoint>("ConfigurableJoint")
        .Base("Joint")
        .Field("axis", &ConfigurableJoint::axis)
        .Field("secondaryAxis", &ConfigurableJoint::secondaryAxis)
        .Field("xMotion", &ConfigurableJoint::xMotion)
        .Field("yMotion", &ConfigurableJoint::yMotion)
        .Field("zMotion", &ConfigurableJoint::zMotion)
        .Field("angularXMotion", &ConfigurableJoint::angularXMotion)
        .Field("angularYMotion", &ConfigurableJoint::angularYMotion)
        .Field("angularZMotion", &ConfigurableJoint::angularZMotion)
        .Field("linearLimit", &ConfigurableJoint::linearLimit)
        .Field("lowAngularXLimit", &ConfigurableJoint::lowAngularXLimit)
        .Field("highAngularXLimit", &ConfigurableJoint::highAngularXLimit)
        .Field("angularYLimit", &ConfigurableJoint::angularYLimit)
        .Field("angularZLimit", &ConfigurableJoint::angularZLimit)
        .Field("swapBodies", &ConfigurableJoint::swapBodies);
    // Adds no fields to those of Joint.
    TypeBuilder<FixedJoint>("FixedJoint").Base("Joint");
}

}  // namespace engine
