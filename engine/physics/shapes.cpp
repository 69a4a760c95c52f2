// Collider shapes: what a collider is built from, the Bullet shape made of it, and rebuilding it
// (or only its filtering) when that changes.
#include <algorithm>
#include <cmath>
#include <type_traits>

#include "world.h"

namespace engine::physics_detail {

// Gathers a collider's live fields and local transforms into a ShapeDesc, compares it with the one
// last built and does the least work that brings Bullet in line. World::Prepare calls
// RefreshColliders once moved transforms are marked and before dirty holders are rebuilt.
// RefreshCollider fills the description through DescribeFields and DescribePose, stores it in
// cs.desc, and BuildShape then works from that. A rebuilt collider ends in its holder's solids or
// triggers, or in neither if it has no shape, and the holder is marked dirty. Equality is exact,
// floats included, so whatever a shape depends on has to take part in it.
bool ShapeDesc::operator==(const ShapeDesc& o) const {
    return kind == o.kind && a == o.a && center == o.center && relPos == o.relPos && relRot == o.relRot &&
           scale == o.scale && mesh == o.mesh && meshVersion == o.meshVersion && trigger == o.trigger &&
           layer == o.layer;
}

namespace {
// Convexity is not decided here: a MeshCollider gives Mesh, and DescribeFields picks between the
// two mesh kinds on each read.
ShapeKind KindOf(Collider* c) {
    if (dynamic_cast<BoxCollider*>(c)) return ShapeKind::Box;
    if (dynamic_cast<SphereCollider*>(c)) return ShapeKind::Sphere;
    if (dynamic_cast<CapsuleCollider*>(c)) return ShapeKind::Capsule;
    if (dynamic_cast<MeshCollider*>(c)) return ShapeKind::Mesh;
    return ShapeKind::None;
}

// The collider's own fields (cheap: read every step).
void DescribeFields(ColliderState& cs, ShapeDesc& d) {
    Collider* c = cs.collider;
    // An object's type cannot change, so the chain of dynamic_casts runs once per collider and the
    // static_casts below rely on its result.
    if (!cs.kindKnown) {
        cs.kind = KindOf(c);
        cs.kindKnown = true;
    }
    d.trigger = c->isTrigger;
    d.layer = c->gameObject().layer();
    d.kind = cs.kind;
    // d arrives as a copy of the last description, so fields this kind does not use get fixed
    // values and cannot cause a difference.
    d.a = Vec3(0.0f);
    d.center = Vec3(0.0f);
    d.mesh = nullptr;
    d.meshVersion = 0;
    switch (cs.kind) {
        case ShapeKind::Box: {
            auto* b = static_cast<BoxCollider*>(c);
            d.a = b->size;
            d.center = b->center;
            break;
        }
        case ShapeKind::Sphere: {
            auto* s = static_cast<SphereCollider*>(c);
            d.a = Vec3(s->radius, 0, 0);
            d.center = s->center;
            break;
        }
        case ShapeKind::Capsule: {
            auto* k = static_cast<CapsuleCollider*>(c);
            // The axis is clamped as an integer: a huge value would not survive the trip through a float.
            d.a = Vec3(k->radius, k->height, static_cast<float>(std::clamp(k->direction, 0, 2)));
            d.center = k->center;
            break;
        }
        case ShapeKind::Mesh:
        case ShapeKind::ConvexMesh: {
            auto* m = static_cast<MeshCollider*>(c);
            // Only d.kind follows the convex flag; cs.kind stays Mesh, so switching the flag shows
            // up as a changed description.
            d.kind = m->convex ? ShapeKind::ConvexMesh : ShapeKind::Mesh;
            d.mesh = m->sharedMesh();
            // The version stands beside the pointer so that a new version of the same mesh also
            // counts as a change.
            d.meshVersion = d.mesh ? d.mesh->version() : 0;
            break;
        }
        case ShapeKind::None: break;
    }
}

// The newest local version from the collider up to its holder (the holder's own left out).
std::uint64_t ChainVersion(const ColliderState& cs) {
    const Transform* top = &cs.holder->owner->transform();
    std::uint64_t v = 0;
    // With local versions 5, 9 and 7 on the way up the result is 9; a collider on the holder
    // itself gives 0, as the loop never runs.
    for (const Transform* t = &cs.collider->transform(); t && t != top; t = t->parent())
        v = std::max(v, t->localVersion());
    return v;
}

// Pose in the holder's frame from local transforms, so it stays bit-stable while nothing moves locally.
void DescribePose(ColliderState& cs, ShapeDesc& d) {
    const Transform* top = &cs.holder->owner->transform();
    Vec3 p(0.0f), s(1.0f);
    Quat r = math::Identity();
    const Transform* t = &cs.collider->transform();
    // Each turn carries the pose one parent up. With no rotation, a collider at (1,0,0) under a
    // parent at (0,3,0) with scale 2 gives p = (1,0,0), then (2,3,0).
    for (; t && t != top; t = t->parent()) {
        p = t->localPosition() + t->localRotation() * (t->localScale() * p);
        r = t->localRotation() * r;
        s = t->localScale() * s;
    }
    // The holder's Bullet transform has no scale, so its world scale is worked into the offset and
    // the size here.
    Vec3 hs = LossyScaleOf(*top);
    d.relPos = p * hs;
    d.relRot = r;
    d.scale = s * hs;
    // Kept with the holder's scale so that RefreshCollider can tell a body that merely moved from
    // a changed local pose.
    cs.poseChain = ChainVersion(cs);
    cs.poseHolderScale = hs;
}
}  // namespace

// The collider's own mesh wins over the MeshFilter's. The result is a shared_ptr so that
// BuildShape can hold on to the mesh whose arrays it lends to Bullet.
std::shared_ptr<Mesh> World::MeshOf(const MeshCollider& c) {
    if (c.sharedMesh_) return c.sharedMesh_;
    if (auto* f = c.GetComponent<MeshFilter>()) return f->sharedMeshPtr();
    return nullptr;
}

bool World::BuildShape(ColliderState& cs) {
    const ShapeDesc& d = cs.desc;
    // The shape goes before the triangles, because a btBvhTriangleMeshShape keeps a raw pointer to
    // the array inside them.
    cs.shape.reset();
    cs.triangles.reset();
    // Sizes use the absolute scale, while the centre keeps the sign: centre (0.5,0,0) with scale
    // (-2,1,1) lands at x = -1 before rotation and offset.
    Vec3 sc = glm::abs(d.scale);
    btTransform child(ToBt(d.relRot), ToBt(d.relPos + d.relRot * (d.center * d.scale)));
    switch (d.kind) {
        case ShapeKind::Box: {
            // Bullet takes half extents: size (2,4,0) at scale 1 gives (1,2,0.0001), the floor
            // keeping a flat box from having no thickness.
            Vec3 half = glm::max(glm::abs(d.a) * sc * 0.5f, Vec3(1e-4f));
            auto box = std::make_unique<btBoxShape>(ToBt(half));
            // The margin lies inside the half extents, so it has to shrink with a thin box: a
            // smallest half extent of 0.1 gives 0.02 instead of 0.04.
            box->setMargin(std::min(0.04f, 0.2f * std::min(half.x, std::min(half.y, half.z))));
            cs.shape = std::move(box);
            break;
        }
        case ShapeKind::Sphere: {
            // A sphere cannot be stretched, so the largest axis scale counts: radius 0.5 at scale
            // (1,3,2) gives 1.5.
            float r = std::max(std::fabs(d.a.x) * std::max(sc.x, std::max(sc.y, sc.z)), 1e-4f);
            cs.shape = std::make_unique<btSphereShape>(r);
            break;
        }
        case ShapeKind::Capsule: {
            int dir = std::clamp(static_cast<int>(d.a.z), 0, 2);
            float along = sc[dir];
            // The two axes across the capsule, found by wrapping round: direction 1 takes axes 2
            // and 0.
            float across = std::max(sc[(dir + 1) % 3], sc[(dir + 2) % 3]);
            float r = std::max(std::fabs(d.a.x) * across, 1e-4f);
            // Bullet's height is the straight part between the cap centres, while a.y is the full
            // height. Height 2 with radius 0.5 leaves 1; height 0.5 leaves 0, a plain sphere.
            float cyl = std::max(std::fabs(d.a.y) * along - 2.0f * r, 0.0f);
            if (dir == 0) cs.shape = std::make_unique<btCapsuleShapeX>(r, cyl);
            else if (dir == 1) cs.shape = std::make_unique<btCapsuleShape>(r, cyl);
            else cs.shape = std::make_unique<btCapsuleShapeZ>(r, cyl);
            break;
        }
        case ShapeKind::Mesh:
        case ShapeKind::ConvexMesh: {
            const Mesh* m = d.mesh;
            // Asked before the test for emptiness, so a mesh whose data was released gets a
            // warning, whereas an empty one is passed over silently. Either way cs.shape stays
            // null and the result is false.
            if (m && !m->isReadable()) {
                Log::Warning("MeshCollider on " + cs.collider->gameObject().name() + ": mesh \"" + m->name +
                             "\" has no usable shape: its data was released after upload (keepData is off)");
                break;
            }
            if (!m || m->triangleCount() == 0 || m->vertices.empty()) break;
            std::string why;
            if (!m->IsValid(&why)) {
                Log::Warning("MeshCollider on " + cs.collider->gameObject().name() + ": mesh \"" + m->name +
                             "\" has no usable shape: " + why);
                break;
            }
            // Vertices are baked straight into the holder's frame, which is why the child
            // transform becomes the identity below.
            auto bake = [&](const Vec3& v) { return ToBt(d.relPos + d.relRot * (v * d.scale)); };
            if (d.kind == ShapeKind::ConvexMesh) {
                auto hull = std::make_unique<btConvexHullShape>();
                // Passing false puts off the bounds until all points are in; recalcLocalAabb then
                // works them out once.
                for (const Vec3& v : m->vertices) hull->addPoint(bake(v), false);
                hull->recalcLocalAabb();
                hull->setMargin(0.005f);
                cs.shape = std::move(hull);
            } else {
                // The same triangles, in the same order, as three baked vertices each would give.
                auto tm = std::make_unique<MeshTriangles>();
                // Drops a trailing incomplete triangle: 8 indices give 6.
                const size_t count = m->indices.size() / 3 * 3;
                // Lending the arrays needs an owner of this very mesh. It also needs an identity
                // pose and unit scale, where baking would leave each vertex as it is.
                const std::shared_ptr<Mesh> owned = MeshOf(*static_cast<const MeshCollider*>(cs.collider));
                // Only a mesh that keeps its arrays: one without keepData gives them up after upload.
                const bool asIs = owned.get() == m && m->keepData && d.relPos == Vec3(0.0f) &&
                                  d.relRot == math::Identity() && d.scale == Vec3(1.0f) && count == m->indices.size();
                // Sharing reads the Vec3 array as packed floats, so a double-precision btScalar or
                // a padded Vec3 must stop the build.
                static_assert(std::is_same_v<btScalar, float> && sizeof(Vec3) == 3 * sizeof(float));
                if (asIs) {
                    // Holding the mesh keeps the object alive but does not pin its vectors;
                    // RefreshCollider rebuilds when SharedArraysInPlace returns false.
                    tm->shared = owned;
                    tm->sharedVertices = m->vertices.data();
                    tm->sharedVertexCount = m->vertices.size();
                    tm->sharedIndices = m->indices.data();
                    tm->sharedIndexCount = m->indices.size();
                    // Bullet reads the arrays and never writes them; its interface is not const.
                    tm->array = std::make_unique<btTriangleIndexVertexArray>(
                        int(count / 3), reinterpret_cast<int*>(const_cast<std::uint32_t*>(m->indices.data())),
                        int(3 * sizeof(std::uint32_t)), int(m->vertices.size()),
                        const_cast<btScalar*>(&m->vertices.data()->x), int(sizeof(Vec3)));
                } else {
                    tm->vertices.reserve(m->vertices.size() * 3);
                    for (const Vec3& v : m->vertices) {
                        btVector3 b = bake(v);
                        tm->vertices.insert(tm->vertices.end(), {b.x(), b.y(), b.z()});
                    }
                    tm->indices.assign(m->indices.begin(), m->indices.begin() + std::ptrdiff_t(count));
                    // Made only after both vectors are filled, since it stores raw pointers that
                    // further growth would leave dangling.
                    tm->array = std::make_unique<btTriangleIndexVertexArray>(
                        int(count / 3), tm->indices.data(), int(3 * sizeof(int)), int(m->vertices.size()),
                        tm->vertices.data(), int(3 * sizeof(btScalar)));
                }
                auto shape = std::make_unique<btBvhTriangleMeshShape>(tm->array.get(), true, true);
                shape->setMargin(0.01f);
                cs.shape = std::move(shape);
                // Moving the unique_ptr leaves the MeshTriangles object where it is, so the
                // shape's pointer to the array stays good.
                cs.triangles = std::move(tm);
            }
            child.setIdentity();
            break;
        }
        case ShapeKind::None: break;
    }
    cs.childTransform = child;
    // ChildPairAllowed reads this back as a ColliderState to apply layer and ignored-pair rules; a
    // null pointer there lets the pair through.
    if (cs.shape) cs.shape->setUserPointer(&cs);
    return cs.shape != nullptr;
}

// Whether the collider's own fields still give the description it was built from: the same reads as
// DescribeFields, compared in place. This runs for every collider every step (the fields have no setters
// to tell of a change), inlined: a call would cost a third of the test.
[[gnu::always_inline]] inline bool World::FieldsMatch(const ColliderState& cs) {
    // A field added to DescribeFields has to be compared here too, or its change goes unnoticed
    // until something else triggers a refresh.
    const Collider* c = cs.collider;
    const ShapeDesc& d = cs.desc;
    if (c->isTrigger != d.trigger || c->gameObject().layer() != d.layer) return false;
    // cs.kind means something only after DescribeFields has run. RefreshColliders therefore tests
    // poseMoved first, and RefreshCollider asks only for built colliders.
    switch (cs.kind) {
        case ShapeKind::Box: {
            auto* b = static_cast<const BoxCollider*>(c);
            return b->size == d.a && b->center == d.center;
        }
        case ShapeKind::Sphere: {
            auto* s = static_cast<const SphereCollider*>(c);
            return Vec3(s->radius, 0, 0) == d.a && s->center == d.center;
        }
        case ShapeKind::Capsule: {
            auto* k = static_cast<const CapsuleCollider*>(c);
            return Vec3(k->radius, k->height, static_cast<float>(std::clamp(k->direction, 0, 2))) == d.a &&
                   k->center == d.center;
        }
        case ShapeKind::Mesh:
        case ShapeKind::ConvexMesh: {
            auto* m = static_cast<const MeshCollider*>(c);
            const Mesh* mesh = m->sharedMesh_ ? m->sharedMesh_.get() : m->sharedMesh();
            return (m->convex ? ShapeKind::ConvexMesh : ShapeKind::Mesh) == d.kind && mesh == d.mesh &&
                   (mesh ? mesh->version() : 0) == d.meshVersion;
        }
        case ShapeKind::None: return true;
    }
    return false;
}

void World::RefreshColliders() {
    movedColliders = 0;
    for (ColliderState* cs : colliderOrder) {
        // poseMoved stays set here, so the collider is taken up once it has a holder.
        if (!cs->holder) continue;
        // A collider not built yet, or given another holder, is marked moved too.
        if (!cs->poseMoved && FieldsMatch(*cs) && !(cs->triangles && !cs->triangles->SharedArraysInPlace())) continue;
        // Counts moved poses only, not field changes, and has to be read before RefreshCollider
        // clears the flag.
        movedColliders += cs->poseMoved ? 1 : 0;
        RefreshCollider(*cs);
    }
}

void World::RefreshCollider(ColliderState& cs) {
    cs.poseMoved = false;
    // The pose walk is only needed when a transform on the way up (or the holder) changed.
    const std::uint64_t version = cs.collider->transform().version();
    bool poseCurrent = cs.built && version == cs.poseVersion && cs.holder == cs.poseHolder;
    // A collider on a moving body: the body moved, nothing between it and the collider did.
    if (!poseCurrent && cs.built && cs.holder == cs.poseHolder && ChainVersion(cs) == cs.poseChain &&
        LossyScaleOf(cs.holder->owner->transform()) == cs.poseHolderScale) {
        // Taking over the new version lets the cheap comparison above succeed next time if nothing
        // moves again.
        cs.poseVersion = version;
        poseCurrent = true;
    }
    // Bullet would go on reading the old addresses, so this forces a full rebuild even when the
    // description is unchanged.
    const bool arraysMoved = cs.triangles && !cs.triangles->SharedArraysInPlace();
    if (poseCurrent && !arraysMoved && FieldsMatch(cs)) return;
    // Starting from the old description carries the pose fields over when DescribePose is skipped.
    ShapeDesc d = cs.desc;
    DescribeFields(cs, d);
    if (!poseCurrent) {
        DescribePose(cs, d);
        cs.poseVersion = version;
        cs.poseHolder = cs.holder;
    }
    // Versions can change while the values end up the same, as when a transform is moved and put
    // back.
    if (cs.built && !arraysMoved && d == cs.desc) return;
    bool wasTrigger = cs.built && cs.desc.trigger;
    // Puts the old layer into the new description and compares: a change of layer alone matches, a
    // change of layer and trigger together does not.
    bool onlyLayer = cs.built && !arraysMoved && [&] {
        ShapeDesc x = d;
        x.layer = cs.desc.layer;
        return x == cs.desc;
    }();
    // Done while cs still holds the old description.
    if (cs.built && wasTrigger != d.trigger) EndPairsOf(cs);
    cs.desc = d;
    // ShouldCollide reads cs.layer, so it has to be current before the pairs are cleaned and
    // filtered afresh.
    cs.layer = d.layer;
    // Set even if no shape comes out, so an unusable mesh is not tried, and warned about, again
    // each step until something changes.
    cs.built = true;
    if (onlyLayer) {
        // Same shape: only the filtering changed, so drop the pairs Bullet cached.
        CleanPairsOfCollider(cs);
        return;
    }
    // Teardown runs from the outside in: out of the world, then the object, then the compound it
    // points to, and in BuildShape the shape that compound holds.
    SetTriggerInWorld(cs, false);
    cs.triggerObject.reset();
    cs.triggerCompound.reset();
    listsStale = true;  // the trigger list may gain or lose it
    bool has = BuildShape(cs);
    BodyState& h = *cs.holder;
    // Removed from both lists, as the trigger flag may have changed; without a shape it stays out
    // of both.
    std::erase(h.solids, &cs);
    std::erase(h.triggers, &cs);
    h.dirty = true;
    holdersDirty = true;
    if (!has) return;
    auto bySerial = [](ColliderState* x, ColliderState* y) { return x->serial < y->serial; };
    if (d.trigger) {
        // The one-child compound carries the collider's offset, so the trigger object itself can
        // simply take the holder's transform. False leaves out the child tree, of no use for a
        // single child.
        cs.triggerCompound = std::make_unique<btCompoundShape>(false, 1);
        cs.triggerCompound->addChildShape(cs.childTransform, cs.shape.get());
        cs.triggerObject = std::make_unique<btCollisionObject>();
        cs.triggerObject->setCollisionShape(cs.triggerCompound.get());
        // Contacts are found but push nothing, and the material flag makes Bullet call
        // StampContact for them.
        cs.triggerObject->setCollisionFlags(btCollisionObject::CF_NO_CONTACT_RESPONSE |
                                            btCollisionObject::CF_CUSTOM_MATERIAL_CALLBACK);
        // setActivationState cannot leave this state again, so Prepare uses forceActivationState
        // to put static triggers to sleep.
        cs.triggerObject->setActivationState(DISABLE_DEACTIVATION);
        cs.triggerObject->setUserPointer(&cs);
        // The tag tells HolderOfObject that the user pointer is a ColliderState and not a
        // BodyState, so the two are set together.
        cs.triggerObject->setUserIndex(kTriggerTag);
        cs.triggerObject->setWorldTransform(HolderTransform(h));
        cs.triggerPlacedVersion = 0;
        cs.triggerAwake = false;
        // Inserting by serial keeps the order independent of when a collider was rebuilt: 5 goes
        // between 3 and 8.
        h.triggers.insert(std::upper_bound(h.triggers.begin(), h.triggers.end(), &cs, bySerial), &cs);
    } else {
        h.solids.insert(std::upper_bound(h.solids.begin(), h.solids.end(), &cs, bySerial), &cs);
    }
}

}  // namespace engine::physics_detail
