// Pose algebra of the track system.
#include "game/track/simple_transform.h"

#include <cmath>
#include <cstdio>

namespace Korvane::Track {

namespace math = engine::math;

namespace {
// Builds, repairs, combines and compares poses made of a position and a rotation. Scene objects
// enter through the converting constructors, are combined by the pose product, and go back out
// through ApplyTo, with scale left behind on the way. The constructors, MakeValid and SetIdentity
// replace an all-zero rotation, which cannot be normalised, with the identity.
bool IsZero(const Quat& q) { return q.x == 0.0f && q.y == 0.0f && q.z == 0.0f && q.w == 0.0f; }
}  // namespace

const SimpleTransform SimpleTransform::identity{};

SimpleTransform::SimpleTransform(const Vec3& p, const Quat& r)
    : position(p), rotation(IsZero(r) ? math::Identity() : r) {}

SimpleTransform::SimpleTransform(const engine::Transform& t) : SimpleTransform(t.position(), t.rotation()) {}
SimpleTransform::SimpleTransform(const engine::GameObject& obj) : SimpleTransform(obj.transform()) {}

SimpleTransform& SimpleTransform::MakeValid() {
    if (IsZero(rotation)) rotation = math::Identity();
    // Each axis is checked alone, so (NaN, 2, 3) becomes (0, 2, 3).
    for (int i = 0; i < 3; ++i)
        if (!std::isfinite(position[i])) position[i] = 0.0f;
    if (std::isnan(rotation.x) || std::isnan(rotation.y) || std::isnan(rotation.z) || std::isnan(rotation.w))
        rotation = math::Identity();
    // Normalising comes last because a zero or NaN quaternion would only yield NaN here.
    rotation = math::Normalize(rotation);
    return *this;
}

void SimpleTransform::ApplyTo(engine::Transform& t) const {
    t.SetRotation(rotation);
    t.SetPosition(position);
}
void SimpleTransform::ApplyTo(engine::GameObject& obj) const { ApplyTo(obj.transform()); }

void SimpleTransform::SetIdentity() {
    position = Vec3(0.0f);
    rotation = math::Identity();
}

SimpleTransform& SimpleTransform::AboutFace() {
    // Multiplying on the right turns the pose about its own up axis; on the left it would turn
    // about the outer frame's.
    rotation = rotation * math::AngleAxis(180.0f, Vec3(0, 1, 0));
    return *this;
}

SimpleTransform SimpleTransform::AboutFaced() const { return SimpleTransform(*this).AboutFace(); }

SimpleTransform& SimpleTransform::Scale(const Vec3& v) {
    // Only the position is scaled; the rotation stays as it is.
    position *= v;
    return *this;
}

SimpleTransform SimpleTransform::Scaled(const Vec3& v) const { return SimpleTransform(*this).Scale(v); }

std::string SimpleTransform::ToString() const {
    char buf[160];
    std::snprintf(buf, sizeof buf, "((%.2f, %.2f, %.2f), (%.5f, %.5f, %.5f, %.5f))", position.x, position.y, position.z,
                  rotation.x, rotation.y, rotation.z, rotation.w);
    return buf;
}

SimpleTransform SimpleTransform::Lerp(const SimpleTransform& a, const SimpleTransform& b, float percent) {
    // Clamped once for both parts, so 1.5 gives b and never overshoots it.
    float t = math::Clamp01(percent);
    return SimpleTransform(a.position + (b.position - a.position) * t, math::Slerp(a.rotation, b.rotation, t));
}

bool SimpleTransform::Equals(const SimpleTransform* a, const SimpleTransform* b) {
    if (!a || !b) return !a && !b;
    Vec3 d = a->position - b->position;
    // Compares squared lengths to save a root: 1e-10 is 1e-5 squared.
    return glm::dot(d, d) < 1e-10f && glm::dot(a->rotation, b->rotation) > 0.999999f;
}

Vec3 operator*(const SimpleTransform& t, const Vec3& v) { return t.rotation * v + t.position; }

SimpleTransform operator*(const SimpleTransform& a, const SimpleTransform& b) {
    // The right position is turned by the left rotation before it is added. With a at (0, 0, 5)
    // turned 90 degrees about Y and b at (0, 0, 2), the result lies at (2, 0, 5).
    return SimpleTransform(a.position + a.rotation * b.position, a.rotation * b.rotation);
}
SimpleTransform operator*(const engine::Transform& a, const SimpleTransform& b) { return SimpleTransform(a) * b; }
SimpleTransform operator*(const SimpleTransform& a, const engine::Transform& b) { return a * SimpleTransform(b); }
SimpleTransform operator*(const engine::GameObject& a, const SimpleTransform& b) { return SimpleTransform(a) * b; }
SimpleTransform operator*(const SimpleTransform& a, const engine::GameObject& b) { return a * SimpleTransform(b); }

bool operator==(const SimpleTransform& a, const SimpleTransform& b) { return SimpleTransform::Equals(&a, &b); }

}  // namespace Korvane::Track
