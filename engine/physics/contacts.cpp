// Contacts: the pairs touching after a step, diffed against the step before into trigger and
// collision events, and their delivery to the components on both sides.
#include <algorithm>

#include "world.h"

namespace engine::physics_detail {

namespace {

// Collision pairs closer than this count as touching (Bullet keeps points a little apart).
constexpr float kContactOffset = 0.01f;

// Finds the collider behind a contact through the user pointer of the compound's child shape. An
// object whose shape isn't a compound gives null, and its contacts are skipped.
ColliderState* ChildCollider(const btCollisionObject* obj, int index) {
    const btCollisionShape* s = obj->getCollisionShape();
    if (!s || !s->isCompound()) return nullptr;
    auto* compound = static_cast<const btCompoundShape*>(s);
    int n = compound->getNumChildShapes();
    if (n == 0) return nullptr;
    if (index < 0 || index >= n) {
        // An index out of range is unambiguous only with a single child: -1 of one child means
        // child 0, but -1 of three gives null.
        if (n != 1) return nullptr;
        index = 0;
    }
    return static_cast<ColliderState*>(compound->getChildShape(index)->getUserPointer());
}

}  // namespace

// Ends a collider's pairs outside a step. The records move to pendingExits, where their shared
// pointers keep both sides alive until GatherContacts turns them into exit events.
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
    // Frees the cached contacts of the body's pairs, so the next step tests them anew. Bullet
    // skips pairs in which both sides sleep, hence the waking below.
    dynamics->getPairCache()->cleanProxyFromPairs(bs->body->getBroadphaseHandle(), dispatcher.get());
    if (bs->rb) bs->body->activate(true);
    else WakeStatic(*bs);
}

// A trigger object has its own broadphase proxy, so it is cleaned apart from the holder's body.
// Cleaning the holder also covers the pairs of its other solids.
void World::CleanPairsOfCollider(ColliderState& cs) {
    if (cs.triggerObject && cs.triggerInWorld && cs.triggerObject->getBroadphaseHandle())
        dynamics->getPairCache()->cleanProxyFromPairs(cs.triggerObject->getBroadphaseHandle(), dispatcher.get());
    CleanPairs(cs.holder);
}

void World::GatherContacts() {
    // Pairs in contact now, from the manifolds of this step.
    ++stamp;
    // Sorted by key, so events come out in order of serial and not in the order Bullet lists its
    // manifolds.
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
            // Triggers need real overlap: at a distance of 0.005 two solids touch but a trigger
            // doesn't.
            if (pt.getDistance() > (trig ? 0.0f : kContactOffset)) continue;
            // Two solids that are both not dynamic give no collision events, while triggers among
            // them still count.
            if (!trig && !IsDynamic(c0->holder) && !IsDynamic(c1->holder)) continue;
            // The lower serial becomes A, so a pair has one key whichever way round Bullet reports
            // it: serials 7 and 3 give the key {3, 7}.
            bool flip = c0->serial > c1->serial;
            ColliderState* A = flip ? c1 : c0;
            ColliderState* B = flip ? c0 : c1;
            PairKey key{A->serial, B->serial};
            auto it = now.find(key);
            const bool fresh = it == now.end();
            if (fresh) {
                // Reuses a map node of an earlier step instead of allocating; an extracted node is
                // the one place where a map key may be changed.
                if (!spareNodes.empty()) {
                    auto node = std::move(spareNodes.back());
                    spareNodes.pop_back();
                    node.key() = key;
                    it = now.insert(std::move(node)).position;
                } else {
                    it = now.try_emplace(key).first;
                }
            }
            PairRecord& r = it->second;
            if (fresh) {
                // A reused node may hold old values, so every field is set here.
                r.points.clear();
                r.relVelAB = Vec3(0.0f);
                r.trigger = trig;
                r.colA = A->collider->shared_from_this();
                r.colB = B->collider->shared_from_this();
                r.objA = A->collider->gameObject().shared_from_this();
                r.objB = B->collider->gameObject().shared_from_this();
                r.stamp = stamp;
            }
            // Trigger pairs need no points or velocity, only the fact that they touch.
            if (trig) continue;
            ContactPoint cp;
            Vec3 pa = FromBt(pt.getPositionWorldOnA()), pb = FromBt(pt.getPositionWorldOnB());
            cp.point = (pa + pb) * 0.5f;
            Vec3 nB = FromBt(pt.m_normalWorldOnB);  // points from body1 towards body0
            // Turned so that it points towards A in either case; CollisionFor turns it round for
            // B.
            cp.normal = flip ? -nB : nB;
            cp.separation = pt.getDistance();
            cp.thisCollider = A->collider;
            cp.otherCollider = B->collider;
            // Taken once per pair, at its first point, and from the velocities before the step,
            // because the solver has already changed the current ones.
            if (r.points.empty()) {
                auto vel = [&](BodyState* h) {
                    if (!h->rb) return Vec3(0.0f);
                    Vec3 com = FromBt(h->body->getWorldTransform().getOrigin());
                    return h->preStepVelocity + glm::cross(h->preStepAngular, cp.point - com);
                };
                // B as seen from A: with A static and B falling at 3, this is (0, -3, 0), and B is
                // later told (0, 3, 0).
                r.relVelAB = vel(B->holder) - vel(A->holder);
            }
            r.points.push_back(cp);
        }
    }
    // Diff against the previous step. Events hold copies: delivery may change the world.
    std::vector<PairRecord>& exits = exitScratch;
    exits.clear();
    for (auto& r : pendingExits) exits.push_back(std::move(r));
    pendingExits.clear();
    // Pairs that are gone give up their records here but keep their keys. The loop over now looks
    // up only keys that still touch, so it doesn't meet an emptied record.
    for (auto& [key, rec] : pairs)
        if (!now.count(key)) exits.push_back(std::move(rec));
    std::vector<Event>& enters = enterScratch;
    std::vector<Event>& stays = stayScratch;
    enters.clear();
    stays.clear();
    for (auto& [key, rec] : now) {
        auto old = pairs.find(key);
        // A collider that became a trigger, or stopped being one, ends the pair as the old kind
        // and begins it as the new.
        if (old != pairs.end() && old->second.trigger != rec.trigger) {
            exits.push_back(std::move(old->second));
            old = pairs.end();
        }
        if (old == pairs.end())
            enters.push_back({rec.trigger ? EventKind::TriggerEnter : EventKind::CollisionEnter, rec});
        else if (rec.trigger) stays.push_back({EventKind::TriggerStay, rec});
    }
    // The last step's nodes are kept for the next step's pairs, emptied of their references.
    constexpr size_t kSpareNodes = 4096;
    while (!pairs.empty()) {
        auto node = pairs.extract(pairs.begin());
        // Past the limit the extracted node is simply freed at the end of this round.
        if (spareNodes.size() >= kSpareNodes) continue;
        PairRecord& r = node.mapped();
        // A spare node must not keep deleted colliders or objects alive. Clearing the points keeps
        // their memory for reuse.
        r.colA.reset();
        r.colB.reset();
        r.objA.reset();
        r.objB.reset();
        r.points.clear();
        spareNodes.push_back(std::move(node));
    }
    // pairs was emptied above, so the swap leaves nothing behind in now.
    pairs.swap(now);
    auto serialOf = [](const std::shared_ptr<Component>& c) { return static_cast<Collider*>(c.get())->serial(); };
    auto before = [&](const PairRecord& x, const PairRecord& y) {
        return PairKey{serialOf(x.colA), serialOf(x.colB)} < PairKey{serialOf(y.colA), serialOf(y.colB)};
    };
    // A step has a handful of exits: an insertion sort keeps their order stable without the
    // scratch buffer std::stable_sort allocates. Many at once (a scene torn down) take the library's.
    constexpr size_t kInsertionSortMax = 32;
    // upper_bound places each record after its equals, so for one pair that ended twice the
    // earlier exit stays first: keys 3, 5, 3 become 3, 3, 5 with the two 3s in their old order.
    if (exits.size() <= kInsertionSortMax) {
        for (auto it = exits.begin(); it != exits.end(); ++it)
            std::rotate(std::upper_bound(exits.begin(), it, *it, before), it, it + 1);
    } else {
        std::stable_sort(exits.begin(), exits.end(), before);
    }
    events.clear();
    // The calls below fix the order of delivery: trigger enter, stay and exit, then collision
    // enter and exit, each in order of serial.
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
    exits.clear();
    enters.clear();
    stays.clear();
}

namespace {

// Checked at delivery, not when the contact was found, since earlier callbacks may have destroyed
// or deactivated the object. The other side of the pair still gets its event.
bool Receives(const Collider& c, const GameObject& g) {
    return !c.destroyed() && !g.destroyed() && g.activeInHierarchy();
}

// The collider's object first, then its body's object when that is another one.
void ReceiversOf(Collider& c, std::vector<std::shared_ptr<Component>>& out) {
    // Shared pointers are copied so that callbacks may add or remove components without upsetting
    // the loop in Deliver.
    out.clear();
    GameObject& g = c.gameObject();
    if (!Receives(c, g)) return;
    for (const auto& comp : g.components()) out.push_back(comp);
    Rigidbody* rb = c.attachedRigidbody();
    if (rb && &rb->gameObject() != &g)
        for (const auto& comp : rb->gameObject().components()) out.push_back(comp);
}

Collision CollisionFor(Collider& other, const std::vector<ContactPoint>& pts, bool mirrored, const Vec3& relVel) {
    Collision c;
    c.collider = &other;
    c.rigidbody = other.attachedRigidbody();
    c.gameObject = &other.gameObject();
    c.relativeVelocity = relVel;
    c.contacts = pts;
    // Records are kept from A's view, so for B the normals are negated and the colliders swapped;
    // the receiver then finds itself in thisCollider.
    if (mirrored)
        for (auto& p : c.contacts) {
            p.normal = -p.normal;
            std::swap(p.thisCollider, p.otherCollider);
        }
    return c;
}

}  // namespace

void World::Deliver() {
    // Callbacks may step the world and deliver again: only the outermost delivery uses the kept buffers.
    const bool outer = !inDelivery;
    std::vector<Event> ownList;
    std::vector<std::shared_ptr<Component>> ownReceivers;
    std::vector<Event>& list = outer ? delivering : ownList;
    std::vector<std::shared_ptr<Component>>& receivers = outer ? receiverScratch : ownReceivers;
    list.clear();
    // Empties events before the first callback, so a nested delivery doesn't send the same ones
    // again.
    list.swap(events);
    inDelivery = true;
    for (Event& e : list) {
        auto* a = static_cast<Collider*>(e.rec.colA.get());
        auto* b = static_cast<Collider*>(e.rec.colB.get());
        // Side 0 tells A about B and side 1 tells B about A. Receivers are gathered anew for each,
        // as the first side's callbacks may have changed the second.
        for (int side = 0; side < 2; ++side) {
            Collider& self = side == 0 ? *a : *b;
            Collider& other = side == 0 ? *b : *a;
            ReceiversOf(self, receivers);
            if (receivers.empty()) continue;
            Collision col;
            if (e.kind == EventKind::CollisionEnter || e.kind == EventKind::CollisionExit)
                col = CollisionFor(other, e.rec.points, side == 1, side == 0 ? e.rec.relVelAB : -e.rec.relVelAB);
            for (auto& comp : receivers) {
                // An earlier callback for this same event may have destroyed it.
                if (comp->destroyed()) continue;
                switch (e.kind) {
                    case EventKind::TriggerEnter: comp->OnTriggerEnter(other); break;
                    case EventKind::TriggerStay: comp->OnTriggerStay(other); break;
                    case EventKind::TriggerExit: comp->OnTriggerExit(other); break;
                    case EventKind::CollisionEnter: comp->OnCollisionEnter(col); break;
                    case EventKind::CollisionExit: comp->OnCollisionExit(col); break;
                }
            }
            receivers.clear();
        }
    }
    list.clear();  // lets go of the references the events held
    // If a nested delivery cleared the flag, the next nested one would take over the buffers the
    // outermost loop is still reading.
    if (outer) inDelivery = false;
    // Joint-break notices, then the broken joints go.
    auto breaks = std::move(pendingBreaks);
    // Breaks reported during the callbacks below collect in the emptied list and wait for the next
    // delivery.
    pendingBreaks.clear();
    for (auto& [joint, force] : breaks) {
        GameObject& g = joint->gameObject();
        if (g.destroyed()) continue;
        // A copy, since OnJointBreak may change the object's components.
        auto comps = g.components();
        for (auto& comp : comps)
            if (!comp->destroyed()) comp->OnJointBreak(force);
        // The joint goes only after every component has been told, the joint itself included.
        GameObject::Destroy(joint.get());
    }
}

}  // namespace engine::physics_detail
