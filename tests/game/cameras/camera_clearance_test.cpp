// Keeping the driving views out of the ground: what counts as solid round a tunnel's bore and under the
// relief, how far a boom reaches, where a view settles, the pull-in's smoothing, and the orbit camera
// following a train into a tunnel without entering the hill.
#include "game/cameras/camera_clearance.h"

#include <algorithm>
#include <cmath>
#include <utility>
#include <vector>

#include "game/cameras/orbit_camera.h"
#include "tests/game/cameras/cameras_fixture.h"

namespace cameras_test {
namespace {

using Korvane::Track::TunnelBore;

// Flat ground at 0 and a straight bore along +z from z = 0 to 40, its rail at 0: walls at x = +-1.5,
// roof at 2, the hill 16 either side and 8.5 high, the portal walls 1.2 thick in front of each mouth.
class ClearanceTest : public CamerasTest {
protected:
    ClearanceTest() {
        ground = &ctx.MakeWith<TerrainLine>("Terrain");
        ground->relief = 0.0f;
        bore = &ctx.MakeWith<TunnelBore>("Tunnel");
        bore->points = {Vec3(0, 0, 0), Vec3(0, 0, 20), Vec3(0, 0, 40)};
        clear.Use(ground, {bore});
    }
    TerrainLine* ground = nullptr;
    TunnelBore* bore = nullptr;
    CameraClearance clear;
};

TEST_F(ClearanceTest, TheBoreIsOpenTheHillRoundItAndTheGroundAreSolid) {
    struct Case {
        const char* where;
        Vec3 p;
        bool solid;
    };
    for (const Case& c : {
             Case{"in the bore", Vec3(0, 1, 20), false},
             Case{"in the bore, by its wall", Vec3(1.3f, 1, 20), true},
             Case{"in the hill beside the bore", Vec3(4, 1, 20), true},
             Case{"over the roof", Vec3(0, 4, 20), true},
             Case{"over the hill", Vec3(0, 9.5f, 20), false},
             Case{"beyond the hill's side", Vec3(17, 3, 20), false},
             Case{"in the open before the portal", Vec3(0, 1, -5), false},
             Case{"in the portal's wall", Vec3(4, 1, -0.6f), true},
             Case{"in the mouth", Vec3(0, 1, -0.6f), false},
             Case{"under the ground", Vec3(40, -0.5f, 20), true},
             Case{"just over the ground", Vec3(40, 0.2f, 20), true},
             Case{"over the ground", Vec3(40, 1, 20), false},
         })
        EXPECT_EQ(clear.Solid(c.p), c.solid) << c.where;
}

TEST_F(ClearanceTest, ABoomReachesToTheFirstThingSolid) {
    const Vec3 pivot(0, 1, 20);
    struct Case {
        const char* toward;
        Vec3 goal;
        float reach;
    };
    for (const Case& c : {
             Case{"along the bore", Vec3(0, 1, 30), 1.0f},
             Case{"through the wall", Vec3(6, 1, 20), (1.5f - CameraClearance::kMargin) / 6.0f},
             Case{"through the roof", Vec3(0, 7, 20), (1.0f - CameraClearance::kMargin) / 6.0f},
             Case{"out of the mouth", Vec3(0, 1, -10), 1.0f},
             Case{"out of the mouth and over it", Vec3(0, 3, -10), (2.0f - CameraClearance::kMargin - 1.0f) / 2.0f},
         })
        EXPECT_NEAR(clear.Reach(pivot, c.goal), c.reach, 0.01f) << c.toward;
    // from inside the ground there is nothing to pull in toward
    EXPECT_FLOAT_EQ(clear.Reach(Vec3(40, -2, 20), Vec3(40, 5, 20)), 1.0f);
}

// The ceiling a boom's points are tested against before the ground is looked up stands over every
// height the ground gives: hills, a line on an embankment and one in a cutting, a channel, the cover over
// a tunnel, a formation over its points (a negative depth), a point that is not a number; and a boom
// over it, or partly under it, reaches as far as one looked up all the way.
TEST_F(ClearanceTest, TheGroundNeverRisesOverTheCeilingAndTheBoomReachesAsBefore) {
    struct Ground {
        const char* what;
        float relief, depth;
        std::vector<Vec3> points;
        std::vector<int> starts, kinds;
    };
    const float nan = std::nanf("");
    for (const Ground& c : {
             Ground{"hills", 6.0f, 0.3f, {}, {}, {}},
             Ground{"a line over the hills", 3.0f, 0.3f, {Vec3(-60, 9, -60), Vec3(60, 9, 60)}, {0}, {0}},
             Ground{"a line under them", 5.0f, 0.3f, {Vec3(-60, -4, 0), Vec3(60, -2, 0)}, {0}, {0}},
             Ground{"a channel and a cover",
                    4.0f,
                    0.3f,
                    {Vec3(-60, -6, 10), Vec3(60, -6, 10), Vec3(-60, 12, -20), Vec3(60, 11, -20)},
                    {0, 2},
                    {1, 2}},
             Ground{"a formation over its points", 2.0f, -1.5f, {Vec3(-60, 3, 5), Vec3(60, 3, 5)}, {0}, {0}},
             Ground{"a point not a number", 4.0f, 0.3f, {Vec3(-60, 1, 0), Vec3(0, nan, 0), Vec3(60, 2, 0)}, {0}, {0}},
         }) {
        TerrainLine& g = ctx.MakeWith<TerrainLine>(c.what);
        g.relief = c.relief;
        g.bedDepth = c.depth;
        g.points = c.points;
        g.starts = c.starts;
        g.kinds = c.kinds;
        CameraClearance ceiling;
        ceiling.Use(&g, {});
        const float top = ceiling.GroundCeiling();
        float highest = -1e9f;
        for (float x = -70.0f; x <= 70.0f; x += 0.7f)
            for (float z = -70.0f; z <= 70.0f; z += 0.7f) highest = std::max(highest, g.Height(x, z));
        EXPECT_LE(highest, top) << c.what;
        // Booms rising out of the ground, through the ceiling, and wholly over it: each as a walk that
        // looks the ground up at every step would find.
        for (float x = -50.0f; x <= 50.0f; x += 9.7f) {
            const Vec3 pivot(x, -2.0f, 0.5f * x), goal(x + 3.0f, top + 6.0f, 0.5f * x - 4.0f);
            const Vec3 high(x, top + 0.5f, x), higher(x - 5.0f, top + 4.0f, x + 2.0f);
            for (auto [from, to] : {std::pair{pivot, goal}, std::pair{high, higher}}) {
                const float reach = ceiling.Reach(from, to);
                const float len = glm::length(to - from);
                const int steps = std::clamp(int(std::ceil(len / CameraClearance::kGroundStep)), 1, 400);
                float walked = 1.0f;
                if (!(from.y < g.Height(from.x, from.z) + 0.0f)) {
                    for (int k = 1; k <= steps; ++k) {
                        const Vec3 p = from + (to - from) * (float(k) / float(steps));
                        if (p.y < g.Height(p.x, p.z) + CameraClearance::kMargin) {
                            walked = -1.0f;  // pulled in: the bisection finds where
                            break;
                        }
                    }
                }
                if (walked > 0.0f) EXPECT_FLOAT_EQ(reach, 1.0f) << c.what << " at x " << x;
                else EXPECT_LT(reach, 1.0f) << c.what << " at x " << x;
            }
        }
    }
}

TEST_F(ClearanceTest, AViewSettlesIntoTheBoreOrOverTheGround) {
    const Vec3 beside = clear.Settle(Vec3(-2.5f, 2.6f, 12));
    EXPECT_FALSE(clear.Solid(beside)) << beside.x << ", " << beside.y;
    EXPECT_NEAR(beside.x, -(1.5f - CameraClearance::kMargin), 0.02f);
    EXPECT_NEAR(beside.y, 2.0f - CameraClearance::kMargin, 0.02f);
    EXPECT_FLOAT_EQ(beside.z, 12.0f);  // its place along the line kept

    const Vec3 low = clear.Settle(Vec3(40, -1, 20));
    EXPECT_FALSE(clear.Solid(low));
    EXPECT_NEAR(low.y, CameraClearance::kMargin, 0.02f);
    EXPECT_EQ(Vec2(low.x, low.z), Vec2(40, 20));

    const Vec3 free(5, 3, -10);
    EXPECT_EQ(clear.Settle(free), free);
}

TEST_F(ClearanceTest, AViewBeforeTheMouthLinesUpToSeeIntoTheBore) {
    const Vec3 look(0, 0.7f, 6);
    struct Case {
        const char* where;
        Vec3 eye;
        bool moves;
    };
    for (const Case& c : {
             Case{"beside the mouth, looking in past the wall", Vec3(-2.5f, 2.6f, -3), true},
             Case{"far back, looking in through the mouth", Vec3(-2.5f, 2.6f, -40), false},
             Case{"in line with the bore", Vec3(0, 1, -3), false},
             Case{"high over the hill", Vec3(7, 18, -1), false},
         }) {
        const Vec3 seen = clear.InSight(c.eye, look);
        EXPECT_EQ(seen != c.eye, c.moves) << c.where;
        if (c.moves) {
            EXPECT_FLOAT_EQ(clear.Reach(look, seen), 1.0f) << c.where;
            EXPECT_FLOAT_EQ(seen.z, c.eye.z) << c.where;
            EXPECT_LT(glm::length(seen - c.eye), CameraClearance::kMaxSightShift) << c.where;
        }
    }
    // the further the look goes in, the closer the view comes to the bore's line, without a jump
    float last = 0.0f;
    for (float z = -3.0f; z < 12.0f; z += 0.25f) {
        const float shift = glm::length(clear.InSight(Vec3(-2.5f, 2.6f, -3), Vec3(0, 0.7f, z)) - Vec3(-2.5f, 2.6f, -3));
        EXPECT_GE(shift, last - 1e-3f) << z;
        EXPECT_LT(shift - last, 0.3f) << z << " " << shift;
        last = shift;
    }
}

TEST(BoomReach, PullsInAtOnceAsFarAsNeededAndLetsOutSlowly) {
    constexpr float dt = 1.0f / 60.0f;
    BoomReach boom;
    EXPECT_FLOAT_EQ(boom.Step(0.3f, 1.0f, dt), 0.3f);  // never further out than is clear
    float last = boom.value();
    EXPECT_LT(boom.Step(1.0f, 1.0f, dt), 0.35f);  // out again, a little a frame
    for (int i = 0; i < 180; ++i) {
        const float v = boom.Step(1.0f, 1.0f, dt);
        EXPECT_GE(v, last);
        last = v;
    }
    EXPECT_GT(last, 0.95f);
    // what is coming is met early and gradually: well in before the boom has to be
    float before = boom.value();
    for (int i = 0; i < 15; ++i) {
        const float v = boom.Step(1.0f, 0.4f, dt);
        EXPECT_LT(before - v, 0.1f);
        before = v;
    }
    EXPECT_LT(boom.value(), 0.6f);
}

// The orbit camera behind and over a train running into the tunnel at 10 units a second.
class OrbitIntoTunnel : public ClearanceTest {
protected:
    OrbitIntoTunnel() {
        // turned over about the line of sight as in the levels, so that a higher pitch lifts the camera
        rig = &ctx.Make("Rig");
        rig->transform().SetLocalEulerAngles(Vec3(0, 0, 180));
        target = &ctx.Make("Target", rig);
        target->transform().SetLocalPosition(Vec3(0, -1, -30));
        camObj = &ctx.Make("OrbitCam", rig);
        camObj->transform().SetLocalEulerAngles(Vec3(25, 200, 0));
        cam = camObj->AddComponent<OrbitCamera>();
        cam->target = Handle<Transform>(&target->transform());
        cam->DummyTimer = 3.0f;  // no swing: the pad's input, none, holds the angles
        clearByScene.Find();
    }
    GameObject *rig = nullptr, *target = nullptr, *camObj = nullptr;
    OrbitCamera* cam = nullptr;
    CameraClearance clearByScene;  // finds the ground and the bore as the camera does
};

TEST_F(OrbitIntoTunnel, StaysOutOfTheHillAndMovesSmoothly) {
    ASSERT_FALSE(clearByScene.empty());
    float lastBoom = -1.0f;
    float shortest = 1e9f;
    for (int frame = 0; frame < 360; ++frame) {
        target->transform().SetLocalPosition(Vec3(0, -1, -30 + 10.0f * float(frame) / 60.0f));
        ctx.Frame(1.0f / 60.0f);
        const Vec3 at = camObj->transform().position();
        const Vec3 pivot = target->transform().position();
        ASSERT_FALSE(clearByScene.Solid(at, 0.1f))
            << "frame " << frame << " at " << at.x << ", " << at.y << ", " << at.z;
        const float boom = glm::length(at - pivot);
        if (lastBoom >= 0.0f) {
            EXPECT_LT(std::fabs(boom - lastBoom), 0.5f) << "frame " << frame;
        }
        lastBoom = boom;
        shortest = std::min(shortest, boom);
        // still looking at the train
        EXPECT_GT(glm::dot(camObj->transform().forward(), glm::normalize(pivot - at)), 0.999f) << "frame " << frame;
    }
    EXPECT_LT(shortest, 3.0f) << "deep in the bore the boom is pulled in";
    EXPECT_FLOAT_EQ(cam->distance, 5.0f) << "the player's zoom is left alone";
}

TEST_F(OrbitIntoTunnel, KeepsItsWholeBoomInTheOpen) {
    for (int frame = 0; frame < 30; ++frame) ctx.Frame(1.0f / 60.0f);
    EXPECT_FLOAT_EQ(cam->boomReach(), 1.0f);
    EXPECT_NEAR(glm::length(camObj->transform().position() - target->transform().position()), cam->distance, 1e-3f);
}

}  // namespace
}  // namespace cameras_test
