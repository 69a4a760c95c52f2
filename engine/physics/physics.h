// Rigid bodies, colliders, triggers, contacts and joints for game code, on top of Bullet.
// Game code sees only these components and the Physics functions; Bullet stays inside the module.
//
// Frame use: PhysicsSystem runs in the engine's fixed step, after every FixedUpdate. Each step it
// pushes transforms moved by code into their bodies, applies the forces gathered since the last
// step, applies drag, steps the world once by Engine::fixedDeltaTime(), writes body poses back to
// the transforms, then delivers trigger and collision callbacks and joint-break notices.
#pragma once

#include <cstdint>
#include <limits>
#include <memory>
#include <vector>

#include "engine/core/core.h"
#include "engine/core/mesh.h"

namespace engine {

class Rigidbody;
class Collider;
class Joint;
class PhysicsSystem;

namespace physics_detail {
struct BodyState;
struct ColliderState;
struct JointState;
struct World;
}  // namespace physics_detail

constexpr float kInfinity = std::numeric_limits<float>::infinity();

// ---------------------------------------------------------------- contacts

struct ContactPoint {
    Vec3 point{0.0f};         // world position of the contact
    Vec3 normal{0.0f};        // world normal, pointing from the other collider towards this one
    float separation = 0.0f;  // negative when penetrating
    Collider* thisCollider = nullptr;
    Collider* otherCollider = nullptr;
};

// What a component is told about a collision: everything here describes the OTHER side.
// The pointers are valid during the callback only.
struct Collision {
    Collider* collider = nullptr;
    Rigidbody* rigidbody = nullptr;  // the other side's body, null for static colliders
    GameObject* gameObject = nullptr;
    Vec3 relativeVelocity{0.0f};  // other side's velocity minus this side's, at the first contact
    std::vector<ContactPoint> contacts;
    Transform* transform() const;
    int contactCount() const { return static_cast<int>(contacts.size()); }
    const ContactPoint& GetContact(int i) const { return contacts.at(static_cast<size_t>(i)); }
};

struct RaycastHit {
    Vec3 point{0.0f};
    Vec3 normal{0.0f};
    float distance = 0.0f;
    Collider* collider = nullptr;
    Rigidbody* rigidbody = nullptr;
    Transform* transform() const;
};

// ---------------------------------------------------------------- rigid body

enum class ForceMode {
    Force,           // newtons, over the step, scaled by 1 / mass
    Acceleration,    // over the step, mass ignored
    Impulse,         // at once, scaled by 1 / mass
    VelocityChange,  // at once, mass ignored
};

// Bit flags as scene files write them (integers): 2/4/8 freeze X/Y/Z position, 16/32/64 X/Y/Z rotation.
enum class RigidbodyConstraints : int {
    None = 0,
    FreezePositionX = 2,
    FreezePositionY = 4,
    FreezePositionZ = 8,
    FreezeRotationX = 16,
    FreezeRotationY = 32,
    FreezeRotationZ = 64,
    FreezePosition = 14,
    FreezeRotation = 112,
    FreezeAll = 126,
};
inline RigidbodyConstraints operator|(RigidbodyConstraints a, RigidbodyConstraints b) {
    return static_cast<RigidbodyConstraints>(static_cast<int>(a) | static_cast<int>(b));
}
inline RigidbodyConstraints operator&(RigidbodyConstraints a, RigidbodyConstraints b) {
    return static_cast<RigidbodyConstraints>(static_cast<int>(a) & static_cast<int>(b));
}
inline bool HasFlag(RigidbodyConstraints set, RigidbodyConstraints flag) {
    return (static_cast<int>(set) & static_cast<int>(flag)) == static_cast<int>(flag);
}

// A simulated body. Colliders on its object and on descendants (down to the next Rigidbody) are
// its shape. The centre of mass is the object's origin. The plain fields may be changed at any
// time; the next step picks them up.
class Rigidbody : public Component {
public:
    float mass = 1.0f;
    float drag = 0.0f;          // v *= 1 / (1 + drag * dt) every step
    float angularDrag = 0.05f;  // the same for the angular velocity
    bool useGravity = true;
    bool isKinematic = false;  // moved by code only (transform, position, MovePosition)
    RigidbodyConstraints constraints = RigidbodyConstraints::None;

    Rigidbody();
    ~Rigidbody() override;

    Vec3 velocity() const;
    void SetVelocity(const Vec3& v);
    Vec3 angularVelocity() const;  // radians per second, world axes
    void SetAngularVelocity(const Vec3& w);

    // Pose of the body (the transform follows after the step). Setting either teleports the body.
    Vec3 position() const;
    Quat rotation() const;
    void SetPosition(const Vec3& p);
    void SetRotation(const Quat& q);
    // Both at once: the same as SetPosition then SetRotation, with one write of the body's pose.
    void SetPositionAndRotation(const Vec3& p, const Quat& q);
    // Kinematic bodies: reach this pose at the end of the next step, pushing what lies in the way.
    // On a dynamic body these teleport like SetPosition / SetRotation.
    void MovePosition(const Vec3& p);
    void MoveRotation(const Quat& q);

    void AddForce(const Vec3& force, ForceMode mode = ForceMode::Force);
    void AddRelativeForce(const Vec3& force, ForceMode mode = ForceMode::Force);
    void AddForceAtPosition(const Vec3& force, const Vec3& worldPoint, ForceMode mode = ForceMode::Force);
    void AddTorque(const Vec3& torque, ForceMode mode = ForceMode::Force);
    // Velocity of a world point moving with this body.
    Vec3 GetPointVelocity(const Vec3& worldPoint) const;

    void Sleep();
    void WakeUp();
    bool IsSleeping() const;

    bool freezeRotation() const { return HasFlag(constraints, RigidbodyConstraints::FreezeRotation); }
    void SetFreezeRotation(bool on);

    void OnEnable() override;
    void OnDisable() override;
    void OnDestroy() override;

private:
    friend class PhysicsSystem;
    friend struct physics_detail::World;
    physics_detail::BodyState* state_ = nullptr;  // null while not in a world
    // Kept while the body is out of the world, handed to it when it enters.
    Vec3 velocity_{0.0f};
    Vec3 angularVelocity_{0.0f};
    // Gathered since the last step.
    Vec3 force_{0.0f}, torque_{0.0f}, deltaV_{0.0f}, deltaW_{0.0f};
    bool moveTarget_ = false, moveRotTarget_ = false;
    Vec3 movePosition_{0.0f};
    Quat moveRotation_ = math::Identity();
    bool sleepRequest_ = false;
};

// ---------------------------------------------------------------- colliders

// Base of every collider. `enabled` is the component's enabled switch (SetEnabled). The layer is the
// collider's object layer. Changing a field or the trigger switch takes effect at the next step.
class Collider : public Component {
public:
    bool isTrigger = false;

    ~Collider() override;

    // The body this collider belongs to (on its object or the nearest parent), null when static.
    Rigidbody* attachedRigidbody() const;
    // World bounds of the shape as the physics world holds it (empty at the object's position when the
    // collider has no shape or is not in a world).
    Bounds bounds() const;
    // Closest point of the world bounds to p (p itself when inside).
    Vec3 ClosestPointOnBounds(const Vec3& p) const;

    void OnEnable() override;
    void OnDisable() override;
    void OnDestroy() override;

    // A number unique to this collider in this process, in creation order (orders contact delivery).
    std::uint64_t serial() const { return serial_; }

protected:
    Collider();

private:
    friend class PhysicsSystem;
    friend struct physics_detail::World;
    physics_detail::ColliderState* state_ = nullptr;
    std::uint64_t serial_;
};

class BoxCollider : public Collider {
public:
    Vec3 center{0.0f};
    Vec3 size{1.0f};
};

class SphereCollider : public Collider {
public:
    Vec3 center{0.0f};
    float radius = 0.5f;
};

class CapsuleCollider : public Collider {
public:
    Vec3 center{0.0f};
    float radius = 0.5f;
    float height = 2.0f;  // end to end, caps included
    int direction = 1;    // 0 = X, 1 = Y, 2 = Z
};

// A triangle mesh: the mesh assigned in code, otherwise the MeshFilter's mesh of the same object.
// Rebuilt when the mesh changes (Mesh::version). A missing or empty mesh gives no shape.
// Non-convex meshes collide well only on static or kinematic objects; `convex` uses the hull.
class MeshCollider : public Collider {
public:
    bool convex = false;

    Mesh* sharedMesh() const;
    void SetSharedMesh(std::shared_ptr<Mesh> m) { sharedMesh_ = std::move(m); }

private:
    friend struct physics_detail::World;
    std::shared_ptr<Mesh> sharedMesh_;
};

// ---------------------------------------------------------------- joints

// Base of the joints. A joint sits on an object with a Rigidbody and ties it to `connectedBody`
// (none: the fixed world). The bodies' relative pose when the joint is enabled, and again whenever
// the connected body is assigned, is the rest pose. When the force through the joint exceeds
// `breakForce`, the engine removes the joint after the step and calls OnJointBreak(breakForce) on
// every component of the joint's object.
class Joint : public Component {
public:
    float breakForce = kInfinity;
    bool enableCollision = false;              // the two bodies collide with each other
    Vec3 anchor{0.0f};                         // in the owner's local frame
    Vec3 connectedAnchor{0.0f};                // in the connected body's local frame (the world frame for none)
    bool autoConfigureConnectedAnchor = true;  // connectedAnchor follows the anchor at rest-pose capture

    ~Joint() override;

    Rigidbody* connectedBody() const { return connectedBody_.Get(); }
    // Assigning (even the same body again) re-captures the rest pose from the current poses.
    void SetConnectedBody(Rigidbody* body);
    // True once the joint broke (it is being removed).
    bool broken() const { return broken_; }

    void OnEnable() override;
    void OnDisable() override;
    void OnDestroy() override;

protected:
    Joint() = default;

private:
    friend class PhysicsSystem;
    friend struct physics_detail::World;
    friend void RegisterPhysicsTypes();
    Handle<Rigidbody> connectedBody_;
    physics_detail::JointState* state_ = nullptr;
    bool broken_ = false;
};

enum class ConfigurableJointMotion { Locked = 0, Limited = 1, Free = 2 };

// The limit of the Limited axes.
struct SoftJointLimit {
    static constexpr const char* kTypeName = "SoftJointLimit";
    float limit = 0.0f;
    float bounciness = 0.0f;
    float contactDistance = 0.0f;
};

// Six-axis joint. The joint frame on the owner has X = `axis`, Y = `secondaryAxis` (made
// perpendicular), Z = X × Y, at `anchor`; each axis of that frame is locked, limited or free.
// Linear limits are ±linearLimit.limit per limited axis. `swapBodies` makes the connected body
// the first body of the joint (the frame then sits on the connected side).
class ConfigurableJoint : public Joint {
public:
    Vec3 axis{1.0f, 0.0f, 0.0f};
    Vec3 secondaryAxis{0.0f, 1.0f, 0.0f};
    ConfigurableJointMotion xMotion = ConfigurableJointMotion::Free;
    ConfigurableJointMotion yMotion = ConfigurableJointMotion::Free;
    ConfigurableJointMotion zMotion = ConfigurableJointMotion::Free;
    ConfigurableJointMotion angularXMotion = ConfigurableJointMotion::Free;
    ConfigurableJointMotion angularYMotion = ConfigurableJointMotion::Free;
    ConfigurableJointMotion angularZMotion = ConfigurableJointMotion::Free;
    SoftJointLimit linearLimit;
    SoftJointLimit lowAngularXLimit, highAngularXLimit, angularYLimit, angularZLimit;  // degrees
    bool swapBodies = false;

    // Sets all six motions at once (handy for locks and sliders).
    void SetAllMotions(ConfigurableJointMotion m);
};

// Weld: every axis locked at the rest pose.
class FixedJoint : public Joint {};

// ---------------------------------------------------------------- world functions

namespace Physics {
constexpr int kDefaultRaycastLayers = ~(1 << 2);  // everything but layer 2 ("Ignore Raycast")
constexpr int kAllLayers = -1;

Vec3 gravity();
void SetGravity(const Vec3& g);

// Pair switch: the two colliders pass through each other while on. Kept until either is destroyed.
void IgnoreCollision(Collider* a, Collider* b, bool ignore = true);
bool GetIgnoreCollision(Collider* a, Collider* b);
// Layer collision matrix (layers 0..31).
void IgnoreLayerCollision(int layer1, int layer2, bool ignore = true);
bool GetIgnoreLayerCollision(int layer1, int layer2);

// Whether raycasts see trigger colliders (default true).
bool queriesHitTriggers();
void SetQueriesHitTriggers(bool on);

// Nearest hit along the ray within maxDistance on the layers in layerMask. `direction` need not be
// normalised (a zero direction hits nothing).
bool Raycast(const Vec3& origin, const Vec3& direction, RaycastHit& hit, float maxDistance = kInfinity,
             int layerMask = kDefaultRaycastLayers);
bool Raycast(const Vec3& origin, const Vec3& direction, float maxDistance, RaycastHit& hit,
             int layerMask = kDefaultRaycastLayers);
bool Raycast(const Vec3& origin, const Vec3& direction, float maxDistance = kInfinity,
             int layerMask = kDefaultRaycastLayers);
// Every hit, nearest first.
std::vector<RaycastHit> RaycastAll(const Vec3& origin, const Vec3& direction, float maxDistance = kInfinity,
                                   int layerMask = kDefaultRaycastLayers);
}  // namespace Physics

// ---------------------------------------------------------------- system

// The physics world of one engine. Create it after the Engine and before (or after) the scene's
// objects; it adds itself to the engine and removes itself when destroyed.
class PhysicsSystem : public System {
public:
    explicit PhysicsSystem(Engine& engine);
    ~PhysicsSystem() override;
    PhysicsSystem(const PhysicsSystem&) = delete;
    PhysicsSystem& operator=(const PhysicsSystem&) = delete;

    // The system of the current engine, or null.
    static PhysicsSystem* Current();

    void FixedStep() override;
    void OnObjectDestroyed(GameObject& obj) override;
    int order() const override { return 0; }

    // Runs one step outside the engine's loop (benchmarks; tests normally use Engine::Tick).
    void Step(float dt);

    Vec3 gravity() const { return gravity_; }
    void SetGravity(const Vec3& g);
    void IgnoreLayerCollision(int layer1, int layer2, bool ignore);
    bool GetIgnoreLayerCollision(int layer1, int layer2) const;
    void IgnoreCollision(Collider* a, Collider* b, bool ignore);
    bool GetIgnoreCollision(const Collider* a, const Collider* b) const;
    bool queriesHitTriggers() const { return queriesHitTriggers_; }
    void SetQueriesHitTriggers(bool on) { queriesHitTriggers_ = on; }
    std::vector<RaycastHit> RaycastAll(const Vec3& origin, const Vec3& direction, float maxDistance, int layerMask,
                                       bool nearestOnly);

    // Diagnostics for tests and benchmarks.
    int bodyCount() const;
    int jointCount() const;
    int stepCount() const { return steps_; }
    // Colliders the last step (or query) looked at the pose of because their transform, or one above
    // it, moved since the step before (or because they just entered the world).
    int movedColliderCount() const;

    // Module internals (used by the components).
    physics_detail::World& world() { return *world_; }

private:
    Engine* engine_;
    std::unique_ptr<physics_detail::World> world_;
    Vec3 gravity_{0.0f, -9.81f, 0.0f};
    std::uint32_t layerMask_[32];
    bool queriesHitTriggers_ = true;
    int steps_ = 0;
};

// Registers Rigidbody, the colliders, the joints and SoftJointLimit (idempotent).
void RegisterPhysicsTypes();

}  // namespace engine
