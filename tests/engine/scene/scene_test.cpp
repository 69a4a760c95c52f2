// Scene files: refusals with their messages, loading modes, the persistent scene, prefabs and clones.
#include "scene_fixture.h"

namespace scenetest {
// A reference that also keeps the name its object had when the reference was written.
struct NameSeen {
    Handle<GameObject> object;
    std::string name;
};
}  // namespace scenetest

namespace engine {
// Lets a component have a NameSeen field. Write stores the target's name at that moment next to
// the reference, and Read puts that text back as it is, so a value that went through both shows
// which name the object bore in between. The specialization has to stand before Witness registers
// such a field.
template <>
struct FieldCodec<scenetest::NameSeen> {
    static std::string Name() { return "reference with a name"; }
    // Accepts any value. Read then relies on both keys being there, which holds for what Write
    // produces.
    static std::string Check(const Json&, const CheckContext&, const std::string&) { return ""; }
    static void Read(const Json& j, scenetest::NameSeen& v, const ReadContext& ctx) {
        v.name = j["name"].get<std::string>();
        // The reference goes through the Handle codec with the same context, so it is resolved
        // like a plain GameObject field.
        FieldCodec<Handle<GameObject>>::Read(j["object"], v.object, ctx);
    }
    static Json Write(const scenetest::NameSeen& v) {
        // Get() gives null for an empty or destroyed target; the name is then written as an empty
        // string.
        GameObject* g = v.object.Get();
        return Json{{"name", g ? g->name() : ""}, {"object", FieldCodec<Handle<GameObject>>::Write(v.object)}};
    }
};
}  // namespace engine

namespace scenetest {
namespace {

// Root refers to "leaf" and "second" before either id appears in the file, so its references
// cannot be resolved while reading from top to bottom. Leaf is inactive, Second's Mover is
// disabled and Keeper asks to outlive its scene; the tests below rely on all three.
const char* kAlpha = R"({
  "objects": [
    {"id": "root", "name": "Root", "tag": "Player", "layer": 3,
     "transform": {"position": [1, 2, 3], "rotation": [0, 90, 0], "scale": [2, 2, 2]},
     "components": [{"type": "Mover", "fields": {"speed": 4.5, "label": "a", "target": {"ref": "leaf"},
                     "other": {"ref": "second"},
                     "onHit": [{"target": {"ref": "second"}, "component": "Mover", "operation": "Hit"}]}}],
     "children": [
       {"id": "leaf", "name": "Leaf", "active": false, "components": [{"type": "Marker", "fields": {"value": 7}}]}
     ]},
    {"id": "second", "name": "Second", "components": [{"type": "Mover", "enabled": false}]},
    {"id": "keeper", "name": "Keeper", "components": [{"type": "DontDestroyOnLoad"}],
     "children": [{"name": "KeeperChild"}]}
  ]
})";

// A single plain object, which makes it easy to see which scene is open after a load.
const char* kBeta = R"({"objects": [{"id": "b", "name": "BetaRoot", "components": [{"type": "Marker"}]}]})";

TEST_F(SceneTest, LoadByNameBuildsTheHierarchyWithFieldsSetBeforeAwake) {
    Scene("Alpha", kAlpha);
    engine::Scene* s = Manager().LoadSceneNow("Alpha");
    ASSERT_NE(s, nullptr) << Manager().lastError();
    EXPECT_EQ(s->name(), "Alpha");
    EXPECT_EQ(engine_->activeScene(), s);

    GameObject* root = FindObjectByPath("Root");
    ASSERT_NE(root, nullptr);
    EXPECT_EQ(root->tag(), "Player");
    EXPECT_EQ(root->layer(), 3);
    EXPECT_NEAR(root->transform().position().y, 2.0f, 1e-6f);
    EXPECT_NEAR(root->transform().eulerAngles().y, 90.0f, 1e-3f);
    EXPECT_NEAR(root->transform().localScale().x, 2.0f, 1e-6f);

    GameObject* leaf = FindObjectByPath("Root/Leaf");
    ASSERT_NE(leaf, nullptr);
    EXPECT_FALSE(leaf->activeSelf());
    EXPECT_EQ(leaf->GetComponent<Marker>()->value, 7);

    auto* mover = root->GetComponent<Mover>();
    ASSERT_NE(mover, nullptr);
    EXPECT_FLOAT_EQ(mover->speedAtAwake, 4.5f);  // fields were set before Awake
    EXPECT_EQ(mover->target.Get(), leaf);
    auto* second = FindObjectByPath("Second")->GetComponent<Mover>();
    // The reference names an object, yet the field is a Handle<Mover>: it resolves to the Mover on
    // that object.
    EXPECT_EQ(mover->other.Get(), second);
    EXPECT_FALSE(second->enabled());
    // The binding from the file calls Hit on Second, whose Mover is disabled; that does not stop
    // the event from reaching it.
    mover->onHit.Invoke();
    EXPECT_EQ(second->hits, 1);
}

TEST_F(SceneTest, ByBuildIndexSingleAndAdditiveWithLoadedNotices) {
    Scene("Alpha", kAlpha);
    Scene("Beta", kBeta);
    // Written before the first Manager() call. A scene's build index is its position in this list,
    // counted from 0.
    Write("scenes/build_list.json", R"({"scenes": ["Alpha", "Beta"]})");
    std::vector<std::pair<std::string, LoadSceneMode>> notices;
    Manager().AddSceneLoadedListener([&](engine::Scene& s, LoadSceneMode m) { notices.push_back({s.name(), m}); });
    EXPECT_EQ(Manager().BuildIndexOf("Beta"), 1);

    Manager().LoadScene(0);
    EXPECT_EQ(Manager().GetSceneByName("Alpha"), nullptr);  // requests wait for the frame's end
    Frames(1);
    ASSERT_NE(Manager().GetSceneByName("Alpha"), nullptr);
    EXPECT_EQ(Manager().GetSceneByName("Alpha")->buildIndex(), 0);

    Manager().LoadScene("Beta", LoadSceneMode::Additive);
    Frames(1);
    ASSERT_NE(Manager().GetSceneByName("Beta"), nullptr);
    EXPECT_NE(Manager().GetSceneByName("Alpha"), nullptr);
    // An additive load leaves the active scene alone; the switch is a separate call.
    EXPECT_EQ(engine_->activeScene()->name(), "Alpha");
    EXPECT_TRUE(Manager().SetActiveScene("Beta"));
    EXPECT_EQ(engine_->activeScene()->name(), "Beta");

    // Index 1 is Beta, which is already open. The single load still goes through and is announced
    // as a third notice.
    Manager().LoadScene(1);  // single: Alpha goes
    Frames(1);
    EXPECT_EQ(Manager().GetSceneByName("Alpha"), nullptr);
    EXPECT_EQ(engine_->activeScene()->name(), "Beta");

    std::vector<std::pair<std::string, LoadSceneMode>> want = {
        {"Alpha", LoadSceneMode::Single}, {"Beta", LoadSceneMode::Additive}, {"Beta", LoadSceneMode::Single}};
    EXPECT_EQ(notices, want);

    Log::Capture log;
    // The list has indices 0 and 1, so 7 is refused inside the call itself: the line is expected
    // without a frame.
    Manager().LoadScene(7);
    EXPECT_TRUE(log.Contains(LogLevel::Error, "LoadScene: no scene at build index 7 (the build list has 2)"));
}

TEST_F(SceneTest, UnloadClosesTheSceneAndTellsListeners) {
    Scene("Alpha", kAlpha);
    Scene("Beta", kBeta);
    Manager().LoadSceneNow("Alpha");
    Manager().LoadSceneNow("Beta", LoadSceneMode::Additive);
    std::vector<std::string> gone;
    Manager().AddSceneUnloadedListener([&](const std::string& n) { gone.push_back(n); });
    // A Handle rather than a pointer, because it turns false once the object is destroyed and can
    // still be tested then.
    Handle<GameObject> beta(FindObjectByPath("BetaRoot"));
    auto op = Manager().UnloadSceneAsync("Beta");
    // The unload is queued: the operation is finished by the next frame, not by the call.
    EXPECT_FALSE(op->isDone());
    Frames(1);
    EXPECT_TRUE(op->isDone());
    EXPECT_FALSE(beta);
    EXPECT_EQ(Manager().GetSceneByName("Beta"), nullptr);
    EXPECT_EQ(gone, std::vector<std::string>{"Beta"});
}

TEST_F(SceneTest, AsyncLoadHeldUntilAllowedWithProgress) {
    Scene("Alpha", kAlpha);
    Scene("Beta", kBeta);
    Manager().LoadSceneNow("Alpha");
    auto op = Manager().LoadSceneAsync("Beta");
    op->allowSceneActivation = false;
    EXPECT_FLOAT_EQ(op->progress(), 0.0f);
    EXPECT_TRUE(Manager().SetActiveScene("Beta"));  // deferred until it exists
    Frames(5);
    // 0.9 means loaded but held: five frames do not move it further while activation is forbidden.
    EXPECT_FLOAT_EQ(op->progress(), 0.9f);
    EXPECT_FALSE(op->isDone());
    EXPECT_EQ(Manager().GetSceneByName("Beta"), nullptr);
    EXPECT_EQ(engine_->activeScene()->name(), "Alpha");
    // A later request waits behind the held one.
    Manager().LoadScene("Alpha", LoadSceneMode::Additive);
    Frames(1);
    EXPECT_EQ(engine_->activeScene()->name(), "Alpha");

    // One frame now finishes the held single load, which closes the old Alpha, and also the
    // additive one queued behind it, which brings in a new Alpha.
    op->allowSceneActivation = true;
    Frames(1);
    EXPECT_TRUE(op->isDone());
    EXPECT_FLOAT_EQ(op->progress(), 1.0f);
    ASSERT_NE(op->scene(), nullptr);
    EXPECT_EQ(op->scene()->name(), "Beta");
    EXPECT_EQ(engine_->activeScene()->name(), "Beta");
    // The queued additive Alpha came right after, leaving Beta active.
    EXPECT_NE(Manager().GetSceneByName("Alpha"), nullptr);
}

// The loading screen's hand-over: in one frame it allows the held load, makes the new scene active
// (not loaded yet) and unloads itself, which the single load has already closed.
TEST_F(SceneTest, HandOverFromALoadingSceneInOneFrame) {
    Scene("Loading", R"({"objects": [{"name": "Bar"}]})");
    Scene("Level1", kBeta);
    Manager().LoadSceneNow("Loading");
    auto op = Manager().LoadSceneAsync("Level1");
    op->allowSceneActivation = false;
    Frames(3);
    Log::Capture log;
    op->allowSceneActivation = true;
    EXPECT_TRUE(Manager().SetActiveScene("Level1"));
    EXPECT_EQ(engine_->activeScene()->name(), "Loading");
    // When this request is handled "Loading" is already gone, and that must count as done rather
    // than as an error.
    Manager().UnloadSceneAsync("Loading");
    Frames(1);
    EXPECT_EQ(engine_->activeScene()->name(), "Level1");
    EXPECT_EQ(Manager().GetSceneByName("Loading"), nullptr);
    // front() is evaluated only when the expectation fails, that is, when there is a line.
    EXPECT_TRUE(log.lines().empty()) << log.lines().front().text;
}

TEST_F(SceneTest, RefusedAsyncLoadFailsTheOperationAndKeepsTheCurrentScene) {
    Scene("Alpha", kAlpha);
    Scene("Broken", R"({"objects": [{"components": [{"type": "Nope"}]}]})");
    Manager().LoadSceneNow("Alpha");
    // Starts after the manager and Alpha exist, so lines logged while setting up, such as "Mover
    // awake Root", are not counted.
    Log::Capture log;
    auto op = Manager().LoadSceneAsync("Broken");
    Frames(2);
    EXPECT_TRUE(op->isDone());
    // A refused load still finishes: isDone() alone does not mean success, failed() has to be
    // asked too.
    EXPECT_TRUE(op->failed());
    EXPECT_NE(op->error().find("Broken.json"), std::string::npos);
    EXPECT_EQ(engine_->activeScene()->name(), "Alpha");
    EXPECT_NE(FindObjectByPath("Root"), nullptr);
    EXPECT_EQ(log.lines().size(), 1u);
}

TEST_F(SceneTest, PersistentObjectsSurviveASingleLoad) {
    Scene("Alpha", kAlpha);
    Scene("Beta", kBeta);
    Manager().LoadSceneNow("Alpha");
    Handle<GameObject> keeper(FindObjectByPath("Keeper"));
    Handle<GameObject> root(FindObjectByPath("Root"));
    ASSERT_TRUE(keeper);
    // Keeper left Alpha already while it was loaded: its DontDestroyOnLoad component puts it in
    // the persistent scene, which a single load does not close.
    EXPECT_EQ(keeper->scene(), engine_->persistentScene());
    Manager().LoadScene("Beta");
    Frames(1);
    EXPECT_FALSE(root);
    ASSERT_TRUE(keeper);
    // The child moves with its parent and needs no component of its own.
    EXPECT_NE(FindObjectByPath("Keeper/KeeperChild"), nullptr);
    EXPECT_EQ(engine_->activeScene()->name(), "Beta");
}

// ---------------------------------------------------------------- refusals

struct BadFile {
    const char* what;
    std::string text;
    std::vector<std::string> parts;  // each must be in the one logged message
    std::string file = "Bad";        // which file the message names
};

class SceneRefusalTest : public SceneTest, public ::testing::WithParamInterface<BadFile> {};

TEST_P(SceneRefusalTest, RefusedWithOneMessageAndNothingCreated) {
    const BadFile& b = GetParam();
    Scene("Good", kBeta);
    // Crate has a wrong value, Box is valid and Broken lacks a colon on its second line. They are
    // written whichever row runs; a row that names none of them must not be affected.
    Prefab("Crate", R"({"root": {"id": "crate", "components": [{"type": "Mover", "fields": {"speed": "x"}}]}})");
    Prefab("Box", R"({"root": {"id": "box", "children": [{"id": "lid"}]}})");
    Prefab("Broken", "{\"root\": {\"id\": \"x\",\n  \"name\" \"y\"}}");
    Scene("Bad", b.text);
    // Good is opened before the capture starts, so the manager's own lines stay out of it and
    // there is a scene to be left intact.
    Manager().LoadSceneNow("Good");
    int before = ObjectCount();

    Log::Capture log;
    EXPECT_EQ(Manager().LoadSceneNow("Bad"), nullptr) << b.what;
    ASSERT_EQ(log.lines().size(), 1u) << b.what;
    const LogLine& line = log.lines()[0];
    EXPECT_EQ(line.level, LogLevel::Error);
    // A fault inside a prefab is reported against the prefab's file, not the scene that uses it.
    std::string file = b.file == "Bad" ? ScenePath("Bad") : (root_ / "prefabs" / (b.file + ".json")).string();
    EXPECT_NE(line.text.find(file), std::string::npos) << line.text;
    for (const auto& p : b.parts)
        EXPECT_NE(line.text.find(p), std::string::npos) << b.what << ": " << line.text << "\nlacks: " << p;
    EXPECT_EQ(ObjectCount(), before) << b.what;
    EXPECT_EQ(Manager().GetSceneByName("Bad"), nullptr);
    EXPECT_EQ(engine_->activeScene()->name(), "Good");
}

// Ends inside the braces of fields. A row adds its field and closes with }}]} for the fields, the
// component, the array and the object.
const std::string kMover = R"("components": [{"type": "Mover", "fields": {)";

// Some rows check which place gets the blame. Two Box instances with the id "c" are valid each by
// itself, so the second is refused at /root/id in Box.json, with /objects/1 named as the place
// that uses the prefab. A duplicate id names both places. In the last row the unknown key "object"
// is reported rather than the absence of "objects".
INSTANTIATE_TEST_SUITE_P(
    Table, SceneRefusalTest,
    ::testing::Values(
        BadFile{"unknown type",
                R"({"objects": [{"components": [{"type": "Nope"}]}]})",
                {"/objects/0/components/0/type", "expected a registered component type", "\"Nope\""}},
        BadFile{"unknown field",
                R"({"objects": [{)" + kMover + R"("sped": 1}}]}]})",
                {"/objects/0/components/0/fields/sped", "a field of Mover", "speed, hits"}},
        BadFile{"wrong value type",
                R"({"objects": [{}, {)" + kMover + R"("speed": "fast"}}]}]})",
                {"/objects/1/components/0/fields/speed", "expected a number", "found \"fast\""}},
        BadFile{"missing reference",
                R"({"objects": [{)" + kMover + R"("target": {"ref": "ghost"}}}]}]})",
                {"/objects/0/components/0/fields/target", "ghost"}},
        BadFile{"reference lacking the component",
                R"({"objects": [{"id": "plain"}, {)" + kMover + R"("other": {"ref": "plain"}}}]}]})",
                {"/objects/1/components/0/fields/other", "carrying Mover", "plain"}},
        BadFile{"duplicate id",
                R"({"objects": [{"id": "a"}, {"id": "b", "children": [{"id": "a"}]}]})",
                {"/objects/1/children/0/id", "unique", "\"a\"", "/objects/0/id"}},
        BadFile{"malformed JSON",
                "{\n  \"objects\": [\n    {\"id\": \"a\" \"name\": \"x\"}\n  ]\n}",
                {"line 3", "malformed JSON"}},
        BadFile{
            "unknown operation in a binding",
            R"({"objects": [{"id": "a", )" + kMover +
                R"("onHit": [{"target": {"ref": "a"}, "component": "Mover", "operation": "Jump"}]}}]}]})",
            {"/objects/0/components/0/fields/onHit/0/operation", "expected an operation of Mover", "found \"Jump\""}},
        BadFile{
            "wrong argument kind in a binding",
            R"({"objects": [{"id": "a", )" + kMover +
                R"("onHit": [{"target": {"ref": "a"}, "component": "Mover", "operation": "SetSpeed", "argument": "x"}]}}]}]})",
            {"/objects/0/components/0/fields/onHit/0/argument", "float for Mover.SetSpeed", "found \"x\""}},
        BadFile{"unknown object key", R"({"objects": [{"nmae": "x"}]})", {"/objects/0/nmae", "a key of an object"}},
        BadFile{"bad transform",
                R"({"objects": [{"transform": {"position": [1, 2]}}]})",
                {"/objects/0/transform/position", "three numbers"}},
        BadFile{"layer out of range", R"({"objects": [{"layer": 40}]})", {"/objects/0/layer", "0 to 31"}},
        BadFile{"missing prefab", R"({"objects": [{"prefab": "Nowhere"}]})", {"/objects/0/prefab", "no file"}},
        BadFile{"malformed prefab",
                R"({"objects": [{"prefab": "Box"}, {"prefab": "Broken"}]})",
                {"(line 2, column", "malformed JSON"},
                "Broken"},
        BadFile{"a transform that is no object",
                R"({"objects": [{"transform": [0, 0, 0]}]})",
                {"/objects/0/transform", "an object {position, rotation, scale}"}},
        BadFile{"a component without a type",
                R"({"objects": [{"components": [{"enabled": false}]}]})",
                {"/objects/0/components/0", "a key \"type\""}},
        BadFile{"override of an object the prefab lacks",
                R"({"objects": [{"prefab": "Box", "overrides": {"nobody": {"active": false}}}]})",
                {"/objects/0/overrides/nobody", "an object id of prefab Box", "box, lid"}},
        BadFile{"two instances with one id",
                R"({"objects": [{"prefab": "Box", "id": "c"}, {"prefab": "Box", "id": "c"}]})",
                {"Box.json refused at /root/id", "unique", "already the id of", "Box.json /root/id", "prefab used by",
                 "at /objects/1"},
                "Box"},
        BadFile{"bad value inside a prefab",
                R"({"objects": [{"prefab": "Crate", "id": "c"}]})",
                {"/root/components/0/fields/speed", "expected a number"},
                "Crate"},
        BadFile{"no objects list", R"({"object": []})", {"/object", "a scene key"}}));

// A level's thousands of objects are checked in runs on several threads: the refusal is still the first
// field refused in the file's order, references reach objects of any run, and a file that passes loads.
TEST_F(SceneTest, LargeScenesRefuseTheFirstBadFieldWhicheverRunMeetsIt) {
    constexpr int kObjects = 3000;  // several runs of objects
    struct Case {
        const char* what;
        std::vector<std::pair<int, std::string>> fields;  // object index: its Mover's fields
        std::string part;                                 // in the refusal; empty: the file loads
    };
    const std::vector<Case> cases{
        {"a late bad value alone",
         {{2900, R"("speed": "fast")"}},
         "/objects/2900/components/0/fields/speed (line 2902,"},
        {"an early and a late bad value",
         {{700, R"("speed": "fast")"}, {2900, R"("speed": "slow")"}},
         "/objects/700/components/0/fields/speed (line 702,"},
        {"a late bad value and an earlier missing reference",
         {{2900, R"("speed": "fast")"}, {1500, R"("target": {"ref": "ghost"})"}},
         "/objects/1500/components/0/fields/target (line 1502,"},
        {"a reference to the last object, which lacks the component",
         {{3, R"("other": {"ref": "o2999"})"}},
         "/objects/3/components/0/fields/other (line 5,"},
        {"references back and forth across the file",
         {{3, R"("target": {"ref": "o2999"})"}, {2998, R"("other": {"ref": "o4"})"}},
         ""},
    };
    Manager();  // its note on the missing build list is not the refusal
    for (const Case& c : cases) {
        std::string text = "{\"objects\": [\n";
        for (int i = 0; i < kObjects; ++i) {
            std::string fields;
            for (const auto& [at, f] : c.fields)
                if (at == i) fields = f;
            text += "{\"id\": \"o" + std::to_string(i) + "\"";
            // The last object gets no Mover. That makes "other", a Handle<Mover>, fail on o2999 in
            // the fourth case, while "target", a plain object reference, accepts it in the fifth.
            if (i != kObjects - 1) text += R"(, "components": [{"type": "Mover", "fields": {)" + fields + "}}]";
            text += i + 1 < kObjects ? "},\n" : "}\n";
        }
        text += "]}\n";
        Scene("Big", text);
        // A new capture for each case, so that the count of one line holds for this file alone.
        Log::Capture log;
        engine::Scene* s = Manager().LoadSceneNow("Big");
        if (c.part.empty()) {
            ASSERT_NE(s, nullptr) << c.what << ": " << Manager().lastError();
            // The four refused files before this one left nothing behind, so the engine holds
            // exactly this scene's 3000 objects.
            EXPECT_EQ(ObjectCount(), kObjects) << c.what;
            continue;
        }
        EXPECT_EQ(s, nullptr) << c.what;
        ASSERT_EQ(log.lines().size(), 1u) << c.what;
        EXPECT_NE(log.lines()[0].text.find(c.part), std::string::npos) << c.what << ": " << log.lines()[0].text;
    }
}

// Every refusal names the line and column where the offending value starts, in the file that holds it.
struct PlacedFault {
    const char* what;
    std::string scene;
    std::string pointer;
    std::string at;            // unique text in the file where the value starts
    std::string file = "Bad";  // "Bad" (the scene) or a prefab name
};

class SceneLineTest : public SceneTest, public ::testing::WithParamInterface<PlacedFault> {};

// The fault is on the fourth line of the prefab, column 16, so a place counted in the scene file
// by mistake would not match.
const char* kCart = R"({"root": {"id": "cart",
  "components": [{"type": "Mover", "fields": {"speed": 2}}],
  "children": [{"id": "axle", "components": [{"type": "Mover", "fields": {
      "speed": "slow"}}]}]}})";
// Valid by itself; the rows that use it go wrong in the scene, in the instance's transform or
// overrides.
const char* kWagon = R"({"root": {"id": "wagon",
  "components": [{"type": "Mover", "fields": {"speed": 2}}]}})";

TEST_P(SceneLineTest, RefusalNamesTheLineOfTheValue) {
    const PlacedFault& f = GetParam();
    Prefab("Cart", kCart);
    Prefab("Wagon", kWagon);
    Scene("Bad", f.scene);
    // The text in which the place is counted: the scene, or the prefab the row names.
    std::string text = f.file == "Bad" ? f.scene : (f.file == "Cart" ? kCart : kWagon);
    size_t at = text.find(f.at);
    ASSERT_NE(at, std::string::npos) << f.what;
    // A marker met twice could give the place of another value, and the row would then test the
    // wrong thing.
    ASSERT_EQ(text.find(f.at, at + 1), std::string::npos) << f.what << ": marker not unique";
    int line = 1 + static_cast<int>(std::count(text.begin(), text.begin() + static_cast<long>(at), '\n'));
    size_t lineStart = text.rfind('\n', at);
    int column = static_cast<int>(lineStart == std::string::npos ? at + 1 : at - lineStart);

    SceneBuild b = BuildSceneFile(ScenePath("Bad"));
    ASSERT_TRUE(b.error) << f.what;
    EXPECT_EQ(b.error->pointer, f.pointer) << b.error->message;
    EXPECT_EQ(b.error->line, line) << f.what << ": " << b.error->message;
    EXPECT_EQ(b.error->column, column) << f.what << ": " << b.error->message;
    std::string file = f.file == "Bad" ? ScenePath("Bad") : (root_ / "prefabs" / (f.file + ".json")).string();
    // The whole opening of the message is fixed here: file, pointer, place and the word
    // "expected". An empty pointer is shown as "/".
    std::string head = "Scene file " + file + " refused at " + (f.pointer.empty() ? "/" : f.pointer) + " (line " +
                       std::to_string(line) + ", column " + std::to_string(column) + "): expected ";
    EXPECT_EQ(b.error->message.rfind(head, 0), 0u) << b.error->message << "\nwanted: " << head;
}

INSTANTIATE_TEST_SUITE_P(
    Table, SceneLineTest,
    ::testing::Values(
        PlacedFault{"wrong value deep in a component", R"({"objects": [
  {"id": "a"},
  {"id": "b", "children": [
    {"id": "c", "components": [
      {"type": "Marker"},
      {"type": "Mover", "fields": {"label": "x}]\"[{", "speed":   "fast"}}
    ]}
  ]}
]})",
                    "/objects/1/children/0/components/1/fields/speed", R"("fast")"},
        PlacedFault{"bad binding inside an event array",
                    R"({"objects": [{"id": "a", "components": [{"type": "Mover", "fields": {
  "onHit": [
    {"target": {"ref": "a"}, "component": "Mover", "operation": "Hit"},
    {"target": {"ref": "a"}, "component": "Mover",
     "operation": "Jump"}
  ]}}]}]})",
                    "/objects/0/components/0/fields/onHit/1/operation", R"("Jump")"},
        PlacedFault{"unknown type",
                    "{\"objects\": [\n  {\"components\": [{\"type\": \"Marker\"},\n\t{\"type\": \"Nope\"}]}\n]}",
                    "/objects/0/components/1/type", R"("Nope")"},
        PlacedFault{"escaped key and the last of repeated keys",
                    R"({"objects": [{"components": [{"type": "Mover", "fields": {
  "sp\u0065ed": 1,
  "label": "caf\u00e9 \\ \/",
  "speed": true}}]}]})",
                    "/objects/0/components/0/fields/speed", "true"},
        PlacedFault{"unknown key at the top", "{\n  \"objects\": [],\n  \"object\": []\n}", "/object", "[]\n}"},
        PlacedFault{"unknown key of a transform", R"({"objects": [{"id": "a"}, {"id": "b", "children": [
  {"transform": {"position": [0, 0, 0],
                 "positon": [1, 2, 3]}}]}]})",
                    "/objects/1/children/0/transform/positon", "[1, 2, 3]"},
        PlacedFault{"bad rotation of a prefab instance", R"({"objects": [
  {"prefab": "Wagon", "id": "w", "transform": {"rotation": [0, "y", 0]}}]})",
                    "/objects/0/transform/rotation", R"([0, "y", 0])"},
        PlacedFault{"bad value inside a prefab", R"({"objects": [
  {"prefab": "Cart", "id": "c1"}]})",
                    "/root/children/0/components/0/fields/speed", R"("slow")", "Cart"},
        PlacedFault{"bad value in an instance's overrides", R"({"objects": [
  {"prefab": "Wagon", "id": "w",
   "overrides": {"wagon": {"components": {"Mover": {"fields": {
     "speed": [1]}}}}}}]})",
                    "/objects/0/overrides/wagon/components/Mover/fields/speed", "[1]"}));

// ---------------------------------------------------------------- prefabs

const char* kCrate = R"({"root": {"id": "crate", "name": "Crate",
  "components": [{"type": "Mover", "fields": {"speed": 2, "target": {"ref": "lid"},
                  "onHit": [{"target": {"ref": "crate"}, "component": "Mover", "operation": "Hit"}]}}],
  "children": [{"id": "lid", "name": "Lid", "components": [{"type": "Marker"}]}]}})";

// Prefabs a file names are read ahead; one named where no instance is (here in the comment) is never
// placed, and a missing or broken one there refuses nothing.
TEST_F(SceneTest, APrefabNamedOutsideAnInstancePlacesNothing) {
    Prefab("Crate", kCrate);
    Prefab("Broken", "{\"root\": ");
    // "Broken" is cut short and "Nowhere" has no file; either would refuse the scene if it stood
    // in the objects list.
    Scene("Notes", R"({"comment": [{"prefab": "Crate"}, {"prefab": "Broken"}, {"prefab": "Nowhere"}],
      "objects": [{"id": "a", "name": "A"}, {"prefab": "Crate", "id": "c"}]})");
    ASSERT_NE(Manager().LoadSceneNow("Notes"), nullptr) << Manager().lastError();
    auto roots = engine_->activeScene()->GetRootGameObjects();
    ASSERT_EQ(roots.size(), 2u);
    EXPECT_EQ(roots[1]->name(), "Crate");
    // A, the crate and its lid; a crate placed for the comment would make it 5.
    EXPECT_EQ(ObjectCount(), 3);
}

TEST_F(SceneTest, PrefabInstancesTakeOverridesAndKeepTheirOwnReferences) {
    Prefab("Crate", kCrate);
    // Overrides are keyed by the ids inside the prefab, and their references may reach scene
    // objects such as watcher. From outside, an object of an instance is named by the instance's
    // id and its own, as in c1/lid.
    Scene("Yard", R"({"objects": [
      {"prefab": "Crate", "id": "c1", "name": "CrateA", "transform": {"position": [5, 0, 0]},
       "overrides": {"lid": {"components": {"Marker": {"fields": {"value": 7}}}},
                     "crate": {"components": {"Mover": {"fields": {"speed": 9, "other": {"ref": "watcher"}}}}}}},
      {"prefab": "Crate", "id": "c2"},
      {"id": "watcher", "name": "Watcher", "components": [{"type": "Mover", "fields": {"target": {"ref": "c1/lid"}}}]}
    ]})");
    ASSERT_NE(Manager().LoadSceneNow("Yard"), nullptr) << Manager().lastError();
    GameObject* a = FindObjectByPath("CrateA");
    ASSERT_NE(a, nullptr);
    // Roots come in file order, so the second one is the crate without a name of its own; it keeps
    // the prefab's.
    auto roots = engine_->activeScene()->GetRootGameObjects();
    ASSERT_EQ(roots.size(), 3u);
    GameObject* b = roots[1];
    EXPECT_EQ(b->name(), "Crate");
    EXPECT_NEAR(a->transform().position().x, 5.0f, 1e-6f);

    auto* ma = a->GetComponent<Mover>();
    auto* mb = b->GetComponent<Mover>();
    EXPECT_FLOAT_EQ(ma->speed, 9.0f);
    EXPECT_FLOAT_EQ(mb->speed, 2.0f);
    // "lid" means the lid of the same instance, so the two crates must not share one.
    EXPECT_EQ(ma->target.Get(), FindObjectByPath("CrateA/Lid"));
    EXPECT_EQ(mb->target.Get(), &b->transform().GetChild(0)->gameObject());
    EXPECT_EQ(FindObjectByPath("CrateA/Lid")->GetComponent<Marker>()->value, 7);
    // The override of c1 must not change the prefab for the instance after it.
    EXPECT_EQ(b->transform().GetChild(0)->gameObject().GetComponent<Marker>()->value, 0);
    GameObject* watcher = FindObjectByPath("Watcher");
    EXPECT_EQ(ma->other.Get(), watcher->GetComponent<Mover>());
    EXPECT_EQ(watcher->GetComponent<Mover>()->target.Get(), FindObjectByPath("CrateA/Lid"));
    // The binding refers to "crate", the instance's own root, so this crate is hit and the other
    // is not.
    mb->onHit.Invoke();
    EXPECT_EQ(mb->hits, 1);
    EXPECT_EQ(ma->hits, 0);
}

TEST_F(SceneTest, RuntimeInstantiateWakesAtTheGivenPose) {
    Prefab("Crate", kCrate);
    Scene("Beta", kBeta);
    Manager().LoadSceneNow("Beta");
    GameObject* parent = FindObjectByPath("BetaRoot");
    // Awake runs inside Instantiate, so the pose has to be set before it; positionAtAwake shows z
    // = 3 rather than 0.
    GameObject* c = Manager().Instantiate("Crate", Vec3(1, 2, 3), math::Identity());
    ASSERT_NE(c, nullptr);
    auto* m = c->GetComponent<Mover>();
    EXPECT_NEAR(m->positionAtAwake.z, 3.0f, 1e-6f);
    EXPECT_EQ(m->target.Get(), &c->transform().GetChild(0)->gameObject());
    // This overload takes a parent instead of a pose. The new crate's lid reference has to lead to
    // its own lid, not the first crate's.
    GameObject* under = Manager().Instantiate("Crate", &parent->transform());
    ASSERT_NE(under, nullptr);
    EXPECT_EQ(FindObjectByPath("BetaRoot/Crate/Lid"), &under->transform().GetChild(0)->gameObject());
    EXPECT_NE(under->GetComponent<Mover>()->target.Get(), m->target.Get());

    Log::Capture log;
    EXPECT_EQ(Manager().Instantiate("Nothing"), nullptr);
    EXPECT_EQ(log.lines().size(), 1u);
}

// ---------------------------------------------------------------- clones

TEST_F(SceneTest, CloneCopiesFieldsAndRemapsReferencesInsideTheHierarchy) {
    // a holds b; x stays outside. The references set up here point down, up and out of the
    // hierarchy, since a clone treats what lies inside differently from what lies outside.
    GameObject* a = GameObject::Create("A");
    GameObject* b = GameObject::Create("B");
    b->transform().SetParent(&a->transform(), false);
    b->transform().SetLocalPosition(Vec3(0, 1, 0));
    GameObject* x = GameObject::Create("X");
    auto* outside = x->AddComponent<Mover>();
    auto* m = a->AddComponent<Mover>();
    m->speed = 6.5f;
    m->label = "copied";
    m->target = Handle<GameObject>(b);
    m->other = Handle<Mover>(outside);
    // The call names component and operation as text, so it can be added before b has a Mover.
    m->onHit.calls.push_back({Handle<GameObject>(b), "Mover", "Hit", {}, false});
    auto* bm = b->AddComponent<Mover>();
    bm->other = Handle<Mover>(m);
    b->AddComponent<Marker>()->value = 3;
    b->SetActive(false);

    // The pose applies to the copied root. The child keeps its local (0, 1, 0) and so ends at (10,
    // 1, 0) in the world.
    GameObject* copy = Clone(*a, Vec3(10, 0, 0), math::Identity());
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(a->name(), "A");
    EXPECT_EQ(x->name(), "X");
    EXPECT_EQ(copy->name(), "A");
    ASSERT_EQ(copy->transform().childCount(), 1);
    GameObject* b2 = &copy->transform().GetChild(0)->gameObject();
    EXPECT_FALSE(b2->activeSelf());
    EXPECT_NEAR(b2->transform().position().y, 1.0f, 1e-6f);
    EXPECT_NEAR(b2->transform().position().x, 10.0f, 1e-6f);

    auto* m2 = copy->GetComponent<Mover>();
    EXPECT_NE(m2, m);
    EXPECT_FLOAT_EQ(m2->speed, 6.5f);
    EXPECT_EQ(m2->label, "copied");
    // The pose was already in place when the copy's Awake ran.
    EXPECT_NEAR(m2->positionAtAwake.x, 10.0f, 1e-6f);
    EXPECT_EQ(m2->target.Get(), b2);      // inside: remapped
    EXPECT_EQ(m2->other.Get(), outside);  // outside: kept
    // An upward reference is remapped as well: the child's Mover points at the copied root's
    // Mover, not at m.
    EXPECT_EQ(b2->GetComponent<Mover>()->other.Get(), m2);
    EXPECT_EQ(b2->GetComponent<Marker>()->value, 3);
    ASSERT_EQ(m2->onHit.calls.size(), 1u);
    EXPECT_EQ(m2->onHit.calls[0].target.Get(), b2);
}

// Makes a temporary rename during a clone visible: nameAtAwake keeps the name the object had when
// Awake ran, and seen the name its target had when the field was written. nameAtAwake is not
// registered as a field, so a copy gets it from its own Awake.
struct Witness : Component {
    NameSeen seen;
    Event onPoke;
    std::string nameAtAwake;
    void Awake() override { nameAtAwake = gameObject().name(); }
};

TEST_F(SceneTest, CloneRenamesNothingAndTellsApartObjectsOfTheSameName) {
    TypeBuilder<Witness>("Witness").Field("seen", &Witness::seen).Field("onPoke", &Witness::onPoke);
    GameObject* crate = GameObject::Create("Crate");
    GameObject* lid = GameObject::Create("Lid");
    lid->transform().SetParent(&crate->transform(), false);
    GameObject* twin = GameObject::Create("Lid");  // outside, with the same name as the child
    auto* twinMover = twin->AddComponent<Mover>();
    GameObject* gone = GameObject::Create("Gone");
    auto* w = crate->AddComponent<Witness>();
    // The reference alone is set and seen.name stays empty, so a name found in the copy must come
    // from Write.
    w->seen.object = Handle<GameObject>(twin);
    w->onPoke.calls.push_back({Handle<GameObject>(twin), "Mover", "Hit", {}, false});
    w->onPoke.calls.push_back({Handle<GameObject>(gone), "Mover", "Hit", {}, false});
    // Lid has no Mover; the calls are copied here and not invoked, so that does not matter.
    w->onPoke.calls.push_back({Handle<GameObject>(lid), "Mover", "Hit", {}, false});
    auto* m = crate->AddComponent<Mover>();
    m->target = Handle<GameObject>(lid);
    m->other = Handle<Mover>(twinMover);
    lid->AddComponent<Witness>()->seen.object = Handle<GameObject>(crate);
    // Destroyed after its handle was stored, which leaves a call with a target that is gone.
    engine_->DestroyImmediate(gone);

    // Outside a clone a reference is written by name, as before.
    EXPECT_EQ(FieldCodec<Handle<GameObject>>::Write(Handle<GameObject>(twin)), (Json{{"object", "Lid"}}));

    GameObject* copy = Clone(*crate);
    ASSERT_NE(copy, nullptr);
    ASSERT_EQ(copy->transform().childCount(), 1);
    GameObject* lid2 = &copy->transform().GetChild(0)->gameObject();
    EXPECT_EQ(crate->name(), "Crate");
    EXPECT_EQ(lid->name(), "Lid");
    EXPECT_EQ(twin->name(), "Lid");
    EXPECT_EQ(lid2->name(), "Lid");

    auto* w2 = copy->GetComponent<Witness>();
    EXPECT_EQ(w2->nameAtAwake, "Crate");
    EXPECT_EQ(w2->seen.name, "Lid");  // the name in use while the field was written
    // Twin and lid are both called "Lid", so a lookup by name could pick the wrong one. The
    // reference must still be to twin, which lies outside the hierarchy.
    EXPECT_EQ(w2->seen.object.Get(), twin);
    EXPECT_EQ(lid2->GetComponent<Witness>()->seen.name, "Crate");
    EXPECT_EQ(lid2->GetComponent<Witness>()->seen.object.Get(), copy);
    auto* m2 = copy->GetComponent<Mover>();
    EXPECT_EQ(m2->target.Get(), lid2);
    EXPECT_EQ(m2->other.Get(), twinMover);
    // A call whose target was destroyed is copied with no target.
    ASSERT_EQ(w2->onPoke.calls.size(), 3u);
    EXPECT_EQ(w2->onPoke.calls[0].target.Get(), twin);
    EXPECT_EQ(w2->onPoke.calls[1].target.Get(), nullptr);
    EXPECT_EQ(w2->onPoke.calls[1].operation, "Hit");
    // Inside the hierarchy, so remapped to the new lid, while call 0 keeps twin; the order of the
    // calls is kept.
    EXPECT_EQ(w2->onPoke.calls[2].target.Get(), lid2);
}

}  // namespace
}  // namespace scenetest
