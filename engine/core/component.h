// Component: the base of every behaviour on an object, with its lifecycle, contact callbacks,
// delayed calls, routines and messages by operation name.
#pragma once

#include <cstdint>
#include <string>
#include <type_traits>
#include <typeinfo>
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

// dynamic_cast<T*>(c) for a live component, remembered per most-derived type: the type alone decides
// whether a component is a T, so each type pays for one real cast (a walk of its bases with a string
// compare per step) and later lookups on any component of that type find the answer in a small table.
template <class T>
T* ComponentCast(Component* c) {
    if (!c) return nullptr;
    if constexpr (std::is_base_of_v<T, Component>) {
        return c;
    } else {
        struct Entry {
            const std::type_info* type = nullptr;
            bool is = false;
        };
        // Open addressing on the type_info's address; grown to keep it at most half full.
        thread_local std::vector<Entry> table(16);
        thread_local std::size_t used = 0;
        const std::type_info* type = &typeid(*c);
        const std::size_t mask = table.size() - 1;
        std::size_t i = (reinterpret_cast<std::uintptr_t>(type) >> 4) & mask;
        while (table[i].type && table[i].type != type) i = (i + 1) & mask;
        bool is;
        if (table[i].type) {
            is = table[i].is;
        } else {
            is = dynamic_cast<T*>(c) != nullptr;
            if (2 * (used + 1) > table.size()) {
                std::vector<Entry> old(table.size() * 2);
                old.swap(table);
                const std::size_t m = table.size() - 1;
                for (const Entry& e : old) {
                    if (!e.type) continue;
                    std::size_t j = (reinterpret_cast<std::uintptr_t>(e.type) >> 4) & m;
                    while (table[j].type) j = (j + 1) & m;
                    table[j] = e;
                }
                i = (reinterpret_cast<std::uintptr_t>(type) >> 4) & m;
                while (table[i].type) i = (i + 1) & m;
            }
            table[i] = Entry{type, is};
            ++used;
        }
        if (!is) return nullptr;
        // A T that derives from Component is reached with a fixed offset; an interface beside it
        // (PointerHandler) needs the real cross cast.
        if constexpr (std::is_base_of_v<Component, T>) return static_cast<T*>(c);
        else return dynamic_cast<T*>(c);
    }
}

}  // namespace engine
