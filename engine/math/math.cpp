// The rotation conventions (see math.h).
#include "engine/math/math.h"

#include <algorithm>
#include <cmath>

namespace engine::math {

// Builds, blends, measures and takes apart rotations, with the scalar and vector helpers they rest
// on. Angles cross the interface in degrees and turn into radians only around the trigonometric
// calls. Functions that divide by a length mostly test it first and fall back to identity, a zero
// vector or an input. The blends share one rule: q and -q are the same rotation, so one side is
// negated when the dot product is negative.
Quat LookRotation(const Vec3& forward, const Vec3& up) {
    float len = glm::length(forward);
    if (len < 1e-9f) return Identity();
    Vec3 z = forward / len;
    Vec3 x = glm::cross(up, z);
    float xl = glm::length(x);
    if (xl < 1e-6f) {
        // Forward parallel to the up hint: pick any perpendicular that keeps the result continuous.
        Vec3 alt = std::fabs(z.y) < 0.99f ? Vec3(0, 1, 0) : Vec3(1, 0, 0);
        // Looking straight up takes -Z as the hint, which gives x = (0, 0, -1) x (0, 1, 0) = +X
        // and y = -Z, the pose reached by pitching up from +Z. Looking straight down mirrors this
        // with +Z.
        if (std::fabs(z.y) >= 0.99f) alt = Vec3(0, 0, z.y > 0 ? -1.0f : 1.0f);
        x = glm::cross(alt, z);
        xl = glm::length(x);
    }
    x /= xl;
    Vec3 y = glm::cross(z, x);
    // The axes are the matrix columns, and quat_cast needs them perpendicular and of unit length;
    // y is already unit because z and x are.
    Mat3 m(x, y, z);
    return glm::normalize(glm::quat_cast(m));
}

Quat AngleAxis(float degrees, const Vec3& axis) {
    float len = glm::length(axis);
    if (len < 1e-9f) return Identity();
    return glm::angleAxis(degrees * kDeg2Rad, axis / len);
}

Quat SlerpUnclamped(const Quat& a, const Quat& b, float t) {
    Quat bb = b;
    float d = glm::dot(a, b);
    if (d < 0.0f) {
        bb = -b;
        d = -d;
    }
    // Here the rotations are under about 3.6 degrees apart and sin(theta) is close to zero, so a
    // normalised straight blend replaces the division below.
    if (d > 0.9995f)
        return Normalize(
            Quat(a.w + (bb.w - a.w) * t, a.x + (bb.x - a.x) * t, a.y + (bb.y - a.y) * t, a.z + (bb.z - a.z) * t));
    float theta = std::acos(std::min(d, 1.0f));
    float s = std::sin(theta);
    // The weights keep the turning speed even. With theta at 60 degrees and t = 0.5 both are sin
    // 30 / sin 60 = 0.577. A t outside 0..1 carries on past the ends.
    float wa = std::sin((1.0f - t) * theta) / s;
    float wb = std::sin(t * theta) / s;
    return Quat(a.w * wa + bb.w * wb, a.x * wa + bb.x * wb, a.y * wa + bb.y * wb, a.z * wa + bb.z * wb);
}

Quat Slerp(const Quat& a, const Quat& b, float t) { return SlerpUnclamped(a, b, Clamp01(t)); }

Quat Lerp(const Quat& a, const Quat& b, float t) {
    t = Clamp01(t);
    Quat bb = glm::dot(a, b) < 0.0f ? -b : b;
    return Normalize(
        Quat(a.w + (bb.w - a.w) * t, a.x + (bb.x - a.x) * t, a.y + (bb.y - a.y) * t, a.z + (bb.z - a.z) * t));
}

Quat Inverse(const Quat& q) { return glm::inverse(q); }

Quat Normalize(const Quat& q) {
    float len = std::sqrt(q.w * q.w + q.x * q.x + q.y * q.y + q.z * q.z);
    // A NaN length fails the first comparison, so isfinite is what catches it.
    if (len < 1e-12f || !std::isfinite(len)) return Identity();
    return Quat(q.w / len, q.x / len, q.y / len, q.z / len);
}

Quat FromToRotation(const Vec3& from, const Vec3& to) {
    Vec3 f = SafeNormalize(from), t = SafeNormalize(to);
    if (glm::length(f) < 0.5f || glm::length(t) < 0.5f) return Identity();
    float d = glm::dot(f, t);
    if (d > 0.999999f) return Identity();
    // For opposite directions the cross product vanishes and gives no axis. Any perpendicular will
    // do for a half turn: one built from +X, or from +Y when f lies along X.
    if (d < -0.999999f) {
        Vec3 axis = glm::cross(Vec3(1, 0, 0), f);
        if (glm::length(axis) < 1e-6f) axis = glm::cross(Vec3(0, 1, 0), f);
        return glm::angleAxis(kPi, glm::normalize(axis));
    }
    Vec3 c = glm::cross(f, t);
    // (1 + cos, sin * axis) points the same way as the half-angle quaternion, so normalising is
    // enough. From +X to +Y it is (1, 0, 0, 1), or 90 degrees about Z.
    return Normalize(Quat(1.0f + d, c.x, c.y, c.z));
}

float Angle(const Quat& a, const Quat& b) {
    float d = std::min(std::fabs(glm::dot(a, b)), 1.0f);
    // Differences below roughly 0.16 degrees read as exactly 0, which RotateTowards uses to snap
    // to its target and avoid dividing by zero.
    return d > 0.999999f ? 0.0f : 2.0f * std::acos(d) * kRad2Deg;
}

Quat RotateTowards(const Quat& from, const Quat& to, float maxDegrees) {
    float angle = Angle(from, to);
    if (angle == 0.0f) return to;
    return SlerpUnclamped(from, to, std::min(1.0f, maxDegrees / angle));
}

float WrapAngle360(float degrees) {
    float r = std::fmod(degrees, 360.0f);
    if (r < 0.0f) r += 360.0f;
    // Adding 360 to a tiny negative such as -0.000001 rounds to 360 exactly in float, which would
    // break the half-open range.
    if (r >= 360.0f) r -= 360.0f;
    return r;
}

float WrapAngle180(float degrees) {
    float r = WrapAngle360(degrees);
    return r > 180.0f ? r - 360.0f : r;
}

// Gives the shorter way round: from 350 to 10 is -340, wrapped to 20.
float DeltaAngle(float current, float target) { return WrapAngle180(target - current); }

Vec3 ToEuler(const Quat& qIn) {
    Quat q = Normalize(qIn);
    Mat3 m = glm::mat3_cast(q);  // m[col][row]
    auto R = [&](int r, int c) { return m[c][r]; };
    float sx = std::clamp(-R(1, 2), -1.0f, 1.0f);
    float x = std::asin(sx);
    float y, z;
    if (std::fabs(sx) < 0.9999f) {
        y = std::atan2(R(0, 2), R(2, 2));
        z = std::atan2(R(1, 0), R(1, 1));
    } else {
        // Within about 0.8 degrees of straight up or down, yaw and roll turn about the same line
        // and cannot be told apart. Roll is set to 0 and yaw takes both: pitch 90, yaw 50, roll 20
        // reads back as (90, 30, 0).
        y = std::atan2(-R(2, 0), R(0, 0));
        z = 0.0f;
    }
    return Vec3(WrapAngle360(x * kRad2Deg), WrapAngle360(y * kRad2Deg), WrapAngle360(z * kRad2Deg));
}

Quat FromEuler(const Vec3& d) {
    // The factor order must match the matrix elements ToEuler reads; change them together.
    return AngleAxis(d.y, Vec3(0, 1, 0)) * AngleAxis(d.x, Vec3(1, 0, 0)) * AngleAxis(d.z, Vec3(0, 0, 1));
}

float Clamp01(float v) { return v < 0.0f ? 0.0f : (v > 1.0f ? 1.0f : v); }

float MoveTowards(float current, float target, float maxDelta) {
    if (std::fabs(target - current) <= maxDelta) return target;
    return current + (target > current ? maxDelta : -maxDelta);
}

Vec3 MoveTowards(const Vec3& current, const Vec3& target, float maxDelta) {
    Vec3 d = target - current;
    float len = glm::length(d);
    if (len <= maxDelta || len < 1e-9f) return target;
    return current + d / len * maxDelta;
}

// Also works with a above b: for a = 10, b = 0, v = 2.5 the result is 0.75.
float InverseLerp(float a, float b, float v) { return a == b ? 0.0f : Clamp01((v - a) / (b - a)); }

float AngleBetween(const Vec3& from, const Vec3& to) {
    float den = std::sqrt(glm::dot(from, from) * glm::dot(to, to));
    if (den < 1e-15f) return 0.0f;
    return std::acos(std::clamp(glm::dot(from, to) / den, -1.0f, 1.0f)) * kRad2Deg;
}

float SignedAngle(const Vec3& from, const Vec3& to, const Vec3& axis) {
    float a = AngleBetween(from, to);
    float s = glm::dot(axis, glm::cross(from, to));
    // Only the sign of s counts, so the axis may have any length. From +Z to +X about +Y is +90;
    // when s is 0, as for opposite vectors, the angle stays positive.
    return s < 0.0f ? -a : a;
}

Vec3 ProjectOnPlane(const Vec3& v, const Vec3& normal) {
    float n2 = glm::dot(normal, normal);
    if (n2 < 1e-15f) return v;
    // Dividing by the squared length allows a normal of any length: (3, 4, 0) with normal (0, 2,
    // 0) gives (3, 0, 0).
    return v - normal * (glm::dot(v, normal) / n2);
}

Vec3 SafeNormalize(const Vec3& v) {
    float len = glm::length(v);
    return len > 1e-9f ? v / len : Vec3(0.0f);
}

Mat4 TRS(const Vec3& p, const Quat& r, const Vec3& s) {
    Mat4 m = glm::mat4_cast(r);
    // Scaling the columns equals rotation * scale, so a point is scaled along its own axes first,
    // then rotated, then moved.
    m[0] *= s.x;
    m[1] *= s.y;
    m[2] *= s.z;
    m[3] = Vec4(p, 1.0f);
    return m;
}

}  // namespace engine::math
