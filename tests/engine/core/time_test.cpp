// Time, the time scale, delayed calls and routines.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "engine/core/core.h"
#include "tests/support/test_support.h"

namespace engine::test {
namespace {

using Events = std::vector<std::string>;

// Writes "<what>@<frame>" so a test can see on which frame each step ran.
class Probe : public Component {
public:
    // Set by the fixture before any routine or call runs; Mark uses it without a check.
    EventLog* log = nullptr;
    // Starts at a value no frame gives, so a probe that was never updated can't pass for one that
    // saw a delta of zero.
    float lastDelta = -1.0f;
    int fixedCalls = 0;

    void Update() override { lastDelta = Time::deltaTime(); }
    float fixedTimeSeen = -1.0f, fixedDeltaSeen = -1.0f;
    // Reads the same two clock functions as Update, to show that they report the fixed clock
    // during a fixed step.
    void FixedUpdate() override {
        ++fixedCalls;
        fixedTimeSeen = Time::time();
        fixedDeltaSeen = Time::deltaTime();
    }
    void Fire() { Mark("Fire"); }
    void Mark(const std::string& what) { log->Add(what + "@" + std::to_string(Time::frameCount())); }

    // The name is taken by value because a coroutine keeps its own copy of its parameters; a
    // reference to the caller's temporary string would dangle after the first wait.
    Routine Wait(float seconds, std::string name) {
        Mark(name + ".begin");
        co_await WaitForSeconds{seconds};
        Mark(name + ".end");
    }
    Routine Frames(int n, std::string name) {
        for (int i = 0; i < n; ++i) {
            co_await NextFrame{};
            Mark(name);
        }
    }
    Routine Realtime(float seconds) {
        co_await WaitForSecondsRealtime{seconds};
        Mark("realtime");
    }
    // Takes a pointer so the condition sees later changes by the test. The flag must outlive the
    // routine.
    Routine Until(const bool* flag) {
        co_await WaitUntil{[flag] { return *flag; }};
        Mark("until");
    }
    Routine Inner(std::string name) {
        co_await NextFrame{};
        Mark(name + ".inner1");
        co_await NextFrame{};
        Mark(name + ".inner2");
    }
    Routine Outer(std::string name) {
        Mark(name + ".outer-begin");
        co_await Inner(name);
        Mark(name + ".outer-end");
    }
    // The inner routine switches its own object off as soon as the outer one starts it.
    Routine InnerSwitchesOff() {
        // The outer routine is suspended on this one here. The code already running still reaches
        // its next line, but the outer one is not resumed.
        gameObject().SetActive(false);
        Mark("after-off");
        co_return;
    }
    Routine OuterOfSwitch() {
        co_await NextFrame{};
        co_await InnerSwitchesOff();
        Mark("never");
    }
};

void RegisterProbe() {
    // SetUp runs before each test while the registered type lasts for the whole process, so the
    // flag keeps registration to one time.
    static bool done = false;
    if (done) return;
    done = true;
    // Invoke finds its target by this string, so the tests must spell it the same way.
    TypeBuilder<Probe>("Probe").Op("Fire", &Probe::Fire);
}

class TimeTest : public EngineTest {
protected:
    void SetUp() override {
        RegisterProbe();
        probe = &ctx.MakeWith<Probe>("Probe");
        probe->log = &ctx.events();
    }
    Probe* probe = nullptr;
};

TEST_F(TimeTest, TimeScaleZeroFreezesScaledTimeAndFixedSteps) {
    // Five frames of 0.02 s make 0.1 s, with one fixed step in each.
    ctx.Run(5);
    EXPECT_FLOAT_EQ(Time::time(), 0.1f);
    EXPECT_EQ(probe->fixedCalls, 5);
    EXPECT_FLOAT_EQ(probe->lastDelta, 0.02f);

    Time::SetTimeScale(0.0f);
    ctx.Run(10);
    EXPECT_EQ(probe->lastDelta, 0.0f);
    EXPECT_FLOAT_EQ(Time::time(), 0.1f);
    EXPECT_EQ(probe->fixedCalls, 5) << "no fixed steps while frozen";
    EXPECT_EQ(ctx.engine().lastFixedSteps(), 0);
    // Unscaled time counts all 15 frames, frozen or not: 15 * 0.02 = 0.3.
    EXPECT_FLOAT_EQ(Time::unscaledTime(), 0.3f);
    EXPECT_FLOAT_EQ(Time::unscaledDeltaTime(), 0.02f);
    EXPECT_EQ(Time::frameCount(), 15);

    Time::SetTimeScale(0.5f);
    // A 0.04 s frame at half speed is 0.02 s of game time, exactly one fixed step, so four frames
    // bring the count from 5 to 9.
    ctx.Run(4, 0.04f);
    EXPECT_FLOAT_EQ(probe->lastDelta, 0.02f);
    EXPECT_EQ(probe->fixedCalls, 9) << "one fixed step per frame at half speed";
    EXPECT_FLOAT_EQ(Time::fixedDeltaTime(), 0.02f);
}

TEST_F(TimeTest, FixedUpdateSeesTheFixedClock) {
    ctx.Run(3, 0.05f);  // 0.15 s: steps at 0.02 .. 0.14
    // 0.15 / 0.02 is 7.5, so seven steps run and 0.01 s is left over.
    EXPECT_EQ(probe->fixedCalls, 7);
    EXPECT_NEAR(probe->fixedTimeSeen, 0.14f, 1e-5f);
    EXPECT_FLOAT_EQ(probe->fixedDeltaSeen, 0.02f);
    // Update sees the frame's own delta again once the fixed steps are done.
    EXPECT_FLOAT_EQ(probe->lastDelta, 0.05f);
}

TEST_F(TimeTest, FrameTimeIsClampedAndBadValuesCountAsZero) {
    ctx.Frame(5.0f);
    EXPECT_FLOAT_EQ(Time::unscaledDeltaTime(), 1.0f / 3.0f);
    ctx.Frame(-1.0f);
    EXPECT_EQ(Time::unscaledDeltaTime(), 0.0f);
    ctx.Frame(std::nanf(""));
    EXPECT_EQ(Time::unscaledDeltaTime(), 0.0f);
    // Just the clamped first frame moved time on; the negative and NaN frames added nothing.
    EXPECT_FLOAT_EQ(Time::time(), 1.0f / 3.0f);
}

TEST_F(TimeTest, HugeOrMeaninglessTimeScalesAreBoundedSoEveryFrameEnds) {
    Time::SetTimeScale(std::numeric_limits<float>::infinity());
    EXPECT_EQ(Time::timeScale(), Engine::kMaxTimeScale);
    ctx.Frame(1.0f / 3.0f);  // 33 s of game time at the largest scale: more fixed steps than one frame runs
    EXPECT_EQ(ctx.engine().lastFixedSteps(), Engine::kMaxFixedStepsPerFrame);
    EXPECT_EQ(probe->fixedCalls, Engine::kMaxFixedStepsPerFrame);
    EXPECT_NEAR(Time::time(), Engine::kMaxFixedStepsPerFrame * 0.02f, 1e-3f) << "game time skips what is left over";
    ctx.Frame(1.0f / 60.0f);
    // A sixtieth of a second at the largest scale is about 1.67 s, or 83.3 steps, and a carried
    // remainder can add one. A higher count would mean the steps skipped in the frame before had
    // been carried over.
    EXPECT_LE(ctx.engine().lastFixedSteps(), 84);

    Time::SetTimeScale(std::nanf(""));
    EXPECT_EQ(Time::timeScale(), 0.0f);
    Time::SetTimeScale(-3.0f);
    EXPECT_EQ(Time::timeScale(), 0.0f);

    // A fixed step of zero (or not a number) would never let the fixed loop end: it is ignored.
    Time::SetTimeScale(1.0f);
    ctx.engine().SetFixedDeltaTime(0.0f);
    ctx.engine().SetFixedDeltaTime(std::nanf(""));
    EXPECT_FLOAT_EQ(Time::fixedDeltaTime(), 0.02f);
    // Two steps in 0.04 s show that the step is still 0.02 after both refused values.
    ctx.Frame(0.04f);
    EXPECT_EQ(ctx.engine().lastFixedSteps(), 2);
}

TEST_F(TimeTest, InvokeLandsOnTheFrameItsDelayEnds) {
    probe->Invoke("Fire", 0.1f);
    EXPECT_TRUE(probe->IsInvoking("Fire"));
    ctx.Run(10);
    // 0.1 s is five frames of 0.02 s. Running ten shows that the call fires once and does not
    // repeat.
    EXPECT_EQ(ctx.events().Take(), (Events{"Fire@5"}));
    EXPECT_FALSE(probe->IsInvoking("Fire"));

    // 4 s at 50 frames a second: the 200th frame from now.
    probe->Invoke("Fire", 4.0f);
    // Ten frames have passed already, so the call is due on frame 210. Over so many additions of
    // 0.02, rounding drift could push it a frame off, which the exact match would catch.
    ctx.Run(250);
    EXPECT_EQ(ctx.events().Take(), (Events{"Fire@210"}));
}

TEST_F(TimeTest, InvokeAtHalfSpeedTakesTwiceTheFrames) {
    Time::SetTimeScale(0.5f);
    probe->Invoke("Fire", 0.1f);
    // Each frame adds 0.01 s of game time, so the delay takes ten frames. The limit of 50 ends the
    // wait if the call never comes.
    EXPECT_TRUE(ctx.RunUntil([&] { return !ctx.events().events().empty(); }, 50));
    EXPECT_EQ(ctx.events().Take(), (Events{"Fire@10"}));
}

TEST_F(TimeTest, InvokeWaitsWhileFrozen) {
    probe->Invoke("Fire", 0.1f);
    ctx.Run(2);
    Time::SetTimeScale(0.0f);
    ctx.Run(100);
    EXPECT_TRUE(ctx.events().events().empty());
    EXPECT_TRUE(probe->IsInvoking());
    Time::SetTimeScale(1.0f);
    ctx.Run(3);
    // Two frames before the freeze use up 0.04 s, the 100 frozen ones nothing, and three more the
    // last 0.06 s: 2 + 100 + 3 = 105.
    EXPECT_EQ(ctx.events().Take(), (Events{"Fire@105"}));
}

TEST_F(TimeTest, InvokeCancelRepeatAndUnknownName) {
    probe->Invoke("Fire", 0.04f);
    probe->CancelInvoke("Fire");
    EXPECT_FALSE(probe->IsInvoking());
    // The first delay is one frame and the interval two, which gives frames 1, 3 and 5 within the
    // six that run.
    probe->InvokeRepeating("Fire", 0.02f, 0.04f);
    ctx.Run(6);
    EXPECT_EQ(ctx.events().Take(), (Events{"Fire@1", "Fire@3", "Fire@5"}));
    probe->CancelInvoke();
    ctx.Run(4);
    EXPECT_TRUE(ctx.events().events().empty());

    // The misspelt name is reported through the log once the frame has run. Probe appears twice in
    // the message because the component type and its object share that name here.
    probe->Invoke("Fier", 0.0f);
    ctx.Run(1);
    EXPECT_TRUE(ctx.log().Contains(LogLevel::Error, "No operation \"Fier\" on Probe of Probe"));
}

TEST_F(TimeTest, InvokeOnADestroyedComponentIsDropped) {
    probe->Invoke("Fire", 0.1f);
    GameObject::Destroy(&probe->gameObject());
    // The component goes away with its object during the run, so the pointer is cleared rather
    // than left dangling.
    probe = nullptr;
    ctx.Run(10);
    EXPECT_TRUE(ctx.events().events().empty());
}

TEST_F(TimeTest, RoutinesWaitScaledSecondsFramesAndConditions) {
    bool flag = false;
    probe->StartRoutine(probe->Wait(0.1f, "w"));
    probe->StartRoutine(probe->Frames(2, "f"));
    probe->StartRoutine(probe->Until(&flag));
    ctx.Run(3);
    // Set between frames 3 and 4, so the condition is first seen to hold on frame 4.
    flag = true;
    ctx.Run(3);
    EXPECT_EQ(ctx.events().Take(), (Events{"w.begin@0", "f@1", "f@2", "until@4", "w.end@5"}));
}

TEST_F(TimeTest, RoutineSecondsFreezeButFramesGoOnAtScaleZero) {
    probe->StartRoutine(probe->Wait(0.04f, "w"));
    // Uses up half of the 0.04 s wait before the freeze; the other half must still be owed when
    // time runs again.
    ctx.Run(1);
    Time::SetTimeScale(0.0f);
    probe->StartRoutine(probe->Frames(1, "f"));
    ctx.Run(20);
    EXPECT_EQ(ctx.events().Take(), (Events{"w.begin@0", "f@2"}));
    // Real-time waits go on while the game is frozen.
    probe->StartRoutine(probe->Realtime(0.1f));
    // The clock stands at frame 21 here, and 0.1 s of real time is five frames more, hence 26.
    ctx.Run(5);
    EXPECT_EQ(ctx.events().Take(), (Events{"realtime@26"}));
    Time::SetTimeScale(1.0f);
    ctx.Run(1);
    // One frame of 0.02 s completes the wait begun on frame 0, so frozen frames neither counted
    // towards it nor reset it.
    EXPECT_EQ(ctx.events().Take(), (Events{"w.end@27"}));
}

TEST_F(TimeTest, StopOneRoutineLeavesTheOthers) {
    RoutineId a = probe->StartRoutine(probe->Frames(3, "a"));
    RoutineId b = probe->StartRoutine(probe->Frames(3, "b"));
    ctx.Run(1);
    probe->StopRoutine(a);
    EXPECT_FALSE(probe->IsRoutineRunning(a));
    EXPECT_TRUE(probe->IsRoutineRunning(b));
    ctx.Run(4);
    EXPECT_EQ(ctx.events().Take(), (Events{"a@1", "b@1", "b@2", "b@3"}));
    EXPECT_FALSE(probe->IsRoutineRunning(b));
}

TEST_F(TimeTest, DeactivationAndDestroyStopRoutines) {
    RoutineId a = probe->StartRoutine(probe->Frames(10, "a"));
    ctx.Run(1);
    // Deactivation ends the routine at once instead of pausing it.
    probe->gameObject().SetActive(false);
    EXPECT_FALSE(probe->IsRoutineRunning(a));
    probe->gameObject().SetActive(true);
    ctx.Run(3);
    EXPECT_EQ(ctx.events().Take(), (Events{"a@1"})) << "reactivation does not revive a stopped routine";

    // Started on an inactive object: refused with a warning.
    probe->gameObject().SetActive(false);
    // Id 0 stands for a routine that was refused.
    EXPECT_EQ(probe->StartRoutine(probe->Frames(1, "x")), 0u);
    EXPECT_EQ(ctx.log().Count(LogLevel::Warning, "StartRoutine: Probe is inactive; the routine does not run"), 1);
    probe->gameObject().SetActive(true);

    RoutineId b = probe->StartRoutine(probe->Frames(10, "b"));
    GameObject::Destroy(&probe->gameObject());
    ctx.Run(3);
    // Four frames have run by now, so b first resumes on frame 5. Destroy takes effect after that
    // frame's routines, which is why one step still appears.
    EXPECT_EQ(ctx.events().Take(), (Events{"b@5"})) << "runs out its last frame, then stops with its object";
    // Asks the engine by id, since the probe no longer exists.
    EXPECT_FALSE(ctx.engine().IsRoutineRunning(b));
}

TEST_F(TimeTest, NestedRoutineRunsToItsEndBeforeTheOuterGoesOn) {
    probe->StartRoutine(probe->Outer("n"));
    ctx.Run(4);
    // The inner routine starts in the same frame as the outer one, but the outer resumes a frame
    // after the inner ends: inner2 on frame 2, outer-end on frame 3.
    EXPECT_EQ(ctx.events().Take(), (Events{"n.outer-begin@0", "n.inner1@1", "n.inner2@2", "n.outer-end@3"}));
}

TEST_F(TimeTest, StoppingTheOuterRoutineStopsTheNestedOne) {
    RoutineId id = probe->StartRoutine(probe->Outer("n"));
    ctx.Run(1);
    // Comes while the inner routine is suspended between its two steps, so inner2 must not appear.
    probe->StopRoutine(id);
    ctx.Run(4);
    EXPECT_EQ(ctx.events().Take(), (Events{"n.outer-begin@0", "n.inner1@1"}));
}

TEST_F(TimeTest, NestedRoutineSwitchingItsObjectOffEndsBoth) {
    probe->StartRoutine(probe->OuterOfSwitch());
    ctx.Run(3);
    EXPECT_EQ(ctx.events().Take(), (Events{"after-off@1"}));
    // Switching the object back on must not resume the outer routine at its "never" mark.
    probe->gameObject().SetActive(true);
    ctx.Run(3);
    EXPECT_TRUE(ctx.events().events().empty());
}

}  // namespace
}  // namespace engine::test
