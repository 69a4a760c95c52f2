// The path curve on its own: through every point, even pace, no overshoot at repeated points.
#include "path.h"

#include <gtest/gtest.h>

using namespace engine;
using engine::tween_detail::PathCurve;

namespace {

TEST(PathCurve, PassesThroughEveryPointInOrder) {
    std::vector<Vec3> pts{{0, 0, 0}, {2, 0, 7}, {3, 1, 8}, {10, 0, 0}};
    PathCurve c(pts);
    float last = -1.0f;
    size_t next = 0;
    // Walk finely and note the distance at which each point is met.
    for (int k = 0; k <= 20000 && next < pts.size(); ++k) {
        float d = c.length() * k / 20000.0f;
        if (glm::length(c.PointAt(d) - pts[next]) < 2e-3f) {
            EXPECT_GT(d, last);
            last = d;
            ++next;
        }
    }
    EXPECT_EQ(next, pts.size());
    EXPECT_EQ(c.PointAt(0.0f), pts.front());
    EXPECT_EQ(c.PointAt(c.length()), pts.back());
    EXPECT_EQ(c.PointAt(c.length() * 2), pts.back());
}

TEST(PathCurve, EvenPaceAlongTheCurve) {
    PathCurve c({{0, 0, 0}, {1, 0, 0}, {1, 0, 9}, {20, 0, 9}});
    const int steps = 200;
    float h = c.length() / steps;
    for (int k = 1; k <= steps; ++k) {
        float chord = glm::length(c.PointAt(k * h) - c.PointAt((k - 1) * h));
        ASSERT_NEAR(chord, h, h * 0.05f) << k;
    }
}

TEST(PathCurve, StraightPointsGiveAStraightLine) {
    PathCurve c({{0, 0, 0}, {1, 0, 0}, {1, 0, 0}, {4, 0, 0}});  // a repeated point too
    EXPECT_NEAR(c.length(), 4.0f, 1e-3f);
    for (int k = 0; k <= 40; ++k) {
        Vec3 p = c.PointAt(c.length() * k / 40.0f);
        ASSERT_NEAR(p.y, 0.0f, 1e-5f);
        ASSERT_NEAR(p.z, 0.0f, 1e-5f);
        ASSERT_GE(p.x, -1e-5f);
        ASSERT_LE(p.x, 4.0f + 1e-5f);
    }
    Vec3 d = c.DirectionAt(2.5f);
    EXPECT_NEAR(d.x, 1.0f, 1e-4f);
}

}  // namespace
