// The camera manager with the real level controller: one driving view at a time, shots that hide the
// controls and report their end once, view cycling, and a return to the orbit view after each stop.
#include "tests/game/cameras/cameras_fixture.h"

namespace cameras_test {
namespace {

// The log keeps its lines for the whole test, so this is a running total: the opening shot gives
// 1, and each pickup shot adds one more.
int ShotEndsReported(test::TestContext& ctx) { return ctx.log().Count(LogLevel::Info, "ShowDorrr"); }

// Opens and closes the doors at a station as a player would, until driving resumes.
void BoardAndDepart(test::TestContext& ctx, GameManager& gm) {
    // A failed ASSERT leaves only this helper and not the test that called it, so the caller's own
    // checks still run afterwards.
    ASSERT_TRUE(gm.DoorsButtons[0]->activeSelf()) << "the open-doors button is up";
    gm.OpenDoors();
    // The doors need this long before the close button is offered; CloseDoors is called only after
    // the check below has seen it.
    ctx.RunFor(4.1f);
    ASSERT_TRUE(gm.DoorsButtons[1]->activeSelf());
    gm.CloseDoors();
    ctx.RunFor(0.9f);
}

TEST_F(CamerasTest, TheOpeningShotHidesControlsAndViewsAndReportsItsEndOnce) {
    GameManager& gm = MakeController();
    MakeCameras();
    ctx.Frame();
    EXPECT_FALSE(gm.UIControlls->activeSelf());
    EXPECT_TRUE(ShownViews().empty());
    EXPECT_TRUE(actionCam->activeSelf());
    EXPECT_TRUE(opening->gameObject().activeSelf());
    ctx.Frame();
    EXPECT_TRUE(opening->isPlaying()) << "it starts by its play-on-start";
    EXPECT_EQ(ShotEndsReported(ctx), 0);
    // MakeCameras gives the opening shot 2 s, so 2.1 s carries it just past its end.
    ctx.RunFor(2.1f);
    EXPECT_EQ(ShotEndsReported(ctx), 1);
    EXPECT_TRUE(gm.DoorsButtons[0]->activeSelf());
    EXPECT_TRUE(actionCam->activeSelf()) << "the shot stays on screen through the door steps";
    ctx.RunFor(3.0f);
    EXPECT_EQ(ShotEndsReported(ctx), 1) << "a shot that has ended reports nothing more";

    BoardAndDepart(ctx, gm);
    EXPECT_TRUE(gm.UIControlls->activeSelf());
    EXPECT_EQ(ShownViews(), std::vector<int>{0});
    EXPECT_FALSE(actionCam->activeSelf());
    for (auto* shot : {opening, pickup, drop}) EXPECT_FALSE(shot->gameObject().activeSelf());
}

TEST_F(CamerasTest, TheCameraButtonCyclesTheFourViewsShowingExactlyOne) {
    GameManager& gm = MakeController();
    MakeCameras();
    ctx.RunFor(2.2f);
    BoardAndDepart(ctx, gm);
    // Driving begins in view 0, so the fourth press has to wrap from 3 back to 0, and the fifth
    // shows that the cycle goes on after the wrap.
    const int expected[] = {1, 2, 3, 0, 1};
    for (int want : expected) {
        gm.ChangeCamera();
        EXPECT_EQ(gm.CurCamera, want);
        EXPECT_EQ(ShownViews(), std::vector<int>{want});
    }
}

// CurCamera still steps through all four numbers with two cameras in the list. Numbers 2 and 3
// have no object to show, and the fourth press comes back to 0.
TEST_F(CamerasTest, WithFewerThanFourViewsAViewPastTheEndShowsNone) {
    GameManager& gm = MakeController();
    MakeCameras(2);
    ctx.RunFor(2.2f);
    BoardAndDepart(ctx, gm);
    struct Case {
        int presses;
        std::vector<int> shown;
    };
    // The cases build on one another, since CurCamera carries over: it goes 0 to 1, 2, 3 and 0
    // again, so their order matters.
    for (const Case& c : {Case{1, {1}}, Case{1, {}}, Case{1, {}}, Case{1, {0}}}) {
        for (int i = 0; i < c.presses; ++i) gm.ChangeCamera();
        EXPECT_EQ(ShownViews(), c.shown) << "CurCamera " << gm.CurCamera;
    }
}

TEST_F(CamerasTest, EachPickupShotReportsOnceAndDrivingRestartsInTheOrbitView) {
    // With three stations, neither of the two stops below is the last, so both play the pickup
    // shot and not the drop shot.
    GameManager& gm = MakeController(3);
    MakeCameras();
    ctx.RunFor(2.2f);
    BoardAndDepart(ctx, gm);
    for (int station = 1; station <= 2; ++station) {
        // Two presses take the view from 0 to 2. Leaving the orbit view first is what makes the
        // check for view 0 after the stop meaningful.
        gm.ChangeCamera();
        gm.ChangeCamera();
        ASSERT_EQ(ShownViews(), std::vector<int>{static_cast<int>(GameCameras::ArialViewCam)});
        gm.StationReached();
        EXPECT_FALSE(gm.UIControlls->activeSelf());
        EXPECT_TRUE(ShownViews().empty());
        EXPECT_TRUE(actionCam->activeSelf());
        EXPECT_TRUE(pickup->gameObject().activeSelf());
        EXPECT_TRUE(pickup->isPlaying());
        EXPECT_NEAR(pickup->normalisedPosition(), 0.0f, 1e-6f) << "rewound to its start";
        // The pickup shot lasts 3 s. At 2.9 s the total is still the opening shot plus the earlier
        // pickups, so 1 at station 1 and 2 at station 2; 0.2 s later it is one higher.
        ctx.RunFor(2.9f);
        EXPECT_EQ(ShotEndsReported(ctx), station) << "not before the shot ends";
        ctx.RunFor(0.2f);
        EXPECT_EQ(ShotEndsReported(ctx), station + 1);
        ctx.RunFor(2.0f);
        EXPECT_EQ(ShotEndsReported(ctx), station + 1);
        BoardAndDepart(ctx, gm);
        EXPECT_EQ(gm.CurCamera, 0);
        EXPECT_EQ(ShownViews(), std::vector<int>{0});
    }
}

TEST_F(CamerasTest, TheLastStationPlaysTheDropShotWhichReportsNothing) {
    // With a single station the first stop is also the last.
    GameManager& gm = MakeController(1);
    MakeCameras();
    ctx.RunFor(2.2f);
    BoardAndDepart(ctx, gm);
    gm.ChangeCamera();
    gm.StationReached();
    EXPECT_TRUE(drop->isPlaying());
    EXPECT_TRUE(drop->gameObject().activeSelf());
    EXPECT_FALSE(pickup->gameObject().activeSelf());
    EXPECT_FALSE(gm.UIControlls->activeSelf());
    EXPECT_TRUE(ShownViews().empty());
    EXPECT_TRUE(actionCam->activeSelf());
    // This outlasts the 3 s drop shot. Its end shows up in endCount, while the log total stays at
    // 1 because MakeShot gave it no onEnd call.
    ctx.RunFor(3.5f);
    EXPECT_EQ(drop->endCount(), 1);
    EXPECT_EQ(ShotEndsReported(ctx), 1) << "only the opening shot's end reached the controller";
    EXPECT_FALSE(ctx.log().Contains(LogLevel::Info, "LevelFinished"));
}

}  // namespace
}  // namespace cameras_test
