// Component: the base of every behaviour on an object, with its lifecycle, contact callbacks,
// delayed calls, routines and messages by operation name.
#pragma once

#include <string>
#include <vector>

#include "engine/core/handle.h"
#include "engine/core/routine.h"
#include "engine/reflect/reflect.h"

namespace engine {

class GameObject;
class Transform;
class Engine;
class Collider;    // engine/physics
struct Collision;  // engine/physics

class Component : public std::enable_shared_from_this<Component> {
public:
    Component() = default;
    virtual ~Component() = default;
    Component(const Component&) = delete;
    Component& operator=(const Component&) = delete;

    // Lifecycle, called by the engine in its fixed order.
    virtual void Awake() {}
    virtual void OnEnable() {}
    virtual void Start() {}
    // The empty defaults tell the engine a type has nothing to do there, so it stops visiting it.
    virtual void FixedUpdate() { idle_[kFixedPass] = true; }
    virtual void Update() { idle_[kUpdatePass] = true; }
    virtual void LateUpdate() { idle_[kLatePass] = true; }
    virtual void OnDisable() {}
    virtual void OnDestroy() {}
    // Contacts (engine/physics delivers these after each step).
    virtual void OnTriggerEnter(Collider& other) { (void)other; }
    virtual void OnTriggerStay(Collider& other) { (void)other; }
    virtual void OnTriggerExit(Collider& other) { (void)other; }
    virtual void OnCollisionEnter(const Collision& c) { (void)c; }
    virtual void OnCollisionExit(const Collision& c) { (void)c; }
    virtual void OnJointBreak(float breakForce) { (void)breakForce; }

    GameObject& gameObject() const { return *owner_; }
    Transform& transform() const;
    const std::string& name() const;
    bool enabled() const { return enabled_; }
    void SetEnabled(bool on);
    bool isActiveAndEnabled() const;
    bool destroyed() const { return destroyed_; }
    // The registered type of this component (null for types that never registered).
    const TypeInfo* typeInfo() const { return typeInfo_; }
    std::string typeName() const;

    // Delayed call of a registered operation of this component, in scaled time.
    void Invoke(const std::string& operation, float delay);
    void InvokeRepeating(const std::string& operation, float delay, float rate);
    void CancelInvoke();
    void CancelInvoke(const std::string& operation);
    bool IsInvoking(const std::string& operation) const;
    bool IsInvoking() const;

    RoutineId StartRoutine(Routine routine);
    void StopRoutine(RoutineId id);
    void StopAllRoutines();
    bool IsRoutineRunning(RoutineId id) const;

    // Messages to the own object (all its components) or to the object and every descendant.
    void SendMessage(const std::string& operation, const Value& arg = {}) const;
    void BroadcastMessage(const std::string& operation, const Value& arg = {}) const;

    template <class T>
    T* GetComponent() const;
    template <class T>
    T* GetComponentInChildren(bool includeInactive = false) const;
    template <class T>
    T* GetComponentInParent(bool includeInactive = false) const;
    template <class T>
    std::vector<T*> GetComponentsInChildren(bool includeInactive = false) const;

    Handle<Component> handle() { return Handle<Component>(weak_from_this()); }

private:
    friend class GameObject;
    friend class Engine;
    // The three per-frame passes, each with its own dispatch list in the engine.
    static constexpr int kFixedPass = 0, kUpdatePass = 1, kLatePass = 2, kPasses = 3;
    GameObject* owner_ = nullptr;
    const TypeInfo* typeInfo_ = nullptr;
    bool enabled_ = true;
    bool awoken_ = false;
    bool started_ = false;
    bool enabledCalled_ = false;  // OnEnable ran and OnDisable has not yet
    bool destroyed_ = false;
    int slot_ = -1;                               // index in the engine's list of all components
    bool idle_[kPasses] = {false, false, false};  // the pass reached the empty default
    int passSlot_[kPasses] = {-1, -1, -1};        // index in each pass's list, -1 when off it
};

}  // namespace engine
