// Bodies: which body carries each collider, the Bullet body built from them, its settings, and
// its place in the world.
#include <algorithm>

#include "world.h"

namespace engine::physics_detail {

// Walks from each collider's own object up through its parents and takes the first Rigidbody that
// BodyOf knows as holder; one it doesn't know is passed over and the walk goes on. A collider that
// finds none gets a static holder of its own.
void World::ResolveMembership() {
    membershipDirty = false;
    holdersDirty = true;  // new bodies and holders start dirty
    listsStale = true;
    for (ColliderState* cs : colliderOrder) {
        Collider* c = cs->collider;
        BodyState* holder = nullptr;
        for (Transform* t = &c->transform(); t && !holder; t = t->parent())
            for (Rigidbody* r : t->gameObject().GetComponents<Rigidbody>())
                if (BodyState* b = BodyOf(r)) {
                    holder = b;
                    break;
                }
        if (!holder) {
            auto& sh = staticHolders[c];
            if (!sh) {
                sh = std::make_unique<BodyState>();
                sh->world = this;
                sh->owner = &c->gameObject();
                sh->serial = nextSerial++;
                sh->staticOf = c;
            }
            holder = sh.get();
        } else if (auto sh = staticHolders.find(c); sh != staticHolders.end()) {
            // The static holder must leave the world and the awake list, and cs must let go of it,
            // before the erase destroys it. The test below then sees a null holder and skips its
            // lists.
            RemoveFromWorld(*sh->second);
            ForgetStatic(*sh->second);
            if (cs->holder == sh->second.get()) cs->holder = nullptr;
            staticHolders.erase(sh);
        }
        if (cs->holder != holder) {
            if (cs->holder) {
                std::erase(cs->holder->solids, cs);
                std::erase(cs->holder->triggers, cs);
                cs->holder->dirty = true;
            }
            SetTriggerInWorld(*cs, false);
            cs->holder = holder;
            cs->built = false;  // its frame changed
            cs->poseMoved = true;
            holder->dirty = true;
        }
    }
}

void World::SetTriggerInWorld(ColliderState& cs, bool on) {
    if (cs.triggerInWorld == on) return;
    if (on) {
        dynamics->addCollisionObject(cs.triggerObject.get(), btBroadphaseProxy::DefaultFilter,
                                     btBroadphaseProxy::AllFilter);
    } else {
        dynamics->removeCollisionObject(cs.triggerObject.get());
    }
    cs.triggerInWorld = on;
}

// Once a body exists, its simulated pose wins over the owner's transform.
btTransform World::HolderTransform(const BodyState& bs) const {
    if (bs.body) return bs.body->getWorldTransform();
    const Transform& t = bs.owner->transform();
    return ToBt(t.position(), t.rotation());
}

void World::RemoveFromWorld(BodyState& bs) {
    // Constraints point at the Bullet body, so they are dropped before it leaves, and each joint
    // is marked dirty even if the body wasn't in the world.
    for (JointState* js : bs.joints) DropConstraint(*js), js->dirty = true;
    if (bs.inWorld) dynamics->removeRigidBody(bs.body.get());
    bs.inWorld = false;
}

void World::AddToWorld(BodyState& bs) {
    if (bs.inWorld || !bs.body) return;
    dynamics->addRigidBody(bs.body.get(), btBroadphaseProxy::DefaultFilter, btBroadphaseProxy::AllFilter);
    bs.inWorld = true;
    if (bs.rb) bs.body->activate(true);
    else WakeStatic(bs);
}

// A static body sleeps, so Bullet neither updates its bounds nor tests it against resting bodies;
// it is awake for the next step after it enters the world, moves or has its pairs dropped, so that
// bodies resting where it now is find it.
void World::WakeStatic(BodyState& bs) {
    if (!bs.body || bs.rb) return;
    bs.body->forceActivationState(ACTIVE_TAG);
    // A negative awakeFor means not listed, so a body woken twice is listed once and only its step
    // number changes.
    if (bs.awakeFor < 0) awakeStatics.push_back(&bs);
    bs.awakeFor = stepIndex;
}

void World::SleepStatics() {
    std::erase_if(awakeStatics, [&](BodyState* bs) {
        // A body woken at step 7 stays awake while stepIndex is 7 and goes to sleep in the first
        // call at step 8.
        if (bs->awakeFor >= stepIndex) return false;
        bs->awakeFor = -1;
        if (bs->body) bs->body->forceActivationState(ISLAND_SLEEPING);
        return true;
    });
}

// awakeStatics holds raw pointers, so this must run before a static holder is destroyed.
void World::ForgetStatic(BodyState& bs) {
    if (bs.awakeFor < 0) return;
    std::erase(awakeStatics, &bs);
    bs.awakeFor = -1;
}

// Swaps in a fresh compound but keeps an existing Bullet body, so its pose and velocity survive a
// change of colliders. A static holder without solids, such as one for a trigger, stays out of the
// world.
void World::RebuildBody(BodyState& bs) {
    bs.dirty = false;
    RemoveFromWorld(bs);
    // Up to eight solids are searched one by one; from nine on the compound keeps a bounding tree.
    auto compound = std::make_unique<btCompoundShape>(bs.solids.size() > 8, static_cast<int>(bs.solids.size()));
    for (ColliderState* cs : bs.solids) compound->addChildShape(cs->childTransform, cs->shape.get());
    bool needed = bs.rb || !bs.solids.empty();
    if (!bs.body) {
        if (!needed) {
            bs.compound = std::move(compound);
            return;
        }
        btRigidBody::btRigidBodyConstructionInfo info(0, nullptr, compound.get());
        info.m_startWorldTransform = HolderTransform(bs);
        info.m_friction = 0.6f;
        bs.body = std::make_unique<btRigidBody>(info);
        bs.body->setUserPointer(&bs);
        bs.body->setUserIndex(kBodyTag);
        // Without this flag addRigidBody would overwrite the gravity that ApplySettings gives each
        // body.
        bs.body->setFlags(bs.body->getFlags() | BT_DISABLE_WORLD_GRAVITY);
        bs.body->setCollisionFlags(bs.body->getCollisionFlags() | btCollisionObject::CF_CUSTOM_MATERIAL_CALLBACK);
        bs.body->setSleepingThresholds(0.05f, 0.05f);
        // The start pose was just read from the transform, so SyncFromTransform needn't apply it
        // again.
        bs.syncedVersion = bs.owner->transform().version();
        if (bs.rb) {
            bs.body->setLinearVelocity(ToBt(bs.rb->velocity_));
            bs.body->setAngularVelocity(ToBt(bs.rb->angularVelocity_));
        }
    } else {
        bs.body->setCollisionShape(compound.get());
    }
    bs.compound = std::move(compound);
    bs.mass = -1.0f;  // force the settings again: inertia depends on the shape
    ApplySettings(bs);
    if (needed) AddToWorld(bs);
}

void World::ApplySettings(BodyState& bs) {
    btRigidBody* b = bs.body.get();
    if (!b) return;
    if (!bs.rb) {
        if (bs.mass != 0.0f) {
            b->setMassProps(0, btVector3(0, 0, 0));
            b->setCollisionFlags(b->getCollisionFlags() | btCollisionObject::CF_STATIC_OBJECT);
            bs.mass = 0.0f;
        }
        return;
    }
    Rigidbody& rb = *bs.rb;
    // Bullet takes a mass of 0 as static, so the floor keeps a body with zero or negative mass
    // dynamic.
    float mass = std::max(rb.mass, 1e-7f);
    if (rb.isKinematic != bs.kinematic || mass != bs.mass) {
        bool wasIn = bs.inWorld;
        bool kinChanged = rb.isKinematic != bs.kinematic && bs.mass >= 0.0f;
        // Bullet sorts bodies into static and moving ones as they are added, so the switch has to
        // happen outside the world. After RebuildBody the mass is -1 and the body is already out.
        if (kinChanged && wasIn) RemoveFromWorld(bs);
        bs.kinematic = rb.isKinematic;
        bs.mass = mass;
        if (rb.isKinematic) {
            b->setMassProps(0, btVector3(0, 0, 0));
            b->setCollisionFlags(b->getCollisionFlags() | btCollisionObject::CF_KINEMATIC_OBJECT);
            b->forceActivationState(DISABLE_DEACTIVATION);
        } else {
            // Bullet reads zero inertia as infinite, so a body without shapes could not turn; with
            // mass 3 it gets 0.5 per axis instead.
            btVector3 inertia(0, 0, 0);
            if (bs.compound && bs.compound->getNumChildShapes() > 0) bs.compound->calculateLocalInertia(mass, inertia);
            else inertia = btVector3(mass / 6.0f, mass / 6.0f, mass / 6.0f);  // a unit cube's
            b->setMassProps(mass, inertia);
            b->setCollisionFlags(b->getCollisionFlags() & ~btCollisionObject::CF_KINEMATIC_OBJECT);
            // The kinematic state DISABLE_DEACTIVATION resists setActivationState, so it has to be
            // forced away or the body would never sleep again.
            if (b->getActivationState() == DISABLE_DEACTIVATION) b->forceActivationState(ACTIVE_TAG);
        }
        b->updateInertiaTensor();
        // Makes the block below set the axis factors again.
        bs.constraints = static_cast<RigidbodyConstraints>(-1);
        if (kinChanged && wasIn) AddToWorld(bs);
    }
    if (rb.constraints != bs.constraints) {
        bs.constraints = rb.constraints;
        // FreezePositionY alone gives a linear factor of (1, 0, 1).
        auto free = [&](RigidbodyConstraints f) { return HasFlag(rb.constraints, f) ? 0.0f : 1.0f; };
        b->setLinearFactor(btVector3(free(RigidbodyConstraints::FreezePositionX),
                                     free(RigidbodyConstraints::FreezePositionY),
                                     free(RigidbodyConstraints::FreezePositionZ)));
        b->setAngularFactor(btVector3(free(RigidbodyConstraints::FreezeRotationX),
                                      free(RigidbodyConstraints::FreezeRotationY),
                                      free(RigidbodyConstraints::FreezeRotationZ)));
        b->updateInertiaTensor();
    }
    Vec3 g = rb.useGravity ? system->gravity() : Vec3(0.0f);
    if (g != bs.gravity || rb.useGravity != bs.useGravity) {
        bs.gravity = g;
        bs.useGravity = rb.useGravity;
        b->setGravity(ToBt(g));
        // A sleeping body would otherwise stay where it rests when its gravity changes.
        b->activate(true);
    }
}

// Compares version numbers rather than poses: the body follows its transform only when that was
// written since the last sync.
void World::SyncFromTransform(BodyState& bs) {
    if (!bs.body) return;
    const Transform& t = bs.owner->transform();
    std::uint64_t v = t.version();
    if (v == bs.syncedVersion) return;
    bs.syncedVersion = v;
    btTransform x = ToBt(t.position(), t.rotation());
    bs.body->setWorldTransform(x);
    // With both poses equal, Bullet derives no velocity from the jump for a kinematic body.
    bs.body->setInterpolationWorldTransform(x);
    if (bs.rb) {
        bs.body->activate(true);
    } else if (bs.inWorld) {
        dynamics->updateSingleAabb(bs.body.get());
        WakeStatic(bs);
    }
}

}  // namespace engine::physics_detail
