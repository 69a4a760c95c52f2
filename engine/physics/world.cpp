// The Bullet world of the physics module: its setup, the filters and callbacks it runs with,
// registration of bodies, colliders and joints, and the step.
#include "world.h"

#include <BulletCollision/CollisionDispatch/btCompoundCollisionAlgorithm.h>
#include <BulletCollision/CollisionDispatch/btCompoundCompoundCollisionAlgorithm.h>
#include <BulletCollision/CollisionDispatch/btManifoldResult.h>
#include <BulletCollision/CollisionDispatch/btSimulationIslandManager.h>

#include <algorithm>

namespace engine::physics_detail {

namespace {

// Gives the BodyState behind either kind of object. A trigger object goes through its collider,
// whose holder can be null while the collider belongs to nothing, so callers must test the result.
BodyState* HolderOfObject(const btCollisionObject* obj) {
    if (obj->getUserIndex() == kBodyTag) return static_cast<BodyState*>(obj->getUserPointer());
    if (obj->getUserIndex() == kTriggerTag) return static_cast<ColliderState*>(obj->getUserPointer())->holder;
    return nullptr;
}

// The compound child a contact belongs to: the wrapper just below the top-level object.
int ChildIndexOf(const btCollisionObjectWrapper* w) {
    // Climbs until the parent is the top-level wrapper, so a triangle inside a mesh inside a
    // compound yields the mesh's index in the compound, not the triangle's. A wrapper without a
    // parent is the top level itself and gives -1.
    if (!w) return -1;
    while (w->m_parent && w->m_parent->m_parent) w = w->m_parent;
    return w->m_parent ? w->m_index : -1;
}

// Contacts remember which compound child they came from (triangle indices overwrite it otherwise).
bool StampContact(btManifoldPoint& cp, const btCollisionObjectWrapper* w0, int, int, const btCollisionObjectWrapper* w1,
                  int, int) {
    // Bullet calls this only when one of the two objects carries CF_CUSTOM_MATERIAL_CALLBACK,
    // which is why RebuildBody and RefreshCollider both set that flag. Step later feeds these
    // indices to ChildCollider.
    cp.m_index0 = ChildIndexOf(w0);
    cp.m_index1 = ChildIndexOf(w1);
    return false;
}

// Layer and ignored-pair rules are applied per child shape, because one body can hold colliders on
// different layers and the broadphase sees the body as a whole. Shapes without a collider behind
// them are let through.
bool ChildPairAllowed(const btCollisionShape* s0, const btCollisionShape* s1) {
    auto* c0 = static_cast<const ColliderState*>(s0->getUserPointer());
    auto* c1 = static_cast<const ColliderState*>(s1->getUserPointer());
    if (!c0 || !c1) return true;
    return c0->world->ShouldCollide(*c0, *c1);
}

// Replaces Bullet's product of the two frictions. Two bodies at 0.6 give 0.6 here, where the
// product would give 0.36.
btScalar AverageFriction(const btCollisionObject* a, const btCollisionObject* b) {
    return (a->getFriction() + b->getFriction()) * btScalar(0.5);
}

// Coarse test on whole objects, asked when the broadphase finds a new overlapping pair. Its answer
// is cached with the pair, so a change in what it reads needs the pair to be dropped or the body
// to be added again. Layers are left to ChildPairAllowed.
struct PairFilter : btOverlapFilterCallback {
    bool needBroadphaseCollision(btBroadphaseProxy* p0, btBroadphaseProxy* p1) const override {
        auto* o0 = static_cast<btCollisionObject*>(p0->m_clientObject);
        auto* o1 = static_cast<btCollisionObject*>(p1->m_clientObject);
        BodyState* h0 = HolderOfObject(o0);
        BodyState* h1 = HolderOfObject(o1);
        // The same holder on both sides means a body meeting its own trigger, which must not be
        // reported.
        if (!h0 || !h1 || h0 == h1) return false;
        bool t0 = o0->getUserIndex() == kTriggerTag, t1 = o1->getUserIndex() == kTriggerTag;
        // Two solids need at least one dynamic side: kinematic against static, or kinematic
        // against kinematic, has nothing the solver could move.
        if (!t0 && !t1) return IsDynamic(h0) || IsDynamic(h1);
        // Triggers report against anything once one side is a body (kinematic included).
        return h0->rb != nullptr || h1->rb != nullptr;
    }
};

// Solves every awake body, contact and joint as one group. Bullet's per-island solving scans every
// constraint for each island, which grows with the square of the jointed bodies (each cart and each
// guide makes an island of its own). Trigger manifolds (no response) are left out here.
class DynamicsWorld : public btDiscreteDynamicsWorld {
public:
    using btDiscreteDynamicsWorld::btDiscreteDynamicsWorld;

protected:
    void solveConstraints(btContactSolverInfo& info) override {
        m_islandManager->buildIslands(getDispatcher(), this);  // puts resting islands to sleep, wakes touched ones
        bodies_.clear();
        manifolds_.clear();
        constraints_.clear();
        for (int i = 0; i < m_nonStaticRigidBodies.size(); ++i) {
            btRigidBody* b = m_nonStaticRigidBodies[i];
            if (b->isActive() && !b->isStaticOrKinematicObject()) bodies_.push_back(b);
        }
        btDispatcher* d = getDispatcher();
        for (int i = 0, n = d->getNumManifolds(); i < n; ++i) {
            btPersistentManifold* m = d->getManifoldByIndexInternal(i);
            if (m->getNumContacts() == 0 || !d->needsResponse(m->getBody0(), m->getBody1())) continue;
            if (!m->getBody0()->isActive() && !m->getBody1()->isActive()) continue;
            manifolds_.push_back(m);
        }
        for (int i = 0; i < m_constraints.size(); ++i) {
            btTypedConstraint* c = m_constraints[i];
            if (c->isEnabled() && (c->getRigidBodyA().isActive() || c->getRigidBodyB().isActive()))
                constraints_.push_back(c);
        }
        m_constraintSolver->prepareSolve(static_cast<int>(bodies_.size()), static_cast<int>(manifolds_.size()));
        m_constraintSolver->solveGroup(bodies_.empty() ? nullptr : bodies_.data(), static_cast<int>(bodies_.size()),
                                       manifolds_.empty() ? nullptr : manifolds_.data(),
                                       static_cast<int>(manifolds_.size()),
                                       constraints_.empty() ? nullptr : constraints_.data(),
                                       static_cast<int>(constraints_.size()), info, m_debugDrawer, getDispatcher());
        m_constraintSolver->allSolved(info, m_debugDrawer);
    }

    // Bounds of awake objects only, as Bullet does, less those of bodies without a solid collider (a
    // cart's guide, a body whose colliders are all triggers): an empty compound never touches
    // anything, so its place in the broadphase only costs the step a tree update and a pair search.
    // Such a body gets fresh bounds when a collider joins it (RebuildBody puts it back in the world).
    void updateAabbs() override {
        for (int i = 0; i < m_collisionObjects.size(); ++i) {
            btCollisionObject* o = m_collisionObjects[i];
            if (!o->isActive() && !getForceUpdateAllAabbs()) continue;
            const btCollisionShape* s = o->getCollisionShape();
            if (s->isCompound() && static_cast<const btCompoundShape*>(s)->getNumChildShapes() == 0) continue;
            updateSingleAabb(o);
        }
    }

private:
    // Scratch lists refilled in each solve. They are members so that their capacity is kept from
    // step to step, and the pointers in them mean nothing once the solve is over.
    std::vector<btCollisionObject*> bodies_;
    std::vector<btPersistentManifold*> manifolds_;
    std::vector<btTypedConstraint*> constraints_;
};

}  // namespace

World::World(PhysicsSystem* sys) : system(sys) {
    // Bullet's default pools hold 4,096 contact manifolds and as many pair algorithms (4.4 MB made up
    // front); a level keeps a few dozen at a time (Level17 peaks at 21). More than the pools hold are
    // allocated one by one, as Bullet does when a pool runs out.
    btDefaultCollisionConstructionInfo pools;
    pools.m_defaultMaxPersistentManifoldPoolSize = 256;
    pools.m_defaultMaxCollisionAlgorithmPoolSize = 256;
    config = std::make_unique<btDefaultCollisionConfiguration>(pools);
    dispatcher = std::make_unique<btCollisionDispatcher>(config.get());
    broadphase = std::make_unique<btDbvtBroadphase>();
    solver = std::make_unique<btSequentialImpulseConstraintSolver>();
    dynamics = std::make_unique<DynamicsWorld>(dispatcher.get(), broadphase.get(), solver.get(), config.get());
    dynamics->setGravity(btVector3(0, 0, 0));  // per body, so the gravity switch works
    filter = std::make_unique<PairFilter>();
    dynamics->getPairCache()->setOverlapFilterCallback(filter.get());
    dynamics->getSolverInfo().m_numIterations = 20;
    // Bullet recomputes the bounds of every object each step unless told not to; awake bodies and
    // triggers still get theirs, and a static body moved by its transform is updated where it moves
    // (SyncFromTransform), so the line's hundreds of resting colliders cost the step nothing.
    dynamics->setForceUpdateAllAabbs(false);
    gContactAddedCallback = StampContact;
    gCompoundChildShapePairCallback = ChildPairAllowed;
    gCompoundCompoundChildShapePairCallback = ChildPairAllowed;
    gCalculateCombinedFrictionCallback = AverageFriction;
}

World::~World() { DetachAll(); }

void World::DetachAll() {
    for (JointState* js : jointOrder) {
        DropConstraint(*js);
        js->joint->state_ = nullptr;
    }
    joints.clear();
    jointOrder.clear();
    for (ColliderState* cs : colliderOrder) {
        SetTriggerInWorld(*cs, false);
        cs->collider->state_ = nullptr;
    }
    // Every transform still listened to is alive (a gone one leaves the map in TransformGone).
    for (auto& [t, list] : heard) t->SetListener(nullptr);
    heard.clear();
    moved.clear();
    allMoved = false;
    polled.clear();
    awakeTriggers.clear();
    bodyTriggers.clear();
    for (BodyState* bs : bodyOrder) {
        RemoveFromWorld(*bs);
        if (bs->rb) bs->rb->state_ = nullptr;
    }
    for (auto& [c, bs] : staticHolders) RemoveFromWorld(*bs);
    awakeStatics.clear();
    staticHolders.clear();
    staticList.clear();
    triggerList.clear();
    listsStale = true;
    bodies.clear();
    bodyOrder.clear();
    colliders.clear();
    colliderOrder.clear();
    pairs.clear();
    pendingExits.clear();
    pendingBreaks.clear();
}

// Key that does not depend on argument order: the smaller serial goes into the upper 32 bits.
// (7,3) and (3,7) both give 3 * 2^32 + 7 = 12884901895. Keys are distinct as long as both serials
// fit in 32 bits.
std::uint64_t World::PairHash(std::uint64_t a, std::uint64_t b) {
    if (a > b) std::swap(a, b);
    return (a << 32) ^ b;
}

// Uses the layer stored by the last RefreshCollider, not the object's current one, so a layer
// change counts from the next Prepare. The empty test saves the hash lookup in the usual case, as
// this runs for child pairs during collision detection.
bool World::ShouldCollide(const ColliderState& a, const ColliderState& b) const {
    if (system->GetIgnoreLayerCollision(a.layer, b.layer)) return false;
    if (!ignoredPairs.empty() && ignoredPairs.count(PairHash(a.serial, b.serial))) return false;
    return true;
}

// A body in this world holds its record (AddBody sets it, RemoveBody and DetachAll clear it).
BodyState* World::BodyOf(Rigidbody* rb) const {
    BodyState* bs = rb ? rb->state_ : nullptr;
    return bs && bs->world == this ? bs : nullptr;
}

// ---------------------------------------------------------------- registration

void World::AddBody(Rigidbody* rb) {
    // Registration alone; adding twice does nothing. The Bullet body is made in Prepare, once it
    // is known which colliders belong to it.
    if (bodies.count(rb)) return;
    auto bs = std::make_unique<BodyState>();
    bs->world = this;
    bs->rb = rb;
    bs->owner = &rb->gameObject();
    bs->serial = nextSerial++;
    rb->state_ = bs.get();
    // The map owns the state and is keyed by address; this list gives the steps a repeatable
    // order, that of registration.
    bodyOrder.push_back(bs.get());
    bodies[rb] = std::move(bs);
    // Colliders on this object or below it may now belong to this body instead of a parent body or
    // the static world. Joints are marked too, because one of them may have been waiting for this
    // body.
    membershipDirty = true;
    for (JointState* js : jointOrder) js->dirty = true;
}

// Takes the body out and clears what points at it before the map entry frees the state. Its
// colliders are left without a holder until ResolveMembership finds them a parent body or a static
// holder.
void World::RemoveBody(Rigidbody* rb) {
    auto it = bodies.find(rb);
    if (it == bodies.end()) return;
    BodyState& bs = *it->second;
    // Velocities go back to the component, so that RebuildBody can restore them if the body enters
    // the world again.
    if (bs.body) {
        rb->velocity_ = FromBt(bs.body->getLinearVelocity());
        rb->angularVelocity_ = FromBt(bs.body->getAngularVelocity());
    }
    // Walks the world's joint list rather than the body's own, because DropConstraint erases
    // entries from the body's list.
    for (JointState* js : jointOrder) {
        if (js->a == &bs || js->b == &bs) {
            DropConstraint(*js);
            js->dirty = true;
        }
    }
    for (ColliderState* cs : bs.solids) cs->holder = nullptr;
    for (ColliderState* cs : bs.triggers) {
        SetTriggerInWorld(*cs, false);
        cs->holder = nullptr;
    }
    // A collider without a usable shape has this holder but sits in neither list above, so the
    // full list is checked as well.
    for (ColliderState* cs : colliderOrder)
        if (cs->holder == &bs) cs->holder = nullptr;
    // Bullet holds a raw pointer to the rigid body, so it must leave the world before the erase
    // below destroys it.
    RemoveFromWorld(bs);
    std::erase(bodyOrder, &bs);
    rb->state_ = nullptr;
    bodies.erase(it);
    membershipDirty = true;
}

void World::AddCollider(Collider* c) {
    if (colliders.count(c)) return;
    auto cs = std::make_unique<ColliderState>();
    cs->collider = c;
    cs->serial = c->serial();
    cs->world = this;
    c->state_ = cs.get();
    // Serial order keeps compound children and event order independent of enable order.
    auto pos = std::lower_bound(colliderOrder.begin(), colliderOrder.end(), cs->serial,
                                [](ColliderState* s, std::uint64_t v) { return s->serial < v; });
    colliderOrder.insert(pos, cs.get());
    listsStale = true;
    Listen(*cs);
    colliders[c] = std::move(cs);
    membershipDirty = true;
}

void World::RemoveCollider(Collider* c) {
    auto it = colliders.find(c);
    if (it == colliders.end()) return;
    ColliderState& cs = *it->second;
    EndPairsOf(cs);
    SetTriggerInWorld(cs, false);
    if (cs.holder) {
        std::erase(cs.holder->solids, &cs);
        std::erase(cs.holder->triggers, &cs);
        cs.holder->dirty = true;
        holdersDirty = true;
    }
    auto sh = staticHolders.find(c);
    if (sh != staticHolders.end()) {
        RemoveFromWorld(*sh->second);
        ForgetStatic(*sh->second);
        staticHolders.erase(sh);
    }
    StopListening(cs);
    std::erase(colliderOrder, &cs);
    listsStale = true;
    c->state_ = nullptr;
    colliders.erase(it);
}

// Captures the rest pose at once, from the poses at this moment. The constraint itself is built by
// BuildJoint in the next Prepare, when the bodies are sure to have been set up.
void World::AddJoint(Joint* j) {
    if (joints.count(j)) return;
    auto js = std::make_unique<JointState>();
    js->joint = j;
    js->world = this;
    js->serial = nextSerial++;
    j->state_ = js.get();
    CaptureRest(*js);
    jointOrder.push_back(js.get());
    joints[j] = std::move(js);
}

void World::RemoveJoint(Joint* j) {
    auto it = joints.find(j);
    if (it == joints.end()) return;
    // Bullet and both bodies must forget the joint before its state is freed by the erase.
    DropConstraint(*it->second);
    std::erase(jointOrder, it->second.get());
    j->state_ = nullptr;
    joints.erase(it);
}

// The rest pose comes from the transforms, which are current even for objects moved by code since
// the last step.
void World::CaptureRest(JointState& js) {
    Joint* j = js.joint;
    Transform& own = j->transform();
    Rigidbody* conn = j->connectedBody();
    Quat connRot = conn ? conn->transform().rotation() : math::Identity();
    // The owner's rotation seen from the connected body. With the owner turned 90 degrees and the
    // connected body 30 degrees about the same axis, the rest rotation is 60 degrees.
    js.restRelRot = glm::normalize(glm::conjugate(connRot) * own.rotation());
    // Overwrites the public field with the point where the anchor lies now. With the owner at
    // (5,0,0), anchor (1,0,0) and the connected body at (2,0,0), all unrotated and unscaled, the
    // world point is (6,0,0) and connectedAnchor becomes (4,0,0).
    if (j->autoConfigureConnectedAnchor) {
        Vec3 world = own.TransformPoint(j->anchor);
        j->connectedAnchor = conn ? conn->transform().InverseTransformPoint(world) : world;
    }
    // Lets BuildJoint tell a joint tied to the world from one whose connected body has since been
    // destroyed: both have a null connectedBody.
    js.builtFor = conn;
    js.dirty = true;
}

// ---------------------------------------------------------------- transform moves

void World::TransformMoved(Transform& t) {
    if (allMoved) return;
    // A transform read by game code between steps may be named again at each write: past a bound the
    // list gives way to taking every collider as moved.
    if (moved.size() >= 4 * heard.size() + 64) {
        allMoved = true;
        moved.clear();
        return;
    }
    moved.push_back(&t);
}

void World::TransformGone(Transform& t) {
    auto it = heard.find(&t);
    if (it == heard.end()) return;
    for (ColliderState* cs : it->second) {
        cs->heardOn = nullptr;
        cs->poseMoved = true;
    }
    heard.erase(it);
}

void World::Listen(ColliderState& cs) {
    Transform& t = cs.collider->transform();
    cs.poseMoved = true;
    if (t.listener() && t.listener() != this) {
        cs.polled = true;
        polled.push_back(&cs);
        return;
    }
    t.SetListener(this);
    heard[&t].push_back(&cs);
    cs.heardOn = &t;
    moved.push_back(&t);  // placed (and listened to again) at the next step
}

void World::StopListening(ColliderState& cs) {
    if (cs.polled) {
        std::erase(polled, &cs);
        cs.polled = false;
    }
    if (!cs.heardOn) return;
    auto it = heard.find(cs.heardOn);
    if (it != heard.end()) {
        std::erase(it->second, &cs);
        if (it->second.empty()) {
            cs.heardOn->SetListener(nullptr);
            heard.erase(it);
        }
    }
    cs.heardOn = nullptr;
}

void World::TakeMoved() {
    movedHolders.clear();
    movedTriggers.clear();
    auto mark = [&](ColliderState* cs) {
        cs->poseMoved = true;
        movedTriggers.push_back(cs);
        BodyState* h = cs->holder;
        if (h && !h->rb && !h->syncQueued) {
            h->syncQueued = true;
            movedHolders.push_back(h);
        }
    };
    if (allMoved) {
        allMoved = false;
        moved.clear();
        for (auto& [t, list] : heard) {
            t->version();  // read: its next move is told again
            for (ColliderState* cs : list) mark(cs);
        }
    } else {
        for (Transform* t : moved) {
            auto it = heard.find(t);
            if (it == heard.end()) continue;
            t->version();
            for (ColliderState* cs : it->second) mark(cs);
        }
        moved.clear();
    }
    for (ColliderState* cs : polled) mark(cs);
    // The static holders in the order of the map they live in, as a walk of all of them would go.
    std::sort(movedHolders.begin(), movedHolders.end(),
              [](const BodyState* a, const BodyState* b) { return std::less<Collider*>()(a->staticOf, b->staticOf); });
}

// ---------------------------------------------------------------- step

void World::Prepare(float dt, bool forStep) {
    if (forStep) SleepStatics();
    if (membershipDirty) ResolveMembership();
    TakeMoved();
    RefreshColliders();
    if (holdersDirty) {
        holdersDirty = false;
        for (BodyState* bs : bodyOrder)
            if (bs->dirty) RebuildBody(*bs);
        for (auto& [c, bs] : staticHolders)
            if (bs->dirty) RebuildBody(*bs);
    }
    const bool allTriggers = listsStale;
    if (listsStale) {
        // Flat lists, in the map's and the colliders' order.
        listsStale = false;
        staticList.clear();
        for (auto& [c, bs] : staticHolders) staticList.push_back(bs.get());
        triggerList.clear();
        bodyTriggers.clear();
        for (ColliderState* cs : colliderOrder) {
            if (!cs->triggerObject) continue;
            triggerList.push_back(cs);
            if (cs->holder && (cs->holder->rb || cs->holder->body)) bodyTriggers.push_back(cs);
        }
    }
    // A static holder follows its transform only when that moved (the others' versions are the ones
    // they were synced at).
    for (BodyState* bs : movedHolders) {
        bs->syncQueued = false;
        SyncFromTransform(*bs);
    }
    for (BodyState* bs : bodyOrder) {
        ApplySettings(*bs);
        SyncFromTransform(*bs);
        Rigidbody& rb = *bs->rb;
        btRigidBody* b = bs->body.get();
        if (!b) continue;
        if (rb.moveTarget_ || rb.moveRotTarget_) {
            btTransform x = b->getWorldTransform();
            if (rb.moveTarget_) x.setOrigin(ToBt(rb.movePosition_));
            if (rb.moveRotTarget_) x.setRotation(ToBt(rb.moveRotation_));
            b->setWorldTransform(x);
            if (!bs->kinematic) b->setInterpolationWorldTransform(x);
            b->activate(true);
            rb.moveTarget_ = rb.moveRotTarget_ = false;
        }
        if (!forStep || bs->kinematic) continue;
        if (rb.sleepRequest_) {
            rb.sleepRequest_ = false;
            b->setLinearVelocity(btVector3(0, 0, 0));
            b->setAngularVelocity(btVector3(0, 0, 0));
            b->setActivationState(ISLAND_SLEEPING);
        }
        bool pushed =
            rb.force_ != Vec3(0.0f) || rb.torque_ != Vec3(0.0f) || rb.deltaV_ != Vec3(0.0f) || rb.deltaW_ != Vec3(0.0f);
        if (pushed) {
            b->activate(true);
            b->applyCentralForce(ToBt(rb.force_));
            b->applyTorque(ToBt(rb.torque_));
            b->setLinearVelocity(b->getLinearVelocity() + ToBt(rb.deltaV_) * b->getLinearFactor());
            b->setAngularVelocity(b->getAngularVelocity() + ToBt(rb.deltaW_) * b->getAngularFactor());
            rb.force_ = rb.torque_ = rb.deltaV_ = rb.deltaW_ = Vec3(0.0f);
        }
        if (b->isActive()) {
            btScalar kl = btScalar(1) / (btScalar(1) + std::max(rb.drag, 0.0f) * dt);
            btScalar ka = btScalar(1) / (btScalar(1) + std::max(rb.angularDrag, 0.0f) * dt);
            b->setLinearVelocity(b->getLinearVelocity() * kl);
            b->setAngularVelocity(b->getAngularVelocity() * ka);
        }
    }
    for (JointState* js : jointOrder) BuildJoint(*js, dt);
    // Triggers follow their holder. One on a body is placed every step. A static one (a zone by the
    // line) sleeps: Bullet leaves its bounds alone, and it is still tested against every awake body.
    // It is placed, and awake for one step so that resting bodies find it too, only when it enters
    // the world or its transform (or one above it) moved.
    // Visited: every trigger on a body, and of the static ones those moved or awake, in collider order
    // (every trigger once the lists were made again).
    const std::vector<ColliderState*>* triggers = &triggerList;
    if (!allTriggers) {
        triggerScratch.clear();
        auto add = [&](ColliderState* cs) {
            if (cs->triggerQueued || !cs->triggerObject || !cs->holder || cs->holder->rb || cs->holder->body) return;
            cs->triggerQueued = true;
            triggerScratch.push_back(cs);
        };
        for (ColliderState* cs : movedTriggers) add(cs);
        for (ColliderState* cs : awakeTriggers) add(cs);
        auto bySerial = [](const ColliderState* a, const ColliderState* b) { return a->serial < b->serial; };
        std::sort(triggerScratch.begin(), triggerScratch.end(), bySerial);
        for (ColliderState* cs : triggerScratch) cs->triggerQueued = false;
        triggerWork.clear();
        std::merge(bodyTriggers.begin(), bodyTriggers.end(), triggerScratch.begin(), triggerScratch.end(),
                   std::back_inserter(triggerWork), bySerial);
        triggers = &triggerWork;
    }
    awakeTriggers.clear();
    for (ColliderState* cs : *triggers) {
        if (!cs->triggerObject || !cs->holder) continue;
        BodyState& h = *cs->holder;
        btCollisionObject& o = *cs->triggerObject;
        if (h.rb || h.body) {
            o.setWorldTransform(HolderTransform(h));
            SetTriggerInWorld(*cs, true);
            continue;
        }
        const std::uint64_t v = h.owner->transform().version();
        if (cs->triggerInWorld && v == cs->triggerPlacedVersion) {
            if (cs->triggerAwake) {
                o.forceActivationState(ISLAND_SLEEPING);
                cs->triggerAwake = false;
            }
            continue;
        }
        o.setWorldTransform(HolderTransform(h));
        if (cs->triggerInWorld) dynamics->updateSingleAabb(&o);
        SetTriggerInWorld(*cs, true);
        o.forceActivationState(ACTIVE_TAG);
        cs->triggerPlacedVersion = v;
        cs->triggerAwake = true;
        awakeTriggers.push_back(cs);
    }
}

void World::Step(float dt) {
    Prepare(dt, true);
    for (BodyState* bs : bodyOrder) {
        if (!bs->body) continue;
        bs->preStepVelocity = FromBt(bs->body->getLinearVelocity());
        bs->preStepAngular = FromBt(bs->body->getAngularVelocity());
    }
    dynamics->stepSimulation(dt, 0, dt);
    ++stepIndex;

    // Joints Bullet switched off went over their break threshold.
    for (JointState* js : jointOrder) {
        if (js->constraint && !js->constraint->isEnabled()) {
            DropConstraint(*js);
            js->joint->broken_ = true;
            pendingBreaks.emplace_back(js->joint->shared_from_this(), js->joint->breakForce);
        }
    }
    // Bodies -> transforms.
    for (BodyState* bs : bodyOrder) {
        btRigidBody* b = bs->body.get();
        if (!b || !bs->inWorld) continue;
        if (!bs->kinematic && !b->isActive()) continue;
        const btTransform& x = b->getWorldTransform();
        Transform& t = bs->owner->transform();
        t.SetPositionAndRotation(FromBt(x.getOrigin()), FromBt(x.getRotation()));
        bs->syncedVersion = t.version();
    }
    GatherContacts();
}

}  // namespace engine::physics_detail
