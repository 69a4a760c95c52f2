// A pose (position and rotation) with the small algebra the track system works in. Poses are plain
// values; where several owners must see the same instance (a piece's end, a curve's last sample)
// they share a SimpleTransformRef, and an empty ref is the "absent" pose.
#pragma once

#include <memory>
#include <string>

#include "engine/core/core.h"

namespace Korvane::Track {

using engine::Quat;
using engine::Vec3;

class SimpleTransform {
public:
    Vec3 position{0.0f};
    Quat rotation = engine::math::Identity();

    SimpleTransform() = default;
    // An all-zero rotation is stored as the identity.
    SimpleTransform(const Vec3& position, const Quat& rotation);
    SimpleTransform(const SimpleTransform& other) = default;
    SimpleTransform& operator=(const SimpleTransform& other) = default;
    // The object's world pose.
    explicit SimpleTransform(const engine::GameObject& obj);
    explicit SimpleTransform(const engine::Transform& t);

    // Shared at start-up; read it, never change it.
    static const SimpleTransform identity;

    SimpleTransform Clone() const { return *this; }
    // Clears NaN / infinite positions and NaN or zero rotations, then normalises the rotation.
    SimpleTransform& MakeValid();
    void ApplyTo(engine::GameObject& obj) const;
    void ApplyTo(engine::Transform& t) const;
    void SetIdentity();
    // Turns the pose 180 degrees about its own up axis.
    SimpleTransform& AboutFace();
    SimpleTransform AboutFaced() const;
    SimpleTransform& Scale(const Vec3& v);
    SimpleTransform Scaled(const Vec3& v) const;

    Vec3 forward() const { return rotation * Vec3(0, 0, 1); }
    Vec3 backward() const { return rotation * Vec3(0, 0, -1); }
    Vec3 up() const { return rotation * Vec3(0, 1, 0); }
    Vec3 down() const { return rotation * Vec3(0, -1, 0); }
    Vec3 right() const { return rotation * Vec3(1, 0, 0); }
    Vec3 left() const { return rotation * Vec3(-1, 0, 0); }

    std::string ToString() const;

    // Position lerped, rotation slerped; percent clamped to 0..1.
    static SimpleTransform Lerp(const SimpleTransform& a, const SimpleTransform& b, float percent);
    // Pose equality with absent operands: both absent are equal, one absent is not.
    static bool Equals(const SimpleTransform* a, const SimpleTransform* b);
};

using SimpleTransformRef = std::shared_ptr<SimpleTransform>;

inline SimpleTransformRef MakeRef(const SimpleTransform& t) { return std::make_shared<SimpleTransform>(t); }

// Point from the pose's frame into the outer frame.
Vec3 operator*(const SimpleTransform& t, const Vec3& v);
// Pose composition: the right pose is expressed in the left pose's frame. A scene object counts
// by its world pose; its scale is ignored.
SimpleTransform operator*(const SimpleTransform& a, const SimpleTransform& b);
SimpleTransform operator*(const engine::Transform& a, const SimpleTransform& b);
SimpleTransform operator*(const SimpleTransform& a, const engine::Transform& b);
SimpleTransform operator*(const engine::GameObject& a, const SimpleTransform& b);
SimpleTransform operator*(const SimpleTransform& a, const engine::GameObject& b);
// Positions within 1e-5 of each other and rotations with a 4-D dot above 0.999999.
bool operator==(const SimpleTransform& a, const SimpleTransform& b);
inline bool operator!=(const SimpleTransform& a, const SimpleTransform& b) { return !(a == b); }

}  // namespace Korvane::Track
