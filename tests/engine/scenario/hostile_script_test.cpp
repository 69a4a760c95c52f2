// Hostile scenario scripts: a wrong key or a value of the wrong type or range is refused when the
// script is loaded (never thrown at run time), and nothing in a script can make a run skip or hang.
#include <climits>
#include <filesystem>
#include <fstream>

#include "engine/scenario/scenario.h"
#include "tests/engine/scene/scene_fixture.h"

namespace scenetest {
namespace {

// Hands scenario scripts to ScenarioRunner in three ways: single bad steps that Load must refuse,
// raw text that LoadFile must refuse, and acceptable scripts that are played frame by frame to a
// verdict. The refusal tests judge only the error text and tick no frames. The run tests share a
// helper that loads the script, then the scene, and then alternates an engine tick with the
// runner's AfterFrame until the runner finishes or a frame cap is reached.
struct BadScript {
    const char* what;
    // Pasted between the brackets of a steps array, so a case holds one bare step object and its
    // pointers start at /steps/0.
    const char* steps;
    // JSON pointer to the refused place. A missing key has no place of its own, so that case
    // points at the step itself.
    std::string pointer;
    std::string mention;
};

class ScriptRefusalTest : public SceneTest, public ::testing::WithParamInterface<BadScript> {};

TEST_P(ScriptRefusalTest, RefusedWhenLoaded) {
    const BadScript& b = GetParam();
    ScenarioRunner r(*engine_);
    std::string err;
    // Json::parse runs before Load, so each entry must be well-formed JSON. A number too large
    // even for a double is tried through LoadFile further down.
    ASSERT_FALSE(r.Load(Json::parse(std::string(R"({"steps": [)") + b.steps + "]}"), "s.json", err)) << b.what;
    EXPECT_NE(err.find("Scenario s.json refused at " + b.pointer + ": expected "), std::string::npos)
        << b.what << ": " << err;
    EXPECT_NE(err.find(b.mention), std::string::npos) << b.what << ": " << err;
}

// The numeric cases parse but break a narrower limit: 1e39 fits a double but not a float, whose
// largest value is about 3.4e38, and 2147483647 fits an int but is above the 1e7 frame limit.
INSTANTIATE_TEST_SUITE_P(
    Table, ScriptRefusalTest,
    ::testing::Values(
        BadScript{"activate with a number", R"({"action": "activate", "object": "Root", "value": 1})", "/steps/0/value",
                  "a boolean"},
        BadScript{"time scale beyond a float", R"({"action": "time-scale", "value": 1e39})", "/steps/0/value",
                  "a number from 0 to 100"},
        BadScript{"wait frames that overflow", R"({"action": "wait", "frames": 2147483647})", "/steps/0/frames",
                  "an integer from 0 to 1e+07"},
        BadScript{"wait frames as a huge double", R"({"action": "wait", "frames": 1e300})", "/steps/0/frames",
                  "an integer"},
        BadScript{"touch point beyond a float", R"({"action": "touch", "x": 1e300, "y": 0})", "/steps/0/x", "a number"},
        BadScript{"controller number beyond int", R"({"action": "controller", "pad": 10000000000, "connect": true})",
                  "/steps/0/pad", "an integer from 0 to 15"},
        BadScript{"misspelt key", R"({"action": "set", "objcet": "Root", "component": "Mover", "field": "speed",
                  "value": 1})",
                  "/steps/0/objcet", "a key of \"set\" (object, component, field, value)"},
        BadScript{"missing key", R"({"action": "call", "object": "Root", "component": "Mover"})", "/steps/0",
                  "a key \"operation\""},
        BadScript{"condition with a value of the wrong type",
                  R"({"when": {"check": "scene", "name": 3}, "action": "wait", "seconds": 0})", "/steps/0/when/name",
                  "a string"},
        BadScript{"expectation tolerance of the wrong type",
                  R"({"expect": "field", "object": "Root", "component": "Mover", "field": "speed", "value": 1,
                  "tolerance": "loose"})",
                  "/steps/0/tolerance", "a number"},
        BadScript{"comment that is not text", R"({"action": "wait", "seconds": 0, "comment": {"a": 1}})",
                  "/steps/0/comment", "a string"}));

class ScriptFileTest : public SceneTest {
protected:
    std::string Load(const std::string& text) {
        std::string path = (root_ / "script.json").string();
        // The stream is a temporary, closed at the end of this statement, so the text is on disk
        // before LoadFile opens it.
        std::ofstream(path) << text;
        ScenarioRunner r(*engine_);
        std::string err;
        EXPECT_FALSE(r.LoadFile(path, err));
        return err;
    }
};

TEST_F(ScriptFileTest, NumberOutOfRangeIsPlacedByPointerLineAndColumn) {
    // Column 33 of the second line is the 1 of 1e400, counting from one and including the two
    // leading spaces.
    std::string err = Load("{\"steps\": [\n  {\"action\": \"wait\", \"seconds\": 1e400}]}");
    EXPECT_NE(err.find("at /steps/0/seconds (line 2, column 33): number overflow parsing '1e400'"), std::string::npos)
        << err;
}

TEST_F(ScriptFileTest, DeepNestingIsRefusedWithoutRecursingIntoIt) {
    // The brackets are never closed, so the depth limit has to trip before the parser reaches the
    // mismatched end.
    std::string deep(100000, '[');
    std::string err = Load("{\"steps\": [{\"action\": \"set\", \"value\": " + deep + "}]}");
    EXPECT_NE(err.find("nested deeper than 128 levels"), std::string::npos) << err;
    EXPECT_NE(err.find("at /steps/0/value/0/0"), std::string::npos) << err.substr(0, 200);
}

class ScriptRunTest : public SceneTest {
protected:
    // The returned reference points into runner_, so it is good only until the next Run or
    // TearDown.
    ScenarioRunner& Run(const std::string& script, int frames = 600) {
        Scene("Stage", R"({"objects": [{"name": "Root", "components": [{"type": "Mover"}]}]})");
        runner_ = std::make_unique<ScenarioRunner>(*engine_);
        std::string err;
        EXPECT_TRUE(runner_->Load(Json::parse(script), "run.json", err)) << err;
        EXPECT_NE(Manager().LoadSceneNow("Stage"), nullptr);
        // The cap of 600 frames, ten seconds at 1/60 s, lies well past the scripts' own time
        // limits. Callers must check finished(), since the loop can also end on the cap.
        for (int i = 0; i < frames && !runner_->finished(); ++i) {
            engine_->Tick(1.0f / 60.0f);
            runner_->AfterFrame();
        }
        return *runner_;
    }
    void TearDown() override {
        // The runner was built on *engine_, so it goes before the base fixture is torn down.
        runner_.reset();
        SceneTest::TearDown();
    }
    std::unique_ptr<ScenarioRunner> runner_;
};

TEST_F(ScriptRunTest, TheLongestWaitInFramesHoldsInsteadOfWrapping) {
    // Ten million is the most frames a script may ask for, while the 2 s limit is spent after
    // about 120 ticks. A wait that wrapped would end early and let the run reach Hit and pass.
    ScenarioRunner& r = Run(R"({"timeout": 2, "steps": [
      {"action": "wait", "frames": 10000000},
      {"action": "call", "object": "Root", "component": "Mover", "operation": "Hit"}]})");
    ASSERT_TRUE(r.finished());
    EXPECT_FALSE(r.passed());
    EXPECT_NE(r.report().find("time limit of 2.000 s ran out"), std::string::npos) << r.report();
    // Asked from code, a wait as long as an int can hold is capped rather than overflowing.
    engine_->Tick(1.0f / 60.0f);
    r.HoldFrames(INT_MAX);
    EXPECT_TRUE(r.finished());
}

TEST_F(ScriptRunTest, AStepHandlerThatThrowsFailsTheRunWithItsReason) {
    // A kind registered without a shape that reads a value as the wrong type.
    ScenarioRunner::RegisterAction("count-to", [](ScenarioRunner&, const Json& s) -> std::string {
        // get<int>() throws on "ten". The text of an int is never empty, so "never" cannot be
        // returned and the failure must come from the exception.
        return std::to_string(s["n"].get<int>()) == "" ? "never" : "";
    });
    ScenarioRunner& r = Run(R"({"steps": [{"action": "count-to", "n": "ten"}]})");
    ASSERT_TRUE(r.finished());
    EXPECT_FALSE(r.passed());
    EXPECT_NE(r.report().find("FAILED at step 0 (action count-to)"), std::string::npos) << r.report();
    EXPECT_NE(r.report().find("could not be carried out"), std::string::npos) << r.report();
    EXPECT_NE(r.report().find("type must be number"), std::string::npos) << r.report();
}

TEST_F(ScriptRunTest, TheLargestTimeScaleStillEndsEachFrame) {
    // At scale 100 a tick of 1/60 s is about 1.67 s of scaled time, so even 600 ticks give only
    // 1000 s of the 100000 s wait. Only the time limit can end this run.
    ScenarioRunner& r = Run(R"({"timeout": 1, "steps": [
      {"action": "time-scale", "value": 100},
      {"action": "wait", "seconds": 100000},
      {"expect": "scene", "name": "Stage"}]})");
    ASSERT_TRUE(r.finished());
    EXPECT_NE(r.report().find("time limit of 1.000 s ran out"), std::string::npos) << r.report();
    EXPECT_LE(engine_->lastFixedSteps(), Engine::kMaxFixedStepsPerFrame);
}

}  // namespace
}  // namespace scenetest
