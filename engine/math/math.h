// Rotation and pose conventions of the game on top of glm: left-handed axes (+X right, +Y up, +Z forward),
// unit quaternions whose product applies the right factor first, angles in degrees, Euler read-out as
// yaw (Y) x pitch (X) x roll (Z) with roll applied first.
#pragma once

#include <glm/glm.hpp>
#include <glm/gtc/quaternion.hpp>

namespace engine {

using Vec2 = glm::vec2;
using Vec3 = glm::vec3;
using Vec4 = glm::vec4;
using Quat = glm::quat;  // glm::quat(w, x, y, z)
using Mat3 = glm::mat3;
using Mat4 = glm::mat4;

namespace math {

constexpr float kPi = 3.14159265358979323846f;
constexpr float kDeg2Rad = kPi / 180.0f;
constexpr float kRad2Deg = 180.0f / kPi;

inline Quat Identity() { return Quat(1.0f, 0.0f, 0.0f, 0.0f); }

// Turns +Z onto `forward` and +Y as close to `up` as the forward allows; identity for a zero forward.
Quat LookRotation(const Vec3& forward, const Vec3& up = Vec3(0, 1, 0));
// Rotation of `degrees` about `axis` (the axis need not be normalised; a zero axis gives identity).
Quat AngleAxis(float degrees, const Vec3& axis);
// Spherical interpolation, t clamped to 0..1, along the shorter arc.
Quat Slerp(const Quat& a, const Quat& b, float t);
Quat SlerpUnclamped(const Quat& a, const Quat& b, float t);
Quat Lerp(const Quat& a, const Quat& b, float t);
Quat Inverse(const Quat& q);
Quat Normalize(const Quat& q);
// The rotation that turns direction `from` onto `to`.
Quat FromToRotation(const Vec3& from, const Vec3& to);
Quat RotateTowards(const Quat& from, const Quat& to, float maxDegrees);
// Angle in degrees between two rotations.
float Angle(const Quat& a, const Quat& b);
inline Vec3 Rotate(const Quat& q, const Vec3& v) { return q * v; }
// Product a * b: b is applied first.
inline Quat Mul(const Quat& a, const Quat& b) { return a * b; }

// Euler angles (x = pitch, y = yaw, z = roll) in degrees, each in [0, 360).
Vec3 ToEuler(const Quat& q);
// Rotation yaw(y) * pitch(x) * roll(z) from degrees.
Quat FromEuler(const Vec3& degrees);
inline Quat FromEuler(float x, float y, float z) { return FromEuler(Vec3(x, y, z)); }

// Wraps an angle in degrees into [0, 360).
float WrapAngle360(float degrees);
// Wraps into (-180, 180].
float WrapAngle180(float degrees);
float DeltaAngle(float current, float target);

float Clamp01(float v);
float MoveTowards(float current, float target, float maxDelta);
Vec3 MoveTowards(const Vec3& current, const Vec3& target, float maxDelta);
float InverseLerp(float a, float b, float v);
// Signed angle in degrees from `from` to `to` seen about `axis`.
float SignedAngle(const Vec3& from, const Vec3& to, const Vec3& axis);
float AngleBetween(const Vec3& from, const Vec3& to);
Vec3 ProjectOnPlane(const Vec3& v, const Vec3& normal);
Vec3 SafeNormalize(const Vec3& v);

// Column-major TRS matrix and its parts.
Mat4 TRS(const Vec3& position, const Quat& rotation, const Vec3& scale);

}  // namespace math
}  // namespace engine
