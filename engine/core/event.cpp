// Firing events, and reading and writing their persistent calls in scene files.
#include <variant>

#include "engine/core/core.h"

namespace engine {

// Runs an event's persistent calls first and its listeners second, and checks, loads and saves the
// persistent calls as JSON. Listeners exist only in memory: their ids count up from 1, are not
// reused after a removal, and do not appear in what Write produces. Read takes the component and
// operation as strings without testing them, so an array has to pass Check first.
int Event::AddListener(Listener fn) {
    int id = nextId_++;
    listeners_.emplace_back(id, std::move(fn));
    return id;
}

// An id that is not registered leaves the list unchanged.
void Event::RemoveListener(int id) {
    std::erase_if(listeners_, [&](auto& p) { return p.first == id; });
}

void Event::Invoke(const Value& dynamicArg) const {
    // Copies: a call may rewire this very event.
    auto calls_ = calls;
    for (const auto& c : calls_) {
        GameObject* g = c.target.Get();
        // The handle can still yield an object already marked destroyed, so both conditions are
        // tested. Such a call is skipped silently, while a live object without the component logs
        // an error.
        if (!g || g->destroyed()) continue;
        Component* comp = g->GetComponent(c.component);
        if (!comp) {
            Log::Error("Event call: " + g->name() + " has no " + c.component);
            continue;
        }
        // With argument 1, Invoke(0.5) passes 1 when useDynamic is false and 0.5 when it is true.
        Engine::CallOperation(*comp, c.operation, c.useDynamic ? dynamicArg : c.argument);
    }
    // Copied only after the persistent calls have run, so listeners they add or remove already
    // count here. Changes made by a listener itself do not affect this round.
    auto ls = listeners_;
    for (auto& [id, fn] : ls) fn(dynamicArg);
}

// Returns an empty string when every call is valid, otherwise what was expected at the first bad
// one, prefixed with its zero-based index: a fault in the second call starts with "[1]: ".
std::string FieldCodec<Event>::Check(const Json& j, const CheckContext& ctx, const std::string&) {
    if (!j.is_array()) return "an array of calls {\"target\", \"component\", \"operation\"}";
    for (size_t i = 0; i < j.size(); ++i) {
        const Json& c = j[i];
        std::string at = "[" + std::to_string(i) + "]: ";
        if (!c.is_object()) return at + "a call {\"target\", \"component\", \"operation\"}";
        // Unknown keys are refused, so a misspelt optional key is reported instead of silently
        // falling back to its default.
        for (auto it = c.begin(); it != c.end(); ++it) {
            const std::string& k = it.key();
            if (k != "target" && k != "component" && k != "operation" && k != "argument" && k != "dynamic")
                return at + "a call key (target, component, operation, argument, dynamic), not \"" + k + "\"";
        }
        if (!c.contains("target") || !c["target"].is_object() || !c["target"].contains("ref") ||
            !c["target"]["ref"].is_string())
            return at + "\"target\": a reference {\"ref\": \"object id\"}";
        if (!c.contains("component") || !c["component"].is_string()) return at + "\"component\": a type name";
        if (!c.contains("operation") || !c["operation"].is_string()) return at + "\"operation\": a name";
        std::string comp = c["component"].get<std::string>();
        const TypeInfo* t = Registry::Get().Find(comp);
        if (!t || !t->isComponent) return at + "\"component\": a registered component type, not \"" + comp + "\"";
        std::string target = c["target"]["ref"].get<std::string>();
        if (!ctx.HasObject(target, comp))
            return at + "\"target\": an object id of this file carrying " + comp + ", not \"" + target + "\"";
        std::string op = c["operation"].get<std::string>();
        const OperationInfo* o = t->FindOperation(op);
        if (!o) return at + "\"operation\": an operation of " + comp + ", not \"" + op + "\"";
        // The type is tested before get<bool>; a non-boolean counts as false here and is refused
        // on the next line.
        bool dynamic = c.contains("dynamic") && c["dynamic"].is_boolean() && c["dynamic"].get<bool>();
        if (c.contains("dynamic") && !c["dynamic"].is_boolean()) return at + "\"dynamic\": a boolean";
        // The stored argument of a dynamic call goes unchecked, because Invoke passes the event's
        // value in its place.
        if (!dynamic) {
            Value arg = c.contains("argument") ? JsonToValue(c["argument"]) : Value{};
            Value out;
            // An explicit null may yield an empty Value; anything else that does is of a kind
            // Value cannot hold.
            if (c.contains("argument") && !c["argument"].is_null() && std::holds_alternative<std::monostate>(arg))
                return at + "\"argument\": a bool, number or string";
            // Only the success of the conversion matters: out is discarded, and Read stores the
            // argument unconverted.
            if (o->arg != ArgKind::None && !ConvertValue(arg, o->arg, out))
                return at + "\"argument\": " + ArgKindName(o->arg) + " for " + comp + "." + op;
        }
    }
    return "";
}

void FieldCodec<Event>::Read(const Json& j, Event& v, const ReadContext& ctx) {
    // Loading replaces the persistent calls but leaves listeners registered in code alone.
    v.calls.clear();
    for (const Json& c : j) {
        PersistentCall pc;
        // A copied call whose target is gone has a null target; it stays a call with no target.
        const Json& t = c["target"];
        if (t.is_object() && t.contains("ref") && t["ref"].is_string())
            pc.target = Handle<GameObject>(ctx.ResolveObject(t["ref"].get<std::string>()));
        pc.component = c["component"].get<std::string>();
        pc.operation = c["operation"].get<std::string>();
        if (c.contains("argument")) pc.argument = JsonToValue(c["argument"]);
        pc.useDynamic = c.contains("dynamic") && c["dynamic"].get<bool>();
        v.calls.push_back(std::move(pc));
    }
}

Json FieldCodec<Event>::Write(const Event& v) {
    Json a = Json::array();
    for (const auto& c : v.calls) {
        GameObject* g = c.target.Get();
        const WriteContext* w = WriteContext::Current();
        // The "ref" form needs a current WriteContext to supply the id. Without one the object's
        // name is written under "object", which Read does not look up, leaving the target empty.
        Json target = !g ? Json(nullptr) : w ? Json{{"ref", w->ObjectId(*g)}} : Json{{"object", g->name()}};
        a.push_back(Json{{"target", std::move(target)},
                         {"component", c.component},
                         {"operation", c.operation},
                         {"argument", ValueToJson(c.argument)},
                         {"dynamic", c.useDynamic}});
    }
    return a;
}

}  // namespace engine
