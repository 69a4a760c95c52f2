// Camera paths: the spline through the control points, seeking, playing, the end event, time scale 0,
// aiming, and a path read from a scene file.
#include "engine/campath/campath.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <memory>

#include "engine/scene/scene.h"
#include "tests/support/test_support.h"

namespace engine {
namespace {

// Counts the end events it is sent.
struct EndCounter : Component {
    int ends = 0;
    void Ended() { ++ends; }
};

// Both fixtures call this before they make any object. The strings matter: MakeShot and the scene
// text name the component "EndCounter" and its operation "Ended", so a rename here has to be made
// there too.
void RegisterTestTypes() {
    RegisterCampathTypes();
    TypeBuilder<EndCounter>("EndCounter").Op("Ended", &EndCounter::Ended);
}

// A look point left out lies at z 100, well past the shots that run along z to 10, so the camera
// has a clear forward direction even at the end of such a path.
CameraPathPoint Point(Vec3 position, Vec3 lookAt = Vec3(0, 0, 100)) {
    CameraPathPoint p;
    p.position = position;
    p.lookAt = lookAt;
    return p;
}

class CampathTest : public ::testing::Test {
protected:
    void SetUp() override { RegisterTestTypes(); }

    // A shot that flies "Cam" along `pts` in `seconds`, at an even pace, its end sent to "Listener".
    CameraPathAnimator& MakeShot(std::vector<CameraPathPoint> pts, float seconds, bool playOnStart) {
        // The camera and the listener are made first because the animator's handles point at them.
        cam = &ctx.Make("Cam");
        counter = &ctx.MakeWith<EndCounter>("Listener");
        GameObject& shot = ctx.Make("Shot");
        auto* a = shot.AddComponent<CameraPathAnimator>();
        // The fields are filled in after the component is already on an active object, so they
        // count only for what runs later: Start in the first frame, or a Seek. A test may still
        // change them before that.
        a->animationObject = Handle<Transform>(&cam->transform());
        a->points = std::move(pts);
        a->duration = seconds;
        a->playOnStart = playOnStart;
        // With linear easing the share of time equals the share of the path, which lets the tests
        // compare positions with plain fractions.
        a->easing = "linear";
        // The listener is reached by object handle, component name and operation name, the same
        // three parts that a scene file gives for an end event.
        a->onEnd.calls.push_back({Handle<GameObject>(&counter->gameObject()), "EndCounter", "Ended", {}, false});
        return *a;
    }

    test::TestContext ctx;
    GameObject* cam = nullptr;
    EndCounter* counter = nullptr;
};

TEST_F(CampathTest, SeekPutsTheObjectAtThatShareOfThePathLength) {
    // A straight line of uneven legs: an even pace means the share of the length, not of the legs.
    auto& a = MakeShot({Point({0, 0, 0}), Point({0, 0, 2}), Point({0, 0, 10})}, 4.0f, false);
    struct Case {
        float at;
        float z;
    };
    // The legs are 2 and 8 long, 10 in all. Seeking 0.25 must give z 2.5; counting by legs instead
    // would stop halfway along the first one, at z 1. The last two cases lie outside 0 to 1 and
    // are held at the nearer end.
    for (Case c : {Case{0.0f, 0.0f}, Case{0.1f, 1.0f}, Case{0.25f, 2.5f}, Case{0.5f, 5.0f}, Case{1.0f, 10.0f},
                   Case{-1.0f, 0.0f}, Case{3.0f, 10.0f}}) {
        a.Seek(c.at);
        EXPECT_NEAR(cam->transform().position().z, c.z, 0.05f) << "seek " << c.at;
        EXPECT_NEAR(cam->transform().position().x, 0.0f, 1e-4f);
    }
    EXPECT_NEAR(a.curve().length(), 10.0f, 1e-3f);
}

TEST_F(CampathTest, TheCurvePassesThroughEveryControlPointAndStaysSmooth) {
    std::vector<Vec3> pts = {{0, 2, 0}, {10, 4, 5}, {12, 3, 20}, {0, 6, 30}};
    std::vector<Quat> rot(pts.size(), math::Identity());
    // The control points double as look points here, since only positions are examined.
    CameraPathCurve c(pts, pts, rot);
    for (const Vec3& p : pts) {
        float best = 1e9f;
        // Where along the length a control point falls is not known beforehand, so the curve is
        // searched. The straight legs add up to about 42 units, so 2000 steps put samples some
        // 0.02 apart, close enough for the 0.05 limit to mean a real pass through the point.
        for (int i = 0; i <= 2000; ++i) best = std::min(best, glm::length(c.PositionAt(i / 2000.0f) - p));
        EXPECT_LT(best, 0.05f) << "passes (" << p.x << ", " << p.y << ", " << p.z << ")";
    }
    // The ends are held to a tighter limit than the points between, as a shot has to begin and
    // finish exactly on them.
    EXPECT_NEAR(glm::length(c.PositionAt(0) - pts.front()), 0.0f, 1e-4f);
    EXPECT_NEAR(glm::length(c.PositionAt(1) - pts.back()), 0.0f, 1e-4f);
    // No jumps: consecutive samples a hundredth apart are never far more than a hundredth of the length.
    for (int i = 0; i < 100; ++i)
        EXPECT_LT(glm::length(c.PositionAt((i + 1) / 100.0f) - c.PositionAt(i / 100.0f)), c.length() / 100.0f * 1.5f);
}

TEST_F(CampathTest, PlayingReachesTheEndOnTimeAndFiresTheEndOncePerPlay) {
    auto& a = MakeShot({Point({0, 0, 0}), Point({0, 0, 10})}, 1.0f, true);
    ctx.Frame(0.25f);  // Start plays; the first frame already moves it
    EXPECT_TRUE(a.isPlaying());
    EXPECT_NEAR(a.normalisedPosition(), 0.25f, 1e-5f);
    // Frames two and three bring the shot to 0.75, one frame short of its end, so nothing may have
    // fired yet.
    ctx.Run(2, 0.25f);
    EXPECT_EQ(counter->ends, 0);
    ctx.Frame(0.25f);
    EXPECT_EQ(counter->ends, 1);
    EXPECT_FALSE(a.isPlaying());
    EXPECT_NEAR(cam->transform().position().z, 10.0f, 1e-3f);
    ctx.Run(8, 0.25f);
    EXPECT_EQ(counter->ends, 1) << "a shot held at its end does not fire again";

    // Rewound and played again: one more end.
    a.Seek(0.0f);
    a.Play();
    // No frame has run since the rewind, so this shows that the camera is already back at the
    // start when Play returns.
    EXPECT_NEAR(cam->transform().position().z, 0.0f, 1e-3f);
    // Six frames are 1.5 s, more than the 1 s the shot lasts, so the count would also catch a
    // second end from the frames left over.
    ctx.Run(6, 0.25f);
    EXPECT_EQ(counter->ends, 2);
    EXPECT_EQ(a.endCount(), 2);
    // Play at the end starts it afresh.
    a.Play();
    // There was no Seek before this Play. Had it carried on from the end position, the third end
    // would be missing or the shot would not have flown again.
    ctx.Run(6, 0.25f);
    EXPECT_EQ(counter->ends, 3);
}

TEST_F(CampathTest, WithoutPlayOnStartItWaitsAtItsStart) {
    auto& a = MakeShot({Point({5, 0, 0}), Point({5, 0, 10})}, 1.0f, false);
    // 2.5 s go by, enough to finish the 1 s shot twice had it started by itself.
    ctx.Run(10, 0.25f);
    EXPECT_FALSE(a.isPlaying());
    EXPECT_EQ(counter->ends, 0);
    EXPECT_FLOAT_EQ(a.normalisedPosition(), 0.0f);
}

TEST_F(CampathTest, TimeScaleZeroHoldsTheShotWhereItIs) {
    auto& a = MakeShot({Point({0, 0, 0}), Point({0, 0, 10})}, 1.0f, true);
    ctx.Frame(0.25f);
    Time::SetTimeScale(0.0f);
    // Unscaled, these frames would add 5 s and finish the shot. The position has to stay at the
    // quarter reached before the freeze.
    ctx.Run(20, 0.25f);
    EXPECT_NEAR(a.normalisedPosition(), 0.25f, 1e-5f);
    EXPECT_NEAR(cam->transform().position().z, 2.5f, 1e-3f);
    EXPECT_EQ(counter->ends, 0);
    Time::SetTimeScale(1.0f);
    // Three frames supply exactly the missing 0.75, so the end comes on time only if the frozen
    // frames added nothing.
    ctx.Run(3, 0.25f);
    EXPECT_EQ(counter->ends, 1);
}

TEST_F(CampathTest, ALoopingShotNeverEnds) {
    auto& a = MakeShot({Point({0, 0, 0}), Point({0, 0, 10})}, 1.0f, true);
    a.loop = true;
    // The position wraps and keeps its remainder: 0.3, 0.6, 0.9, 0.2, 0.5, 0.8, 0.1, 0.4, 0.7, 0.
    // Restarting from 0 at each wrap would drop the remainder and finish elsewhere.
    ctx.Run(10, 0.3f);
    EXPECT_TRUE(a.isPlaying());
    EXPECT_EQ(counter->ends, 0);
    EXPECT_NEAR(a.normalisedPosition(), 0.0f, 1e-4f) << "ten frames of 0.3 s on a 1 s loop end at 0";
}

TEST_F(CampathTest, AimFollowsLookTargetsRotationsOrThePath) {
    GameObject& train = ctx.Make("Train");
    train.transform().SetPosition(Vec3(20, 0, 5));
    CameraPathPoint p0 = Point({0, 0, 0}, Vec3(0, 0, 50));
    CameraPathPoint p1 = Point({0, 0, 10});
    // This point keeps the default look point straight ahead, so the check at the end of the path
    // passes only if the target object takes precedence over it.
    p1.target = Handle<Transform>(&train.transform());
    p0.rotation = math::FromEuler(0, 0, 0);
    p1.rotation = math::FromEuler(0, 90, 0);
    auto& a = MakeShot({p0, p1}, 1.0f, false);

    auto forward = [&] { return cam->transform().forward(); };
    a.Seek(0.0f);
    EXPECT_NEAR(forward().z, 1.0f, 1e-3f) << "toward the first look point, straight ahead";
    a.Seek(1.0f);
    Vec3 toTrain = glm::normalize(Vec3(20, 0, 5) - Vec3(0, 0, 10));
    EXPECT_GT(glm::dot(forward(), toTrain), 0.999f) << "toward the target object at the last point";

    a.aim = "rotations";
    a.Seek(0.5f);
    // The two points are turned by 0 and 90 about the vertical, so halfway between them is 45.
    EXPECT_NEAR(math::Angle(cam->transform().rotation(), math::FromEuler(0, 45, 0)), 0.0f, 0.1f);

    a.aim = "alongPath";
    a.Seek(0.5f);
    // The path runs along z. Had the aim stayed on rotations, the 45 turn would leave forward z at
    // about 0.71.
    EXPECT_NEAR(forward().z, 1.0f, 1e-3f);

    // A wrong aim set from code is logged and replaced at the seek, whereas the same word in a
    // scene file makes the load fail.
    a.aim = "sideways";
    a.Seek(0.5f);
    EXPECT_TRUE(ctx.log().Contains(LogLevel::Error,
                                   "CameraPathAnimator on \"Shot\": aim \"sideways\" is not lookTargets, rotations or "
                                   "alongPath; aiming at the look targets"));
}

TEST_F(CampathTest, PointsInAFrameFollowThatObjectEachTimeTheShotIsRewound) {
    GameObject& train = ctx.Make("Train");
    auto& a = MakeShot({Point({2, 0, 0}, Vec3(0, 0, 0)), Point({2, 0, 10}, Vec3(0, 0, 10))}, 1.0f, false);
    a.space = Handle<Transform>(&train.transform());
    struct Case {
        Vec3 at;
        float yaw;
        Vec3 start, end;
    };
    // In the second case the train is turned by 90, so its own z points along world x and its own
    // x along world -z. The point (2, 0, 10) then lands at (100 + 10, 5, 50 - 2), which is (110,
    // 5, 48).
    for (Case c :
         {Case{{0, 0, 0}, 0.0f, {2, 0, 0}, {2, 0, 10}}, Case{{100, 5, 50}, 90.0f, {100, 5, 48}, {110, 5, 48}}}) {
        train.transform().SetPositionAndRotation(c.at, math::FromEuler(0, c.yaw, 0));
        // The same animator serves both cases, so this rewind has to take up the train's new
        // place; a frame remembered from the first case would fail the second.
        a.Seek(0.0f);
        EXPECT_LT(glm::length(cam->transform().position() - c.start), 1e-3f);
        EXPECT_GT(glm::dot(cam->transform().forward(), -train.transform().right()), 0.999f)
            << "looks from the right side back at the line";
        a.Seek(1.0f);
        EXPECT_LT(glm::length(cam->transform().position() - c.end), 1e-3f);
    }
}

TEST_F(CampathTest, EasingShapesThePaceButNotTheEnds) {
    auto& a = MakeShot({Point({0, 0, 0}), Point({0, 0, 10})}, 1.0f, false);
    a.easing = "easeInOutSine";
    a.Seek(0.25f);
    // The usual half-cosine ease gives about 0.146 at a quarter, so z is near 1.5 where a linear
    // pace would give 2.5.
    EXPECT_LT(cam->transform().position().z, 2.0f) << "slow out of the start";
    a.Seek(0.5f);
    EXPECT_NEAR(cam->transform().position().z, 5.0f, 0.05f);
    a.Seek(1.0f);
    EXPECT_NEAR(cam->transform().position().z, 10.0f, 1e-3f);
}

// A shot described in a scene file: points, a target by reference and the end event wired to an object.
class CampathSceneTest : public ::testing::Test {
protected:
    void SetUp() override {
        RegisterTestTypes();
        RegisterSceneTypes();
        // The folder and the asset root have to be in place before a load, which looks for
        // scenes/Shot.json under that root.
        std::filesystem::create_directories(ctx.dir().File("scenes"));
        Assets::SetRoot(ctx.dir().path());
        scenes = std::make_unique<SceneManager>(ctx.engine());
    }
    void TearDown() override {
        // The manager was built on the context's engine, so it goes while that engine still
        // exists. The asset root is static and would otherwise carry over into later tests.
        scenes.reset();
        Assets::SetRoot("");
    }
    // The text is pasted in as raw JSON, so it must be a complete array. The stream is a temporary
    // that closes with the statement, so the file is whole by the time a test loads it.
    void Write(const std::string& pointsJson) {
        std::ofstream(ctx.dir().File("scenes/Shot.json")) << R"({"objects": [
          {"id": "cam", "name": "ActionCam"},
          {"id": "train", "name": "Train", "transform": {"position": [0, 0, 30]}},
          {"id": "listener", "name": "Listener", "components": [{"type": "EndCounter"}]},
          {"id": "shot", "name": "Shot", "components": [{"type": "CameraPathAnimator", "fields": {
             "animationObject": {"ref": "cam"}, "duration": 2, "easing": "linear",
             "points": )" + pointsJson + R"(,
             "onEnd": [{"target": {"ref": "listener"}, "component": "EndCounter", "operation": "Ended"}]}}]}]})";
    }
    test::TestContext ctx;
    std::unique_ptr<SceneManager> scenes;
};

TEST_F(CampathSceneTest, AShotFromTheSceneFliesAndReportsItsEnd) {
    Write(
        R"([{"position": [0, 5, 0], "target": {"ref": "train"}}, {"position": [10, 5, 0], "target": {"ref": "train"}}])");
    ASSERT_TRUE(scenes->LoadSceneNow("Shot")) << scenes->lastError();
    GameObject* cam = ctx.engine().FindObject("ActionCam");
    // Four frames are 1 s of the 2 s shot, so the camera is halfway along its 10 units. The scene
    // text leaves playOnStart out, so the default has to start the shot.
    ctx.Run(4, 0.25f);
    EXPECT_NEAR(cam->transform().position().x, 5.0f, 0.01f);
    Vec3 toTrain = glm::normalize(Vec3(0, 0, 30) - cam->transform().position());
    EXPECT_GT(glm::dot(cam->transform().forward(), toTrain), 0.999f);
    // This makes 3 s in all, a second past the end, and the listener may still have counted just
    // one.
    ctx.Run(8, 0.25f);
    EXPECT_EQ(ctx.engine().FindObject("Listener")->GetComponent<EndCounter>()->ends, 1);
}

TEST_F(CampathSceneTest, AnUnknownAimOrEasingIsRefusedWithItsPlace) {
    for (const char* field : {R"("aim": "sideways")", R"("easing": "wobbly")"}) {
        std::ofstream(ctx.dir().File("scenes/Shot.json")) << std::string(R"({"objects": [{"id": "cam", "name": "Cam"},
          {"id": "shot", "name": "Shot", "components": [{"type": "CameraPathAnimator", "fields": {
             "animationObject": {"ref": "cam"}, )") + field + "}}]}]}";
        EXPECT_FALSE(scenes->LoadSceneNow("Shot")) << field;
        const std::string& e = scenes->lastError();
        // The path counts from 0: the shot is the second object and the animator its first
        // component.
        EXPECT_NE(e.find("/objects/1/components/0/fields/"), std::string::npos) << e;
        // One check serves both rounds: the aim error lists the accepted words, the easing error
        // speaks of an easing name.
        EXPECT_TRUE(e.find("lookTargets") != std::string::npos || e.find("easing name") != std::string::npos) << e;
    }
}

TEST_F(CampathSceneTest, ABadPointIsRefusedWithItsPlace) {
    // The misspelt key in the second point is the fault under test. It must be refused by name,
    // not passed over with the position left at its default.
    Write(R"([{"position": [0, 5, 0]}, {"postion": [10, 5, 0]}])");
    EXPECT_FALSE(scenes->LoadSceneNow("Shot"));
    EXPECT_NE(scenes->lastError().find("points"), std::string::npos) << scenes->lastError();
    EXPECT_NE(scenes->lastError().find("postion"), std::string::npos) << scenes->lastError();
    // A refused load leaves nothing behind, not even the camera object listed ahead of the bad
    // one.
    EXPECT_FALSE(ctx.engine().FindObject("ActionCam"));
}

}  // namespace
}  // namespace engine
