// Events wired in scene files and in code: persistent calls of named operations on objects, and
// listeners. Interface elements and triggers fire them.
#pragma once

#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "engine/core/game_object.h"
#include "engine/core/handle.h"
#include "engine/reflect/reflect.h"

namespace engine {

// One call an interface element or trigger makes when it fires: an operation of a component on an
// object, with a fixed argument, or (useDynamic) with the value the event passes (a slider's value).
struct PersistentCall {
    Handle<GameObject> target;
    std::string component;
    std::string operation;
    Value argument;
    bool useDynamic = false;
};

// An event wired in scene files (persistent calls) and in code (listeners).
class Event {
public:
    std::vector<PersistentCall> calls;

    using Listener = std::function<void(const Value&)>;
    int AddListener(Listener fn);
    void RemoveListener(int id);
    void RemoveAllListeners() { listeners_.clear(); }
    void Invoke(const Value& dynamicArg = {}) const;
    bool empty() const { return calls.empty() && listeners_.empty(); }

private:
    std::vector<std::pair<int, Listener>> listeners_;
    int nextId_ = 1;
};

// Scene files: "onClick": [{"target": {"ref": "id"}, "component": "GameManager", "operation": "Pause",
// "argument": 1, "dynamic": false}, ...]
template <>
struct FieldCodec<Event> {
    static std::string Name() { return "event: array of {target, component, operation, argument}"; }
    static std::string Check(const Json& j, const CheckContext& ctx, const std::string& path);
    static void Read(const Json& j, Event& v, const ReadContext& ctx);
    static Json Write(const Event& v);
};

}  // namespace engine
