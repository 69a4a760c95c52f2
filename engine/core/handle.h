// Weak handles, the only references kept between objects and components across frames.
#pragma once

#include <cstddef>
#include <memory>
#include <utility>

#include "engine/core/log.h"

namespace engine {

// A weak reference to a GameObject, a Component or a Transform. Reads as empty once the target is gone.
template <class T>
class Handle {
public:
    Handle() = default;
    Handle(std::nullptr_t) {}
    Handle(T* p);  // defined in game_object.h, which has the full types
    explicit Handle(std::weak_ptr<T> w) : ref_(std::move(w)) {}

    T* Get() const {
        auto s = ref_.lock();
        return s.get();
    }
    T* operator->() const {
        T* p = Get();
        KR_ASSERT(p, "dereferencing an empty handle");
        return p;
    }
    T& operator*() const { return *operator->(); }
    explicit operator bool() const { return !ref_.expired(); }
    bool operator==(const Handle& o) const { return Get() == o.Get(); }
    bool operator==(std::nullptr_t) const { return ref_.expired(); }
    bool operator==(const T* p) const { return Get() == p; }
    void Reset() { ref_.reset(); }

private:
    std::weak_ptr<T> ref_;
};

}  // namespace engine
