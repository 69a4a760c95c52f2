// A large scene's expansion cut into runs on several threads: the same document as one thread makes,
// and the same refusal, whatever the runs' length.
#include <climits>
#include <optional>
#include <utility>

#include "scene_fixture.h"

namespace scenetest {
namespace {

constexpr int kElements = 200;

// Runs of a few objects to a few hundred (0: shared out over the cores), every one on the split path.
const std::vector<size_t> kRunLengths = {1, 7, 64, 0};

const char* kBolt = R"({"root": {"id": "bolt", "components": [{"type": "Marker", "fields": {"value": 1}}],
  "children": [{"name": "Nut"}]}})";
const char* kCrate = R"({"root": {"id": "crate",
  "components": [{"type": "Mover", "fields": {"speed": 2, "target": {"ref": "lid"}}}],
  "children": [{"id": "lid", "components": [{"type": "Mover", "fields": {"other": {"ref": "crate"}}}]},
               {"prefab": "Bolt"}, {"prefab": "Bolt", "id": "b2"}]}})";

// A prefab large enough to be opened: its children are crates, and its root keeps a reference into them.
// Its file is as long as a large prefab (the fleet), which is counted on the worker that reads it.
std::string Yard(const std::string& extra = "") {
    std::string kids;
    for (int i = 0; i < 40; ++i)
        kids += std::string(i ? "," : "") + R"({"prefab": "Crate", "id": "c)" + std::to_string(i) + R"("})";
    return R"({"comment": ")" + std::string(size_t(1) << 20, 'x') + R"(",
      "root": {"id": "yard", "components": [{"type": "Mover", "fields": {"target": {"ref": "c7/lid"}}}],
      "children": [)" +
           kids + extra + "]}}";
}

// One element of the scene a line: plain objects with and without ids, children, references across the
// file, instances with and without ids, overrides, an instance's own components and children; a large
// group and a large instance (opened on the loading thread) in the middle. `change` replaces elements.
std::string BigScene(const std::vector<std::pair<int, std::string>>& change = {}) {
    std::string text = "{\"objects\": [\n";
    for (int i = 0; i < kElements; ++i) {
        const std::string n = std::to_string(i);
        const int to = (i * 7) % kElements / 5 * 5;
        const std::string refTo = "o" + std::to_string(to == 60 || to == 100 ? 0 : to);  // not the group or the yard
        std::string e;
        switch (i % 5) {
            case 0:
                e = R"({"id": "o)" + n + R"(", "layer": 2, "transform": {"position": [)" + n +
                    R"(, 0, 1]}, "components": [{"type": "Mover", "fields": {"speed": )" + n +
                    R"(, "target": {"ref": ")" + refTo + R"("}, "other": {"ref": ")" + refTo + R"("}}}]})";
                break;
            case 1:
                e = R"({"name": "Anon", "children": [{"name": "kid"}, {"id": "k)" + n + R"(", "children": [{}]}]})";
                break;
            case 2:
                e = R"({"prefab": "Crate", "id": "cr)" + n + R"(", "overrides": {"lid": {"name": "Lid)" + n +
                    R"(", "components": {"Mover": {"fields": {"speed": )" + n + R"(, "target": {"ref": "cr)" + n +
                    R"(/b2"}}}}}}})";
                break;
            case 3:
                e = R"({"prefab": "Crate", "tag": "Player", "components": [{"type": "Marker", "fields": {"value": )" +
                    n + R"(}}], "children": [{"name": "extra"}]})";
                break;
            default: e = R"({"prefab": "Bolt", "name": "B)" + n + R"("})";
        }
        if (i == 60) {
            e = R"({"id": "group", "children": [)";
            for (int k = 0; k < 300; ++k) e += std::string(k ? "," : "") + (k % 3 ? "{}" : R"({"prefab": "Bolt"})");
            e += "]}";
        }
        if (i == 100)
            e = R"({"prefab": "Yard", "id": "yard", "overrides": {"c3/lid": {"active": false}, "yard": {"layer": 5}}})";
        for (const auto& [at, replaced] : change)
            if (at == i) e = replaced;
        text += e + (i + 1 < kElements ? ",\n" : "\n");
    }
    return text + "]}\n";
}

class SplitTest : public SceneTest {
protected:
    void SetUp() override {
        SceneTest::SetUp();
        Prefab("Bolt", kBolt);
        Prefab("Crate", kCrate);
        Prefab("Yard", Yard());
    }
    static SceneBuild OneThread(const std::string& text) { return BuildSceneText(text, "Big.json", {SIZE_MAX}); }
    static SceneBuild Split(const std::string& text, size_t run, size_t* runs = nullptr) {
        return BuildSceneText(text, "Big.json", {0, run, runs});
    }
    // The file expanded in runs of every length builds the document `want` describes.
    static void ExpectTheSameInRuns(const std::string& text, const std::string& want) {
        for (size_t run : kRunLengths) {
            size_t runs = 0;
            SceneBuild split = Split(text, run, &runs);
            ASSERT_TRUE(split.doc) << run << ": " << split.error->message;
            EXPECT_GT(runs, 1u) << run;
            EXPECT_EQ(DescribeSceneDoc(*split.doc), want) << "runs of " << run;
        }
    }
};

TEST_F(SplitTest, RunsMakeTheDocumentOneThreadMakes) {
    const std::string text = BigScene();
    SceneBuild one = OneThread(text);
    ASSERT_TRUE(one.doc) << one.error->message;
    const std::string want = DescribeSceneDoc(*one.doc);
    // The document holds what the file asks for: automatic ids, the overrides, the instances' settings.
    for (const char* part : {"id=#1 name=Anon", "id=cr2/lid name=Lid2", "id=yard/c3/lid", "active=0",
                             "id=yard name=", "layer=5", "tag=Player", "Marker\n    value file 0"})
        EXPECT_NE(want.find(part), std::string::npos) << part;
    ExpectTheSameInRuns(text, want);
    // A small file stays on one thread.
    size_t runs = 7;
    BuildSceneText(R"({"objects": [{"id": "a"}, {"prefab": "Crate"}]})", "Small.json", {size_t(1) << 20, 0, &runs});
    EXPECT_EQ(runs, 0u);
}

// The large prefab's children are counted child by child, joined in the file's order: prefabs first
// met inside it, in different children (Hook before Peg, then both again deep down; their
// files are listed in the order they are first met), children with and without ids, nested and
// empty, make the document one thread makes, still in runs.
TEST_F(SplitTest, ALargePrefabCountedChildByChildMakesTheDocumentOneThreadMakes) {
    Prefab("Hook", R"({"root": {"children": [{"name": "Eye"}]}})");
    Prefab("Peg", R"({"root": {"id": "peg", "children": [{"prefab": "Hook"}, {}]}})");
    Prefab("Yard", Yard(R"(, {"prefab": "Hook", "id": "first"}, {"name": "Shed", "children": [{},
        {"id": "post", "children": [{"prefab": "Peg"}, {"prefab": "Bolt"}]}]}, {"children": []},
        {"prefab": "Peg", "children": [{"prefab": "Hook", "id": "spare"}]})"));
    const std::string text = BigScene();
    SceneBuild one = OneThread(text);
    ASSERT_TRUE(one.doc) << one.error->message;
    const std::string want = DescribeSceneDoc(*one.doc);
    for (const char* line : {"id=yard/first name=", "id=yard/post name=", "id=yard/spare name=", "Hook.json\nfile 5 "})
        EXPECT_NE(want.find(line), std::string::npos) << line;
    ExpectTheSameInRuns(text, want);
}

// A refusal anywhere in the runs is the one one thread makes: the first in the file's order, with its
// message, file, pointer, line and column.
TEST_F(SplitTest, RunsRefuseWhereOneThreadRefuses) {
    auto many = [](int from, int to, const std::string& e) {
        std::vector<std::pair<int, std::string>> out;
        for (int i = from; i < to; ++i) out.push_back({i, e});
        return out;
    };
    std::string wide = R"({"root": {"children": [)";
    for (int k = 0; k < 1000; ++k) wide += k ? ",{}" : "{}";
    wide += "]}}";
    std::string heavy = R"({"root": {"components": [{"type": "Mover", "fields": {"onHit": [0)";
    for (int k = 0; k < 100000; ++k) heavy += ",0";
    heavy += "]}}]}}";
    std::string deep = "{}";
    for (int d = 0; d < 50; ++d) deep = R"({"children": [)" + deep + "]}";
    Prefab("Wide", wide);
    Prefab("Heavy", heavy);
    Prefab("Loop", R"({"root": {"children": [{"prefab": "Loop"}]}})");
    Prefab("Broken", R"({"root": {"id": )");

    struct Case {
        const char* what;
        std::vector<std::pair<int, std::string>> change;
        std::string part;       // in the refusal
        std::string yard = "";  // more children of the large prefab
    };
    const std::vector<Case> cases{
        {"an id held in an earlier run", {{150, R"({"id": "o5"})"}}, "/objects/150/id (line 152, column"},
        {"an early id held before and a missing prefab late",
         {{3, R"({"id": "o0"})"}, {170, R"({"prefab": "Ghost"})"}},
         "/objects/3/id (line 5,"},
        {"a missing prefab late", {{170, R"({"prefab": "Ghost"})"}}, "/objects/170/prefab (line 172,"},
        {"an id written as an automatic one", {{160, R"({"id": "#3"})"}}, "\"#3\" is already the id of"},
        {"an override of an object the prefab lacks",
         {{172, R"({"prefab": "Crate", "overrides": {"nobody": {}}})"}},
         "/objects/172/overrides/nobody"},
        {"an override the large instance refuses",
         {{100, R"({"prefab": "Yard", "overrides": {"c3/ghost": {"active": false}}})"}},
         "/objects/100/overrides/c3~1ghost"},
        {"bad settings in several runs",
         {{40, R"({"layer": 99})"}, {120, R"({"layer": "x"})"}, {180, R"({"tag": 5})"}},
         "/objects/40/layer"},
        {"a field the component lacks, in an override",
         {{177, R"({"prefab": "Crate", "overrides": {"lid": {"components": {"Mover": {"fields": {"nope": 1}}}}}})"}},
         "/objects/177/overrides/lid/components/Mover/fields/nope"},
        {"the objects cap reached late", many(95, 196, R"({"prefab": "Wide"})"), "at most 100000 objects"},
        {"the copied values cap reached", many(110, 191, R"({"prefab": "Heavy"})"), "8000000 JSON values in all"},
        {"a prefab that contains itself", {{185, R"({"prefab": "Loop"})"}}, "does not contain itself"},
        {"a malformed prefab", {{186, R"({"prefab": "Broken"})"}}, "Broken.json refused at /root/id"},
        {"objects nested too deep", {{190, deep}}, "nested at most 48"},
        {"an element that is not an object", {{195, "7"}}, "/objects/195 (line 197, column 1): expected an object"},
        {"a missing prefab inside the large prefab",
         {},
         "Yard.json refused at /root/children/40/prefab",
         R"(, {"prefab": "Ghost"})"},
        {"the large prefab containing itself",
         {},
         "does not contain itself",
         R"(, {"children": [{"prefab": "Yard"}]})"},
        {"an id twice inside the large prefab",
         {},
         "Yard.json refused at /root/children/40/id",
         R"(, {"id": "c3"}, {"id": "c3"})"},
        {"bad values found by the checks in two runs",
         {{181, R"({"components": [{"type": "Mover", "fields": {"speed": "fast"}}]})"},
          {191, R"({"components": [{"type": "Mover", "fields": {"speed": "slow"}}]})"}},
         "/objects/181/components/0/fields/speed"},
    };
    for (const Case& c : cases) {
        Prefab("Yard", Yard(c.yard));
        const std::string text = BigScene(c.change);
        SceneBuild one = OneThread(text);
        ASSERT_TRUE(one.error) << c.what;
        EXPECT_NE(one.error->message.find(c.part), std::string::npos) << c.what << ": " << one.error->message;
        for (size_t run : kRunLengths) {
            SceneBuild split = Split(text, run);
            ASSERT_TRUE(split.error) << c.what << ", runs of " << run;
            EXPECT_FALSE(split.doc) << c.what;
            EXPECT_EQ(split.error->message, one.error->message) << c.what << ", runs of " << run;
            EXPECT_EQ(split.error->file, one.error->file) << c.what;
            EXPECT_EQ(split.error->pointer, one.error->pointer) << c.what;
            EXPECT_EQ(split.error->line, one.error->line) << c.what;
            EXPECT_EQ(split.error->column, one.error->column) << c.what;
        }
    }
}

}  // namespace
}  // namespace scenetest
