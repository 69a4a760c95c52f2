// The orbit camera: angle wrapping, the automatic swing's frames, touch-pad steering within the pitch
// limits, the showroom's arc, circling a crash, the reset after a respawn; and the pinch's clamps.
#include "game/cameras/orbit_camera.h"

#include "engine/touchpad/touchpad.h"
#include "tests/game/cameras/cameras_fixture.h"

namespace cameras_test {
namespace {

TEST(OrbitAngles, ClampAngleWrapsOneTurnThenClamps) {
    struct Case {
        float angle, min, max, want;
    };
    // One turn at most is added or taken off before clamping: -400 becomes -40 and is held at -20,
    // while 725 becomes 365 and stays there, since a second turn is not removed.
    for (Case c : {Case{-361, -20, 80, -1}, Case{361, -20, 80, 1}, Case{400, -20, 80, 40}, Case{-400, -20, 80, -20},
                   Case{100, -20, 80, 80}, Case{-30, -20, 80, -20}, Case{725, -1000, 1000, 365}})
        EXPECT_FLOAT_EQ(OrbitCamera::ClampAngle(c.angle, c.min, c.max), c.want) << c.angle;
    // This variant has fixed limits of -15 and 65. It wraps too: -370 becomes -10, which is within
    // them, while 70 is cut to 65.
    for (auto [angle, want] : {std::pair{70.0f, 65.0f}, {-370.0f, -10.0f}, {-20.0f, -15.0f}, {30.0f, 30.0f}})
        EXPECT_FLOAT_EQ(OrbitCamera::newClampAngle(angle), want) << angle;
}

// A camera and its target under a rig that stands away from the origin, so that mixing up local
// and world positions would show in the results. Hold and Frame play the finger on the pad.
class OrbitTest : public CamerasTest {
protected:
    OrbitTest() {
        Screen::SetSize(1280, 720);
        GameObject& rig = ctx.Make("Rig");
        rig.transform().SetPosition(Vec3(100, 0, 50));
        target = &ctx.Make("Target", &rig);
        target->transform().SetLocalPosition(Vec3(1, 2, 3));
        pad = &ctx.MakeWith<TouchPad>("Touchpad");
        camObj = &ctx.Make("OrbitCam", &rig);
        // The camera takes its starting angles from here, with the axes crossed over: pitch 20
        // becomes its y and yaw 30 its x.
        camObj->transform().SetLocalEulerAngles(Vec3(20, 30, 0));
        cam = camObj->AddComponent<OrbitCamera>();
        cam->target = Handle<Transform>(&target->transform());
    }
    // A finger held on the pad, moved by `step` pixels every frame from now on.
    void Hold(Vec2 step) {
        // The finger always lands at the middle of the 1280 by 720 screen. It first moves in the
        // next Frame, so the touch begins and moves within the same frame.
        step_ = step;
        finger_ = Vec2(640, 360);
        Input::InjectTouchBegin(0, finger_);
    }
    // The move is injected before the frame runs, so that frame already sees it. With a zero step
    // nothing is sent and a finger that is down rests where it is.
    void Frame() {
        if (step_ != Vec2(0.0f)) {
            finger_ += step_;
            Input::InjectTouchMove(0, finger_);
        }
        ctx.Frame();
    }
    void Frames(int n) {
        for (int i = 0; i < n; ++i) Frame();
    }

    InputSystem input{ctx.engine()};
    GameObject *target = nullptr, *camObj = nullptr;
    TouchPad* pad = nullptr;
    OrbitCamera* cam = nullptr;
    Vec2 step_{0.0f};
    Vec2 finger_{640, 360};
};

TEST_F(OrbitTest, TheSwingRunsThirtyOneFramesThenThePadSteers) {
    Hold(Vec2(10, 0));  // 0.1 on the horizontal axis each frame, ignored during the swing
    Frame();
    EXPECT_FLOAT_EQ(cam->XYResets.x, 30.0f);
    EXPECT_FLOAT_EQ(cam->XYResets.y, 20.0f);
    // First frame: (-0.05, -0.1) less the share 0.02 x 0.8 of it, times speed x distance x 0.05.
    const float share = 1.0f - 0.02f * 0.8f;
    // In numbers, 0.05 x 0.984 x 26.25 is about 1.29, so the yaw goes from 30 to about 28.71. The
    // pitch loses 0.0984 x 25 = 2.46 and comes to 17.54.
    EXPECT_NEAR(cam->x, 30.0f - 0.05f * share * 105.0f * 5.0f * 0.05f, 1e-4f);
    EXPECT_NEAR(cam->y, 20.0f - 0.1f * share * 100.0f * 5.0f * 0.05f, 1e-4f);
    float last = cam->x;
    for (int frame = 2; frame <= 31; ++frame) {
        Frame();
        EXPECT_LT(cam->x, last) << "still swinging at frame " << frame;
        last = cam->x;
    }
    EXPECT_GE(cam->DummyTimer, 3.0f);
    Frame();
    // The ten-pixel step counts as 0.1 on the axis, which turns the yaw by 2.625 degrees, now
    // upward where the swing took it down.
    EXPECT_NEAR(cam->x - last, 0.1f * 105.0f * 5.0f * 0.05f, 1e-3f) << "the pad from frame 32";
}

TEST_F(OrbitTest, ThePitchStaysWithinItsLimitsAndTheYawTurnsWithoutEnd) {
    // These frames use up the swing, during which the pad would be ignored.
    Frames(31);
    struct Case {
        Vec2 step;
        int frames;
        float pitch;
    };
    // The frame counts are generous, so the pitch reaches its limit and is then pushed against it
    // for the rest of the drag.
    for (Case c : {Case{{0, 20}, 60, 80.0f}, Case{{0, -20}, 120, -20.0f}}) {
        Hold(c.step);
        Frames(c.frames);
        EXPECT_FLOAT_EQ(cam->y, c.pitch);
        const Vec3 toTarget = target->transform().position() - camObj->transform().position();
        EXPECT_NEAR(glm::length(toTarget), cam->distance, 1e-3f);
        EXPECT_GT(glm::dot(camObj->transform().forward(), glm::normalize(toTarget)), 0.9999f);
        // The finger is lifted and one frame run, so that the next Hold is a new touch and its
        // jump back to the middle is not taken for a drag.
        Input::InjectTouchEnd(0);
        step_ = Vec2(0.0f);
        Frame();
    }
    Hold(Vec2(40, 0));
    // Forty pixels a frame is 0.4 x 26.25 = 10.5 degrees, about 2100 over 200 frames. The finger
    // soon passes the edge of the screen, so this also needs the pad to go on following a touch
    // that began on it.
    Frames(200);
    EXPECT_GT(cam->x, 720.0f) << "two turns and more";
}

TEST_F(OrbitTest, InTheShowroomTheYawKeepsToItsArcAndTheCameraNeverTilts) {
    cam->TrainSelection = true;
    Frames(31);
    // The yaw arc has the same limits as newClampAngle, -15 and 65. The steps also have a vertical
    // part, which must leave the camera level with its target.
    for (auto [step, yaw] : {std::pair{Vec2(40, 30), 65.0f}, {Vec2(-40, -30), -15.0f}}) {
        Hold(step);
        Frames(100);
        EXPECT_FLOAT_EQ(cam->x, yaw);
        EXPECT_NEAR(camObj->transform().position().y, target->transform().position().y, 1e-4f);
        Input::InjectTouchEnd(0);
        step_ = Vec2(0.0f);
        Frame();
    }
    // Yaw -15 in the showroom puts the camera on the -z side of the target, turned by the yaw.
    const Vec3 off = camObj->transform().localPosition() - target->transform().localPosition();
    // The length of 5 is the camera's starting distance, which nothing in this test changes.
    const Vec3 want = math::FromEuler(0, -15, 0) * Vec3(0, 0, -5);
    EXPECT_LT(glm::length(off - want), 1e-3f);
}

TEST_F(OrbitTest, AfterACrashItCirclesTheWreckAndAResetReplaysTheSwing) {
    GameManager& gm = MakeController();
    Frames(40);
    // Steering for a few frames moves the pitch away from its starting 20, so that the reset below
    // has something to undo.
    Hold(Vec2(0, 30));
    Frames(5);
    gm.Crashed = true;
    float last = cam->x;
    const float pitch = cam->y;
    for (int i = 0; i < 5; ++i) {
        Frame();
        // The circling speed is the swing's sideways rate without its shrinking share: 0.05 x 105
        // x 5 x 0.05 = 1.3125 degrees a frame.
        EXPECT_NEAR(cam->x - last, -1.3125f, 1e-4f);
        EXPECT_FLOAT_EQ(cam->y, pitch) << "the pad is not read while crashed";
        last = cam->x;
    }
    // Cleared before the reset, because a crashed frame leaves the pitch alone and the swing
    // checked at the end would not be seen.
    gm.Crashed = false;
    cam->ResetCam();
    EXPECT_FLOAT_EQ(cam->x, 30.0f);
    EXPECT_FLOAT_EQ(cam->y, 20.0f);
    EXPECT_FLOAT_EQ(cam->DummyTimer, 0.0f);
    EXPECT_EQ(cam->DiffValue, Vec2(-0.05f, -0.1f));
    Frame();
    EXPECT_LT(cam->y, 20.0f) << "swinging again, not following the finger upward";
}

// Adds the pinch, which changes the camera's distance and switches the pad off while two fingers
// are down, so that a pinch does not also turn the view.
class PinchTest : public OrbitTest {
protected:
    PinchTest() {
        pinch = ctx.MakeWith<PinchZoom>("Pinch").gameObject().GetComponent<PinchZoom>();
        pinch->TouchPad = Handle<TouchPad>(pad);
    }
    PinchZoom* pinch = nullptr;
};

TEST_F(PinchTest, APinchMovesTheDistanceAtMostPointEightAFrameWithin4To30) {
    Frames(31);
    struct Case {
        float start;
        float spread;  // pixels the fingers' spacing grows this frame
        float want;
    };
    // Each pixel of spread takes one unit off the distance. The change is held to 0.8 first and
    // the result to 4..30 after: 200 pixels give 10 - 0.8 = 9.2, and 4.3 - 0.8 = 3.5 is raised to
    // 4.
    for (Case c : {Case{10, -0.5f, 10.5f}, Case{10, 0.3f, 9.7f}, Case{10, 200, 9.2f}, Case{10, -200, 10.8f},
                   Case{4.3f, 5, 4.0f}, Case{29.9f, -5, 30.0f}}) {
        // Set before the fingers land, so each case starts from its own distance whatever the last
        // one left.
        cam->distance = c.start;
        Input::InjectTouchBegin(0, {500, 360});
        Input::InjectTouchBegin(1, {700, 360});
        Frame();
        EXPECT_FLOAT_EQ(cam->distance, c.start) << "fingers just down";
        EXPECT_FALSE(pad->isActivated());
        Input::InjectTouchMove(1, {700 + c.spread, 360});
        Frame();
        EXPECT_NEAR(cam->distance, c.want, 1e-4f) << "spread " << c.spread;
        Input::InjectTouchEnd(0);
        Input::InjectTouchEnd(1);
        Frame();
        Frame();
        EXPECT_TRUE(pad->isActivated()) << "the pad is back once the fingers are gone";
    }
}

TEST_F(PinchTest, WhileTwoFingersAreDownTheCameraDoesNotTurn) {
    Frames(31);
    Input::InjectTouchBegin(0, {500, 360});
    Input::InjectTouchBegin(1, {700, 360});
    Frame();
    const float yaw = cam->x, pitch = cam->y;
    for (int i = 1; i <= 5; ++i) {
        // Both fingers move by the same amount, so their spacing stays at 200 pixels and the
        // movement is a pure drag, which the pad would turn into yaw and pitch if it were on.
        Input::InjectTouchMove(0, {500.0f + 20 * i, 360.0f + 10 * i});
        Input::InjectTouchMove(1, {700.0f + 20 * i, 360.0f + 10 * i});
        Frame();
    }
    EXPECT_FLOAT_EQ(cam->x, yaw);
    EXPECT_FLOAT_EQ(cam->y, pitch);
    // Lifting one finger switches the pad back on as soon as that finger is gone.
    Input::InjectTouchEnd(1);
    Frame();
    Frame();
    EXPECT_TRUE(pad->isActivated());
}

TEST_F(PinchTest, OnADesktopTheWheelZoomsAndAMouseDragTurns) {
    Frames(31);
    cam->distance = 10;
    Input::InjectMouseMove({640, 360});
    Input::InjectMouseWheel(3.0f);  // away from the player: the made-up fingers spread, the camera closes in
    Frames(6);
    EXPECT_LT(cam->distance, 10.0f);
    // The limit of 0.8 a frame holds for the wheel as well, so six frames can bring the camera no
    // closer than 5.2.
    EXPECT_GE(cam->distance, 10.0f - 0.8f * 6);
    // Time for the wheel's made-up fingers to go away; until then the pad is off and a drag would
    // do nothing.
    Frames(30);
    EXPECT_TRUE(pad->isActivated());
    const float yaw = cam->x;
    Input::InjectPointer({640, 360}, true);
    Frame();
    Input::InjectMouseMove({660, 360});
    Frame();
    // Twenty pixels count as 0.2 on the axis. The turn grows with the distance, so the value left
    // by the wheel is used here and not the starting one.
    EXPECT_NEAR(cam->x - yaw, 0.2f * 105.0f * cam->distance * 0.05f, 1e-3f);
}

TEST_F(PinchTest, ACountOtherThanTwoTurnsThePinchOff) {
    Frames(31);
    pinch->count = 1;
    cam->distance = 10;
    Input::InjectTouchBegin(0, {500, 360});
    Input::InjectTouchBegin(1, {700, 360});
    Frame();
    // The spacing halves from 200 to 100 pixels, which with a count of 2 would have moved the
    // distance to 10.8.
    Input::InjectTouchMove(1, {600, 360});
    Frame();
    EXPECT_FLOAT_EQ(cam->distance, 10.0f);
    EXPECT_TRUE(pad->isActivated());
}

}  // namespace
}  // namespace cameras_test
