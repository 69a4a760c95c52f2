// A smooth curve through a list of points (centripetal Catmull-Rom), walked by arc length.
#pragma once

#ifndef KORVANE_INTERNAL_ENGINE_TWEEN
#error "engine/tween/internal/ is private to engine_tween; include engine/tween/tween.h"
#endif

#include <vector>

#include "engine/math/math.h"

namespace engine::tween_detail {

class PathCurve {
public:
    explicit PathCurve(std::vector<Vec3> points);
    float length() const { return length_; }
    // The point `distance` along the curve (clamped to the ends).
    Vec3 PointAt(float distance) const;
    // Direction of travel there (zero for a curve of no length).
    Vec3 DirectionAt(float distance) const;

private:
    Vec3 Segment(int seg, float u) const;
    std::vector<Vec3> p_;  // with one phantom point at each end
    struct Sample {
        float distance;
        int seg;
        float u;
    };
    std::vector<Sample> table_;
    float length_ = 0.0f;
};

}  // namespace engine::tween_detail
