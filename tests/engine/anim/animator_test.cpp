// Animators at run time: triggers and integer conditions, clip ends, poses at given times, loops,
// blending, visibility, tweens, frozen time, and the named operations scenes and scripts use.
#include <cmath>

#include "tests/engine/anim/anim_fixture.h"

namespace animtest {
namespace {

// A frame looks for a transition before it advances time, so the frame that takes "Close" also
// plays the first quarter second of Closed.
TEST_F(AnimatorTest, TriggerTakesItsTransitionAndIsConsumedOnce) {
    Animator& a = MakeGate(kGate);
    Frames(1);
    EXPECT_EQ(a.stateName(), "Open");

    a.SetTrigger("Close");
    EXPECT_TRUE(a.IsTriggerSet("Close"));
    Frames(1);
    EXPECT_EQ(a.stateName(), "Closed");
    EXPECT_FALSE(a.IsTriggerSet("Close"));
    // Time counts from entry into Closed, with the entering frame included. The clip has no
    // "from", so it starts at the arm's 90 degrees: 90 - 0.25 * 90 = 67.5.
    EXPECT_FLOAT_EQ(a.stateTime(), 0.25f);
    EXPECT_NEAR(ArmZ(), 67.5f, 1e-3f);

    // Closed has a transition back into itself on "Close": a trigger taken once would restart the clip.
    Frames(3);
    // Four frames of 0.25 s make 1.0 s. Had the trigger stayed set, each frame would have entered
    // Closed again and the time would still read 0.25.
    EXPECT_EQ(a.stateName(), "Closed");
    EXPECT_FLOAT_EQ(a.stateTime(), 1.0f);
    EXPECT_NEAR(ArmZ(), 0.0f, 1e-3f);
}

// A trigger is used up by the transition it fires, not by being looked at: while CurAnim is 0 the
// condition fails and "Transit" stays set from frame to frame.
TEST_F(AnimatorTest, PendingTriggerWaitsForItsConditionsAndResetClearsIt) {
    const char* json = R"({"integers": {"CurAnim": 0}, "triggers": ["Transit"], "states": [
        {"name": "Stand", "transitions": [{"to": "Walk", "trigger": "Transit",
                                           "conditions": [{"parameter": "CurAnim", "equals": 1}]}]},
        {"name": "Walk"}]})";
    Animator& a = MakeGate(json);
    a.SetTrigger("Transit");
    Frames(3);
    EXPECT_EQ(a.stateName(), "Stand");
    EXPECT_TRUE(a.IsTriggerSet("Transit"));
    // Nothing sets the trigger again here, so reaching Walk shows that the one set four frames
    // earlier was still waiting.
    a.SetInteger("CurAnim", 1);
    Frames(1);
    EXPECT_EQ(a.stateName(), "Walk");
    EXPECT_FALSE(a.IsTriggerSet("Transit"));

    // MakeGate points gate, arm, lamp and glow at the new objects; the first animator stays in the
    // same context and goes on running beside this one.
    Animator& b = MakeGate(json, "Other");
    b.SetTrigger("Transit");
    b.ResetTrigger("Transit");
    b.SetInteger("CurAnim", 1);
    // The condition now holds, so a trigger that had survived the reset would lead to Walk within
    // these frames.
    Frames(2);
    EXPECT_EQ(b.stateName(), "Stand");
    EXPECT_EQ(b.GetInteger("CurAnim"), 1);
}

// These transitions name no trigger, so they fire as soon as their conditions hold.
TEST_F(AnimatorTest, IntegerConditionsDecideTheTransition) {
    // `initial` is where N starts (the conditions do not hold there), `value` what it is set to.
    struct Case {
        const char* conditions;
        int initial;
        int value;
        bool taken;
    };
    // Setting N to the bound itself shows that the comparisons are strict: 2 is neither "greater"
    // than 2 nor "less" than 2. The notEqual cases start at 2 and the "less" 2 cases at 5, because
    // from 0 they would leave Idle before the value is set.
    const Case cases[] = {
        {R"([{"parameter": "N", "equals": 2}])", 0, 2, true},
        {R"([{"parameter": "N", "equals": 2}])", 0, 3, false},
        {R"([{"parameter": "N", "notEqual": 2}])", 2, 3, true},
        {R"([{"parameter": "N", "notEqual": 2}])", 2, 2, false},
        {R"([{"parameter": "N", "greater": 2}])", 0, 3, true},
        {R"([{"parameter": "N", "greater": 2}])", 0, 2, false},
        {R"([{"parameter": "N", "less": 2}])", 5, 1, true},
        {R"([{"parameter": "N", "less": 2}])", 5, 2, false},
        {R"([{"parameter": "N", "less": -1}])", 0, -2, true},
        // Every condition of a transition must hold.
        {R"([{"parameter": "N", "greater": 0}, {"parameter": "N", "less": 3}])", 0, 2, true},
        {R"([{"parameter": "N", "greater": 0}, {"parameter": "N", "less": 3}])", 0, 5, false},
    };
    int n = 0;
    for (const Case& c : cases) {
        // The start value goes in as the parameter's declared default, so it is in place before
        // the first frame looks at the conditions.
        std::string json = std::string(R"({"integers": {"N": )") + std::to_string(c.initial) + R"(}, "states": [
            {"name": "Idle", "transitions": [{"to": "Hit", "conditions": )" +
                           c.conditions + R"(}]}, {"name": "Hit"}]})";
        Animator& a = MakeGate(json, "Gate" + std::to_string(n++));
        Frames(1);
        // This stops the test if the start value already fires the transition; the check after
        // SetInteger would then say nothing about the new value.
        ASSERT_EQ(a.stateName(), "Idle") << c.conditions;
        a.SetInteger("N", c.value);
        Frames(1);
        EXPECT_EQ(a.stateName(), c.taken ? "Hit" : "Idle") << c.conditions << " with N = " << c.value;
    }
}

// The end of a state is noticed on the frame after it is reached, and the time beyond the clip's
// length is carried into the next state, so a chain of clips keeps its timing at any frame length.
TEST_F(AnimatorTest, ClipEndHandsOverAndKeepsTheOvershoot) {
    // Without "entry" the first state listed would start, as in the gate's own controller; here
    // "entry" passes over Route, which the last part of the test puts to use.
    const char* json = R"({"states": [
        {"name": "Route"},
        {"name": "Swing", "clips": [{"target": "Arm", "rotation": {"from": [0, 0, 0], "to": [0, 0, 40]}, "duration": 1}],
         "transitions": [{"to": "Rest", "atEnd": true}]},
        {"name": "Rest", "clips": [{"target": "Arm", "position": {"to": [0, 1, 0]}, "duration": 2}]}],
        "entry": "Swing"})";
    struct Case {
        float dt;
        int frames;
        const char* state;
        float stateTime;
    };
    // With 0.3 s frames, four frames bring Swing to 1.2 s. The fifth finds the 1 s clip over,
    // enters Rest with the 0.2 s left and adds its own 0.3 s, which gives 0.5.
    const Case cases[] = {
        {0.25f, 4, "Swing", 1.0f},  // the clip has just played to its end
        {0.25f, 5, "Rest", 0.25f},
        {0.3f, 4, "Swing", 1.2f},
        {0.3f, 5, "Rest", 0.5f},  // 0.2 s past the end, then a frame of Rest
    };
    int n = 0;
    for (const Case& c : cases) {
        Animator& a = MakeGate(json, "Gate" + std::to_string(n++));
        Frames(c.frames, c.dt);
        EXPECT_EQ(a.stateName(), c.state) << c.dt << " x " << c.frames;
        EXPECT_NEAR(a.stateTime(), c.stateTime, 1e-4f) << c.dt << " x " << c.frames;
    }

    // A state with no clips has no length: its end transition is taken at the first chance.
    std::string routed = std::string(json);
    // The lengths 8 and 17 are those of the texts searched for and must change with them. The
    // closing brace in the first search matters: it skips the state's own name, which a comma
    // follows, and finds the entry.
    routed.replace(routed.find(R"("Swing"})"), 8, R"("Route"})");
    routed.replace(routed.find(R"({"name": "Route"})"), 17,
                   R"({"name": "Route", "transitions": [{"to": "Swing", "atEnd": true}]})");
    Animator& r = MakeGate(routed, "Routed");
    Frames(1);
    EXPECT_EQ(r.stateName(), "Swing");
}

// Each case plays a single clip in a controller of one state and compares the local pose with
// values worked out by hand.
TEST_F(AnimatorTest, PosesAtGivenTimes) {
    struct Sample {
        int frames;  // quarter seconds since the state began
        // Euler degrees for a rotation case, a local position otherwise.
        Vec3 value;
    };
    struct Case {
        const char* what;
        const char* clip;
        bool rotation;
        std::vector<Sample> samples;
    };
    // The eased case squares the progress: at 0.75 s it is 0.5625, and 0.5625 * 4 = 2.25. The late
    // clip begins at 0.5 s, so at 1 s it is halfway, at y = 1. The looping clip at 1.25 s has
    // wrapped to 0.25 s, giving x = 1, where the one played once holds 4. The turn to 270 degrees
    // passes 67.5 after a quarter second; the short way would have gone to -22.5.
    const Case cases[] = {
        {"rotation, linear",
         R"({"target": "Arm", "rotation": {"from": [0, 0, 90], "to": [0, 0, 0]}, "duration": 1})",
         true,
         {{1, {0, 0, 67.5f}}, {2, {0, 0, 45}}, {4, {0, 0, 0}}, {6, {0, 0, 0}}}},
        {"rotation past 180 turns the long way",
         R"({"target": "Arm", "rotation": {"from": [0, 0, 0], "to": [0, 270, 0]}, "duration": 1})",
         true,
         {{1, {0, 67.5f, 0}}, {2, {0, 135, 0}}, {3, {0, 202.5f, 0}}}},
        {"rotation from where the arm stands",
         R"({"target": "Arm", "rotation": {"to": [0, 0, 0]}, "duration": 2})",
         true,
         {{2, {0, 0, 67.5f}}, {4, {0, 0, 45}}, {8, {0, 0, 0}}}},
        {"position, easeInQuad",
         R"({"target": "Arm", "position": {"from": [0, 0, 0], "to": [4, 0, 0]}, "duration": 1, "easing": "easeInQuad"})",
         false,
         {{2, {1, 0, 0}}, {3, {2.25f, 0, 0}}, {4, {4, 0, 0}}}},
        {"position starting late",
         R"({"target": "Arm/Lamp", "position": {"from": [0, 0, 0], "to": [0, 2, 0]}, "duration": 1, "at": 0.5})",
         false,
         {{1, {0, 0, 0}}, {2, {0, 0, 0}}, {4, {0, 1, 0}}, {8, {0, 2, 0}}}},
        {"position, once",
         R"({"target": "Arm", "position": {"from": [0, 0, 0], "to": [4, 0, 0]}, "duration": 1})",
         false,
         {{1, {1, 0, 0}}, {5, {4, 0, 0}}, {9, {4, 0, 0}}}},
        {"position, looping",
         R"({"target": "Arm", "position": {"from": [0, 0, 0], "to": [4, 0, 0]}, "duration": 1, "loop": true})",
         false,
         {{1, {1, 0, 0}}, {5, {1, 0, 0}}, {7, {3, 0, 0}}, {9, {1, 0, 0}}}},
    };
    int n = 0;
    for (const Case& c : cases) {
        MakeGate(std::string(R"({"states": [{"name": "S", "clips": [)") + c.clip + "]}]}",
                 "Gate" + std::to_string(n++));
        int done = 0;
        for (const Sample& s : c.samples) {
            // Sample times count from the start of the state, so only the difference is run; the
            // samples of a case must therefore be in rising order.
            Frames(s.frames - done);
            done = s.frames;
            // The lamp's clips move the lamp; the others move the arm.
            Transform& t =
                std::string(c.clip).find("Arm/Lamp") != std::string::npos ? lamp->transform() : arm->transform();
            // Rotations are compared by the angle between them, since the same rotation can be
            // written as different Euler angles, as 202.5 and -157.5 about one axis.
            if (c.rotation) {
                EXPECT_LT(DegreesFrom(t.localRotation(), s.value), 1e-2f) << c.what << " at " << s.frames * kDt << " s";
            } else {
                Vec3 p = t.localPosition();
                EXPECT_NEAR(glm::length(p - s.value), 0.0f, 1e-4f)
                    << c.what << " at " << s.frames * kDt << " s: " << p.x << ", " << p.y << ", " << p.z;
            }
        }
    }
}

// Home and Away each hold one fixed position, "from" equal to "to", so any movement of the arm
// comes from the blend alone.
TEST_F(AnimatorTest, BlendCrossesFromThePoseItLeft) {
    const char* json = R"({"triggers": ["Go"], "states": [
        {"name": "Home", "clips": [{"target": "Arm", "position": {"from": [0, 0, 0], "to": [0, 0, 0]}, "duration": 1}],
         "transitions": [{"to": "Away", "trigger": "Go", "blend": 1}]},
        {"name": "Away", "clips": [{"target": "Arm", "position": {"from": [8, 0, 0], "to": [8, 0, 0]}, "duration": 1}]}]})";
    Animator& a = MakeGate(json);
    Frames(2);
    a.SetTrigger("Go");
    // The blend lasts 1 s, so each quarter-second frame adds a quarter of the way from 0 to 8,
    // beginning with the frame that takes the transition. The fifth value shows that the arm then
    // stays at Away's pose.
    const float expected[] = {2, 4, 6, 8, 8};
    for (float x : expected) {
        Frames(1);
        EXPECT_NEAR(arm->transform().localPosition().x, x, 1e-4f) << "at " << a.stateTime() << " s of Away";
    }
    EXPECT_FALSE(a.blending());
}

// A visibility clip acts at its "at" time, and again once per duration if it loops.
TEST_F(AnimatorTest, VisibilityClipsSwitchObjectsAndComponents) {
    const char* json = R"({"triggers": ["Off"], "states": [
        {"name": "Blink", "clips": [
            {"target": "Arm/Lamp", "active": true, "duration": 1, "loop": true},
            {"target": "Arm/Lamp", "active": false, "at": 0.5, "duration": 1, "loop": true}],
         "transitions": [{"to": "Dark", "trigger": "Off"}]},
        {"name": "Dark", "clips": [{"target": "Arm", "enabled": false, "component": "Glow"},
                                   {"target": "Arm/Lamp", "active": false}]}]})";
    Animator& a = MakeGate(json);
    // The clips switch the lamp on at 0, 1 and 2 s and off at 0.5 and 1.5 s. A frame that lands
    // exactly on a switch already shows the new value, so 0.5 s is dark and 1 s is lit.
    const bool lit[] = {true, false, false, true, true, false, false, true};  // at 0.25 s, 0.5 s, ...
    for (size_t i = 0; i < std::size(lit); ++i) {
        Frames(1);
        EXPECT_EQ(lamp->activeSelf(), lit[i]) << "at " << (i + 1) * kDt << " s";
    }
    // Blink has no clip for the Glow, so it must still be on here; otherwise the next check could
    // not credit Dark with turning it off.
    EXPECT_TRUE(glow->enabled());

    a.SetTrigger("Off");
    Frames(1);
    EXPECT_FALSE(glow->enabled());
    EXPECT_FALSE(lamp->activeSelf());
    // A clip that plays once switches once: what others do afterwards stands.
    lamp->SetActive(true);
    glow->SetEnabled(true);
    // Clips that wrote their value on every frame would have switched both off again during these
    // two seconds.
    Frames(8);
    EXPECT_TRUE(lamp->activeSelf());
    EXPECT_TRUE(glow->enabled());
}

// Tween clips hand the movement to the tween layer, which runs it outside the animator's own
// posing; the animator must therefore end it when the state is left.
TEST_F(AnimatorTest, TweenClipsPlayTheTweenLayerAndStopWhenTheStateIsLeft) {
    struct Case {
        const char* tween;
        Vec3 position;  // of the arm after the tween (world)
        Vec3 scale;
    };
    // "move" with three numbers is a world position, while "move" with an axis changes that one
    // coordinate and leaves x at the 10 inherited from the gate.
    const Case cases[] = {
        {R"({"move": [3, 4, 5]})", {3, 4, 5}, {1, 1, 1}},
        {R"({"move": 6, "axis": "y"})", {10, 6, 0}, {1, 1, 1}},
        {R"({"scale": [2, 2, 2]})", {10, 0, 0}, {2, 2, 2}},
    };
    int n = 0;
    for (const Case& c : cases) {
        MakeGate(std::string(R"({"states": [{"name": "S", "clips": [{"target": "Arm", "tween": )") + c.tween +
                     R"(, "duration": 1, "easing": "linear"}]}]})",
                 "Gate" + std::to_string(n++));
        // The gate is moved before the first frame so that world and local positions differ: a
        // target of (3, 4, 5) taken as local would leave the arm at (13, 4, 5).
        gate->transform().SetPosition(Vec3(10, 0, 0));
        Frames(8);
        EXPECT_NEAR(glm::length(arm->transform().position() - c.position), 0.0f, 1e-4f) << c.tween;
        EXPECT_NEAR(glm::length(arm->transform().localScale() - c.scale), 0.0f, 1e-4f) << c.tween;
    }

    const char* json = R"({"triggers": ["Stop"], "states": [
        {"name": "Turn", "clips": [{"target": "Arm", "tween": {"rotateTo": 0, "axis": "z"}, "duration": 2, "easing": "linear"}],
         "transitions": [{"to": "Still", "trigger": "Stop"}]},
        {"name": "Still"}]})";
    Animator& a = MakeGate(json, "Turner");
    Frames(3);
    EXPECT_TRUE(Tween::IsTweening(arm));
    a.SetTrigger("Stop");
    Frames(1);
    EXPECT_FALSE(Tween::IsTweening(arm));
    const float held = ArmZ();
    // The tween turns 90 degrees in 2 s, so even a full second of it leaves the arm at 45. An
    // angle well above 0 shows that it was cut short and had not simply finished.
    EXPECT_GT(held, 10.0f);
    // Two more seconds would be enough for a tween that was still running to reach 0.
    Frames(8);
    EXPECT_FLOAT_EQ(ArmZ(), held);
}

// At time scale 0 frames still run, but the animator neither advances its clips nor takes
// transitions, so a trigger set during a pause waits for time to move again.
TEST_F(AnimatorTest, FrozenTimeHoldsPoseStateAndPendingTriggers) {
    Animator& a = MakeGate(kGate);
    Frames(1);
    a.SetTrigger("Close");
    Frames(1);
    ASSERT_NEAR(ArmZ(), 67.5f, 1e-3f);

    ctx.engine().SetTimeScale(0.0f);
    a.SetTrigger("Open");
    // Closed has a transition on "Open", so one of these frames would take it if transitions were
    // still looked at.
    Frames(12);
    EXPECT_EQ(a.stateName(), "Closed");
    EXPECT_FLOAT_EQ(a.stateTime(), 0.25f);
    EXPECT_NEAR(ArmZ(), 67.5f, 1e-3f);
    EXPECT_TRUE(a.IsTriggerSet("Open"));

    ctx.engine().SetTimeScale(1.0f);
    Frames(1);
    EXPECT_EQ(a.stateName(), "Open");
    // Open's clip starts from where the arm stopped: 67.5 + 0.25 * 22.5 is about 73.1 after this
    // frame.
    EXPECT_GT(ArmZ(), 67.5f);
}

TEST_F(AnimatorTest, RepeatedCloseThenOpenLeavesTheGateOpen) {
    // A signal turned red twice before it turns green: the second "Close" is taken by Closed itself.
    Animator& a = MakeGate(kGate);
    Frames(1);
    float last = ArmZ();
    a.SetTrigger("Close");
    Frames(1);
    // This enters Closed again at 67.5 degrees, and the clip takes a full second from there: about
    // 50.6, 33.8, 16.9 and 0 over the next four frames.
    a.SetTrigger("Close");
    for (int i = 0; i < 6; ++i) {
        Frames(1);
        EXPECT_LE(ArmZ(), last + 1e-4f) << "the arm only ever goes down while closing";
        last = ArmZ();
    }
    EXPECT_NEAR(ArmZ(), 0.0f, 1e-3f);
    a.SetTrigger("Open");
    // Three seconds leave time for a leftover "Close" to pull the gate out of Open and bring the
    // arm down again.
    Frames(12);
    EXPECT_EQ(a.stateName(), "Open");
    EXPECT_NEAR(ArmZ(), 90.0f, 1e-3f);
}

// Deactivating the object stops its clock without resetting it; time spent inactive is not made up
// afterwards.
TEST_F(AnimatorTest, InactiveObjectKeepsStateAndParameters) {
    const char* json = R"({"integers": {"CurAnim": 0}, "states": [
        {"name": "S", "clips": [{"target": "Arm", "position": {"from": [0, 0, 0], "to": [4, 0, 0]}, "duration": 1}]}]})";
    Animator& a = MakeGate(json);
    a.SetInteger("CurAnim", 7);
    Frames(2);
    gate->SetActive(false);
    Frames(4);
    gate->SetActive(true);
    EXPECT_EQ(a.GetInteger("CurAnim"), 7);
    EXPECT_FLOAT_EQ(a.stateTime(), 0.5f);
    Frames(1);
    // The third active frame gives 0.75 * 4 = 3. A restarted state would give 1, and one that had
    // kept running would stand at 4.
    EXPECT_NEAR(arm->transform().localPosition().x, 3.0f, 1e-4f);
}

// Scenes and scripts call these operations by name with a single text argument, so SetInteger has
// to take its name and value from one "Name=Value" string.
TEST_F(AnimatorTest, NamedOperationsReachTheAnimatorWithOneArgument) {
    const char* json = R"({"integers": {"Speed": 0}, "triggers": ["Close", "Open"], "states": [
        {"name": "Open", "transitions": [{"to": "Closed", "trigger": "Close"}]},
        {"name": "Closed", "transitions": [{"to": "Open", "trigger": "Open"}]}]})";
    Animator& a = MakeGate(json);
    Frames(1);
    EXPECT_TRUE(Engine::CallOperation(a, "SetTrigger", std::string("Close")));
    gate->SendMessage("SetInteger", std::string("Speed=-12"), true);
    Frames(1);
    EXPECT_EQ(a.stateName(), "Closed");
    EXPECT_EQ(a.GetInteger("Speed"), -12);
    EXPECT_EQ(a.typeInfo()->FindField("state")->write(&a), Json("Closed"));
    EXPECT_TRUE(Engine::CallOperation(a, "Play", std::string("Open")));
    // Play changes the state at once, with no frame in between, whereas a trigger waits for the
    // next frame.
    EXPECT_EQ(a.stateName(), "Open");

    struct Bad {
        const char* op;
        const char* arg;
        // A part of the expected message; several entries give just its end.
        const char* says;
    };
    // The SetInteger cases cover a missing "=", a value that is no number, a fraction, an empty
    // name, an empty value and a number too large for a 32-bit int. Where the name exists but is
    // of the other kind, the message says so and does not call it unknown.
    const Bad bad[] = {
        {"SetTrigger", "Clsoe", "SetTrigger(\"Clsoe\"): no such parameter (triggers: Close, Open; integers: Speed)"},
        {"SetTrigger", "Speed", "SetTrigger(\"Speed\"): \"Speed\" is an integer, not a trigger"},
        {"ResetTrigger", "Nope", "ResetTrigger(\"Nope\"): no such parameter"},
        {"SetInteger", "Speed", "SetInteger takes \"Name=Value\" with an integer value, not \"Speed\""},
        {"SetInteger", "Speed=fast", "not \"Speed=fast\""},
        {"SetInteger", "Speed=3.5", "not \"Speed=3.5\""},
        {"SetInteger", "=3", "not \"=3\""},
        {"SetInteger", "Speed=", "not \"Speed=\""},
        {"SetInteger", "Speed=99999999999", "not \"Speed=99999999999\""},
        {"SetInteger", "Close=1", "SetInteger(\"Close\"): \"Close\" is a trigger, not an integer"},
        {"Play", "Shut", "Play(\"Shut\"): no such state (Open, Closed)"},
    };
    for (const Bad& b : bad) {
        // The log is emptied for each case so that the count below shows one line per bad call.
        ctx.log().Clear();
        // True means that the operation was found and called, not that its argument was accepted;
        // a bad argument shows up in the log alone.
        EXPECT_TRUE(Engine::CallOperation(a, b.op, std::string(b.arg))) << b.op;
        ASSERT_EQ(ctx.log().lines().size(), 1u) << b.op << " " << b.arg;
        const LogLine& line = ctx.log().lines()[0];
        EXPECT_EQ(line.level, LogLevel::Error);
        // A search from the end limited to position 0 matches just at the start, so this checks
        // that the message begins with the object's name.
        EXPECT_EQ(line.text.rfind("Animator on Gate: ", 0), 0u) << line.text;
        EXPECT_NE(line.text.find(b.says), std::string::npos) << line.text;
        // A frame is run because a trigger set by mistake would change the state no sooner than
        // that.
        Frames(1);
        EXPECT_EQ(a.stateName(), "Open") << b.op << " " << b.arg;
        EXPECT_EQ(a.GetInteger("Speed"), -12) << b.op << " " << b.arg;
    }
}

// A missing controller is reported when frames run, as a warning, and again as an error when
// something tries to use a parameter.
TEST_F(AnimatorTest, WithoutAControllerItWarnsAndDoesNothing) {
    GameObject& g = ctx.Make("Bare");
    Animator& a = ctx.Add<Animator>(g);
    Frames(2);
    EXPECT_TRUE(ctx.log().Contains(LogLevel::Warning, "Animator on Bare has no controller; it does nothing"));
    a.SetTrigger("Close");
    EXPECT_TRUE(ctx.log().Contains(LogLevel::Error, "Animator on Bare: SetTrigger(\"Close\"): it has no controller"));
    // With no controller there is no current state, and its name reads as empty text.
    EXPECT_EQ(a.stateName(), "");
}

// MakeGate builds no "Arm/Bulb", so clip 0 has nothing to act on. The message gives the state, the
// clip's index counted from 0 and the path.
TEST_F(AnimatorTest, ControllerMadeInCodeReportsATargetItCannotFind) {
    Animator& a = MakeGate(R"({"states": [{"name": "S", "clips": [
        {"target": "Arm/Bulb", "active": false}, {"target": "Arm", "active": false}]}]})");
    Frames(1);
    EXPECT_TRUE(ctx.log().Contains(
        LogLevel::Error,
        "Animator on Gate: state \"S\", clip 0: no object \"Arm/Bulb\" below it; the clip does nothing"));
    // The second clip still switches the arm off: a lost target disables its own clip and leaves
    // the rest of the state working.
    EXPECT_FALSE(arm->activeSelf());
    EXPECT_EQ(a.stateName(), "S");
}

}  // namespace
}  // namespace animtest
