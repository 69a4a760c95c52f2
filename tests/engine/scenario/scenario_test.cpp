// Scenario scripts run in-process: a passing script, a failing one with its report, refusals and
// an action kind added from outside.
#include "engine/scenario/scenario.h"

#include "tests/engine/scene/scene_fixture.h"

namespace scenetest {
namespace {

// Plays JSON scenario scripts against a headless engine and checks how they end: passed, failed
// with a report, or refused at load. Run writes two scene files, loads the script into a fresh
// runner, opens "Stage" and then alternates engine ticks with AfterFrame until the runner is
// finished, so a test can inspect the runner it returns. That runner stays in the fixture and must
// go before the engine it was built on. The refusal test calls Load directly, since no frame is
// needed to refuse a script.
const char* kStage = R"({"objects": [
  {"id": "root", "name": "Root", "components": [{"type": "Mover", "fields": {"speed": 1}}],
   "children": [{"id": "leaf", "name": "Leaf", "components": [{"type": "Marker", "fields": {"value": 2}}]}]}
]})";

class ScenarioTest : public SceneTest {
protected:
    // Runs the script on the scene "Stage" until it ends (or 30 s of frames), as the app does.
    ScenarioRunner& Run(const std::string& script) {
        // Both files must be on disk before the frames run: "Stage" is opened below and "Other" is
        // what a load-scene step asks for.
        Scene("Stage", kStage);
        Scene("Other", R"({"objects": [{"name": "Elsewhere"}]})");
        runner_ = std::make_unique<ScenarioRunner>(*engine_);
        std::string err;
        EXPECT_TRUE(runner_->Load(Json::parse(script), "test.json", err)) << err;
        EXPECT_NE(Manager().LoadSceneNow("Stage"), nullptr);
        // 1800 frames of 1/60 s make 30 s. A script still running then leaves finished() false,
        // which callers have to check.
        for (int i = 0; i < 1800 && !runner_->finished(); ++i) {
            engine_->Tick(1.0f / 60.0f);
            runner_->AfterFrame();
        }
        return *runner_;
    }
    void TearDown() override {
        // The runner was built on *engine_, which the base TearDown destroys, so it has to be
        // released first.
        runner_.reset();
        SceneTest::TearDown();
    }
    std::unique_ptr<ScenarioRunner> runner_;
};

TEST_F(ScenarioTest, PassingScriptRunsActionsAndChecks) {
    // The last step waits for "Other" to be active, then looks for the line that Mover::OnDestroy
    // logged when "Stage" was closed.
    ScenarioRunner& r = Run(R"({"steps": [
      {"expect": "scene", "name": "Stage"},
      {"at": 0.5, "action": "call", "object": "Root", "component": "Mover", "operation": "SetSpeed", "argument": 3},
      {"expect": "field", "object": "Root", "component": "Mover", "field": "speed", "value": 3},
      {"action": "call", "object": "Root", "component": "Mover", "operation": "Say", "argument": "hello"},
      {"expect": "log", "level": "info", "text": "hello"},
      {"action": "set", "object": "Root/Leaf", "component": "Marker", "field": "value", "value": 11},
      {"expect": "field", "object": "Root/Leaf", "component": "Marker", "field": "value", "value": 11},
      {"action": "set", "object": "Root", "component": "Mover", "field": "target", "value": {"ref": "Root/Leaf"}},
      {"action": "wait", "seconds": 1},
      {"action": "activate", "object": "Root/Leaf", "value": false},
      {"expect": "active", "object": "Root/Leaf", "value": false},
      {"action": "load-scene", "name": "Other"},
      {"expect": "scene", "name": "Other", "within": 0.5},
      {"when": {"check": "scene", "name": "Other"}, "expect": "log", "text": "Mover destroyed Root"}
    ]})");
    ASSERT_TRUE(r.passed()) << r.report();
    EXPECT_NE(r.report().find("passed: 14 steps"), std::string::npos) << r.report();
    // The call at 0.5 s and the wait of 1 s run one after the other, so at least 1.5 s must have
    // passed.
    EXPECT_GE(engine_->time(), 1.5f);
}

TEST_F(ScenarioTest, FirstFailedExpectationEndsTheRunWithAReport) {
    // Speed is 3 and 5 is expected: the gap of 2 exceeds the tolerance of 0.5, so the second step,
    // numbered 1 from zero, fails.
    ScenarioRunner& r = Run(R"({"steps": [
      {"at": 0.25, "action": "call", "object": "Root", "component": "Mover", "operation": "SetSpeed", "argument": 3},
      {"expect": "field", "object": "Root", "component": "Mover", "field": "speed", "value": 5, "tolerance": 0.5},
      {"action": "call", "object": "Root", "component": "Mover", "operation": "Say", "argument": "never"}
    ]})");
    ASSERT_TRUE(r.finished());
    EXPECT_FALSE(r.passed());
    const std::string rep = r.report();
    // "t=0.2" is the start of the printed time, so it fits whichever frame from 0.25 s to just
    // under 0.3 s ran the step.
    for (const char* part :
         {"FAILED at step 1 (expect field)", "t=0.2", "expected field Mover.speed of Root = 5", "found 3.0"})
        EXPECT_NE(rep.find(part), std::string::npos) << rep << "\nlacks: " << part;
    // The step after the failed one must not have run.
    EXPECT_FALSE(r.log().Contains(LogLevel::Info, "never"));
}

TEST_F(ScenarioTest, FailureCasesNameWhatWasExpected) {
    struct Case {
        const char* steps;
        std::vector<std::string> parts;
    };
    const std::vector<Case> cases = {
        {R"([{"expect": "log", "level": "error", "text": "boom", "within": 0.5}])",
         {"step 0 (expect log)", "a log line at error \"boom\" within 0.500 s", "no such line"}},
        {R"([{"expect": "scene", "name": "Menu"}])", {"expected active scene \"Menu\"", "found \"Stage\""}},
        {R"([{"action": "call", "object": "Root/Nope", "component": "Mover", "operation": "Hit"}])",
         {"step 0 (action call)", "no object at \"Root/Nope\""}},
        {R"([{"action": "call", "object": "Root", "component": "Mover", "operation": "SetSpeed", "argument": "x"}])",
         {"Mover.SetSpeed takes float"}},
        {R"([{"action": "set", "object": "Root", "component": "Mover", "field": "speed", "value": "x"}])",
         {"Mover.speed expects a number"}},
        {R"([{"when": {"check": "scene", "name": "Menu"}, "timeout": 0.5, "action": "wait", "seconds": 0}])",
         {"not met within 0.500 s", "expected active scene \"Menu\""}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.steps);
        // Each case needs a new engine and folder. Tearing down before setting up keeps the calls
        // paired with the SetUp before the test body and the TearDown after it.
        TearDown();
        SetUp();
        // c.steps holds the array alone; the wrapper adds a 5 s limit for the script, longer than
        // the 0.5 s limits inside the cases.
        ScenarioRunner& r = Run(std::string(R"({"timeout": 5, "steps": )") + c.steps + "}");
        ASSERT_TRUE(r.finished());
        EXPECT_FALSE(r.passed());
        for (const auto& p : c.parts)
            EXPECT_NE(r.report().find(p), std::string::npos) << r.report() << "\nlacks: " << p;
    }
}

TEST_F(ScenarioTest, TimeLimitFailsAScriptThatNeverFinishes) {
    // The step is due at 5 s, but the limit of 1 s comes first, long before Run's own 30 s.
    ScenarioRunner& r = Run(R"({"timeout": 1, "steps": [{"at": 5, "action": "wait", "seconds": 0}]})");
    ASSERT_TRUE(r.finished());
    EXPECT_NE(r.report().find("time limit of 1.000 s ran out"), std::string::npos) << r.report();
    EXPECT_NE(r.report().find("step 0 (action wait)"), std::string::npos) << r.report();
}

TEST_F(ScenarioTest, ScriptsWithUnknownKindsOrShapesAreRefused) {
    ScenarioRunner r(*engine_);
    std::string err;
    EXPECT_FALSE(r.Load(Json::parse(R"({"steps": [{"action": "presss"}]})"), "s.json", err));
    EXPECT_NE(err.find("/steps/0/action"), std::string::npos) << err;
    EXPECT_NE(err.find("not \"presss\""), std::string::npos) << err;
    EXPECT_FALSE(r.Load(Json::parse(R"({"steps": [{"expect": "field", "action": "call"}]})"), "s.json", err));
    EXPECT_NE(err.find("either \"action\" or \"expect\""), std::string::npos) << err;
    EXPECT_FALSE(r.Load(Json::parse(R"({"steps": [{"expect": "scene", "at": "soon"}]})"), "s.json", err));
    EXPECT_NE(err.find("/steps/0/at"), std::string::npos) << err;
    EXPECT_FALSE(r.Load(Json::parse(R"({"steps": [{"action": "wait", "when": {"check": "nope"}}]})"), "s.json", err));
    EXPECT_NE(err.find("/steps/0/when/check"), std::string::npos) << err;
}

TEST_F(ScenarioTest, ActionKindsRegisteredElsewhereRunInTheirPlace) {
    int pokes = 0;
    // Must come before Run, because Load refuses kinds it does not know. The handler returns an
    // empty string for success and the reason for a failure.
    ScenarioRunner::RegisterAction("poke", [&](ScenarioRunner& r, const Json& s) -> std::string {
        std::string why;
        Component* c = r.ComponentOf(s, why);
        if (!c) return why;
        ++pokes;
        Engine::CallOperation(*c, "Hit", {});
        return "";
    });
    ScenarioRunner& r = Run(R"({"steps": [
      {"at": 0.1, "action": "poke", "object": "Root", "component": "Mover"},
      {"action": "poke", "object": "Root", "component": "Mover"},
      {"expect": "field", "object": "Root", "component": "Mover", "field": "hits", "value": 2}
    ]})");
    EXPECT_TRUE(r.passed()) << r.report();
    // pokes counts the handler's calls, the field "hits" what they did to the Mover: two each.
    EXPECT_EQ(pokes, 2);
}

}  // namespace
}  // namespace scenetest
