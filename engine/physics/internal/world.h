// Inside of the physics module: the Bullet world and the records that tie components to Bullet
// objects.
#pragma once

#ifndef KORVANE_INTERNAL_ENGINE_PHYSICS
#error "engine/physics/internal/ is private to engine_physics; include engine/physics/physics.h"
#endif

#include <BulletDynamics/ConstraintSolver/btGeneric6DofSpring2Constraint.h>
#include <btBulletCollisionCommon.h>
#include <btBulletDynamicsCommon.h>

#include <map>
#include <memory>
#include <set>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "engine/physics/physics.h"

namespace engine::physics_detail {

inline btVector3 ToBt(const Vec3& v) { return btVector3(v.x, v.y, v.z); }
inline Vec3 FromBt(const btVector3& v) { return Vec3(v.x(), v.y(), v.z()); }
inline btQuaternion ToBt(const Quat& q) { return btQuaternion(q.x, q.y, q.z, q.w); }
inline Quat FromBt(const btQuaternion& q) { return Quat(q.w(), q.x(), q.y(), q.z()); }
inline btTransform ToBt(const Vec3& p, const Quat& q) { return btTransform(ToBt(q), ToBt(p)); }

// Bullet user indices that tell a body's collision object from a trigger's.
constexpr int kBodyTag = 1;
constexpr int kTriggerTag = 2;

inline Vec3 LossyScaleOf(const Transform& t) { return t.lossyScale(); }

enum class ShapeKind { None, Box, Sphere, Capsule, Mesh, ConvexMesh };

// Everything a collider's Bullet shape is built from; a change of any of it rebuilds the shape.
struct ShapeDesc {
    ShapeKind kind = ShapeKind::None;
    Vec3 a{0.0f};  // box size, sphere/capsule (radius, height, direction)
    Vec3 center{0.0f};
    Vec3 relPos{0.0f};  // collider object relative to its holder's frame
    Quat relRot = math::Identity();
    Vec3 scale{1.0f};
    const Mesh* mesh = nullptr;
    std::uint64_t meshVersion = 0;
    bool trigger = false;
    int layer = 0;
    bool operator==(const ShapeDesc& o) const;
};

struct BodyState;

// A mesh shape's triangles: every vertex baked into the holder's frame once and the triangles by
// index, in arrays exactly as long as the mesh needs (Bullet's own btTriangleMesh stores three
// vertices per triangle, in arrays that grow by doubling). A mesh that sits in the holder's frame as
// it is (no offset, turn or scale: every track piece) is read in place instead: baking would copy it
// unchanged, and the largest level's track colliders would hold a second 3.5 MB of the same numbers.
struct MeshTriangles {
    std::vector<btScalar> vertices;  // x, y, z
    std::vector<int> indices;
    std::unique_ptr<btTriangleIndexVertexArray> array;
    // The mesh read in place (kept alive by this), and where its arrays were when the shape was made.
    std::shared_ptr<const Mesh> shared;
    const Vec3* sharedVertices = nullptr;
    size_t sharedVertexCount = 0;
    const std::uint32_t* sharedIndices = nullptr;
    size_t sharedIndexCount = 0;
    // False once the mesh's arrays moved, shrank or were released since: Bullet must not read them
    // again, so the shape is made anew before the next step or query (even without a version change).
    bool SharedArraysInPlace() const {
        return !shared || (shared->vertices.data() == sharedVertices && shared->vertices.size() == sharedVertexCount &&
                           shared->indices.data() == sharedIndices && shared->indices.size() == sharedIndexCount);
    }
};

struct ColliderState {
    Collider* collider = nullptr;
    std::uint64_t serial = 0;
    World* world = nullptr;
    BodyState* holder = nullptr;  // the body whose frame carries this collider
    ShapeDesc desc;
    bool built = false;
    // What the last description was taken from: a collider's type never changes, and its pose in the
    // holder's frame only changes when a transform from it up to the root does (or the holder does).
    ShapeKind kind = ShapeKind::None;
    bool kindKnown = false;
    std::uint64_t poseVersion = 0;
    const BodyState* poseHolder = nullptr;
    // What the pose in the holder's frame was worked out from besides the local poses: the newest local
    // version on the way up to the holder, and the holder's world scale. When only the holder (or one
    // above it) moved, both are as they were and so is the pose.
    std::uint64_t poseChain = 0;
    Vec3 poseHolderScale{1.0f};
    // The transform this collider's moves are heard from (null: not listened to), and whether one of
    // them came since the pose was last described (or the collider is not built, or has a new holder).
    // A collider whose transform has another listener is polled: taken as moved every step, as every
    // collider once was.
    Transform* heardOn = nullptr;
    bool polled = false;
    bool poseMoved = true;
    bool triggerQueued = false;  // in this step's list of static triggers to place or put to sleep
    int layer = 0;
    std::unique_ptr<btCollisionShape> shape;   // the child shape (null: no shape)
    std::unique_ptr<MeshTriangles> triangles;  // mesh data of a mesh shape
    btTransform childTransform = btTransform::getIdentity();
    // Triggers live apart from their body, as a no-response object with the shape as the only child.
    std::unique_ptr<btCompoundShape> triggerCompound;
    std::unique_ptr<btCollisionObject> triggerObject;
    bool triggerInWorld = false;
    // A static trigger: the holder's transform version it was last placed at, and whether it is awake
    // for the step after that.
    std::uint64_t triggerPlacedVersion = 0;
    bool triggerAwake = false;
};

struct BodyState {
    World* world = nullptr;
    Rigidbody* rb = nullptr;      // null: a holder for one static collider
    GameObject* owner = nullptr;  // the object whose transform is the body frame
    std::uint64_t serial = 0;
    std::vector<ColliderState*> solids;  // in collider serial order
    std::vector<ColliderState*> triggers;
    std::unique_ptr<btCompoundShape> compound;
    std::unique_ptr<btRigidBody> body;
    bool inWorld = false;
    bool dirty = true;  // compound or mass needs rebuilding
    std::uint64_t syncedVersion = 0;
    // Applied settings, to see changes.
    float mass = -1.0f;
    bool kinematic = false;
    bool useGravity = true;
    RigidbodyConstraints constraints = RigidbodyConstraints::None;
    Vec3 gravity{0.0f};
    Vec3 preStepVelocity{0.0f}, preStepAngular{0.0f};
    std::vector<JointState*> joints;  // joints that use this body
    long long awakeFor = -1;          // a static body: the step it is awake for (-1: asleep)
    Collider* staticOf = nullptr;     // a static holder: its collider (the key of World::staticHolders)
    bool syncQueued = false;          // a static holder in this step's list of moved ones
};

inline bool IsDynamic(const BodyState* bs) { return bs && bs->rb && !bs->kinematic; }

struct JointState {
    Joint* joint = nullptr;
    World* world = nullptr;
    std::uint64_t serial = 0;
    // Rest pose: the owner's rotation relative to the connected body (or the world).
    Quat restRelRot = math::Identity();
    Rigidbody* builtFor = nullptr;  // connected body the constraint was made with
    BodyState* a = nullptr;
    BodyState* b = nullptr;
    std::unique_ptr<btGeneric6DofSpring2Constraint> constraint;
    bool dirty = true;
    bool builtSwap = false, builtCollide = false;
    // Signature of the settings the constraint was built from.
    std::vector<float> built;
    ConfigurableJoint* configurable = nullptr;  // the joint as a configurable one (found once)
    bool kindKnown = false;
};

// One pair of colliders in contact (or overlapping, for triggers) after a step.
struct PairKey {
    std::uint64_t a, b;  // serials, a < b
    bool operator<(const PairKey& o) const { return a != o.a ? a < o.a : b < o.b; }
};

struct PairRecord {
    bool trigger = false;
    // Strong references keep both sides readable until their exit has been delivered.
    std::shared_ptr<Component> colA, colB;
    std::shared_ptr<GameObject> objA, objB;
    std::vector<ContactPoint> points;  // seen from side A (normals towards A)
    Vec3 relVelAB{0.0f};               // velocity of B minus velocity of A
    int stamp = 0;
};

enum class EventKind { TriggerEnter, TriggerStay, TriggerExit, CollisionEnter, CollisionExit };

struct Event {
    EventKind kind;
    PairRecord rec;
};

// The world listens to the transforms its colliders sit on (TransformListener), so a step visits
// the pose of only those that moved, or that have a transform moved above them, since the last one.
struct World final : TransformListener {
    explicit World(PhysicsSystem* sys);
    ~World();
    World(const World&) = delete;
    World& operator=(const World&) = delete;

    PhysicsSystem* system;
    std::unique_ptr<btDefaultCollisionConfiguration> config;
    std::unique_ptr<btCollisionDispatcher> dispatcher;
    std::unique_ptr<btDbvtBroadphase> broadphase;
    std::unique_ptr<btSequentialImpulseConstraintSolver> solver;
    std::unique_ptr<btDiscreteDynamicsWorld> dynamics;
    std::unique_ptr<btOverlapFilterCallback> filter;

    std::map<Rigidbody*, std::unique_ptr<BodyState>> bodies;  // by component
    std::vector<BodyState*> bodyOrder;                        // creation order
    std::map<Collider*, std::unique_ptr<ColliderState>> colliders;
    std::vector<ColliderState*> colliderOrder;
    std::map<Collider*, std::unique_ptr<BodyState>> staticHolders;  // per static solid collider
    std::map<Joint*, std::unique_ptr<JointState>> joints;
    std::vector<JointState*> jointOrder;
    bool membershipDirty = true;
    bool holdersDirty = true;  // some body or static holder may need rebuilding
    // The static holders and the colliders with a trigger object, made again from the map and the
    // collider order (listsStale) before a step walks them after a change.
    std::vector<BodyState*> staticList;
    std::vector<ColliderState*> triggerList;
    std::vector<ColliderState*> bodyTriggers;  // of triggerList, those on a body: placed every step
    bool listsStale = true;

    // Moves heard since the last Prepare. A transform is told once until it is read again, and may be
    // named again after that, or after it is gone (the map has it no longer then: skipped unread).
    std::unordered_map<Transform*, std::vector<ColliderState*>> heard;  // colliders by transform
    std::vector<Transform*> moved;
    bool allMoved = false;   // so many moves since the last step that every collider is taken as moved
    int movedColliders = 0;  // colliders taken as moved by the last Prepare
    std::vector<ColliderState*> polled;
    // Scratch of one Prepare: the static holders and static triggers whose transform moved, the static
    // triggers to put to sleep again (awake for the one step after they were placed), the triggers
    // visited.
    std::vector<BodyState*> movedHolders;
    std::vector<ColliderState*> movedTriggers, awakeTriggers, triggerScratch, triggerWork;

    void TransformMoved(Transform& t) override;
    void TransformGone(Transform& t) override;
    void Listen(ColliderState& cs);
    void StopListening(ColliderState& cs);
    // Marks the colliders whose transform moved, and gathers their static holders and triggers.
    void TakeMoved();

    std::unordered_set<std::uint64_t> ignoredPairs;  // hashed serial pairs
    std::map<PairKey, PairRecord> pairs;
    std::vector<PairRecord> pendingExits;
    std::vector<Event> events;  // of the last step, delivered by Deliver
    // Buffers of the contact diff and delivery, kept from step to step so a steady step allocates
    // nothing: map nodes of pairs that ended (holding no references), the diff's lists, and the list
    // being delivered (a delivery started from inside a callback uses its own).
    std::vector<std::map<PairKey, PairRecord>::node_type> spareNodes;
    std::vector<PairRecord> exitScratch;
    std::vector<Event> enterScratch, stayScratch, delivering;
    std::vector<std::shared_ptr<Component>> receiverScratch;
    bool inDelivery = false;
    std::vector<std::pair<std::shared_ptr<Component>, float>> pendingBreaks;
    int stamp = 0;
    std::uint64_t nextSerial = 1;
    long long stepIndex = 0;               // steps taken
    std::vector<BodyState*> awakeStatics;  // static bodies awake for a step (WakeStatic)

    // Registration from the components.
    void AddBody(Rigidbody* rb);
    void RemoveBody(Rigidbody* rb);
    void AddCollider(Collider* c);
    void RemoveCollider(Collider* c);
    void AddJoint(Joint* j);
    void RemoveJoint(Joint* j);
    void CaptureRest(JointState& js);
    void DetachAll();

    // Step parts.
    void Prepare(float dt, bool forStep);
    void Step(float dt);
    // The pairs touching after the step, diffed against the last step into `events`.
    void GatherContacts();
    void Deliver();

    BodyState* BodyOf(Rigidbody* rb) const;
    void ResolveMembership();
    // Every collider whose transform moved, whose holder changed or whose fields (which game code
    // writes directly) no longer give its shape, in collider order.
    void RefreshColliders();
    void RefreshCollider(ColliderState& cs);
    static bool FieldsMatch(const ColliderState& cs);
    bool BuildShape(ColliderState& cs);
    // The mesh a mesh collider is built from, as it is held (the collider's own, else its filter's).
    static std::shared_ptr<Mesh> MeshOf(const MeshCollider& c);
    void RebuildBody(BodyState& bs);
    void AddToWorld(BodyState& bs);
    void RemoveFromWorld(BodyState& bs);
    void SetTriggerInWorld(ColliderState& cs, bool on);
    void SyncFromTransform(BodyState& bs);
    void WakeStatic(BodyState& bs);
    void SleepStatics();
    void ForgetStatic(BodyState& bs);
    void ApplySettings(BodyState& bs);
    void BuildJoint(JointState& js, float dt);
    void DropConstraint(JointState& js);
    void EndPairsOf(ColliderState& cs);
    void CleanPairs(BodyState* bs);
    void CleanPairsOfCollider(ColliderState& cs);
    btTransform HolderTransform(const BodyState& bs) const;

    static std::uint64_t PairHash(std::uint64_t a, std::uint64_t b);
    bool ShouldCollide(const ColliderState& a, const ColliderState& b) const;
};

}  // namespace engine::physics_detail
