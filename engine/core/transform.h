// Transform: an object's place in the hierarchy and its local and world pose.
#pragma once

#include <cstdint>
#include <string_view>
#include <vector>

#include "engine/math/math.h"

namespace engine {

class GameObject;
class Scene;
class Transform;

// Told when a transform it listens to may have moved: at the first write to it, or to a transform
// above it, after its world version was last read (Transform::version, or any world getter). A listener
// that reads the version after each notice so learns of every change, and is told nothing while the
// transform and everything above it stay put. `TransformGone` comes from the transform's destructor.
class TransformListener {
public:
    virtual void TransformMoved(Transform& t) = 0;
    virtual void TransformGone(Transform& t) = 0;

protected:
    ~TransformListener() = default;
};

class Transform {
public:
    explicit Transform(GameObject* owner) : owner_(owner) {}
    ~Transform() {
        if (listener_) listener_->TransformGone(*this);
    }
    Transform(const Transform&) = delete;
    Transform& operator=(const Transform&) = delete;

    GameObject& gameObject() const { return *owner_; }

    Vec3 localPosition() const { return localPosition_; }
    Quat localRotation() const { return localRotation_; }
    Vec3 localScale() const { return localScale_; }
    void SetLocalPosition(const Vec3& p);
    void SetLocalRotation(const Quat& q);
    void SetLocalScale(const Vec3& s);
    Vec3 localEulerAngles() const { return math::ToEuler(localRotation_); }
    void SetLocalEulerAngles(const Vec3& e) { SetLocalRotation(math::FromEuler(e)); }

    Vec3 position() const;
    Quat rotation() const;
    Vec3 lossyScale() const;
    void SetPosition(const Vec3& p);
    void SetRotation(const Quat& q);
    void SetPositionAndRotation(const Vec3& p, const Quat& q);
    Vec3 eulerAngles() const { return math::ToEuler(rotation()); }
    void SetEulerAngles(const Vec3& e) { SetRotation(math::FromEuler(e)); }

    Vec3 forward() const { return rotation() * Vec3(0, 0, 1); }
    Vec3 right() const { return rotation() * Vec3(1, 0, 0); }
    Vec3 up() const { return rotation() * Vec3(0, 1, 0); }

    Mat4 localToWorldMatrix() const;
    Mat4 worldToLocalMatrix() const;
    Vec3 TransformPoint(const Vec3& p) const;
    Vec3 InverseTransformPoint(const Vec3& p) const;
    Vec3 TransformDirection(const Vec3& d) const { return rotation() * d; }
    Vec3 InverseTransformDirection(const Vec3& d) const;
    Vec3 TransformVector(const Vec3& v) const;
    Vec3 InverseTransformVector(const Vec3& v) const;

    void Translate(const Vec3& d, bool worldSpace = false);
    void Rotate(const Vec3& eulerDegrees, bool worldSpace = false);
    void RotateAround(const Vec3& point, const Vec3& axis, float degrees);
    void LookAt(const Vec3& target, const Vec3& up = Vec3(0, 1, 0));

    Transform* parent() const { return parent_; }
    // Keeps the world pose by default, as editors do when an object is dragged onto another.
    void SetParent(Transform* parent, bool worldPositionStays = true);
    Transform* root();
    int childCount() const { return static_cast<int>(children_.size()); }
    Transform* GetChild(int i) const;
    const std::vector<Transform*>& children() const { return children_; }
    // Finds a descendant by a "/"-separated path of names ("Cab/Door").
    Transform* Find(std::string_view path) const;
    int GetSiblingIndex() const;
    void SetSiblingIndex(int index);
    bool IsChildOf(const Transform* other) const;

    // Bumped whenever this transform or an ancestor moves; lets caches (bodies, meshes) see changes.
    std::uint64_t version() const;
    // Bumped when this transform's own local pose or its parent is set, not when one above it moves.
    // Versions come from one counter, so a newer one is larger than every version given before it.
    std::uint64_t localVersion() const { return version_; }

    // One listener at a time (the physics world of the object's engine); null to stop listening.
    TransformListener* listener() const { return listener_; }
    void SetListener(TransformListener* l) { listener_ = l; }

private:
    friend class GameObject;
    friend class Engine;
    // Every write of the local pose or of the parent ends here: a new version for this transform, and
    // the world values of it and everything below it to be worked out again on their next read.
    void Touch();
    void Invalidate();
    static void SetSceneOf(GameObject& g, Scene* s);
    GameObject* owner_;
    Transform* parent_ = nullptr;
    std::vector<Transform*> children_;
    Vec3 localPosition_{0.0f};
    Quat localRotation_ = math::Identity();
    Vec3 localScale_{1.0f};
    std::uint64_t version_ = 1;
    TransformListener* listener_ = nullptr;

    // World values as last read, kept with the world version they were worked out at. `stale_` means
    // `worldVersion_` must be worked out again; a stale transform's descendants are all stale too, so
    // a write stops at the first stale one below it, and a read after no change costs a compare.
    enum : std::uint8_t { kHasPosition = 1, kHasRotation = 2, kHasScale = 4 };
    mutable bool stale_ = true;
    mutable std::uint8_t cached_ = 0;
    mutable std::uint64_t worldVersion_ = 0;
    mutable std::uint64_t cachedAt_ = 0;
    mutable Vec3 position_{0.0f};
    mutable Quat rotation_ = math::Identity();
    mutable Vec3 lossyScale_{1.0f};
    // Which of the cached world values hold for the current world version (emptied when it moved on).
    std::uint8_t& Cached() const;
};

}  // namespace engine
