// The scenario runner: steps of a JSON script run at the start of a frame (where input would be
// polled), at a game time, when a condition holds, or right after the previous step.
#include "engine/scenario/scenario.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <map>
#include <sstream>

#include "engine/reflect/json_text.h"
#include "engine/scene/scene.h"
#include "scenario_steps.h"

namespace engine {

namespace {

// Runs a checked list of steps against the live engine, one after another. Handlers and their key
// shapes sit in maps by kind; Load checks the script against them before it can run, so kinds must
// be registered first. BeginFrame carries out steps through RunStep until one has to wait, and
// AfterFrame enforces the script's time limit. Action handlers return an error text, empty on
// success, while checks return a result that can be tried again. Finish records the first outcome,
// after which the runner does nothing more.
std::map<std::string, ScenarioRunner::ActionFn>& Actions() {
    static std::map<std::string, ScenarioRunner::ActionFn> m;
    return m;
}
std::map<std::string, ScenarioRunner::CheckFn>& Checks() {
    static std::map<std::string, ScenarioRunner::CheckFn> m;
    return m;
}
// By kind: the declared keys of action and check steps.
std::map<std::string, ScenarioRunner::StepShape>& ActionShapes() {
    static std::map<std::string, ScenarioRunner::StepShape> m;
    return m;
}
std::map<std::string, ScenarioRunner::StepShape>& CheckShapes() {
    static std::map<std::string, ScenarioRunner::StepShape> m;
    return m;
}

using namespace step_keys;

std::string Range(const SK& k) {
    char buf[96];
    std::snprintf(buf, sizeof buf, " from %g to %g", k.min, k.max);
    return buf;
}

// "" when the value suits the key, else what was expected.
std::string CheckKeyValue(const SK& k, const Json& v) {
    switch (k.type) {
        case KeyType::Any: return "";
        case KeyType::String: return v.is_string() ? "" : "a string";
        case KeyType::Bool: return v.is_boolean() ? "" : "a boolean";
        case KeyType::Number:
            // The value must fit a float as well as lie in the range, and both bounds are allowed.
            if (JsonNumberFits<float>(v) && v.get<double>() >= k.min && v.get<double>() <= k.max) return "";
            return "a number" + Range(k);
        case KeyType::Integer:
            if (v.is_number_integer() && JsonIntegerFits<int>(v) && v.get<double>() >= k.min &&
                v.get<double>() <= k.max)
                return "";
            return "an integer" + Range(k);
    }
    return "";
}

// Checks a step's (or a condition's) own keys against the kind's shape; `common` are keys any step has.
std::string CheckShape(const Json& step, const ScenarioRunner::StepShape& shape, const std::vector<std::string>& common,
                       const std::string& kind, std::string& badKey) {
    for (auto it = step.begin(); it != step.end(); ++it) {
        if (std::find(common.begin(), common.end(), it.key()) != common.end()) continue;
        const SK* k = nullptr;
        for (const auto& c : shape)
            if (c.key == it.key()) k = &c;
        // Set before the tests so that the caller can add the key to the reported path. It is
        // meaningful only when an error text is returned.
        badKey = it.key();
        if (!k) {
            std::string names;
            for (const auto& c : shape) names += (names.empty() ? "" : ", ") + c.key;
            return "a key of \"" + kind + "\" (" + (names.empty() ? std::string("it takes none") : names) + ")";
        }
        std::string err = CheckKeyValue(*k, it.value());
        if (!err.empty()) return err;
    }
    for (const auto& c : shape)
        if (c.required && !step.contains(c.key)) {
            // A missing key has no place of its own in the script, so the error points at the
            // step.
            badKey.clear();
            return "a key \"" + c.key + "\" (\"" + kind + "\" needs it)";
        }
    return "";
}

std::string Names(const auto& m) {
    std::string s;
    // The maps are ordered, so messages list the kinds alphabetically.
    for (const auto& [k, v] : m) s += (s.empty() ? "" : ", ") + k;
    return s;
}

std::string Seconds(double t) {
    char buf[32];
    std::snprintf(buf, sizeof buf, "%.3f", t);
    return buf;
}

std::string Number(double v) {
    char buf[32];
    std::snprintf(buf, sizeof buf, "%g", v);
    return buf;
}

// Numbers agree within the tolerance; everything else exactly, element by element.
bool Matches(const Json& found, const Json& want, double tol) {
    if (want.is_number() && found.is_number()) return std::fabs(found.get<double>() - want.get<double>()) <= tol;
    if (want.is_array() && found.is_array()) {
        // Arrays must agree in length, unlike objects, where further keys in the found value are
        // ignored: wanting {"x": 1} accepts {"x": 1, "y": 2}.
        if (want.size() != found.size()) return false;
        for (size_t i = 0; i < want.size(); ++i)
            if (!Matches(found[i], want[i], tol)) return false;
        return true;
    }
    if (want.is_object() && found.is_object()) {
        for (auto it = want.begin(); it != want.end(); ++it)
            if (!found.contains(it.key()) || !Matches(found[it.key()], it.value(), tol)) return false;
        return true;
    }
    // Reached by strings, booleans and nulls, and by values of different types, such as a number
    // against a string.
    return found == want;
}

// References in "set" values name objects by path.
class PathRefs : public CheckContext, public ReadContext {
public:
    bool HasObject(const std::string& id, const std::string& componentType) const override {
        // An empty component type asks only that the object exists. Checking and reading use the
        // same path lookup, so what passes the check is found by the read that follows at once.
        GameObject* g = FindObjectByPath(id);
        return g && (componentType.empty() || g->GetComponent(componentType));
    }
    GameObject* ResolveObject(const std::string& id) const override { return FindObjectByPath(id); }
};

// On failure returns null and puts the reason in why; on success why is left alone.
const FieldInfo* FieldOf(const Component& c, const Json& step, std::string& why) {
    if (!step.contains("field") || !step["field"].is_string()) {
        why = "the step needs \"field\": a field name";
        return nullptr;
    }
    std::string name = step["field"].get<std::string>();
    const FieldInfo* f = c.typeInfo() ? c.typeInfo()->FindField(name) : nullptr;
    if (!f) why = c.typeName() + " has no field \"" + name + "\"";
    return f;
}

// Used for messages only; the "?" keeps building the text from failing on a step without a proper
// object path.
std::string StepObjectText(const Json& step) {
    return step.contains("object") && step["object"].is_string() ? step["object"].get<std::string>() : "?";
}

void RegisterBuiltins() {
    using R = ScenarioRunner;
    R::RegisterAction(
        "wait",
        [](R& r, const Json& s) -> std::string {
            // The wait is itself done at once: it sets a hold that BeginFrame honours before the
            // next step. When both keys are given, seconds wins.
            if (s.contains("seconds") && s["seconds"].is_number()) r.Hold(s["seconds"].get<double>());
            else if (s.contains("frames") && s["frames"].is_number_integer()) r.HoldFrames(s["frames"].get<int>());
            else return "\"wait\" needs \"seconds\" (a number) or \"frames\" (an integer)";
            return "";
        },
        R::StepShape{Num("seconds", 0, R::kMaxWaitSeconds), Int("frames", 0, R::kMaxWaitFrames)});
    R::RegisterAction(
        "call",
        [](R& r, const Json& s) -> std::string {
            std::string why;
            Component* c = r.ComponentOf(s, why);
            if (!c) return why;
            if (!s.contains("operation") || !s["operation"].is_string()) return "\"call\" needs \"operation\": a name";
            std::string op = s["operation"].get<std::string>();
            const OperationInfo* o = c->typeInfo()->FindOperation(op);
            if (!o) return c->typeName() + " has no operation \"" + op + "\"";
            Value arg = s.contains("argument") ? JsonToValue(s["argument"]) : Value{};
            Value converted;
            // The conversion is a trial, so that a wrong argument is reported with the kind the
            // operation takes. CallOperation below still receives the unconverted value.
            if (!ConvertValue(arg, o->arg, converted))
                return c->typeName() + "." + op + " takes " + ArgKindName(o->arg) + ", not " + ValueToString(arg);
            Engine::CallOperation(*c, op, arg);
            return "";
        },
        R::StepShape{Str("object", true), Str("component", true), Str("operation", true), AnyValue("argument")});
    R::RegisterAction(
        "send",
        [](R& r, const Json& s) -> std::string {
            std::string why;
            GameObject* g = r.Object(s, why);
            if (!g) return why;
            if (!s.contains("operation") || !s["operation"].is_string()) return "\"send\" needs \"operation\": a name";
            // Unlike "call", this step names no component, so there is no operation entry here to
            // check the argument against.
            Value arg = s.contains("argument") ? JsonToValue(s["argument"]) : Value{};
            if (s.value("broadcast", false)) g->BroadcastMessage(s["operation"].get<std::string>(), arg);
            else g->SendMessage(s["operation"].get<std::string>(), arg, true);
            return "";
        },
        R::StepShape{Str("object", true), Str("operation", true), AnyValue("argument"), Bool("broadcast")});
    R::RegisterAction(
        "set",
        [](R& r, const Json& s) -> std::string {
            std::string why;
            Component* c = r.ComponentOf(s, why);
            if (!c) return why;
            const FieldInfo* f = FieldOf(*c, s, why);
            if (!f) return why;
            if (!s.contains("value")) return "\"set\" needs \"value\"";
            PathRefs refs;
            // The check must pass before the read further down writes through an untyped pointer
            // to the component; the read is never given a value the field's own check refused.
            std::string err = f->check(s["value"], refs, "/value");
            if (!err.empty())
                return c->typeName() + "." + f->name + " expects " + err + ", not " + JsonPreview(s["value"], 200);
            f->read(static_cast<void*>(c), s["value"], refs);
            return "";
        },
        R::StepShape{Str("object", true), Str("component", true), Str("field", true), AnyValue("value", true)});
    R::RegisterAction(
        "activate",
        [](R& r, const Json& s) -> std::string {
            std::string why;
            GameObject* g = r.Object(s, why);
            if (!g) return why;
            // A step without "value" activates.
            g->SetActive(s.value("value", true));
            return "";
        },
        R::StepShape{Str("object", true), Bool("value")});
    R::RegisterAction(
        "time-scale",
        [](R&, const Json& s) -> std::string {
            if (!s.contains("value") || !s["value"].is_number()) return "\"time-scale\" needs \"value\": a number";
            Time::SetTimeScale(s["value"].get<float>());
            return "";
        },
        R::StepShape{Num("value", 0, Engine::kMaxTimeScale, true)});
    R::RegisterAction(
        "load-scene",
        [](R&, const Json& s) -> std::string {
            SceneManager* m = SceneManager::TryGet();
            if (!m) return "no scene manager";
            if (!s.contains("name") || !s["name"].is_string()) return "\"load-scene\" needs \"name\": a scene name";
            std::string mode = s.value("mode", std::string("single"));
            // The shape only says that "mode" is a string, so a wrong word gets past Load and is
            // caught here when the step runs.
            if (mode != "single" && mode != "additive")
                return "\"mode\" is \"single\" or \"additive\", not \"" + mode + "\"";
            m->LoadScene(s["name"].get<std::string>(),
                         mode == "single" ? LoadSceneMode::Single : LoadSceneMode::Additive);
            return "";
        },
        R::StepShape{Str("name", true), Str("mode")});

    R::RegisterCheck(
        "log",
        [](R& r, const Json& s) {
            R::CheckResult res;
            std::string text = s.value("text", std::string());
            std::string levelName = s.value("level", std::string("info"));
            LogLevel level = LogLevel::Info;
            // An unknown level name is reported as an unmet check, with the accepted names as what
            // was expected.
            if (!ParseLogLevel(levelName, level)) {
                res.expected = "a log level (info, warning, error)";
                res.found = "\"" + levelName + "\"";
                return res;
            }
            bool contains = s.value("contains", false);
            res.expected = std::string("a log line at ") + LogLevelName(level) + (contains ? " containing \"" : " \"") +
                           text + "\"";
            const auto& lines = r.log().lines();
            // Searches all lines the runner's log holds, not just those since the previous step,
            // so an old line can satisfy a later step. The level must be equal: a warning does not
            // satisfy "info".
            for (const auto& l : lines)
                if (l.level == level && (contains ? l.text.find(text) != std::string::npos : l.text == text)) {
                    res.ok = true;
                    return res;
                }
            res.found = "no such line among " + std::to_string(lines.size());
            // The last line is added to the message as a hint of how far the program got.
            if (!lines.empty())
                res.found += "; last: [" + std::string(LogLevelName(lines.back().level)) + "] " + lines.back().text;
            return res;
        },
        R::StepShape{Str("text"), Str("level"), Bool("contains")});
    R::RegisterCheck(
        "field",
        [](R& r, const Json& s) {
            R::CheckResult res;
            res.expected = "field";
            std::string why;
            Component* c = r.ComponentOf(s, why);
            const FieldInfo* f = c ? FieldOf(*c, s, why) : nullptr;
            double tol = s.value("tolerance", 1e-4);
            Json want = s.contains("value") ? s["value"] : Json();
            // Put together before the field's absence is reported, so that a failure also tells
            // what was wanted. The tolerance is shown only for a plain number, though Matches
            // applies it inside arrays and objects too.
            res.expected = "field " + s.value("component", std::string("?")) + "." +
                           s.value("field", std::string("?")) + " of " + StepObjectText(s) + " = " + want.dump() +
                           (want.is_number() ? " (±" + Number(tol) + ")" : "");
            // A missing object, component or field is an unmet check and not an immediate end, so
            // "when" and "within" can wait for it to appear.
            if (!f) {
                res.found = why;
                return res;
            }
            // write turns the component's field into JSON and read does the opposite: the names
            // are seen from the JSON side.
            Json got = f->write(static_cast<const void*>(c));
            res.ok = Matches(got, want, tol);
            res.found = got.dump();
            return res;
        },
        R::StepShape{Str("object", true), Str("component", true), Str("field", true), AnyValue("value", true),
                     Num("tolerance", 0, 3.0e38)});
    R::RegisterCheck(
        "scene",
        [](R& r, const Json& s) {
            (void)r;
            R::CheckResult res;
            std::string want = s.value("name", std::string());
            res.expected = "active scene \"" + want + "\"";
            Scene* a = Engine::Get().activeScene();
            res.found = a ? "\"" + a->name() + "\"" : "no active scene";
            // Without an active scene the check is unmet, whatever name was asked for.
            res.ok = a && a->name() == want;
            return res;
        },
        R::StepShape{Str("name", true)});
    R::RegisterCheck(
        "active",
        [](R& r, const Json& s) {
            R::CheckResult res;
            bool want = s.value("value", true);
            res.expected = StepObjectText(s) + (want ? " active" : " inactive") + " in the hierarchy";
            std::string why;
            GameObject* g = r.Object(s, why);
            // A missing object does not count as inactive: the check stays unmet even with
            // "value": false.
            if (!g) {
                res.found = why;
                return res;
            }
            res.ok = g->activeInHierarchy() == want;
            res.found = g->activeInHierarchy() ? "active" : "inactive";
            return res;
        },
        R::StepShape{Str("object", true), Bool("value")});
}

}  // namespace

// Every runner's constructor calls this. The flag makes later calls do nothing, so a built-in kind
// that has been replaced since is not put back.
void RegisterScenarioTypes() {
    static bool done = false;
    if (done) return;
    done = true;
    RegisterBuiltins();
    RegisterUiScenarioActions();
}

// Registering a kind again replaces its handler. Without a shape the old one is erased, or Load
// would hold the new handler's steps to the keys of the old; a kind without a shape has its own
// keys unchecked.
void ScenarioRunner::RegisterAction(const std::string& kind, ActionFn fn, std::optional<StepShape> shape) {
    Actions()[kind] = std::move(fn);
    if (shape) ActionShapes()[kind] = std::move(*shape);
    else ActionShapes().erase(kind);
}
// Works as RegisterAction does, on separate maps, so an action and a check may share a name. These
// handlers also serve the conditions under "when".
void ScenarioRunner::RegisterCheck(const std::string& kind, CheckFn fn, std::optional<StepShape> shape) {
    Checks()[kind] = std::move(fn);
    if (shape) CheckShapes()[kind] = std::move(*shape);
    else CheckShapes().erase(kind);
}
bool ScenarioRunner::HasAction(const std::string& kind) { return Actions().count(kind) > 0; }
bool ScenarioRunner::HasCheck(const std::string& kind) { return Checks().count(kind) > 0; }

ScenarioRunner::ScenarioRunner(Engine& engine) : engine_(engine) {
    RegisterScenarioTypes();
    // The engine is handed this object's address, which the destructor withdraws; the engine must
    // therefore outlive the runner.
    engine_.AddSystem(this);
}

ScenarioRunner::~ScenarioRunner() { engine_.RemoveSystem(this); }

bool ScenarioRunner::LoadFile(const std::string& path, std::string& error) {
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        error = "Scenario " + path + ": cannot read the file";
        return false;
    }
    std::ostringstream ss;
    ss << in.rdbuf();
    Json j;
    JsonTextError err;
    // The path is passed on as the label, so refusals of the text and of the script, and later the
    // report, all name the file.
    if (!ParseJsonText(ss.str(), j, err)) {
        error = "Scenario " + path + " refused " + err.Where();
        return false;
    }
    return Load(j, path, error);
}

// Stops at the first error and names its place as a path, such as "/steps/3/at". On false, steps
// read before the error remain in steps_, so the caller must not go on to run the script. A script
// without "scene" or "timeout" leaves those members as they were.
bool ScenarioRunner::Load(const Json& script, const std::string& label, std::string& error) {
    label_ = label;
    steps_.clear();
    auto fail = [&](const std::string& ptr, const std::string& what) {
        error = "Scenario " + label + " refused at " + ptr + ": expected " + what;
        return false;
    };
    if (!script.is_object()) return fail("/", "an object {\"steps\": [...]}");
    // Unknown keys are refused, so a misspelt "timeout" is an error and not a silently missing
    // limit.
    for (auto it = script.begin(); it != script.end(); ++it)
        if (it.key() != "scene" && it.key() != "timeout" && it.key() != "steps" && it.key() != "comment")
            return fail("/" + it.key(), "a script key (scene, timeout, steps, comment)");
    if (script.contains("scene")) {
        if (!script["scene"].is_string()) return fail("/scene", "a scene name");
        scene_ = script["scene"].get<std::string>();
    }
    if (script.contains("timeout")) {
        if (!script["timeout"].is_number() || script["timeout"].get<double>() <= 0)
            return fail("/timeout", "a positive number of seconds");
        timeout_ = script["timeout"].get<double>();
    }
    if (!script.contains("steps") || !script["steps"].is_array()) return fail("/steps", "an array of steps");
    const Json& steps = script["steps"];
    for (size_t i = 0; i < steps.size(); ++i) {
        const Json& s = steps[i];
        std::string ptr = "/steps/" + std::to_string(i);
        if (!s.is_object()) return fail(ptr, "a step object");
        bool isAction = s.contains("action"), isCheck = s.contains("expect");
        // Equal flags mean that the step has both keys or neither; each is refused.
        if (isAction == isCheck) return fail(ptr, "either \"action\" or \"expect\"");
        Step st;
        st.json = s;
        st.index = static_cast<int>(i);
        st.isCheck = isCheck;
        const Json& kind = s[isCheck ? "expect" : "action"];
        if (!kind.is_string()) return fail(ptr + (isCheck ? "/expect" : "/action"), "a kind name");
        st.kind = kind.get<std::string>();
        // Checked here so that a misspelt kind in a late step stops the script before its first
        // step runs.
        if (isCheck && !HasCheck(st.kind))
            return fail(ptr + "/expect", "a known expectation (" + Names(Checks()) + "), not \"" + st.kind + "\"");
        if (!isCheck && !HasAction(st.kind))
            return fail(ptr + "/action", "a known action (" + Names(Actions()) + "), not \"" + st.kind + "\"");
        if (s.contains("at") && (!s["at"].is_number() || s["at"].get<double>() < 0))
            return fail(ptr + "/at", "a game time in seconds (a number, 0 or more)");
        if (s.contains("within") && (!s["within"].is_number() || s["within"].get<double>() < 0))
            return fail(ptr + "/within", "seconds (a number, 0 or more)");
        // An action is carried out once and cannot be tried again; to delay one, a script uses
        // "at" or "when".
        if (s.contains("within") && !isCheck) return fail(ptr + "/within", "\"within\" only on an expectation");
        if (s.contains("when")) {
            const Json& w = s["when"];
            if (!w.is_object() || !w.contains("check") || !w["check"].is_string())
                return fail(ptr + "/when", "a condition {\"check\": kind, ...}");
            if (!HasCheck(w["check"].get<std::string>()))
                return fail(ptr + "/when/check",
                            "a known check (" + Names(Checks()) + "), not \"" + w["check"].get<std::string>() + "\"");
        }
        if (s.contains("timeout") && (!s["timeout"].is_number() || s["timeout"].get<double>() <= 0))
            return fail(ptr + "/timeout", "a positive number of seconds");
        if (s.contains("comment") && !s["comment"].is_string()) return fail(ptr + "/comment", "a string");
        // Keys the shape check passes over. "scene" and "steps" belong to the script and are not
        // among them.
        static const std::vector<std::string> kStepKeys = {"action", "expect",  "at",     "within",
                                                           "when",   "timeout", "comment"};
        const auto& shapes = isCheck ? CheckShapes() : ActionShapes();
        // A kind registered without a shape is absent here and its step is accepted as it stands.
        if (auto shape = shapes.find(st.kind); shape != shapes.end()) {
            std::string badKey;
            std::string err = CheckShape(s, shape->second, kStepKeys, st.kind, badKey);
            if (!err.empty()) return fail(ptr + (badKey.empty() ? "" : "/" + badKey), err);
        }
        if (s.contains("when")) {
            const Json& w = s["when"];
            std::string checkKind = w["check"].get<std::string>();
            if (auto shape = CheckShapes().find(checkKind); shape != CheckShapes().end()) {
                std::string badKey;
                // A condition has a shorter list of common keys: "at", "within" and "timeout"
                // belong on the step around it and are refused here unless the check's shape
                // declares them.
                std::string err = CheckShape(w, shape->second, {"check", "comment"}, checkKind, badKey);
                if (!err.empty()) return fail(ptr + "/when" + (badKey.empty() ? "" : "/" + badKey), err);
            }
        }
        steps_.push_back(std::move(st));
    }
    next_ = 0;
    finished_ = false;
    failure_.clear();
    return true;
}

double ScenarioRunner::now() const { return engine_.timeExact(); }

// The later end wins, so a short hold never cuts a longer one: at t = 10, holding 5 and then 2
// seconds ends at 15.
void ScenarioRunner::Hold(double seconds) { holdUntil_ = std::max(holdUntil_, now() + seconds); }
void ScenarioRunner::HoldFrames(int frames) {
    // The bounds are applied again because a caller in code does not pass through Load's shape
    // check.
    frames = std::clamp(frames, 0, kMaxWaitFrames);
    holdFrame_ = std::max(holdFrame_, static_cast<long long>(engine_.frameCount()) + frames);
}

// Looks the path up anew on each call, so a step tried again can find an object created in the
// meantime. Null comes with the reason in why.
GameObject* ScenarioRunner::Object(const Json& step, std::string& why) const {
    if (!step.contains("object") || !step["object"].is_string()) {
        why = "the step needs \"object\": a path like \"Root/Child\"";
        return nullptr;
    }
    std::string path = step["object"].get<std::string>();
    GameObject* g = FindObjectByPath(path);
    if (!g) why = "no object at \"" + path + "\"";
    return g;
}

Component* ScenarioRunner::ComponentOf(const Json& step, std::string& why) const {
    GameObject* g = Object(step, why);
    if (!g) return nullptr;
    if (!step.contains("component") || !step["component"].is_string()) {
        why = "the step needs \"component\": a component type";
        return nullptr;
    }
    std::string type = step["component"].get<std::string>();
    Component* c = g->GetComponent(type);
    if (!c) {
        std::string have;
        // Lists what the object does have, to show up a misspelt type. Destroyed components still
        // in the list are skipped.
        for (const auto& k : g->components())
            if (!k->destroyed()) have += (have.empty() ? "" : ", ") + k->typeName();
        why = step["object"].get<std::string>() + " has no " + type + " (it has: " + (have.empty() ? "nothing" : have) +
              ")";
    }
    return c;
}

std::string ScenarioRunner::StepText(const Step& s) const {
    // The index counts from 0, as in the "/steps/3" paths of Load's errors.
    return "step " + std::to_string(s.index) + " (" + (s.isCheck ? "expect " : "action ") + s.kind + ")";
}

void ScenarioRunner::Finish(const std::string& failure) {
    // The first outcome stands. Fail, Guarded and RunStep can all end the run, and a later call
    // must not overwrite the reason or the end time.
    if (finished_) return;
    finished_ = true;
    failure_ = failure;
    endTime_ = now();
}

void ScenarioRunner::Fail(const std::string& why) {
    if (finished_) return;
    // The bound is tested because the run can also be failed when no step is left to name.
    std::string where = next_ < steps_.size() ? " while waiting at " + StepText(steps_[next_]) : "";
    Finish("Scenario " + label_ + " FAILED at t=" + Seconds(now()) + " s" + where + ": " + why);
}

void ScenarioRunner::AfterFrame() {
    if (finished_ || next_ >= steps_.size()) return;
    // Measured on the engine's unscaled time, not on now(), and against its total, not from the
    // moment the script was loaded.
    if (engine_.unscaledTime() >= timeout_) {
        // The last unmet condition or expectation is added, so the message tells what the script
        // was stuck on.
        std::string last = lastWait_.empty() ? "" : " (" + lastWait_ + ")";
        Fail("the script's time limit of " + Seconds(timeout_) + " s ran out" + last);
    }
}

std::string ScenarioRunner::report() const {
    // Three cases in turn: still running, failed with its reason, or passed with the totals.
    if (!finished_) return "Scenario " + label_ + " still running at step " + std::to_string(next_);
    if (!failure_.empty()) return failure_;
    return "Scenario " + label_ + " passed: " + std::to_string(steps_.size()) + " steps (" +
           std::to_string(actionsDone_) + " actions, " + std::to_string(checksPassed_) +
           " expectations) by t=" + Seconds(endTime_) + " s";
}

void ScenarioRunner::BeginFrame() {
    if (finished_) return;
    // Several steps can run in one frame, as long as none waits. The holds are tested before each
    // step, so a "wait" stops the steps after it in the same frame; as the last step it delays
    // nothing, since the loop ends first.
    while (next_ < steps_.size()) {
        // A wait of 3 frames at frame 10 sets 13: frames 11 and 12 return here and 13 goes on.
        if (holdFrame_ >= 0 && engine_.frameCount() < holdFrame_) return;
        // The small allowance keeps rounding in the summed time from costing one more frame.
        if (holdUntil_ >= 0 && now() + 1e-9 < holdUntil_) return;
        // False means either waiting or failed. After a failure finished_ is set, so the next
        // frame returns at the top.
        if (!RunStep(steps_[next_])) return;
        ++next_;
        // A negative start marks a step not yet begun; without this reset the next step would
        // inherit the time this one waited.
        waitStart_ = -1.0;
        lastWait_.clear();
    }
    Finish("");
}

// A step handler that throws on a value it did not expect ends the run as failed, with the reason.
bool ScenarioRunner::Guarded(const std::string& head, const std::function<void()>& run) {
    // Catches only what derives from std::exception; anything else passes through. False tells
    // RunStep that the run is already finished.
    try {
        run();
        return true;
    } catch (const std::exception& ex) {
        Finish(head + "the step could not be carried out: " + ex.what());
        return false;
    }
}

// Tests in a fixed order: the time "at", then the condition "when", then the action or check
// itself. It is called again each frame until it returns true or the run ends.
bool ScenarioRunner::RunStep(Step& s) {
    const Json& j = s.json;
    std::string head = "Scenario " + label_ + " FAILED at " + StepText(s) + ", t=" + Seconds(now()) + " s: ";
    // Returns before the clock below starts, so time spent waiting for "at" does not count towards
    // "timeout" or "within".
    if (j.contains("at") && now() + 1e-9 < j["at"].get<double>()) return false;
    // Set on the first try only. With "at": 5 and "timeout": 3, a condition first tried at 5 is
    // given 3 seconds of unscaled time from then.
    if (waitStart_ < 0) waitStart_ = engine_.unscaledTime();
    double waited = engine_.unscaledTime() - waitStart_;
    if (j.contains("when")) {
        const Json& w = j["when"];
        CheckResult c;
        if (!Guarded(head, [&] { c = Checks()[w["check"].get<std::string>()](*this, w); })) return false;
        if (!c.ok) {
            lastWait_ = "waiting for " + c.expected + ", found " + c.found;
            // Without a "timeout" of its own, an unmet condition waits until the script's limit
            // ends it in AfterFrame.
            if (j.contains("timeout") && waited >= j["timeout"].get<double>())
                Finish(head + "the condition was not met within " + Seconds(j["timeout"].get<double>()) +
                       " s: expected " + c.expected + ", found " + c.found);
            return false;
        }
    }
    if (!s.isCheck) {
        std::string err;
        // Reached once per step: an error ends the run and success moves on to the next step.
        if (!Guarded(head, [&] { err = Actions()[s.kind](*this, j); })) return false;
        if (!err.empty()) {
            Finish(head + err);
            return false;
        }
        ++actionsDone_;
        return true;
    }
    CheckResult c;
    if (!Guarded(head, [&] { c = Checks()[s.kind](*this, j); })) return false;
    if (c.ok) {
        ++checksPassed_;
        return true;
    }
    // The check has already been tried, so even "within": 0 gets one try. With 2, an unmet check
    // at 1.9 seconds waits and one at 2.0 fails. The time runs from the same start as the wait for
    // "when", so a long condition uses it up.
    if (j.contains("within") && waited < j["within"].get<double>()) {
        lastWait_ = "waiting for " + c.expected + ", found " + c.found;
        return false;
    }
    std::string span = j.contains("within") ? " within " + Seconds(j["within"].get<double>()) + " s" : "";
    // Without "within" the first unmet try ends the run here.
    Finish(head + "expected " + c.expected + span + ", found " + c.found);
    return false;
}

}  // namespace engine
