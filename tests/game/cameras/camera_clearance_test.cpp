// Keeping the driving views out of the ground: what counts as solid round a tunnel's bore and under the
// relief, how far a boom reaches, where a view settles, the pull-in's smoothing, and the orbit camera
// following a train into a tunnel without entering the hill.
#include "game/cameras/camera_clearance.h"

#include <cmath>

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
