// A tunnel's bore: the ground triangles that pass through its inside, which the chunks leave out, and
// those that stay (under the ballast, over the roof, beside the walls, before the mouths).
#include "game/track/tunnel_bore.h"

#include <gtest/gtest.h>

#include "engine/core/mesh.h"

namespace track_test {
namespace {

using namespace engine;
using Korvane::Track::BoreGroundCut;
using Korvane::Track::TunnelBore;

// A bore along +z from z = 0 to 40, its rail rising from 0 to 2 (walls at x = +-1.5, roof 2 over the rail).
class TunnelBoreTest : public ::testing::Test {
protected:
    TunnelBoreTest() { bore.points = {Vec3(0, 0, 0), Vec3(0, 1, 20), Vec3(0, 2, 40)}; }
    TunnelBore bore;
};

TEST_F(TunnelBoreTest, ATriangleCrossesOnlyWhereItShowsInside) {
    struct Case {
        const char* what;
        Vec3 a, b, c;
        bool crosses;
    };
    for (const Case& c : {
             Case{"rising from the formation to the hill", Vec3(-6, -0.3f, 8), Vec3(6, -0.3f, 8), Vec3(0, 9, 14), true},
             Case{"the formation under the ballast", Vec3(-6, -0.3f, 2), Vec3(6, -0.3f, 2), Vec3(0, -0.2f, 8), false},
             Case{"the hill over the roof", Vec3(-6, 9, 20), Vec3(6, 9, 20), Vec3(0, 9, 26), false},
             Case{"low, but beside the wall", Vec3(2, 0.5f, 10), Vec3(8, 0.5f, 10), Vec3(2, 0.5f, 16), false},
             Case{"low, but before the mouth", Vec3(-3, 1, -6), Vec3(3, 1, -6), Vec3(0, 1, -0.5f), false},
             Case{"just over the rail where it has risen", Vec3(-3, 1.1f, 18), Vec3(3, 1.1f, 18), Vec3(0, 1.1f, 22),
                  true},
             Case{"under the risen rail", Vec3(-3, 0.8f, 30), Vec3(3, 0.8f, 30), Vec3(0, 0.8f, 34), false},
             Case{"a corner reaching in past the wall", Vec3(1.2f, 1, 10), Vec3(8, 1, 10), Vec3(8, 1, 16), true},
         })
        EXPECT_EQ(bore.Crosses(c.a, c.b, c.c, -0.15f), c.crosses) << c.what;
}

TEST_F(TunnelBoreTest, TheCutDropsTheCrossingTrianglesAndKeepsTheRest) {
    Mesh m;
    m.vertices = {Vec3(-6, -0.3f, 8), Vec3(6, -0.3f, 8), Vec3(0, 9, 14),   // crosses
                  Vec3(-6, 9, 20),    Vec3(6, 9, 20),    Vec3(0, 9, 26),   // over the roof
                  Vec3(60, 0, 0),     Vec3(66, 0, 0),    Vec3(60, 0, 6)};  // far off
    m.indices = {0, 2, 1, 3, 5, 4, 6, 8, 7};
    EXPECT_EQ(BoreGroundCut::Cut(m, {&bore}, -0.15f), 1);
    EXPECT_EQ(m.indices, (std::vector<std::uint32_t>{3, 5, 4, 6, 8, 7}));
    EXPECT_EQ(BoreGroundCut::Cut(m, {&bore}, -0.15f), 0) << "nothing left to cut";
    EXPECT_EQ(BoreGroundCut::Cut(m, {}, -0.15f), 0);
}

TEST_F(TunnelBoreTest, ASegmentEntersTheHillWhereItsPointsFirstDo) {
    // segments from inside the bore and from the open before it, every way, against fine steps
    std::uint32_t seed = 12345;
    auto next = [&](float lo, float hi) {
        seed = seed * 1664525u + 1013904223u;
        return lo + (hi - lo) * float(seed >> 8) / float(1u << 24);
    };
    // One draw a statement: the order of a call's arguments differs between compilers.
    auto draw = [&](Vec3 lo, Vec3 hi) {
        Vec3 v;
        v.x = next(lo.x, hi.x);
        v.y = next(lo.y, hi.y);
        v.z = next(lo.z, hi.z);
        return v;
    };
    int hits = 0;
    for (int n = 0; n < 400; ++n) {
        const Vec3 a = n % 2 ? draw(Vec3(-1, 0.5f, -6), Vec3(1, 1.5f, 46)) : Vec3(next(-3, 3), 1.2f, -8);
        const Vec3 b = a + draw(Vec3(-12, -2, -25), Vec3(12, 12, 25));
        if (bore.InHill(a, 0.35f)) continue;
        float sampled = 2.0f;
        for (int k = 0; k <= 4000; ++k)
            if (bore.InHill(a + (b - a) * (float(k) / 4000.0f), 0.35f)) {
                sampled = float(k) / 4000.0f;
                break;
            }
        const float exact = bore.FirstHill(a, b, 0.35f);
        if (sampled > 1.0f) {
            EXPECT_GT(exact, 1.0f - 1e-3f) << n;
        } else {
            ++hits;
            EXPECT_NEAR(exact, sampled, 1e-3f) << n;
        }
    }
    EXPECT_GT(hits, 100);
}

TEST_F(TunnelBoreTest, PlacesAreFoundAlongTheNearestStretch) {
    EXPECT_NEAR(bore.length(), 40.0f, 1e-4f);
    const TunnelBore::Place p = bore.Locate(Vec3(1, 2.5f, 30));
    EXPECT_NEAR(p.along, 30.0f, 1e-4f);
    EXPECT_NEAR(p.across, 1.0f, 1e-4f);
    EXPECT_NEAR(p.up, 1.0f, 1e-4f);
    EXPECT_NEAR(bore.Locate(Vec3(0, 0, -5)).along, -5.0f, 1e-4f) << "on past the mouth";
    const Vec3 in = bore.IntoBore(Vec3(5, 9, 30), 0.3f);
    EXPECT_TRUE(bore.InBore(in, 0.29f)) << in.x << ", " << in.y << ", " << in.z;
    EXPECT_NEAR(in.z, 30.0f, 1e-4f);
}

}  // namespace
}  // namespace track_test
