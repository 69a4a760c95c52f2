// Reading animator controllers: refusals that say where inside the controller the fault is, and
// animators in scene files, where a clip's target must be an object below the animator's own.
#include <filesystem>
#include <fstream>

#include "engine/scene/scene.h"
#include "tests/engine/anim/anim_fixture.h"

namespace animtest {
namespace {

// Puts animator controllers through three doors: AnimatorController::Parse on bare JSON, the
// FieldCodec that hands out shared controllers, and whole scenes loaded by SceneManager. The table
// of refusals looks for a piece of each error text, so a message may say more than the table does.
// The scene tests write their JSON into the context's directory, make that the asset root, load by
// name and then either step the engine or read lastError. The codec tests compare shared_ptr
// identity, which shows whether two reads led to one parsed controller.
TEST(AnimatorControllerParse, RefusalsNameTheValueAndWhatWasExpected) {
    RegisterTestTypes();
    struct Case {
        // Well-formed JSON in each row, so the refusal comes from the controller reader and not
        // from Json::parse.
        const char* json;
        // A part of the expected message. Places in it count from 0: "states: [1]: name" is the
        // second state.
        const char* error;
    };
    // Rows keep everything but the tested fault valid where they can. The duplicate trigger row,
    // for example, still has a state, so a missing "states" cannot be what refuses it.
    const Case cases[] = {
        {R"([])", "an animator controller"},
        {R"({"triggers": ["Go"]})", "a key \"states\""},
        {R"({"states": []})", "states: an array of at least one state"},
        {R"({"states": [{"name": "A"}], "speed": 2})", "speed: a key of an animator controller"},
        {R"({"states": [{"name": "A"}, {"name": "A"}]})", "states: [1]: name: a state name not used before"},
        {R"({"states": [{"name": "A"}], "entry": "B"})", "entry: a state of this animator (A)"},
        {R"({"triggers": ["Go", "Go"], "states": [{"name": "A"}]})", "a parameter name not used before"},
        {R"({"integers": {"N": 1.5}, "states": [{"name": "A"}]})", "integers: N: an integer"},
        {R"({"triggers": ["Go"], "states": [{"name": "A", "transitions": [{"to": "B", "trigger": "Go"}]}]})",
         "states: [0]: transitions: [0]: to: a state of this animator (A)"},
        {R"({"states": [{"name": "A", "transitions": [{"to": "A", "trigger": "Go"}]}]})",
         "trigger: a trigger of this animator (it has none)"},
        {R"({"states": [{"name": "A", "transitions": [{"to": "A"}]}]})",
         "a transition with a \"trigger\", \"conditions\" or \"atEnd\": true"},
        {R"({"integers": {"N": 0}, "states": [{"name": "A", "transitions": [{"to": "A", "conditions":
            [{"parameter": "N", "equals": 1, "less": 2}]}]}]})",
         "one comparison per condition"},
        {R"({"states": [{"name": "A", "clips": [{"target": "Arm", "rotation": {"to": [0, 0, 90]}}]}]})",
         "clips: [0]: a key \"duration\" (seconds) for a rotation clip"},
        {R"({"states": [{"name": "A", "clips": [{"rotation": {"to": [0, 0]}, "duration": 1}]}]})",
         "clips: [0]: rotation: to:"},
        {R"({"states": [{"name": "A", "clips": [{"rotation": {"to": [0, 0, 1]}, "duration": -1}]}]})",
         "duration: a number of seconds, 0 or more"},
        {R"({"states": [{"name": "A", "clips": [{"active": true, "position": {"to": [0, 0, 1]}}]}]})",
         "one kind per clip"},
        {R"({"states": [{"name": "A", "clips": [{"enabled": true}]}]})", "a key \"component\""},
        {R"({"states": [{"name": "A", "clips": [{"enabled": true, "component": "NoSuchThing"}]}]})",
         "component: a registered component type"},
        {R"({"states": [{"name": "A", "clips": [{"active": true, "loop": true}]}]})",
         "a duration above 0 for a looping clip"},
        {R"({"states": [{"name": "A", "clips": [{"rotation": {"to": [0, 0, 1]}, "duration": 1, "easing": "wobbly"}]}]})",
         "easing: an easing (linear,"},
    };
    for (const Case& c : cases) {
        // A fresh string for each row, so text left by an earlier refusal cannot satisfy this one.
        std::string error;
        auto controller = AnimatorController::Parse(Json::parse(c.json), error);
        EXPECT_FALSE(controller) << c.json;
        EXPECT_NE(error.find(c.error), std::string::npos) << c.json << "\n  gave: " << error;
    }
    // The counterpart to the table: a reader that refused everything would pass every row above,
    // so one good controller has to parse.
    std::string error;
    EXPECT_TRUE(AnimatorController::Parse(Json::parse(kGate), error)) << error;
}

// Gives each test an engine, a directory of its own for scenes and prefabs, and a SceneManager
// that loads from there.
class AnimatorSceneTest : public ::testing::Test {
protected:
    void SetUp() override {
        RegisterTestTypes();
        RegisterSceneTypes();
        // An ofstream does not create missing directories, so both must exist before a test writes
        // its files.
        std::filesystem::create_directories(ctx_.dir().File("scenes"));
        std::filesystem::create_directories(ctx_.dir().File("prefabs"));
        // Loading "Gate" by name finds scenes/Gate.json only once the root points at this test's
        // directory.
        Assets::SetRoot(ctx_.dir().path());
        scenes_ = std::make_unique<SceneManager>(ctx_.engine());
    }
    void TearDown() override {
        // The manager goes first, while the engine it was built on and the asset root it loads
        // from are still in place.
        scenes_.reset();
        // The root is static state that outlives the fixture, so it must not go on naming this
        // test's directory.
        Assets::SetRoot("");
    }
    // A scene with a gate whose animator turns the arm's child `clipTarget`.
    void WriteGate(const std::string& clipTarget) {
        // `clipTarget` is pasted between the quotes without escaping, so it has to be a plain name
        // or path such as "Arm/Bulb".
        std::string controller = std::string(R"({"triggers": ["Close"], "states": [{"name": "Up"},
            {"name": "Down", "clips": [{"target": ")") +
                                 clipTarget + R"(", "rotation": {"to": [0, 0, 0]}, "duration": 0.5}]}],
            "entry": "Up"})";
        // The controller stands inline in the component's field. The arm starts at 90 degrees
        // about z and the "Down" clip takes it to 0, so a finished clip can be told from one that
        // never ran.
        std::string scene = R"({"objects": [{"id": "gate", "name": "Gate",
            "components": [{"type": "Animator", "fields": {"controller": )" +
                            controller + R"(}}],
            "children": [{"id": "arm", "name": "Arm", "transform": {"rotation": [0, 0, 90]}}]}]})";
        // "Up" has no way out: add one on "Close".
        Json j = Json::parse(scene);
        // states[0] is "Up" and states[1] is "Down"; tests that edit the file or check an error
        // path rely on this order.
        j["objects"][0]["components"][0]["fields"]["controller"]["states"][0]["transitions"] =
            Json::parse(R"([{"to": "Down", "trigger": "Close"}])");
        // The temporary stream closes at the end of the statement, so the file is complete before
        // anything loads it.
        std::ofstream(ctx_.dir().File("scenes/Gate.json")) << j.dump(1);
    }

    // Declared before `scenes_`, and so destroyed after it: the manager is built on this context's
    // engine.
    engine::test::TestContext ctx_;
    std::unique_ptr<SceneManager> scenes_;
};

// Follows one controller from file to motion: load, stay in the entry state, take the trigger,
// play the clip to its end.
TEST_F(AnimatorSceneTest, AGateFromASceneFileCloses) {
    WriteGate("Arm");
    ASSERT_TRUE(scenes_->LoadSceneNow("Gate")) << scenes_->lastError();
    GameObject* gate = ctx_.engine().FindObject("Gate");
    ASSERT_TRUE(gate);
    Animator* a = gate->GetComponent<Animator>();
    ASSERT_TRUE(a);
    Transform* arm = gate->transform().Find("Arm");
    ASSERT_TRUE(arm);
    // A step without a trigger must leave the animator in its entry state.
    ctx_.Run(1, 0.25f);
    EXPECT_EQ(a->stateName(), "Up");
    a->SetTrigger("Close");
    // Three steps of 0.25 s make 0.75 s, more than the 0.5 s clip, so the arm should have reached
    // its target.
    ctx_.Run(3, 0.25f);
    EXPECT_EQ(a->stateName(), "Down");
    // Wrapping lets an angle read back as just under 360 count as close to 0.
    EXPECT_NEAR(math::WrapAngle180(arm->localEulerAngles().z), 0.0f, 1e-3f);
}

// Sharing covers the parsed description only; the current state belongs to each Animator.
TEST_F(AnimatorSceneTest, GatesWithTheSameControllerShareItAndStillRunApart) {
    WriteGate("Arm");
    Json j = Json::parse(std::ifstream(ctx_.dir().File("scenes/Gate.json")));
    // Both are copies, so editing them leaves the first gate alone and growing the array later
    // cannot disturb them.
    Json second = j["objects"][0], other = j["objects"][0];
    second["id"] = "gate2";
    second["name"] = "Gate2";
    // The children are copied too, so their ids need changing as well as the gate's.
    second["children"][0]["id"] = "arm2";
    other["id"] = "gate3";
    other["name"] = "Gate3";
    other["children"][0]["id"] = "arm3";
    // The one difference inside the third controller: its "Down" clip lasts 0.25 s and not 0.5 s,
    // which must be enough to give it a controller of its own.
    other["components"][0]["fields"]["controller"]["states"][1]["clips"][0]["duration"] = 0.25;
    j["objects"].push_back(second);
    j["objects"].push_back(other);
    std::ofstream(ctx_.dir().File("scenes/Gate.json")) << j.dump(1);
    ASSERT_TRUE(scenes_->LoadSceneNow("Gate")) << scenes_->lastError();
    Animator* a = ctx_.engine().FindObject("Gate")->GetComponent<Animator>();
    Animator* b = ctx_.engine().FindObject("Gate2")->GetComponent<Animator>();
    Animator* c = ctx_.engine().FindObject("Gate3")->GetComponent<Animator>();
    // Checked for null first, as two missing controllers would pass the equality below.
    ASSERT_TRUE(a && b && c && a->controller && c->controller);
    EXPECT_EQ(a->controller.get(), b->controller.get());
    EXPECT_NE(a->controller.get(), c->controller.get());
    a->SetTrigger("Close");
    ctx_.Run(3, 0.25f);
    EXPECT_EQ(a->stateName(), "Down");
    // Only the first animator got the trigger, so the second must not move although both read the
    // same controller.
    EXPECT_EQ(b->stateName(), "Up");
}

// "Arm" exists but has no child "Bulb", so the path fails at its last step.
TEST_F(AnimatorSceneTest, AClipAimedAtAMissingChildIsRefusedWithItsPlace) {
    WriteGate("Arm/Bulb");
    EXPECT_FALSE(scenes_->LoadSceneNow("Gate"));
    const std::string& e = scenes_->lastError();
    EXPECT_NE(e.find("Gate.json"), std::string::npos) << e;
    // The place is a path of keys and indexes from the top of the file: states/1 is "Down" and
    // clips/0 its only clip.
    EXPECT_NE(e.find("/objects/0/components/0/fields/controller/states/1/clips/0/target"), std::string::npos) << e;
    EXPECT_NE(e.find("an object below the animator's object"), std::string::npos) << e;
    EXPECT_FALSE(ctx_.engine().FindObject("Gate")) << "nothing of a refused scene is created";
}

// Animators reading equal controller values share one parsed controller, whichever copy of the value
// they read; values that differ only in how a number is written (1 and 1.0) do not, as the written form
// is what keys the controllers.
TEST(AnimatorControllerCodec, EqualValuesShareOneControllerAndOthersDoNot) {
    // Resolves no object at all, which is enough here since these controllers hold no object
    // references.
    class NoRefs : public ReadContext {
    public:
        GameObject* ResolveObject(const std::string&) const override { return nullptr; }
    } none;
    // Takes the duration as text, so that "1" parses to an integer and "1.0" to a float.
    auto make = [](const std::string& duration) {
        return Json::parse(R"({"states": [{"name": "A", "clips": [{"rotation": {"to": [0, 0, 90]}, "duration": )" +
                           duration + "}]}]}");
    };
    // Four separate Json objects: `copy` equals `first` but lives elsewhere, so sharing between
    // them must rest on content.
    const Json first = make("1"), other = make("2"), copy = make("1"), written = make("1.0");
    using Codec = FieldCodec<std::shared_ptr<const AnimatorController>>;
    std::shared_ptr<const AnimatorController> a, b, c, d;
    Codec::Read(first, a, none);
    Codec::Read(other, b, none);
    Codec::Read(copy, c, none);
    Codec::Read(written, d, none);
    ASSERT_TRUE(a && b && c && d);
    EXPECT_EQ(c, a) << "an equal copy shares the controller";
    EXPECT_NE(b, a);
    // Json's own comparison calls 1 and 1.0 equal, so a lookup built on it would have merged these
    // two.
    EXPECT_NE(d, a) << "1.0 is not the 1 it equals";
    EXPECT_TRUE(d->source()["states"][0]["clips"][0]["duration"].is_number_float());
    EXPECT_TRUE(a->source()["states"][0]["clips"][0]["duration"].is_number_integer());
}

// While a scene's fields are read the same value hands out the controller it gave first, without a look at
// what it holds; another value is read for itself, and once the readings are closed (the objects wake) or
// over a value is read afresh even at the same place.
TEST(AnimatorControllerCodec, AKeptReadingIsTheSameValueOnlyAndEndsWithTheReading) {
    class NoRefs : public ReadContext {
    public:
        GameObject* ResolveObject(const std::string&) const override { return nullptr; }
    } none;
    auto make = [](const std::string& state) {
        return Json::parse(R"({"states": [{"name": ")" + state + R"(", "clips": [{"active": true}]}]})");
    };
    using Codec = FieldCodec<std::shared_ptr<const AnimatorController>>;
    // Tells controllers apart by their first state's name, and gives a readable word for null so a
    // failed read does not crash the test.
    const auto stateOf = [](const std::shared_ptr<const AnimatorController>& c) {
        return c ? c->states().front().name : std::string("(none)");
    };
    struct Case {
        const char* name;
        // What happens between the first reading of `value` (state "A") and the second.
        std::function<void(Json& value)> between;
        const char* second;  // the state the second reading finds
    };
    const Case cases[] = {
        {"the same value, still open", [&](Json&) {}, "A"},
        {"changed in place, still open (a file never is: the kept one stands)", [&](Json& v) { v = make("B"); }, "A"},
        {"changed in place after Close",
         [&](Json& v) {
             // Closed before the value changes, so the second reading has no kept controller to
             // fall back on and finds "B".
             KeptReadings::Close();
             v = make("B");
         },
         "B"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Declared outside the inner block so the same Json object, at the same address, is read
        // before, during and after the kept readings.
        Json value = make("A");
        std::shared_ptr<const AnimatorController> first, second, other;
        {
            // Readings are kept for as long as this object lives, unless Close ends them sooner;
            // the inner block sets where that is.
            KeptReadings kept;
            Codec::Read(value, first, none);
            c.between(value);
            Codec::Read(value, second, none);
            // Made while `value` is still alive, so it cannot have the same address.
            const Json different = make("C");
            Codec::Read(different, other, none);
        }
        EXPECT_EQ(stateOf(first), "A");
        EXPECT_EQ(stateOf(second), c.second);
        EXPECT_EQ(stateOf(other), "C") << "another value is never handed a kept controller";
        // With the readings over, the place is read afresh.
        value = make("D");
        Codec::Read(value, second, none);
        EXPECT_EQ(stateOf(second), "D");
    }
    EXPECT_EQ(KeptReadings::Find(make("A"), &none), nullptr) << "nothing is kept with none open";
}

// Instances of one prefab share the controller value; its child paths are checked for each instance,
// whose own children may differ (an override renames one).
TEST_F(AnimatorSceneTest, EachInstanceOfAPrefabControllerFindsItsOwnTarget) {
    WriteGate("Arm");
    // Copies the gate out of the parsed document, which is a temporary and gone after this
    // statement.
    Json gate = Json::parse(std::ifstream(ctx_.dir().File("scenes/Gate.json")))["objects"][0];
    std::ofstream(ctx_.dir().File("prefabs/Gate.json")) << Json{{"root", gate}}.dump(1);
    // The instance whose Arm is renamed, -1 for none.
    for (int renamed : {-1, 0, 1, 2}) {
        Json objects = Json::array();
        for (int i = 0; i < 3; ++i) {
            Json inst = {{"prefab", "Gate"}, {"id", "g" + std::to_string(i)}, {"name", "Gate" + std::to_string(i)}};
            // Overrides are keyed by the id inside the prefab, "arm", while the clip looks for the
            // name "Arm". Renaming it to "Leg" leaves the clip without a target in this instance
            // alone.
            if (i == renamed) inst["overrides"] = {{"arm", {{"name", "Leg"}}}};
            objects.push_back(inst);
        }
        std::ofstream(ctx_.dir().File("scenes/Gates.json")) << Json{{"objects", objects}}.dump(1);
        Scene* s = scenes_->LoadSceneNow("Gates");
        // The round with no rename must load, which shows that the later refusals come from the
        // rename.
        if (renamed < 0) {
            EXPECT_TRUE(s) << scenes_->lastError();
            continue;
        }
        // Each position is tried in turn, so a check made for the first instance only would miss
        // the renames at 1 and 2.
        EXPECT_FALSE(s) << "instance " << renamed << " has no Arm";
        const std::string& e = scenes_->lastError();
        // The place is given in the prefab's file, under /root, since the clip is written there
        // and not in the scene.
        EXPECT_NE(e.find("Gate.json refused at /root/components/0/fields/controller/states/1/clips/0/target"),
                  std::string::npos)
            << e;
        EXPECT_NE(e.find("an object below the animator's object"), std::string::npos) << e;
    }
}

}  // namespace
}  // namespace animtest
