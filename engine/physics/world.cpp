// The Bullet side of the physics module: building shapes and bodies from components, the step,
// joint constraints and the contact bookkeeping that turns Bullet's manifolds into callbacks.
#include "world.h"

#include <BulletCollision/CollisionDispatch/btCompoundCollisionAlgorithm.h>
#include <BulletCollision/CollisionDispatch/btCompoundCompoundCollisionAlgorithm.h>
#include <BulletCollision/CollisionDispatch/btManifoldResult.h>
#include <BulletCollision/CollisionDispatch/btSimulationIslandManager.h>

#include <algorithm>
#include <cmath>

namespace engine::physics_detail {

namespace {

// Collision pairs closer than this count as touching (Bullet keeps points a little apart).
constexpr float kContactOffset = 0.01f;
constexpr int kBodyTag = 1;
constexpr float kJointErp = 0.9f;
constexpr int kTriggerTag = 2;

ColliderState* ChildCollider(const btCollisionObject* obj, int index) {
    const btCollisionShape* s = obj->getCollisionShape();
    if (!s || !s->isCompound()) return nullptr;
    auto* compound = static_cast<const btCompoundShape*>(s);
    int n = compound->getNumChildShapes();
    if (n == 0) return nullptr;
    if (index < 0 || index >= n) {
        if (n != 1) return nullptr;
        index = 0;
    }
    return static_cast<ColliderState*>(compound->getChildShape(index)->getUserPointer());
}

BodyState* HolderOfObject(const btCollisionObject* obj) {
    if (obj->getUserIndex() == kBodyTag) return static_cast<BodyState*>(obj->getUserPointer());
    if (obj->getUserIndex() == kTriggerTag) return static_cast<ColliderState*>(obj->getUserPointer())->holder;
    return nullptr;
}

bool IsDynamic(const BodyState* bs) { return bs && bs->rb && !bs->kinematic; }

// The compound child a contact belongs to: the wrapper just below the top-level object.
int ChildIndexOf(const btCollisionObjectWrapper* w) {
    if (!w) return -1;
    while (w->m_parent && w->m_parent->m_parent) w = w->m_parent;
    return w->m_parent ? w->m_index : -1;
}

// Contacts remember which compound child they came from (triangle indices overwrite it otherwise).
bool StampContact(btManifoldPoint& cp, const btCollisionObjectWrapper* w0, int, int, const btCollisionObjectWrapper* w1,
                  int, int) {
    cp.m_index0 = ChildIndexOf(w0);
    cp.m_index1 = ChildIndexOf(w1);
    return false;
}

bool ChildPairAllowed(const btCollisionShape* s0, const btCollisionShape* s1) {
    auto* c0 = static_cast<const ColliderState*>(s0->getUserPointer());
    auto* c1 = static_cast<const ColliderState*>(s1->getUserPointer());
    if (!c0 || !c1) return true;
    return c0->world->ShouldCollide(*c0, *c1);
}

btScalar AverageFriction(const btCollisionObject* a, const btCollisionObject* b) {
    return (a->getFriction() + b->getFriction()) * btScalar(0.5);
}

struct PairFilter : btOverlapFilterCallback {
    bool needBroadphaseCollision(btBroadphaseProxy* p0, btBroadphaseProxy* p1) const override {
        auto* o0 = static_cast<btCollisionObject*>(p0->m_clientObject);
        auto* o1 = static_cast<btCollisionObject*>(p1->m_clientObject);
        BodyState* h0 = HolderOfObject(o0);
        BodyState* h1 = HolderOfObject(o1);
        if (!h0 || !h1 || h0 == h1) return false;
        bool t0 = o0->getUserIndex() == kTriggerTag, t1 = o1->getUserIndex() == kTriggerTag;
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
            if (c->isEnabled() && (c->getRigidBodyA().isActive() || c->getRigidBodyB().isActive())) constraints_.push_back(c);
        }
        m_constraintSolver->prepareSolve(static_cast<int>(bodies_.size()), static_cast<int>(manifolds_.size()));
        m_constraintSolver->solveGroup(bodies_.empty() ? nullptr : bodies_.data(), static_cast<int>(bodies_.size()),
                                       manifolds_.empty() ? nullptr : manifolds_.data(), static_cast<int>(manifolds_.size()),
                                       constraints_.empty() ? nullptr : constraints_.data(),
                                       static_cast<int>(constraints_.size()), info, m_debugDrawer, getDispatcher());
        m_constraintSolver->allSolved(info, m_debugDrawer);
    }

private:
    std::vector<btCollisionObject*> bodies_;
    std::vector<btPersistentManifold*> manifolds_;
    std::vector<btTypedConstraint*> constraints_;
};

Vec3 SafeAxis(const Vec3& v, const Vec3& fallback) {
    float l = glm::length(v);
    return l > 1e-6f ? v / l : fallback;
}

btMatrix3x3 JointBasis(const Vec3& axis, const Vec3& secondary) {
    Vec3 x = SafeAxis(axis, Vec3(1, 0, 0));
    Vec3 y = secondary - x * glm::dot(secondary, x);
    if (glm::length(y) < 1e-6f) y = std::fabs(x.y) < 0.9f ? Vec3(0, 1, 0) - x * x.y : Vec3(0, 0, 1) - x * x.z;
    y = glm::normalize(y);
    Vec3 z = glm::cross(x, y);
    return btMatrix3x3(x.x, y.x, z.x, x.y, y.y, z.y, x.z, y.z, z.z);
}

Vec3 LossyScaleOf(const Transform& t) { return t.lossyScale(); }

}  // namespace

bool ShapeDesc::operator==(const ShapeDesc& o) const {
    return kind == o.kind && a == o.a && center == o.center && relPos == o.relPos && relRot == o.relRot &&
           scale == o.scale && mesh == o.mesh && meshVersion == o.meshVersion && trigger == o.trigger &&
           layer == o.layer;
}

World::World(PhysicsSystem* sys) : system(sys) {
    config = std::make_unique<btDefaultCollisionConfiguration>();
    dispatcher = std::make_unique<btCollisionDispatcher>(config.get());
    broadphase = std::make_unique<btDbvtBroadphase>();
    solver = std::make_unique<btSequentialImpulseConstraintSolver>();
    dynamics = std::make_unique<DynamicsWorld>(dispatcher.get(), broadphase.get(), solver.get(), config.get());
    dynamics->setGravity(btVector3(0, 0, 0));  // per body, so the gravity switch works
    filter = std::make_unique<PairFilter>();
    dynamics->getPairCache()->setOverlapFilterCallback(filter.get());
    dynamics->getSolverInfo().m_numIterations = 20;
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
    for (BodyState* bs : bodyOrder) {
        RemoveFromWorld(*bs);
        if (bs->rb) bs->rb->state_ = nullptr;
    }
    for (auto& [c, bs] : staticHolders) RemoveFromWorld(*bs);
    staticHolders.clear();
    bodies.clear();
    bodyOrder.clear();
    colliders.clear();
    colliderOrder.clear();
    pairs.clear();
    pendingExits.clear();
    pendingBreaks.clear();
}

std::uint64_t World::PairHash(std::uint64_t a, std::uint64_t b) {
    if (a > b) std::swap(a, b);
    return (a << 32) ^ b;
}

bool World::ShouldCollide(const ColliderState& a, const ColliderState& b) const {
    if (system->GetIgnoreLayerCollision(a.layer, b.layer)) return false;
    if (!ignoredPairs.empty() && ignoredPairs.count(PairHash(a.serial, b.serial))) return false;
    return true;
}

BodyState* World::BodyOf(Rigidbody* rb) const {
    auto it = bodies.find(rb);
    return it == bodies.end() ? nullptr : it->second.get();
}

// ---------------------------------------------------------------- registration

void World::AddBody(Rigidbody* rb) {
    if (bodies.count(rb)) return;
    auto bs = std::make_unique<BodyState>();
    bs->world = this;
    bs->rb = rb;
    bs->owner = &rb->gameObject();
    bs->serial = nextSerial++;
    rb->state_ = bs.get();
    bodyOrder.push_back(bs.get());
    bodies[rb] = std::move(bs);
    membershipDirty = true;
    for (JointState* js : jointOrder) js->dirty = true;
}

void World::RemoveBody(Rigidbody* rb) {
    auto it = bodies.find(rb);
    if (it == bodies.end()) return;
    BodyState& bs = *it->second;
    if (bs.body) {
        rb->velocity_ = FromBt(bs.body->getLinearVelocity());
        rb->angularVelocity_ = FromBt(bs.body->getAngularVelocity());
    }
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
    for (ColliderState* cs : colliderOrder)
        if (cs->holder == &bs) cs->holder = nullptr;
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
    }
    auto sh = staticHolders.find(c);
    if (sh != staticHolders.end()) {
        RemoveFromWorld(*sh->second);
        staticHolders.erase(sh);
    }
    std::erase(colliderOrder, &cs);
    c->state_ = nullptr;
    colliders.erase(it);
}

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
    js.restRelRot = glm::normalize(glm::conjugate(connRot) * own.rotation());
    if (j->autoConfigureConnectedAnchor) {
        Vec3 world = own.TransformPoint(j->anchor);
        j->connectedAnchor = conn ? conn->transform().InverseTransformPoint(world) : world;
    }
    js.builtFor = conn;
    js.dirty = true;
}

// ---------------------------------------------------------------- shapes and bodies

void World::ResolveMembership() {
    membershipDirty = false;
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
            }
            holder = sh.get();
        } else if (auto sh = staticHolders.find(c); sh != staticHolders.end()) {
            RemoveFromWorld(*sh->second);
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
            holder->dirty = true;
        }
    }
}

namespace {
ShapeDesc Describe(const ColliderState& cs) {
    ShapeDesc d;
    Collider* c = cs.collider;
    d.trigger = c->isTrigger;
    d.layer = c->gameObject().layer();
    if (auto* b = dynamic_cast<BoxCollider*>(c)) {
        d.kind = ShapeKind::Box;
        d.a = b->size;
        d.center = b->center;
    } else if (auto* s = dynamic_cast<SphereCollider*>(c)) {
        d.kind = ShapeKind::Sphere;
        d.a = Vec3(s->radius, 0, 0);
        d.center = s->center;
    } else if (auto* k = dynamic_cast<CapsuleCollider*>(c)) {
        d.kind = ShapeKind::Capsule;
        d.a = Vec3(k->radius, k->height, static_cast<float>(k->direction));
        d.center = k->center;
    } else if (auto* m = dynamic_cast<MeshCollider*>(c)) {
        d.kind = m->convex ? ShapeKind::ConvexMesh : ShapeKind::Mesh;
        d.mesh = m->sharedMesh();
        d.meshVersion = d.mesh ? d.mesh->version() : 0;
    }
    // Pose in the holder's frame from local transforms, so it stays bit-stable while nothing moves locally.
    const Transform* top = &cs.holder->owner->transform();
    Vec3 p(0.0f), s(1.0f);
    Quat r = math::Identity();
    const Transform* t = &c->transform();
    for (; t && t != top; t = t->parent()) {
        p = t->localPosition() + t->localRotation() * (t->localScale() * p);
        r = t->localRotation() * r;
        s = t->localScale() * s;
    }
    Vec3 hs = LossyScaleOf(*top);
    d.relPos = p * hs;
    d.relRot = r;
    d.scale = s * hs;
    return d;
}
}  // namespace

bool World::BuildShape(ColliderState& cs) {
    const ShapeDesc& d = cs.desc;
    cs.shape.reset();
    cs.triangles.reset();
    Vec3 sc = glm::abs(d.scale);
    btTransform child(ToBt(d.relRot), ToBt(d.relPos + d.relRot * (d.center * d.scale)));
    switch (d.kind) {
        case ShapeKind::Box: {
            Vec3 half = glm::max(glm::abs(d.a) * sc * 0.5f, Vec3(1e-4f));
            auto box = std::make_unique<btBoxShape>(ToBt(half));
            box->setMargin(std::min(0.04f, 0.2f * std::min(half.x, std::min(half.y, half.z))));
            cs.shape = std::move(box);
            break;
        }
        case ShapeKind::Sphere: {
            float r = std::max(std::fabs(d.a.x) * std::max(sc.x, std::max(sc.y, sc.z)), 1e-4f);
            cs.shape = std::make_unique<btSphereShape>(r);
            break;
        }
        case ShapeKind::Capsule: {
            int dir = std::clamp(static_cast<int>(d.a.z), 0, 2);
            float along = sc[dir];
            float across = std::max(sc[(dir + 1) % 3], sc[(dir + 2) % 3]);
            float r = std::max(std::fabs(d.a.x) * across, 1e-4f);
            float cyl = std::max(std::fabs(d.a.y) * along - 2.0f * r, 0.0f);
            if (dir == 0) cs.shape = std::make_unique<btCapsuleShapeX>(r, cyl);
            else if (dir == 1) cs.shape = std::make_unique<btCapsuleShape>(r, cyl);
            else cs.shape = std::make_unique<btCapsuleShapeZ>(r, cyl);
            break;
        }
        case ShapeKind::Mesh:
        case ShapeKind::ConvexMesh: {
            const Mesh* m = d.mesh;
            if (!m || m->triangleCount() == 0 || m->vertices.empty()) break;
            std::string why;
            if (!m->IsValid(&why)) {
                Log::Warning("MeshCollider on " + cs.collider->gameObject().name() + ": mesh \"" + m->name +
                             "\" has no usable shape: " + why);
                break;
            }
            auto bake = [&](const Vec3& v) { return ToBt(d.relPos + d.relRot * (v * d.scale)); };
            if (d.kind == ShapeKind::ConvexMesh) {
                auto hull = std::make_unique<btConvexHullShape>();
                for (const Vec3& v : m->vertices) hull->addPoint(bake(v), false);
                hull->recalcLocalAabb();
                hull->setMargin(0.005f);
                cs.shape = std::move(hull);
            } else {
                auto tm = std::make_unique<btTriangleMesh>(true, false);
                for (size_t i = 0; i + 2 < m->indices.size(); i += 3)
                    tm->addTriangle(bake(m->vertices[m->indices[i]]), bake(m->vertices[m->indices[i + 1]]),
                                    bake(m->vertices[m->indices[i + 2]]), false);
                auto shape = std::make_unique<btBvhTriangleMeshShape>(tm.get(), true, true);
                shape->setMargin(0.01f);
                cs.shape = std::move(shape);
                cs.triangles = std::move(tm);
            }
            child.setIdentity();
            break;
        }
        case ShapeKind::None: break;
    }
    cs.childTransform = child;
    if (cs.shape) cs.shape->setUserPointer(&cs);
    return cs.shape != nullptr;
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

void World::RefreshCollider(ColliderState& cs) {
    ShapeDesc d = Describe(cs);
    if (cs.built && d == cs.desc) return;
    bool wasTrigger = cs.built && cs.desc.trigger;
    bool onlyLayer = cs.built && [&] {
        ShapeDesc x = d;
        x.layer = cs.desc.layer;
        return x == cs.desc;
    }();
    if (cs.built && wasTrigger != d.trigger) EndPairsOf(cs);
    cs.desc = d;
    cs.layer = d.layer;
    cs.built = true;
    if (onlyLayer) {
        // Same shape: only the filtering changed, so drop the pairs Bullet cached.
        CleanPairsOfCollider(cs);
        return;
    }
    SetTriggerInWorld(cs, false);
    cs.triggerObject.reset();
    cs.triggerCompound.reset();
    bool has = BuildShape(cs);
    BodyState& h = *cs.holder;
    std::erase(h.solids, &cs);
    std::erase(h.triggers, &cs);
    h.dirty = true;
    if (!has) return;
    auto bySerial = [](ColliderState* x, ColliderState* y) { return x->serial < y->serial; };
    if (d.trigger) {
        cs.triggerCompound = std::make_unique<btCompoundShape>(false, 1);
        cs.triggerCompound->addChildShape(cs.childTransform, cs.shape.get());
        cs.triggerObject = std::make_unique<btCollisionObject>();
        cs.triggerObject->setCollisionShape(cs.triggerCompound.get());
        cs.triggerObject->setCollisionFlags(btCollisionObject::CF_NO_CONTACT_RESPONSE |
                                            btCollisionObject::CF_CUSTOM_MATERIAL_CALLBACK);
        cs.triggerObject->setActivationState(DISABLE_DEACTIVATION);
        cs.triggerObject->setUserPointer(&cs);
        cs.triggerObject->setUserIndex(kTriggerTag);
        cs.triggerObject->setWorldTransform(HolderTransform(h));
        h.triggers.insert(std::upper_bound(h.triggers.begin(), h.triggers.end(), &cs, bySerial), &cs);
    } else {
        h.solids.insert(std::upper_bound(h.solids.begin(), h.solids.end(), &cs, bySerial), &cs);
    }
}

btTransform World::HolderTransform(const BodyState& bs) const {
    if (bs.body) return bs.body->getWorldTransform();
    const Transform& t = bs.owner->transform();
    return ToBt(t.position(), t.rotation());
}

void World::RemoveFromWorld(BodyState& bs) {
    for (JointState* js : bs.joints) DropConstraint(*js), js->dirty = true;
    if (bs.inWorld) dynamics->removeRigidBody(bs.body.get());
    bs.inWorld = false;
}

void World::AddToWorld(BodyState& bs) {
    if (bs.inWorld || !bs.body) return;
    dynamics->addRigidBody(bs.body.get(), btBroadphaseProxy::DefaultFilter, btBroadphaseProxy::AllFilter);
    bs.inWorld = true;
    bs.body->activate(true);
}

void World::RebuildBody(BodyState& bs) {
    bs.dirty = false;
    RemoveFromWorld(bs);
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
        bs.body->setFlags(bs.body->getFlags() | BT_DISABLE_WORLD_GRAVITY);
        bs.body->setCollisionFlags(bs.body->getCollisionFlags() | btCollisionObject::CF_CUSTOM_MATERIAL_CALLBACK);
        bs.body->setSleepingThresholds(0.05f, 0.05f);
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
    float mass = std::max(rb.mass, 1e-7f);
    if (rb.isKinematic != bs.kinematic || mass != bs.mass) {
        bool wasIn = bs.inWorld;
        bool kinChanged = rb.isKinematic != bs.kinematic && bs.mass >= 0.0f;
        if (kinChanged && wasIn) RemoveFromWorld(bs);
        bs.kinematic = rb.isKinematic;
        bs.mass = mass;
        if (rb.isKinematic) {
            b->setMassProps(0, btVector3(0, 0, 0));
            b->setCollisionFlags(b->getCollisionFlags() | btCollisionObject::CF_KINEMATIC_OBJECT);
            b->forceActivationState(DISABLE_DEACTIVATION);
        } else {
            btVector3 inertia(0, 0, 0);
            if (bs.compound && bs.compound->getNumChildShapes() > 0) bs.compound->calculateLocalInertia(mass, inertia);
            else inertia = btVector3(mass / 6.0f, mass / 6.0f, mass / 6.0f);  // a unit cube's
            b->setMassProps(mass, inertia);
            b->setCollisionFlags(b->getCollisionFlags() & ~btCollisionObject::CF_KINEMATIC_OBJECT);
            if (b->getActivationState() == DISABLE_DEACTIVATION) b->forceActivationState(ACTIVE_TAG);
        }
        b->updateInertiaTensor();
        bs.constraints = static_cast<RigidbodyConstraints>(-1);
        if (kinChanged && wasIn) AddToWorld(bs);
    }
    if (rb.constraints != bs.constraints) {
        bs.constraints = rb.constraints;
        auto free = [&](RigidbodyConstraints f) { return HasFlag(rb.constraints, f) ? 0.0f : 1.0f; };
        b->setLinearFactor(btVector3(free(RigidbodyConstraints::FreezePositionX), free(RigidbodyConstraints::FreezePositionY),
                                     free(RigidbodyConstraints::FreezePositionZ)));
        b->setAngularFactor(btVector3(free(RigidbodyConstraints::FreezeRotationX), free(RigidbodyConstraints::FreezeRotationY),
                                      free(RigidbodyConstraints::FreezeRotationZ)));
        b->updateInertiaTensor();
    }
    Vec3 g = rb.useGravity ? system->gravity() : Vec3(0.0f);
    if (g != bs.gravity || rb.useGravity != bs.useGravity) {
        bs.gravity = g;
        bs.useGravity = rb.useGravity;
        b->setGravity(ToBt(g));
        b->activate(true);
    }
}

void World::SyncFromTransform(BodyState& bs) {
    if (!bs.body) return;
    const Transform& t = bs.owner->transform();
    std::uint64_t v = t.version();
    if (v == bs.syncedVersion) return;
    bs.syncedVersion = v;
    btTransform x = ToBt(t.position(), t.rotation());
    bs.body->setWorldTransform(x);
    bs.body->setInterpolationWorldTransform(x);
    if (bs.rb) bs.body->activate(true);
    else if (bs.inWorld) dynamics->updateSingleAabb(bs.body.get());
}

// ---------------------------------------------------------------- joints

void World::DropConstraint(JointState& js) {
    if (!js.constraint) return;
    dynamics->removeConstraint(js.constraint.get());
    js.constraint.reset();
    if (js.a) std::erase(js.a->joints, &js);
    if (js.b) std::erase(js.b->joints, &js);
    js.a = js.b = nullptr;
}

void World::BuildJoint(JointState& js, float dt) {
    Joint* j = js.joint;
    if (j->broken_) return;
    Rigidbody* ownRb = j->GetComponent<Rigidbody>();
    BodyState* a = ownRb ? BodyOf(ownRb) : nullptr;
    Rigidbody* conn = j->connectedBody();
    BodyState* b = conn ? BodyOf(conn) : nullptr;
    // A connected body that was destroyed leaves the joint holding nothing (not the world).
    if (js.builtFor && !conn) {
        DropConstraint(js);
        return;
    }
    if (!a || !a->body || !a->inWorld || (conn && (!b || !b->body || !b->inWorld))) {
        DropConstraint(js);
        return;
    }
    auto* cj = dynamic_cast<ConfigurableJoint*>(j);
    std::vector<float> sig;
    sig.reserve(40);
    auto put = [&](const Vec3& v) { sig.insert(sig.end(), {v.x, v.y, v.z}); };
    put(j->anchor);
    put(j->connectedAnchor);
    sig.push_back(j->breakForce);
    sig.push_back(j->enableCollision ? 1.0f : 0.0f);
    sig.push_back(dt);
    put(LossyScaleOf(j->transform()));
    if (conn) put(LossyScaleOf(conn->transform()));
    if (cj) {
        put(cj->axis);
        put(cj->secondaryAxis);
        for (auto m : {cj->xMotion, cj->yMotion, cj->zMotion, cj->angularXMotion, cj->angularYMotion, cj->angularZMotion})
            sig.push_back(static_cast<float>(m));
        for (const SoftJointLimit* l :
             {&cj->linearLimit, &cj->lowAngularXLimit, &cj->highAngularXLimit, &cj->angularYLimit, &cj->angularZLimit})
            sig.push_back(l->limit);
        sig.push_back(cj->swapBodies ? 1.0f : 0.0f);
    }
    if (js.constraint && js.a == a && js.b == b && sig == js.built && !js.dirty) return;
    js.dirty = false;
    js.built = sig;

    Vec3 ownScale = LossyScaleOf(j->transform());
    btMatrix3x3 basis = cj ? JointBasis(cj->axis, cj->secondaryAxis) : btMatrix3x3::getIdentity();
    btTransform frameA(basis, ToBt(j->anchor * ownScale));
    Vec3 connAnchor = conn ? j->connectedAnchor * LossyScaleOf(conn->transform()) : j->connectedAnchor;
    btTransform frameB(btMatrix3x3(ToBt(js.restRelRot)) * basis, ToBt(connAnchor));
    btRigidBody& bodyA = *a->body;
    btRigidBody& bodyB = b ? *b->body : btTypedConstraint::getFixedBody();
    bool swap = cj && cj->swapBodies;
    // Guides re-capture their rest pose every step: update the constraint in place when its bodies stay.
    bool reuse = js.constraint && js.a == a && js.b == b && js.builtSwap == swap && js.builtCollide == j->enableCollision;
    if (reuse) {
        if (swap) js.constraint->setFrames(frameB, frameA);
        else js.constraint->setFrames(frameA, frameB);
    } else {
        DropConstraint(js);
        if (swap) js.constraint = std::make_unique<btGeneric6DofSpring2Constraint>(bodyB, bodyA, frameB, frameA);
        else js.constraint = std::make_unique<btGeneric6DofSpring2Constraint>(bodyA, bodyB, frameA, frameB);
        js.builtSwap = swap;
        js.builtCollide = j->enableCollision;
    }
    auto* c = js.constraint.get();
    auto linear = [&](int i, ConfigurableJointMotion m) {
        float l = cj ? std::fabs(cj->linearLimit.limit) : 0.0f;
        if (m == ConfigurableJointMotion::Locked) c->setLimit(i, 0, 0);
        else if (m == ConfigurableJointMotion::Limited) c->setLimit(i, -l, l);
        else c->setLimit(i, 1, -1);
    };
    auto angular = [&](int i, ConfigurableJointMotion m, float lo, float hi) {
        if (m == ConfigurableJointMotion::Locked) c->setLimit(3 + i, 0, 0);
        else if (m == ConfigurableJointMotion::Limited) c->setLimit(3 + i, lo * math::kDeg2Rad, hi * math::kDeg2Rad);
        else c->setLimit(3 + i, 1, -1);
    };
    if (cj) {
        linear(0, cj->xMotion);
        linear(1, cj->yMotion);
        linear(2, cj->zMotion);
        angular(0, cj->angularXMotion, cj->lowAngularXLimit.limit, cj->highAngularXLimit.limit);
        angular(1, cj->angularYMotion, -std::fabs(cj->angularYLimit.limit), std::fabs(cj->angularYLimit.limit));
        angular(2, cj->angularZMotion, -std::fabs(cj->angularZLimit.limit), std::fabs(cj->angularZLimit.limit));
    } else {
        for (int i = 0; i < 6; ++i) c->setLimit(i, 0, 0);
    }
    // Locked and limited axes are pulled fully back within one step: guides are moved by teleport
    // every step, and the default partial correction would leave the carts lagging behind them.
    for (int i = 0; i < 6; ++i) {
        c->setParam(BT_CONSTRAINT_STOP_ERP, kJointErp, i);
        c->setParam(BT_CONSTRAINT_STOP_CFM, 0.0f, i);
    }
    // Bullet breaks on the impulse of one step.
    c->setBreakingImpulseThreshold(std::isfinite(j->breakForce) ? std::max(j->breakForce, 0.0f) * dt : SIMD_INFINITY);
    if (!reuse) {
        dynamics->addConstraint(c, !j->enableCollision);
        js.a = a;
        js.b = b;
        a->joints.push_back(&js);
        if (b) b->joints.push_back(&js);
    }
    a->body->activate(true);
    if (b) b->body->activate(true);
}

// ---------------------------------------------------------------- contacts bookkeeping

void World::EndPairsOf(ColliderState& cs) {
    for (auto it = pairs.begin(); it != pairs.end();) {
        if (it->first.a == cs.serial || it->first.b == cs.serial) {
            pendingExits.push_back(std::move(it->second));
            it = pairs.erase(it);
        } else {
            ++it;
        }
    }
}

void World::CleanPairs(BodyState* bs) {
    if (!bs || !bs->inWorld || !bs->body->getBroadphaseHandle()) return;
    dynamics->getPairCache()->cleanProxyFromPairs(bs->body->getBroadphaseHandle(), dispatcher.get());
    bs->body->activate(true);
}

void World::CleanPairsOfCollider(ColliderState& cs) {
    if (cs.triggerObject && cs.triggerInWorld && cs.triggerObject->getBroadphaseHandle())
        dynamics->getPairCache()->cleanProxyFromPairs(cs.triggerObject->getBroadphaseHandle(), dispatcher.get());
    CleanPairs(cs.holder);
}

// ---------------------------------------------------------------- step

void World::Prepare(float dt, bool forStep) {
    if (membershipDirty) ResolveMembership();
    for (ColliderState* cs : colliderOrder)
        if (cs->holder) RefreshCollider(*cs);
    for (BodyState* bs : bodyOrder)
        if (bs->dirty) RebuildBody(*bs);
    for (auto& [c, bs] : staticHolders)
        if (bs->dirty) RebuildBody(*bs);
    for (auto& [c, bs] : staticHolders) SyncFromTransform(*bs);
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
        bool pushed = rb.force_ != Vec3(0.0f) || rb.torque_ != Vec3(0.0f) || rb.deltaV_ != Vec3(0.0f) ||
                      rb.deltaW_ != Vec3(0.0f);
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
    // Triggers follow their holder.
    for (ColliderState* cs : colliderOrder) {
        if (!cs->triggerObject || !cs->holder) continue;
        cs->triggerObject->setWorldTransform(HolderTransform(*cs->holder));
        SetTriggerInWorld(*cs, true);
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

    // Pairs in contact now, from the manifolds of this step.
    ++stamp;
    std::map<PairKey, PairRecord> now;
    int n = dispatcher->getNumManifolds();
    for (int i = 0; i < n; ++i) {
        btPersistentManifold* m = dispatcher->getManifoldByIndexInternal(i);
        int pts = m->getNumContacts();
        if (pts == 0) continue;
        const btCollisionObject* o0 = m->getBody0();
        const btCollisionObject* o1 = m->getBody1();
        for (int k = 0; k < pts; ++k) {
            const btManifoldPoint& pt = m->getContactPoint(k);
            ColliderState* c0 = ChildCollider(o0, pt.m_index0);
            ColliderState* c1 = ChildCollider(o1, pt.m_index1);
            if (!c0 || !c1 || !c0->holder || !c1->holder || c0 == c1) continue;
            bool trig = c0->desc.trigger || c1->desc.trigger;
            if (pt.getDistance() > (trig ? 0.0f : kContactOffset)) continue;
            if (!trig && !IsDynamic(c0->holder) && !IsDynamic(c1->holder)) continue;
            bool flip = c0->serial > c1->serial;
            ColliderState* A = flip ? c1 : c0;
            ColliderState* B = flip ? c0 : c1;
            PairKey key{A->serial, B->serial};
            auto [it, fresh] = now.try_emplace(key);
            PairRecord& r = it->second;
            if (fresh) {
                r.trigger = trig;
                r.colA = A->collider->shared_from_this();
                r.colB = B->collider->shared_from_this();
                r.objA = A->collider->gameObject().shared_from_this();
                r.objB = B->collider->gameObject().shared_from_this();
                r.stamp = stamp;
            }
            if (trig) continue;
            ContactPoint cp;
            Vec3 pa = FromBt(pt.getPositionWorldOnA()), pb = FromBt(pt.getPositionWorldOnB());
            cp.point = (pa + pb) * 0.5f;
            Vec3 nB = FromBt(pt.m_normalWorldOnB);  // points from body1 towards body0
            cp.normal = flip ? -nB : nB;
            cp.separation = pt.getDistance();
            cp.thisCollider = A->collider;
            cp.otherCollider = B->collider;
            if (r.points.empty()) {
                auto vel = [&](BodyState* h) {
                    if (!h->rb) return Vec3(0.0f);
                    Vec3 com = FromBt(h->body->getWorldTransform().getOrigin());
                    return h->preStepVelocity + glm::cross(h->preStepAngular, cp.point - com);
                };
                r.relVelAB = vel(B->holder) - vel(A->holder);
            }
            r.points.push_back(cp);
        }
    }
    // Diff against the previous step. Events hold copies: delivery may change the world.
    std::vector<PairRecord> exits = std::move(pendingExits);
    pendingExits.clear();
    for (auto& [key, rec] : pairs)
        if (!now.count(key)) exits.push_back(std::move(rec));
    std::vector<Event> enters, stays;
    for (auto& [key, rec] : now) {
        auto old = pairs.find(key);
        if (old != pairs.end() && old->second.trigger != rec.trigger) {
            exits.push_back(std::move(old->second));
            old = pairs.end();
        }
        if (old == pairs.end()) enters.push_back({rec.trigger ? EventKind::TriggerEnter : EventKind::CollisionEnter, rec});
        else if (rec.trigger) stays.push_back({EventKind::TriggerStay, rec});
    }
    pairs = std::move(now);
    auto serialOf = [](const std::shared_ptr<Component>& c) { return static_cast<Collider*>(c.get())->serial(); };
    std::stable_sort(exits.begin(), exits.end(), [&](const PairRecord& x, const PairRecord& y) {
        return PairKey{serialOf(x.colA), serialOf(x.colB)} < PairKey{serialOf(y.colA), serialOf(y.colB)};
    });
    events.clear();
    auto take = [&](std::vector<Event>& from, EventKind k) {
        for (auto& e : from)
            if (e.kind == k) events.push_back(std::move(e));
    };
    take(enters, EventKind::TriggerEnter);
    take(stays, EventKind::TriggerStay);
    for (auto& r : exits)
        if (r.trigger) events.push_back({EventKind::TriggerExit, std::move(r)});
    take(enters, EventKind::CollisionEnter);
    for (auto& r : exits)
        if (!r.trigger && r.colA) events.push_back({EventKind::CollisionExit, std::move(r)});
}

namespace {

bool Receives(const Collider& c, const GameObject& g) {
    return !c.destroyed() && !g.destroyed() && g.activeInHierarchy();
}

// The collider's object first, then its body's object when that is another one.
std::vector<std::shared_ptr<Component>> ReceiversOf(Collider& c) {
    std::vector<std::shared_ptr<Component>> out;
    GameObject& g = c.gameObject();
    if (!Receives(c, g)) return out;
    for (const auto& comp : g.components()) out.push_back(comp);
    Rigidbody* rb = c.attachedRigidbody();
    if (rb && &rb->gameObject() != &g)
        for (const auto& comp : rb->gameObject().components()) out.push_back(comp);
    return out;
}

Collision CollisionFor(Collider& other, const std::vector<ContactPoint>& pts, bool mirrored, const Vec3& relVel) {
    Collision c;
    c.collider = &other;
    c.rigidbody = other.attachedRigidbody();
    c.gameObject = &other.gameObject();
    c.relativeVelocity = relVel;
    c.contacts = pts;
    if (mirrored)
        for (auto& p : c.contacts) {
            p.normal = -p.normal;
            std::swap(p.thisCollider, p.otherCollider);
        }
    return c;
}

}  // namespace

void World::Deliver() {
    std::vector<Event> list = std::move(events);
    events.clear();
    for (Event& e : list) {
        auto* a = static_cast<Collider*>(e.rec.colA.get());
        auto* b = static_cast<Collider*>(e.rec.colB.get());
        for (int side = 0; side < 2; ++side) {
            Collider& self = side == 0 ? *a : *b;
            Collider& other = side == 0 ? *b : *a;
            auto receivers = ReceiversOf(self);
            if (receivers.empty()) continue;
            Collision col;
            if (e.kind == EventKind::CollisionEnter || e.kind == EventKind::CollisionExit)
                col = CollisionFor(other, e.rec.points, side == 1, side == 0 ? e.rec.relVelAB : -e.rec.relVelAB);
            for (auto& comp : receivers) {
                if (comp->destroyed()) continue;
                switch (e.kind) {
                    case EventKind::TriggerEnter: comp->OnTriggerEnter(other); break;
                    case EventKind::TriggerStay: comp->OnTriggerStay(other); break;
                    case EventKind::TriggerExit: comp->OnTriggerExit(other); break;
                    case EventKind::CollisionEnter: comp->OnCollisionEnter(col); break;
                    case EventKind::CollisionExit: comp->OnCollisionExit(col); break;
                }
            }
        }
    }
    // Joint-break notices, then the broken joints go.
    auto breaks = std::move(pendingBreaks);
    pendingBreaks.clear();
    for (auto& [joint, force] : breaks) {
        GameObject& g = joint->gameObject();
        if (g.destroyed()) continue;
        auto comps = g.components();
        for (auto& comp : comps)
            if (!comp->destroyed()) comp->OnJointBreak(force);
        GameObject::Destroy(joint.get());
    }
}

}  // namespace engine::physics_detail
