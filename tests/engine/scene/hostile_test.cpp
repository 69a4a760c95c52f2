// Hostile scene, prefab and build list files: each is refused with one error that names the file, the
// JSON pointer, the line and the column, and nothing is created; none crashes, hangs or fills memory.
#include <algorithm>
#include <chrono>
#include <thread>

#include "engine/reflect/json_text.h"
#include "scene_fixture.h"

namespace scenetest {
namespace {

// Feeds broken, oversized and runaway JSON to the text reader and the scene loader and checks that
// each is refused at the right place with nothing left behind. The JsonText tests compare
// ParseJsonText with nlohmann's parser, and its split reading with the one-thread one. The scene
// table derives the expected line and column from the byte where the refused value starts, then
// sends the file through BuildSceneFile and LoadSceneNow. Later tests cover multiplying prefabs,
// loads during a running game and closing a large scene. Nested builds the deep inputs by
// repeating the opening and closing text around an inner one.
std::string Nested(int levels, const std::string& open, const std::string& inner, const std::string& close) {
    std::string s;
    for (int i = 0; i < levels; ++i) s += open;
    s += inner;
    for (int i = 0; i < levels; ++i) s += close;
    return s;
}

// An object holding `levels` levels of children below it.
std::string DeepChildren(int levels) {
    // The inner {} is an object too, so DeepChildren(47) is a chain of 48 objects. The text before
    // the first object takes 13 bytes and each further level 14, which the table uses to place a
    // refusal.
    return R"({"objects": [)" + Nested(levels, R"({"children": [)", "{}", "]}") + "]}";
}

// One refused file and where its error must point. The place is given as a piece of text or a byte
// offset, and the test derives line and column from it, so rows need no columns counted by hand.
struct Hostile {
    const char* what;
    std::string text;
    std::string pointer;  // of the refused value
    std::string at;       // the text where the refused value starts: its first occurrence in the file
    std::vector<std::string> mentions;
    size_t byte = std::string::npos;  // where the value starts, when `at` is not unique
};

class HostileSceneTest : public SceneTest, public ::testing::WithParamInterface<Hostile> {};

// Numbers keep their kind (unsigned, signed, floating) as nlohmann's own parser gives them.
bool SameKinds(const Json& a, const Json& b) {
    // nlohmann's == holds numbers of different kinds equal when their values agree, such as 1 and
    // 1.0, so the kinds are compared here on their own.
    if (a.type() != b.type()) return false;
    if (a.is_object()) {
        for (auto it = a.begin(); it != a.end(); ++it)
            if (!b.contains(it.key()) || !SameKinds(it.value(), b[it.key()])) return false;
    } else if (a.is_array()) {
        for (size_t i = 0; i < a.size(); ++i)
            if (!SameKinds(a[i], b[i])) return false;
    }
    return true;
}

// A large text's long arrays are cut into their elements and read on several threads: every outcome
// is the one-thread reading's, the refusal's place and words included.
void ExpectReadAsOnOneThread(const std::string& text, size_t arrayBytes, size_t* onWorkers = nullptr) {
    Json one, cut;
    JsonTextError oneErr, cutErr;
    // size_t(-1) is a size no text reaches, so this reading is not split and serves as the
    // reference. The 0 in the next call lets even the shortest text be split.
    const bool oneOk = ParseJsonText(text, one, oneErr, kJsonMaxDepth, JsonSplit{size_t(-1), 0, nullptr});
    const bool cutOk = ParseJsonText(text, cut, cutErr, kJsonMaxDepth, JsonSplit{0, arrayBytes, onWorkers});
    ASSERT_EQ(cutOk, oneOk) << text.substr(0, 120);
    if (oneOk) {
        EXPECT_EQ(cut.dump(), one.dump()) << text.substr(0, 120);
        EXPECT_TRUE(SameKinds(cut, one)) << text.substr(0, 120);
    } else {
        EXPECT_EQ(cutErr.Where(), oneErr.Where()) << text.substr(0, 120);
    }
}

// Data files are read by a parser of our own for well-formed text, falling back on nlohmann's for the
// rest: whatever the text, the outcome is nlohmann's (the same value, or a refusal).
TEST(JsonText, ReadsEveryTextAsNlohmannDoes) {
    // 128 levels is the deepest text accepted; the 129 levels further down are one too many.
    const std::string deepest = Nested(128, "[", "1", "]");
    // Some numbers sit on the edges where the kind changes: 18446744073709551615 is the largest
    // unsigned 64-bit value and one more becomes floating, while -9223372036854775808 is the
    // smallest signed one. A repeated key keeps its last value, so "a" ends as [4].
    const std::vector<std::string> texts = {
        R"({"a": [1, -2, 3.5, -0, -0.0, 0, 1e5, 1E-3, 2.5e+2, true, false, null, "", "x y"], "b": {}, "c": []})",
        " \t\r\n{ \"k\" : [ ] , \"l\":{\"m\":[[],[{}]]} } \n",
        R"({"big": [999999999999999999, 9999999999999999999, 18446744073709551615, 18446744073709551616,
                    -999999999999999999, -9223372036854775808, -9223372036854775809]})",
        R"({"tiny": [1e-320, 4.9e-324, 1e-400, 0.1, 0.30000000000000004, 1.7976931348623157e308]})",
        R"({"a": 1, "a": {"b": 2}, "c": 3, "a": [4]})",
        "{\"esc\": \"a\\nb\\t\\\"q\\\" \\u00e9 \\ud83d\\ude00 \\/\"}",
        "{\"utf8\": \"caf\xc3\xa9\"}",
        "\xef\xbb\xbf{\"bom\": 1}",
        "\"top\"",
        "42",
        deepest,
        // Refused, by both.
        Nested(129, "[", "1", "]"),
        "01",
        "1.",
        ".5",
        "-",
        "1e",
        "+1",
        "[1,]",
        "{\"a\" 1}",
        "{\"a\": 1,}",
        "{a: 1}",
        "tru",
        "nul",
        "1 2",
        "[1] x",
        "\"tab\there\"",
        "\"open",
        "[",
        "{",
        "",
        "   ",
        "1e400",
        "[-1e400]",
        "\"\xff\"",
        "{\"a\": 1} // no comments",
    };
    for (const std::string& text : texts) {
        Json want;
        bool nlohmannTakes = true;
        try {
            want = Json::parse(text);
        } catch (const Json::exception&) {
            nlohmannTakes = false;
        }
        // nlohmann's parser has no depth limit and takes this text, so the expected outcome is set
        // by hand.
        if (text == Nested(129, "[", "1", "]")) nlohmannTakes = false;  // past our depth cap
        Json got;
        JsonTextError err;
        bool ok = ParseJsonText(text, got, err);
        ASSERT_EQ(ok, nlohmannTakes) << text.substr(0, 80) << "\n" << err.Where();
        if (!ok) {
            EXPECT_FALSE(err.detail.empty()) << text.substr(0, 80);
            continue;
        }
        // Value, kind and dump each see something the others miss: -0.0 equals 0.0 by value but
        // differs in the dump, while an unsigned and a signed 1 print alike but differ in kind.
        EXPECT_EQ(got, want) << text.substr(0, 80);
        EXPECT_TRUE(SameKinds(got, want)) << text.substr(0, 80) << "\ngot  " << got.dump() << "\nwant " << want.dump();
        EXPECT_EQ(got.dump(), want.dump()) << text.substr(0, 80);
    }
    for (const std::string& text : texts) ExpectReadAsOnOneThread(text, 2);
}

TEST(JsonText, LargeTextsReadOnSeveralThreadsAsOnOne) {
    // A scene's shape: objects with components and children, some long enough to be read in place.
    std::string objects;
    // Objects 0, 7, 14, 21, 28 and 35 get 30 children, about 2270 bytes of array; the others get
    // 2, about 150 bytes. The limit of 256 bytes used below falls between the two.
    for (int i = 0; i < 40; ++i) {
        std::string children;
        for (int c = 0; c < (i % 7 == 0 ? 30 : 2); ++c)
            children += std::string(c ? ", " : "") + R"({"name": "c)" + std::to_string(c) +
                        R"(", "transform": {"position": [1, -2.5, 3e2]}, "children": []})";
        objects += std::string(i ? ",\n    " : "") + R"({"id": )" + std::to_string(i) + R"(, "name": "o)" +
                   std::to_string(i) + R"(", "components": [{"type": "Mover", "fields": {"speed": 0.5, "on": true}}],
                    "children": [)" +
                   children + "]}";
    }
    const std::string scene = "{\"comment\": \"x\", \"objects\": [\n    " + objects + "\n]}\n";
    size_t onWorkers = 0;
    ExpectReadAsOnOneThread(scene, 256, &onWorkers);
    // Without this count, a reading that never split would agree with itself and the comparison
    // would prove nothing.
    EXPECT_GT(onWorkers, 40u) << "the long arrays were not cut";

    // Broken or unsure anywhere, early or late: the one-thread reading decides and places the refusal.
    const size_t late = scene.rfind("\"speed\"");
    // Each edit erases some bytes at an offset and inserts a text there. For the number out of
    // range, late + 9 skips the 7 bytes of "speed" with its quotes, the colon and the space, and
    // lands on the 3 bytes of 0.5. For the text cut short, the erase count exceeds what is left,
    // which replace() clamps.
    const struct {
        const char* what;
        size_t at, erase;
        const char* insert;
    } edits[] = {
        {"a bracket lost in an element", scene.find("[1, -2.5"), 1, ""},
        {"a bracket lost late", scene.rfind("[1, -2.5"), 1, ""},
        {"an escape in an element", late, 0, "\"a\\\"b\": 1, "},
        {"a bracket inside a string", late, 0, "\"]},{\": 1, "},
        {"bytes beyond ASCII", late, 0, "\"caf\xc3\xa9\": 1, "},
        {"a trailing comma", scene.rfind("]}"), 0, ","},
        {"a key met twice", late, 0, "\"speed\": 2, "},
        {"the cut array's key met again", scene.rfind('}'), 0, ", \"objects\": 1"},
        {"a number out of range", late + 9, 3, "1e400"},
        {"cut short", scene.size() / 2, scene.size(), ""},
        {"an empty element", scene.find(",\n    "), 0, ", "},
    };
    for (const auto& e : edits) {
        SCOPED_TRACE(e.what);
        ASSERT_NE(e.at, std::string::npos);
        std::string text = scene;
        text.replace(e.at, e.erase, e.insert);
        ExpectReadAsOnOneThread(text, 256);
        ExpectReadAsOnOneThread(text, 8);
    }
    // The depth must count from the start of the whole text: the outer array's element is 128
    // levels deep by itself, yet the text has 129 and is refused. The next line has 128 in all and
    // is accepted.
    ExpectReadAsOnOneThread(Nested(129, "[", "1", "]"), 8);
    ExpectReadAsOnOneThread("[" + Nested(127, "[", "1", "]") + "]", 8);
    ExpectReadAsOnOneThread("[  ,  ]", 1);
    ExpectReadAsOnOneThread("[            ]", 1);
    // A string left open right after a backslash: skipping the escaped character must not step
    // past the end.
    ExpectReadAsOnOneThread("[\"\\", 1);
}

TEST_P(HostileSceneTest, RefusedWithPlaceAndNothingCreated) {
    const Hostile& h = GetParam();
    Scene("Bad", h.text);
    int before = ObjectCount();
    SceneBuild b = BuildSceneFile(ScenePath("Bad"));
    ASSERT_TRUE(b.error) << h.what;
    EXPECT_FALSE(b.doc) << h.what;
    EXPECT_EQ(b.error->file, ScenePath("Bad"));
    EXPECT_EQ(b.error->pointer, h.pointer) << b.error->message;
    // byte takes precedence; rows use it where the refused value starts with text that also occurs
    // earlier, or where the error lies at the end of the text.
    size_t at = h.byte != std::string::npos ? h.byte : h.text.find(h.at);
    ASSERT_NE(at, std::string::npos) << h.what;
    int line = 1 + static_cast<int>(std::count(h.text.begin(), h.text.begin() + static_cast<long>(at), '\n'));
    size_t lineStart = h.text.rfind('\n', at);
    int column = static_cast<int>(lineStart == std::string::npos ? at + 1 : at - lineStart);
    EXPECT_EQ(b.error->line, line) << b.error->message;
    EXPECT_EQ(b.error->column, column) << b.error->message;
    EXPECT_NE(b.error->message.find(ScenePath("Bad")), std::string::npos) << b.error->message;
    for (const auto& m : h.mentions) EXPECT_NE(b.error->message.find(m), std::string::npos) << b.error->message;
    // The message shows values shortened, however large the file.
    EXPECT_LT(b.error->message.size(), 1200u) << h.what;

    // Loading it as a scene logs the refusal and leaves the engine as it was.
    EXPECT_EQ(Manager().LoadSceneNow("Bad"), nullptr) << h.what;
    EXPECT_EQ(Manager().lastError(), b.error->message);
    EXPECT_EQ(ObjectCount(), before) << h.what;
}

// Ends where the value of speed goes; a row appends the value and }}]}]} to close the fields, the
// component, its array, the object, the objects array and the file.
const std::string kSpeed = R"({"objects": [{"components": [{"type": "Mover", "fields": {"speed": )";

// Numbers outside the double range are refused while the text is parsed, so the pointer reaches
// the array element (/position/1); 1e39 fits a double but not a float, so the later check refuses
// the whole position. The truncated file is 25 bytes long and its error lies at byte 25, just past
// the end.
INSTANTIATE_TEST_SUITE_P(
    Table, HostileSceneTest,
    ::testing::Values(
        Hostile{"number beyond the double range",
                "{\"objects\": [\n  {\"components\": [{\"type\": \"Mover\", \"fields\": {\"speed\": 1e400}}]}]}",
                "/objects/0/components/0/fields/speed",
                "1e400",
                {"number overflow", "1e400"}},
        Hostile{"number beyond the double range in an array",
                R"({"objects": [{"transform": {"position": [0, -2e308, 0]}}]})",
                "/objects/0/transform/position/1",
                "-2e308",
                {"number overflow"}},
        Hostile{"float field beyond the float range",
                kSpeed + "1e300}}]}]}",
                "/objects/0/components/0/fields/speed",
                "1e300",
                {"range of a float", "1e+300"}},
        Hostile{"integer field beyond int",
                R"({"objects": [{"components": [{"type": "Mover", "fields": {"hits": 10000000000}}]}]})",
                "/objects/0/components/0/fields/hits",
                "10000000000",
                {"an integer from -2147483648 to 2147483647"}},
        Hostile{"integer field written as a huge double",
                R"({"objects": [{"components": [{"type": "Marker", "fields": {"value": 1e300}}]}]})",
                "/objects/0/components/0/fields/value",
                "1e300",
                {"an integer from"}},
        Hostile{"position beyond the float range",
                R"({"objects": [{"transform": {"position": [1e39, 0, 0]}}]})",
                "/objects/0/transform/position",
                "[1e39",
                {"three numbers"}},
        Hostile{"arrays nested too deep",
                R"({"objects": )" + Nested(30000, "[", "", "]") + "}",
                "/objects" +
                    [] {
                        // The array at byte 12 is /objects, the second level after the outer
                        // object. Each further "[" adds a level and one "/0", so 127 more reach
                        // level 129, the first too deep, at byte 12 + 127.
                        std::string p;
                        for (int i = 0; i < 127; ++i) p += "/0";
                        return p;
                    }(),
                "",
                {"nested deeper than 128 levels"},
                12 + 127},
        Hostile{"objects nested too deep",
                DeepChildren(60),
                [] {
                    // 60 levels of children make 123 levels of JSON, within the 128 allowed, so
                    // the limit on objects is what refuses the file: the object 48 steps down is
                    // the 49th of the chain, at byte 13 + 14 * 48 = 685.
                    std::string p = "/objects/0";
                    for (int i = 0; i < 48; ++i) p += "/children/0";
                    return p;
                }(),
                "",
                {"nested at most 48 levels deep"},
                13 + 14 * 48},
        Hostile{"name longer than any label",
                R"({"objects": [{"tag": ")" + std::string(5000, 't') + R"("}]})",
                "/objects/0/tag",
                "\"ttt",
                {"a string of at most 1024 bytes", "ttt..."}},
        Hostile{"long value shortened",
                R"({"objects": [{"name": [")" + std::string(100000, 'x') + R"("]}]})",
                "/objects/0/name",
                "[\"xxx",
                {"expected a string", "xxx..."}},
        Hostile{"bytes that are not UTF-8 in a string",
                "{\"objects\": [{\"components\": [{\"type\": \"No\xff\xfe\"}]}]}",
                "/objects/0/components/0/type",
                "\"No",
                {"ill-formed UTF-8"}},
        Hostile{"truncated file", R"({"objects": [{"name": "a")", "/objects/0", "", {"malformed JSON"}, 25}));

TEST_F(SceneTest, ObjectsJustInsideTheDepthLimitLoad) {
    Scene("Deep", DeepChildren(47));
    // engine:: is needed because the fixture's method Scene hides the type's name inside a test.
    engine::Scene* s = Manager().LoadSceneNow("Deep");
    ASSERT_NE(s, nullptr) << Manager().lastError();
    EXPECT_EQ(ObjectCount(), 48);
}

TEST_F(SceneTest, PrefabsThatMultiplyEachOtherAreRefusedBeforeTheyFillMemory) {
    // Eight prefabs, each holding ten copies of the next: 10^8 objects from a few hundred bytes.
    for (int i = 0; i < 8; ++i) {
        // P7 holds plain objects instead of a further prefab, so the chain ends and has no cycle:
        // it is the number of objects that must refuse it.
        std::string kids;
        for (int k = 0; k < 10; ++k)
            kids += std::string(k ? "," : "") + (i < 7 ? R"({"prefab": "P)" + std::to_string(i + 1) + R"("})" : "{}");
        Prefab("P" + std::to_string(i), R"({"root": {"children": [)" + kids + "]}}");
    }
    Scene("Bomb", R"({"objects": [{"prefab": "P0"}]})");
    SceneBuild b = BuildSceneFile(ScenePath("Bomb"));
    ASSERT_TRUE(b.error);
    EXPECT_NE(b.error->message.find("at most 100000 objects"), std::string::npos) << b.error->message;
    EXPECT_NE(b.error->message.find("prefab used by"), std::string::npos) << b.error->message;
    EXPECT_EQ(Manager().LoadSceneNow("Bomb"), nullptr);
    EXPECT_EQ(ObjectCount(), 0);
}

TEST_F(SceneTest, PrefabFieldValuesCopiedTooOftenAreRefused) {
    // One object whose field holds a large array, instanced ten thousand times through two prefabs.
    std::string big = "[";
    for (int i = 0; i < 2000; ++i) big += std::string(i ? "," : "") + "1";
    big += "]";
    Prefab("Heavy", R"({"root": {"components": [{"type": "Mover", "fields": {"label": "x", "hits": 1, "onHit": []}},
        {"type": "Marker"}], "children": [{"components": [{"type": "Holder", "fields": {"values": )" +
                        big + "}}]}]}}");
    // 10,000 instances of 2 objects each and 100 Crowd roots make 20,100 objects, below the limit
    // of 100,000. The copied field values, 2000 * 10,000 = 20 million, are what must be refused.
    std::string hundred;
    for (int i = 0; i < 100; ++i) hundred += std::string(i ? "," : "") + R"({"prefab": "Heavy"})";
    Prefab("Crowd", R"({"root": {"children": [)" + hundred + "]}}");
    Scene(
        "Many", R"({"objects": [)" + [&] {
            std::string s;
            for (int i = 0; i < 100; ++i) s += std::string(i ? "," : "") + R"({"prefab": "Crowd"})";
            return s;
        }() + "]}");
    struct Holder : Component {
        std::vector<int> values;
    };
    TypeBuilder<Holder>("Holder").Field("values", &Holder::values);
    SceneBuild b = BuildSceneFile(ScenePath("Many"));
    ASSERT_TRUE(b.error);
    EXPECT_NE(b.error->message.find("JSON values in all"), std::string::npos) << b.error->message;
    EXPECT_NE(b.error->message.find("/values"), std::string::npos) << b.error->message;
}

TEST_F(SceneTest, SceneWithNumberOutOfRangeLoadedMidGameIsRefusedAndTheGameGoesOn) {
    Scene("Good", R"({"objects": [{"name": "Keep"}]})");
    Scene("Bad", kSpeed + "1e400}}]}]}");
    ASSERT_NE(Manager().LoadSceneNow("Good"), nullptr);
    Manager().LoadScene("Bad");
    Frames(2);
    EXPECT_NE(Manager().lastError().find("number overflow"), std::string::npos) << Manager().lastError();
    EXPECT_NE(FindObjectByPath("Keep"), nullptr);
    auto op = Manager().LoadSceneAsync("Bad");
    // The sleep gives work outside this thread real time to finish; the bound of 200 turns a load
    // that never ends into a failure below.
    for (int i = 0; i < 200 && !op->isDone(); ++i) {
        Frames(1);
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    EXPECT_TRUE(op->isDone());
    EXPECT_NE(FindObjectByPath("Keep"), nullptr);
}

TEST_F(SceneTest, BuildListWithANumberOutOfRangeIsRefusedWithItsPlace) {
    Write("scenes/build_list.json", "{\"scenes\": [\"A\",\n 1e999]}");
    Log::Capture log;
    EXPECT_FALSE(Manager().ReloadBuildList());
    bool found = false;
    for (const auto& l : log.lines())
        found = found || (l.text.find("at /scenes/1 (line 2, column 2)") != std::string::npos &&
                          l.text.find("number overflow") != std::string::npos);
    EXPECT_TRUE(found) << (log.lines().empty() ? "" : log.lines().back().text);
    // The valid entry "A" before the bad one is not kept either: here a refused list leaves no
    // scenes.
    EXPECT_EQ(Manager().sceneCountInBuildSettings(), 0);
}

TEST_F(SceneTest, ClosingASceneDestroysEveryRootAndForgetsTheirPendingStarts) {
    engine::Scene* s = engine_->CreateScene("Crowd", -1);
    for (int i = 0; i < 3000; ++i) {
        GameObject* g = engine_->CreateObject("R" + std::to_string(i), s);
        g->AddComponent<Mover>();
        // A third of the roots gain a child, made as a root of the scene and then moved under its
        // parent. These children have no Mover and log nothing, so they do not add to the count
        // below.
        if (i % 3 == 0) engine_->CreateObject("Child", s)->transform().SetParent(&g->transform(), false);
    }
    engine::Scene* other = engine_->CreateScene("Other", -1);
    engine_->CreateObject("Survivor", other)->AddComponent<Mover>();
    Log::Capture log;
    // Closed before the first frame, while the Start calls of 3000 Movers are still due.
    engine_->CloseScene(s);
    int destroyed = 0;
    for (const auto& l : log.lines()) destroyed += l.text.rfind("Mover destroyed R", 0) == 0;
    EXPECT_EQ(ObjectCount(), 1);
    Frames(2);  // no Start runs on a freed component
    EXPECT_EQ(ObjectCount(), 1);
    EXPECT_NE(FindObjectByPath("Survivor"), nullptr);
    EXPECT_EQ(destroyed, 3000);
}

}  // namespace
}  // namespace scenetest
