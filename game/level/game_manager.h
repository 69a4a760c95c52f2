// The level controller. Only the part the track system reads and writes lives here so far.
#pragma once

#include <memory>

#include "engine/core/core.h"

// A strong reference to the last object of a kind that registered itself: it keeps the object (not its
// scene) alive, so the object's own fields stay readable after its scene is gone. Reads like a Handle.
template <class T>
class LastInstance {
public:
    T* Get() const { return p_.get(); }
    T* operator->() const {
        KR_ASSERT(p_, "no instance has registered yet");
        return p_.get();
    }
    T& operator*() const { return *operator->(); }
    explicit operator bool() const { return p_ != nullptr; }
    bool operator==(std::nullptr_t) const { return p_ == nullptr; }
    bool operator==(const T* p) const { return p_.get() == p; }
    void Set(T* c) { p_ = c ? std::static_pointer_cast<T>(c->shared_from_this()) : nullptr; }
    void Reset() { p_.reset(); }

private:
    std::shared_ptr<T> p_;
};

class GameManager : public engine::Component {
public:
    // The last controller that woke; it stays readable after its scene is gone.
    static inline LastInstance<GameManager> instance;

    bool Braking = false;  // true while the brake button is held
    int TrainSpeed = 0;    // displayed speed, written by the lead cart every physics step

    void Awake() override;
};
