// Centripetal Catmull-Rom (alpha 0.5): no cusps or self-loops when waypoints are unevenly spaced.
#include "path.h"

#include <algorithm>
#include <cmath>

namespace engine::tween_detail {

namespace {
constexpr int kSamplesPerSegment = 24;

float Knot(const Vec3& a, const Vec3& b) {
    // Repeated waypoints would give a zero interval; a tiny one keeps the weights finite.
    return std::max(std::sqrt(glm::length(b - a)), 1e-4f);
}
}  // namespace

PathCurve::PathCurve(std::vector<Vec3> points) {
    if (points.empty()) points.push_back(Vec3(0.0f));
    const size_t n = points.size();
    p_.reserve(n + 2);
    // Phantom ends mirror the neighbour so the curve leaves the first point and reaches the last one heading
    // along the first and last legs.
    p_.push_back(n > 1 ? 2.0f * points[0] - points[1] : points[0]);
    p_.insert(p_.end(), points.begin(), points.end());
    p_.push_back(n > 1 ? 2.0f * points[n - 1] - points[n - 2] : points[n - 1]);

    const int segments = static_cast<int>(n) - 1;
    table_.push_back({0.0f, 0, 0.0f});
    Vec3 prev = points[0];
    for (int s = 0; s < segments; ++s)
        for (int k = 1; k <= kSamplesPerSegment; ++k) {
            float u = static_cast<float>(k) / kSamplesPerSegment;
            Vec3 q = Segment(s, u);
            length_ += glm::length(q - prev);
            prev = q;
            table_.push_back({length_, s, u});
        }
}

Vec3 PathCurve::Segment(int seg, float u) const {
    const Vec3& p0 = p_[seg];
    const Vec3& p1 = p_[seg + 1];
    const Vec3& p2 = p_[seg + 2];
    const Vec3& p3 = p_[seg + 3];
    if (u <= 0.0f) return p1;
    if (u >= 1.0f) return p2;
    const float t0 = 0.0f;
    const float t1 = t0 + Knot(p0, p1);
    const float t2 = t1 + Knot(p1, p2);
    const float t3 = t2 + Knot(p2, p3);
    const float t = t1 + (t2 - t1) * u;
    Vec3 a1 = ((t1 - t) * p0 + (t - t0) * p1) / (t1 - t0);
    Vec3 a2 = ((t2 - t) * p1 + (t - t1) * p2) / (t2 - t1);
    Vec3 a3 = ((t3 - t) * p2 + (t - t2) * p3) / (t3 - t2);
    Vec3 b1 = ((t2 - t) * a1 + (t - t0) * a2) / (t2 - t0);
    Vec3 b2 = ((t3 - t) * a2 + (t - t1) * a3) / (t3 - t1);
    return ((t2 - t) * b1 + (t - t1) * b2) / (t2 - t1);
}

Vec3 PathCurve::PointAt(float distance) const {
    if (table_.size() < 2 || length_ <= 0.0f) return p_[1];
    if (!(distance > 0.0f)) return p_[1];
    if (distance >= length_) return p_[p_.size() - 2];
    auto it = std::upper_bound(table_.begin(), table_.end(), distance,
                               [](float d, const Sample& s) { return d < s.distance; });
    const Sample& hi = *it;
    const Sample& lo = *(it - 1);
    float span = hi.distance - lo.distance;
    float f = span > 0.0f ? (distance - lo.distance) / span : 0.0f;
    // Samples on both sides of a segment boundary: lo.u is 1 of the previous segment, i.e. 0 of this one.
    float loU = lo.seg == hi.seg ? lo.u : 0.0f;
    return Segment(hi.seg, loU + (hi.u - loU) * f);
}

Vec3 PathCurve::DirectionAt(float distance) const {
    if (length_ <= 0.0f) return Vec3(0.0f);
    const float h = std::max(length_ * 1e-3f, 1e-4f);
    float a = std::clamp(distance - h, 0.0f, length_);
    float b = std::clamp(distance + h, 0.0f, length_);
    return math::SafeNormalize(PointAt(b) - PointAt(a));
}

}  // namespace engine::tween_detail
