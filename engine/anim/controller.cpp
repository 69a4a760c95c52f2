// Reading an animator controller from JSON: every key and value is checked, and a refusal says where
// inside the controller it is, in the "key: [i]: ..." form the scene checker follows down to the value.
#include <cmath>
#include <cstring>
#include <mutex>
#include <unordered_map>

#include "engine/anim/anim.h"

namespace engine {

namespace {

// Thrown at the first fault and caught in AnimatorController::Parse, which spares the nested
// readers from passing errors up by hand.
struct Refused {
    std::string message;
};

// Text for the refusal message; ParseEase decides what is accepted, so a newly supported easing
// has to be added here as well to be listed.
const char* kEasings =
    "linear, default, easeInQuad, easeOutQuad, easeInOutQuad, easeInCubic, easeOutCubic, "
    "easeInOutCubic, easeInSine, easeOutSine, easeInOutSine, easeInExpo, easeOutExpo, "
    "easeInOutExpo, easeInBack, easeOutBack, easeInOutBack, easeOutBounce, easeOutElastic";

// Lists the accepted names inside a refusal. The words for an empty list fit the brackets callers
// put around it, as in "a trigger of this animator (it has none)".
std::string Join(const std::vector<std::string>& names) {
    if (names.empty()) return "it has none";
    std::string s;
    for (const auto& n : names) s += (s.empty() ? "" : ", ") + n;
    return s;
}

// Where a value sits inside the controller, written as the scene checker reads it back.
class Where {
public:
    // Returns an extended copy and leaves this one unchanged, so a reader can branch from one
    // position to several keys. States, index 1, transitions, index 0 and to give "states: [1]:
    // transitions: [0]: to: ".
    Where Key(const std::string& k) const {
        Where w = *this;
        // A key holding ": " (or looking like an index) is quoted so the reader splits it right.
        bool quote = k.find(": ") != std::string::npos || (!k.empty() && (k[0] == '"' || k[0] == '['));
        w.text_ += quote ? "\"" + k + "\": " : k + ": ";
        return w;
    }
    Where Index(size_t i) const {
        Where w = *this;
        w.text_ += "[" + std::to_string(i) + "]: ";
        return w;
    }
    // Does not return, so the code after a failed check can rely on the check having held.
    [[noreturn]] void Fail(const std::string& expected) const { throw Refused{text_ + expected}; }

private:
    // Empty at the root, otherwise ending in ": ", so the expectation can be appended directly.
    std::string text_;
};

// Stops at the first key outside the list and puts that key in the path, so a misspelt optional
// key is reported instead of being silently ignored.
void OnlyKeys(const Json& j, const std::vector<std::string>& allowed, const Where& w, const std::string& what) {
    for (auto it = j.begin(); it != j.end(); ++it)
        if (std::find(allowed.begin(), allowed.end(), it.key()) == allowed.end())
            w.Key(it.key()).Fail("a key of " + what + " (" + Join(allowed) + ")");
}

// Accepts 0 to 1e6. The value is tested as a double, before the conversion to float loses
// precision.
float Seconds(const Json& j, const Where& w) {
    if (!j.is_number() || !std::isfinite(j.get<double>()) || j.get<double>() < 0.0 || j.get<double>() > 1.0e6)
        w.Fail("a number of seconds, 0 or more");
    return j.get<float>();
}

// Needs exactly three finite numbers within 1e9 either way. A bad element is reported against the
// whole array, with the expected shape in what.
Vec3 Vector(const Json& j, const Where& w, const char* what) {
    if (!j.is_array() || j.size() != 3) w.Fail(what);
    Vec3 v;
    for (size_t i = 0; i < 3; ++i) {
        if (!j[i].is_number() || !std::isfinite(j[i].get<double>()) || std::fabs(j[i].get<double>()) > 1.0e9)
            w.Fail(what);
        v[static_cast<int>(i)] = j[i].get<float>();
    }
    return v;
}

float Number(const Json& j, const Where& w, const char* what) {
    if (!j.is_number() || !std::isfinite(j.get<double>()) || std::fabs(j.get<double>()) > 1.0e9) w.Fail(what);
    return j.get<float>();
}

// Accepts whole numbers written as floats: 3.0 gives 3, while 3.5 is refused. out changes only on
// success.
bool Integer(const Json& j, int& out) {
    if (j.is_number_integer()) {
        long long v = j.get<long long>();
        if (v < INT32_MIN || v > INT32_MAX) return false;
        out = static_cast<int>(v);
        return true;
    }
    if (j.is_number_float()) {
        double d = j.get<double>();
        // The range is tested before the cast, because converting a double that does not fit an
        // int is undefined behaviour.
        if (!std::isfinite(d) || d != std::floor(d) || d < INT32_MIN || d > INT32_MAX) return false;
        out = static_cast<int>(d);
        return true;
    }
    return false;
}

// The empty path stands for the animator's own object. Otherwise each name between slashes must be
// non-empty: "Arm/Tip" passes, "/Arm", "Arm//Tip" and "Arm/" do not.
bool ValidPath(const std::string& p) {
    if (p.empty()) return true;
    size_t start = 0;
    for (;;) {
        size_t slash = p.find('/', start);
        if (slash == start) return false;  // empty name: leading, trailing or doubled "/"
        // No slash remains, so what is left is the last name. For "Arm/" start is 4, equal to the
        // size, and the path is refused.
        if (slash == std::string::npos) return start < p.size();
        start = slash + 1;
    }
}

}  // namespace

// Fills one controller in place and throws Refused at the first fault, which leaves that
// controller half built; Parse then drops it. As a friend it writes the private members that are
// read-only to the rest of the program.
class ControllerReader {
public:
    ControllerReader(AnimatorController& c, const CheckContext* ctx) : c_(c), ctx_(ctx) {}

    // The order matters: transitions look up parameters and states by name, and the entry looks up
    // a state, so each must exist before it is referred to.
    void Read(const Json& j) {
        Where w;
        if (!j.is_object()) w.Fail("an animator controller {\"integers\", \"triggers\", \"entry\", \"states\"}");
        // "comment" is accepted at this level and otherwise ignored.
        OnlyKeys(j, {"integers", "triggers", "entry", "states", "comment"}, w, "an animator controller");
        if (auto it = j.find("integers"); it != j.end()) Integers(*it, w.Key("integers"));
        if (auto it = j.find("triggers"); it != j.end()) Triggers(*it, w.Key("triggers"));
        auto states = j.find("states");
        if (states == j.end()) w.Fail("a key \"states\" with the animator's states");
        const Where ws = w.Key("states");
        if (!states->is_array() || states->empty()) ws.Fail("an array of at least one state");
        // Names first: transitions may lead to a state further down.
        for (size_t i = 0; i < states->size(); ++i) StateName((*states)[i], ws.Index(i));
        // The first pass created one state per array element, so index i matches on both sides.
        // This pass adds no states, so the reference handed to State stays valid.
        for (size_t i = 0; i < states->size(); ++i) State((*states)[i], ws.Index(i), c_.states_[i]);
        if (auto it = j.find("entry"); it != j.end()) {
            // Without an "entry" key the index keeps its default 0, the first state. A value that
            // is not a string is treated like an unknown name.
            c_.entry_ = it->is_string() ? c_.FindState(it->get<std::string>()) : -1;
            if (c_.entry_ < 0) w.Key("entry").Fail("a state of this animator (" + Join(StateNames()) + ")");
        }
    }

private:
    std::vector<std::string> StateNames() const {
        std::vector<std::string> out;
        for (const auto& s : c_.states_) out.push_back(s.name);
        return out;
    }
    std::vector<std::string> ParameterNames(bool trigger) const {
        std::vector<std::string> out;
        for (const auto& p : c_.parameters_)
            if (p.trigger == trigger) out.push_back(p.name);
        return out;
    }

    void NewParameter(const std::string& name, bool trigger, int initial, const Where& w) {
        if (name.empty()) w.Fail("a parameter name (a non-empty string)");
        // Integers and triggers share one set of names, because the lookup is by name alone. A
        // trigger named like an integer read earlier is therefore refused.
        int existing = c_.FindParameter(name);
        if (existing >= 0)
            w.Fail("a parameter name not used before (\"" + name + "\" is already " +
                   (c_.parameters_[static_cast<size_t>(existing)].trigger ? "a trigger" : "an integer") + ")");
        c_.parameters_.push_back({name, trigger, initial});
    }

    void Integers(const Json& j, const Where& w) {
        if (!j.is_object()) w.Fail("an object of integer parameters and their first values, {\"CurAnim\": 0}");
        for (auto it = j.begin(); it != j.end(); ++it) {
            int v = 0;
            // The first value may be written as 2 or 2.0, but it has to fit an int.
            if (!Integer(it.value(), v)) w.Key(it.key()).Fail("an integer (the parameter's first value)");
            NewParameter(it.key(), false, v, w.Key(it.key()));
        }
    }

    void Triggers(const Json& j, const Where& w) {
        if (!j.is_array()) w.Fail("an array of trigger names");
        for (size_t i = 0; i < j.size(); ++i) {
            if (!j[i].is_string()) w.Index(i).Fail("a trigger name (a non-empty string)");
            // Triggers are appended after the integers, so a parameter's index is its place in the
            // combined list.
            NewParameter(j[i].get<std::string>(), true, 0, w.Index(i));
        }
    }

    void StateName(const Json& s, const Where& w) {
        if (!s.is_object()) w.Fail("a state {\"name\", \"clips\", \"transitions\"}");
        // A state's keys are checked in this first pass, so the second pass can go straight to the
        // clips and transitions.
        OnlyKeys(s, {"name", "clips", "transitions"}, w, "a state");
        auto name = s.find("name");
        if (name == s.end()) w.Fail("a key \"name\" naming the state");
        if (!name->is_string() || name->get<std::string>().empty())
            w.Key("name").Fail("a state name (a non-empty string)");
        if (c_.FindState(name->get<std::string>()) >= 0)
            w.Key("name").Fail("a state name not used before in this animator");
        // Added only once the name has passed, so FindState above compares it with the earlier
        // states and not with itself.
        c_.states_.emplace_back();
        c_.states_.back().name = name->get<std::string>();
    }

    // Fills in the state that StateName created. Both "clips" and "transitions" may be left out; a
    // state without clips has length 0, so its "atEnd" transitions are due at once.
    void State(const Json& s, const Where& w, AnimState& out) {
        if (auto clips = s.find("clips"); clips != s.end()) {
            if (!clips->is_array()) w.Key("clips").Fail("an array of clips");
            for (size_t i = 0; i < clips->size(); ++i) {
                out.clips.push_back(Clip((*clips)[i], w.Key("clips").Index(i)));
                const AnimClip& c = out.clips.back();
                // Clips at 0 for 0.5 s and at 0.3 for 0.4 s give a length of 0.7. A looping clip
                // counts with a single turn.
                out.length = std::max(out.length, c.at + c.duration);
            }
        }
        if (auto tr = s.find("transitions"); tr != s.end()) {
            if (!tr->is_array()) w.Key("transitions").Fail("an array of transitions");
            for (size_t i = 0; i < tr->size(); ++i)
                out.transitions.push_back(Transition((*tr)[i], w.Key("transitions").Index(i)));
        }
    }

    AnimTransition Transition(const Json& t, const Where& w) {
        AnimTransition out;
        if (!t.is_object()) w.Fail("a transition {\"to\", \"trigger\", \"conditions\", \"atEnd\", \"blend\"}");
        OnlyKeys(t, {"to", "trigger", "conditions", "atEnd", "blend"}, w, "a transition");
        auto to = t.find("to");
        if (to == t.end()) w.Fail("a key \"to\" naming the next state");
        // FindState gives -1 for an unknown name, and the same value stands for a non-string, so
        // one test covers both.
        out.to = to->is_string() ? c_.FindState(to->get<std::string>()) : -1;
        if (out.to < 0) w.Key("to").Fail("a state of this animator (" + Join(StateNames()) + ")");
        if (auto tr = t.find("trigger"); tr != t.end()) {
            out.trigger = tr->is_string() ? c_.FindParameter(tr->get<std::string>()) : -1;
            // Naming an integer parameter here is refused as well; the run time would otherwise
            // read its value as a trigger and reset it to 0 when the transition is taken.
            if (out.trigger < 0 || !c_.parameters_[static_cast<size_t>(out.trigger)].trigger)
                w.Key("trigger").Fail("a trigger of this animator (" + Join(ParameterNames(true)) + ")");
        }
        if (auto cs = t.find("conditions"); cs != t.end()) {
            if (!cs->is_array()) w.Key("conditions").Fail("an array of conditions");
            for (size_t i = 0; i < cs->size(); ++i)
                out.conditions.push_back(Condition((*cs)[i], w.Key("conditions").Index(i)));
        }
        if (auto e = t.find("atEnd"); e != t.end()) {
            if (!e->is_boolean()) w.Key("atEnd").Fail("a boolean");
            out.atEnd = e->get<bool>();
        }
        // Left out, the blend stays 0 and the new state's pose applies at once.
        if (auto b = t.find("blend"); b != t.end()) out.blend = Seconds(*b, w.Key("blend"));
        // Such a transition would hold on every frame, so its state would be left at the first
        // check.
        if (out.trigger < 0 && out.conditions.empty() && !out.atEnd)
            w.Fail("a transition with a \"trigger\", \"conditions\" or \"atEnd\": true");
        return out;
    }

    AnimCondition Condition(const Json& c, const Where& w) {
        static const std::pair<const char*, AnimCompare> kCompares[] = {
            {"equals", AnimCompare::Equals},
            {"notEqual", AnimCompare::NotEqual},
            {"greater", AnimCompare::Greater},
            {"less", AnimCompare::Less},
        };
        const char* kShape = "a condition {\"parameter\": \"CurAnim\", \"equals\": 1} (or notEqual, greater, less)";
        AnimCondition out;
        if (!c.is_object()) w.Fail(kShape);
        OnlyKeys(c, {"parameter", "equals", "notEqual", "greater", "less"}, w, "a condition");
        auto p = c.find("parameter");
        if (p == c.end()) w.Fail(kShape);
        out.parameter = p->is_string() ? c_.FindParameter(p->get<std::string>()) : -1;
        // Triggers cannot be compared; a transition names them under "trigger".
        if (out.parameter < 0 || c_.parameters_[static_cast<size_t>(out.parameter)].trigger)
            w.Key("parameter").Fail("an integer parameter of this animator (" + Join(ParameterNames(false)) + ")");
        int found = 0;
        for (const auto& [key, compare] : kCompares) {
            auto it = c.find(key);
            if (it == c.end()) continue;
            // Two comparisons in one object are refused because AnimCondition holds a single one.
            // A range such as 1 < x < 5 is written as two conditions, and all of a transition's
            // conditions must hold.
            if (++found > 1) w.Key(key).Fail("one comparison per condition (this one has more)");
            if (!Integer(*it, out.value)) w.Key(key).Fail("an integer");
            out.compare = compare;
        }
        if (found == 0) w.Fail(kShape);
        return out;
    }

    // The kind is found first, since it decides which other keys are allowed and whether a
    // duration is required. The target is checked last, when the component it has to carry is
    // known.
    AnimClip Clip(const Json& c, const Where& w) {
        static const std::pair<const char*, AnimClipKind> kKinds[] = {
            {"rotation", AnimClipKind::Rotation}, {"position", AnimClipKind::Position},
            {"active", AnimClipKind::Active},     {"enabled", AnimClipKind::Enabled},
            {"tween", AnimClipKind::Tween},
        };
        const char* kKindNames = "rotation, position, active, enabled, tween";
        AnimClip out;
        if (!c.is_object()) w.Fail(std::string("a clip {\"target\", one of ") + kKindNames + ", \"duration\", ...}");
        const char* kindKey = nullptr;
        for (const auto& [key, kind] : kKinds) {
            if (!c.contains(key)) continue;
            // Kinds are tried in table order, so the key reported as surplus is the later one in
            // the table, not necessarily the later one in the file.
            if (kindKey)
                w.Key(key).Fail(std::string("one kind per clip (this clip is already a ") + kindKey + " clip)");
            kindKey = key;
            out.kind = kind;
        }
        if (!kindKey) {
            // With no kind found, unknown keys are reported first: a misspelt "rotatoin" is then
            // named itself instead of only being missed as a kind.
            OnlyKeys(c,
                     {"target", "rotation", "position", "active", "enabled", "tween", "duration", "at", "loop",
                      "easing", "component"},
                     w, "a clip");
            w.Fail(std::string("a clip with one of ") + kKindNames);
        }

        const bool eased =
            out.kind == AnimClipKind::Rotation || out.kind == AnimClipKind::Position || out.kind == AnimClipKind::Tween;
        // The allowed keys depend on the kind, so "easing" on an active clip or "component" on a
        // rotation is refused rather than ignored.
        std::vector<std::string> keys = {"target", kindKey, "duration", "at", "loop"};
        if (eased) keys.push_back("easing");
        if (out.kind == AnimClipKind::Enabled) keys.push_back("component");
        OnlyKeys(c, keys, w, std::string("a ") + kindKey + " clip");

        // Active and enabled clips may leave the duration out, since they only set a value when
        // they start. It then stays 0 and the clip ends the moment it begins.
        if (auto d = c.find("duration"); d != c.end()) out.duration = Seconds(*d, w.Key("duration"));
        else if (eased) w.Fail(std::string("a key \"duration\" (seconds) for a ") + kindKey + " clip");
        if (auto a = c.find("at"); a != c.end()) out.at = Seconds(*a, w.Key("at"));
        if (auto l = c.find("loop"); l != c.end()) {
            if (!l->is_boolean()) w.Key("loop").Fail("a boolean");
            out.loop = l->get<bool>();
        }
        // LocalTime divides by the duration of a looping clip, so 0 must not get through. The
        // refusal points at "duration" if it was written, otherwise at "loop".
        if (out.loop && !(out.duration > 0.0f))
            w.Key(c.contains("duration") ? "duration" : "loop").Fail("a duration above 0 for a looping clip");
        // Set before "easing" is read, so it remains when the key is absent: tweens use the tween
        // layer's default, poses run linearly.
        out.ease = out.kind == AnimClipKind::Tween ? Ease::Default : Ease::Linear;
        if (auto e = c.find("easing"); e != c.end())
            if (!e->is_string() || !ParseEase(e->get<std::string>(), out.ease))
                w.Key("easing").Fail(std::string("an easing (") + kEasings + ")");

        // The key is known to exist, because kindKey was set from a key found in c.
        const Json& body = c[kindKey];
        const Where wb = w.Key(kindKey);
        switch (out.kind) {
            case AnimClipKind::Rotation:
            case AnimClipKind::Position: {
                const char* what =
                    out.kind == AnimClipKind::Rotation ? "local Euler degrees [x, y, z]" : "a local position [x, y, z]";
                // "to" has to be confirmed here, as indexing a const Json with a missing key is
                // not allowed.
                if (!body.is_object() || !body.contains("to"))
                    wb.Fail(
                        std::string("{\"from\": [x, y, z], \"to\": [x, y, z]} (from may be left out: the pose "
                                    "at the state's start)"));
                OnlyKeys(body, {"from", "to"}, wb, std::string("a ") + kindKey + " clip's values");
                out.to = Vector(body["to"], wb.Key("to"), what);
                if (body.contains("from")) {
                    // Recorded separately because a "from" of [0, 0, 0] is a real value; without
                    // the flag Enter could not tell it from one left out.
                    out.hasFrom = true;
                    out.from = Vector(body["from"], wb.Key("from"), what);
                }
                break;
            }
            case AnimClipKind::Active:
            case AnimClipKind::Enabled:
                if (!body.is_boolean()) wb.Fail("a boolean");
                out.value = body.get<bool>();
                break;
            case AnimClipKind::Tween: Tween(body, wb, out); break;
        }

        if (out.kind == AnimClipKind::Enabled) {
            auto comp = c.find("component");
            if (comp == c.end()) w.Fail("a key \"component\" naming the component type an enabled clip switches");
            // A non-string counts as an unknown type, and a registered type that is not a
            // component is refused too.
            const TypeInfo* t = comp->is_string() ? Registry::Get().Find(comp->get<std::string>()) : nullptr;
            if (!t || !t->isComponent) w.Key("component").Fail("a registered component type");
            out.component = comp->get<std::string>();
        }
        // An absent target leaves the path empty, which means the animator's own object.
        if (auto t = c.find("target"); t != c.end()) {
            if (!t->is_string() || !ValidPath(t->get<std::string>()))
                w.Key("target").Fail(
                    "a path of child names below the animator's object (\"Arm/Tip\"; \"\" for the object itself)");
            out.target = t->get<std::string>();
        }
        // Without a check context, as when ReadShared parses, targets are not looked up here;
        // Animator::Bind reports the ones it cannot find. The component is empty for every kind
        // but enabled.
        if (ctx_ && !ctx_->HasChildPath(out.target, out.component)) {
            std::string what =
                out.target.empty() ? "the animator's own object" : "an object below the animator's object";
            if (!out.component.empty()) what += " carrying " + out.component;
            // Points at "target" if it was written; otherwise there is no such key to point at and
            // the clip itself is named.
            if (c.contains("target")) w.Key("target").Fail(what);
            w.Fail("a clip whose target is " + what);
        }
        return out;
    }

    // Reads the body of a tween clip into out: the maker, its axis and the target value. Duration
    // and easing belong to the surrounding clip and are read there.
    void Tween(const Json& t, const Where& w, AnimClip& out) {
        static const std::pair<const char*, AnimTweenKind> kMakers[] = {
            {"move", AnimTweenKind::Move},         {"moveFrom", AnimTweenKind::MoveFrom},
            {"scale", AnimTweenKind::Scale},       {"scaleFrom", AnimTweenKind::ScaleFrom},
            {"rotateTo", AnimTweenKind::RotateTo},
        };
        const char* kShape =
            "a tween: {\"move\": [x, y, z]} (or \"moveFrom\"; a number with \"axis\" moves one axis), "
            "{\"scale\": [x, y, z]} (or \"scaleFrom\"), or {\"rotateTo\": degrees, \"axis\": \"z\"}";
        if (!t.is_object()) w.Fail(kShape);
        OnlyKeys(t, {"move", "moveFrom", "scale", "scaleFrom", "rotateTo", "axis"}, w, "a tween");
        const char* maker = nullptr;
        for (const auto& [key, kind] : kMakers) {
            if (!t.contains(key)) continue;
            if (maker) w.Key(key).Fail(std::string("one tween per clip (this one is already \"") + maker + "\")");
            maker = key;
            out.tween = kind;
        }
        if (!maker) w.Fail(kShape);
        // Whether the axis was given decides how the value is read below: as one number or as
        // three. Without it out.axis stays Axis::All, which StartTween takes as the vector form.
        bool hasAxis = t.contains("axis");
        if (hasAxis) {
            const Json& a = t["axis"];
            std::string s = a.is_string() ? a.get<std::string>() : "";
            if (s == "x") out.axis = Axis::X;
            else if (s == "y") out.axis = Axis::Y;
            else if (s == "z") out.axis = Axis::Z;
            else w.Key("axis").Fail("an axis \"x\", \"y\" or \"z\"");
        }
        const Json& v = t[maker];
        const Where wv = w.Key(maker);
        switch (out.tween) {
            case AnimTweenKind::Move:
            case AnimTweenKind::MoveFrom:
                // {"move": 3, "axis": "y"} stores 3 in to.x with the axis Y: to.x carries the
                // number whichever axis is named.
                if (hasAxis) out.to.x = Number(v, wv, "a world coordinate on the axis (a number)");
                else out.to = Vector(v, wv, "a world position [x, y, z] (or a number with \"axis\")");
                break;
            case AnimTweenKind::Scale:
            case AnimTweenKind::ScaleFrom:
                // StartTween passes no axis for scales, so one written here would have no effect.
                if (hasAxis) w.Key("axis").Fail(std::string("no axis: \"") + maker + "\" takes a scale [x, y, z]");
                out.to = Vector(v, wv, "a local scale [x, y, z]");
                break;
            case AnimTweenKind::RotateTo:
                // A turn given as a single angle means nothing without an axis, so here the axis
                // is required.
                if (!hasAxis) w.Fail("a key \"axis\" (\"x\", \"y\" or \"z\") for \"rotateTo\"");
                out.to.x = Number(v, wv, "a world angle in degrees");
                break;
        }
    }

    AnimatorController& c_;
    // Null when no scene file is being checked; Clip then skips the lookup of targets.
    const CheckContext* ctx_;
};

// Returns a complete controller or none: a refusal discards the partly filled one and puts its
// position and reason in error. Only Refused is caught here.
std::shared_ptr<const AnimatorController> AnimatorController::Parse(const Json& j, std::string& error,
                                                                    const CheckContext* ctx) {
    auto c = std::make_shared<AnimatorController>();
    try {
        ControllerReader(*c, ctx).Read(j);
    } catch (const Refused& r) {
        error = r.message;
        return nullptr;
    }
    // Stored after a successful read. Besides being written back, it is what ReadShared compares
    // new values with.
    c->source_ = j;
    error.clear();
    return c;
}

// Gives the index that transitions, the entry and the animator's current state use, or -1 for an
// unknown name. Names are unique, so the first match is the only one.
int AnimatorController::FindState(std::string_view name) const {
    for (size_t i = 0; i < states_.size(); ++i)
        if (states_[i].name == name) return static_cast<int>(i);
    return -1;
}

// Searches integers and triggers alike; callers that need one kind test the trigger flag
// themselves.
int AnimatorController::FindParameter(std::string_view name) const {
    for (size_t i = 0; i < parameters_.size(); ++i)
        if (parameters_[i].name == name) return static_cast<int>(i);
    return -1;
}

// ---------------------------------------------------------------- field codec

namespace {
// Declared ahead because the codec's Read calls it before its definition.
void ReadShared(const Json& j, std::shared_ptr<const AnimatorController>& v);

// Equal as written: same kinds throughout (1 and 1.0, 0.0 and -0.0 differ, as they do in the dump that
// keys the parsed controllers), without writing either out.
bool SameAsWritten(const Json& a, const Json& b) {
    // A difference in kind alone can reject values that print the same, such as signed and
    // unsigned 1. That costs only the slower lookup by key in ReadShared.
    if (a.type() != b.type()) return false;
    switch (a.type()) {
        case Json::value_t::object: {
            if (a.size() != b.size()) return false;
            // Both objects are walked in step, so a match needs the same keys in the same order;
            // equal sizes keep y from running past the end.
            for (auto x = a.begin(), y = b.begin(); x != a.end(); ++x, ++y)
                if (x.key() != y.key() || !SameAsWritten(x.value(), y.value())) return false;
            return true;
        }
        case Json::value_t::array: {
            if (a.size() != b.size()) return false;
            for (size_t i = 0; i < a.size(); ++i)
                if (!SameAsWritten(a[i], b[i])) return false;
            return true;
        }
        case Json::value_t::number_float: {
            const double x = a.get<double>(), y = b.get<double>();
            // Comparing the bytes tells 0.0 from -0.0, which == would call equal.
            return std::memcmp(&x, &y, sizeof x) == 0;
        }
        // The kinds are known to match here, so == compares like with like for strings, booleans,
        // integers and null.
        default: return a == b;
    }
}
}  // namespace

std::string FieldCodec<std::shared_ptr<const AnimatorController>>::Check(const Json& j, const CheckContext& ctx,
                                                                         const std::string&) {
    // Null is allowed and means an animator without a controller; an empty result reports no
    // fault.
    if (j.is_null()) return "";
    std::string error;
    // Parsed just for its error, and the controller is dropped. Passing the context adds the
    // lookup of clip targets in the file being checked.
    AnimatorController::Parse(j, error, &ctx);
    return error;
}

void FieldCodec<std::shared_ptr<const AnimatorController>>::Read(const Json& j,
                                                                 std::shared_ptr<const AnimatorController>& v,
                                                                 const ReadContext&) {
    // Clears the old controller first, so a null or refused value leaves the field empty rather
    // than keeping what was there.
    v.reset();
    if (j.is_null()) return;
    // A scene's animators that read the very same value (the instances of one prefab) take the first
    // one's controller without comparing anything.
    static const char kKind = 0;
    // The address of kKind, not its value, marks the kept entry as a controller, which is what
    // allows the cast from void below. Find may return null, and then nothing is kept.
    std::shared_ptr<const void>* kept = KeptReadings::Find(j, &kKind);
    if (kept && *kept) {
        v = std::static_pointer_cast<const AnimatorController>(*kept);
        return;
    }
    ReadShared(j, v);
    // A refused value is not kept, so reading it again parses and logs it again.
    if (kept && v) *kept = v;
}

namespace {
// Tries the cheapest route first: the few recent controllers, then the map keyed by the dumped
// text, then a full parse. v ends up null only if the parse refuses the value.
void ReadShared(const Json& j, std::shared_ptr<const AnimatorController>& v) {
    // Instances of one prefab carry the same controller: they share one parsed copy (controllers are
    // never changed once made), kept while any animator holds it.
    static std::mutex mutex;
    // Weak pointers let a controller go when its last holder does; the entry left behind is
    // removed at the next successful parse.
    static std::unordered_map<std::string, std::weak_ptr<const AnimatorController>> parsed;
    // A scene's instances read the same few values over and over (the same value of a prefab, or equal
    // copies written into each car of a train): comparing it with the sources of the last few controllers
    // is far cheaper than writing it out as the key.
    constexpr size_t kRecent = 4;
    static std::weak_ptr<const AnimatorController> recent[kRecent];
    static size_t nextRecent = 0;
    // Callers hold the mutex, since this changes recent and nextRecent. It skips a controller
    // already listed, so repeated use of one does not push out the others.
    auto remember = [&](const std::shared_ptr<const AnimatorController>& c) {
        for (const auto& r : recent)
            if (r.lock() == c) return;
        // The slots are filled in turn, 0, 1, 2, 3 and then 0 again, so a fifth controller
        // replaces the one added first.
        recent[nextRecent] = c;
        nextRecent = (nextRecent + 1) % kRecent;
    };
    {
        std::lock_guard<std::mutex> lock(mutex);
        for (const auto& r : recent) {
            // Locking into v keeps the candidate alive while its source is compared, and on a
            // match it is already the result.
            v = r.lock();
            if (v && SameAsWritten(v->source(), j)) return;
        }
        // After a failed search v still holds the last candidate tried. Without this reset the
        // test of v after the map lookup would accept that wrong controller.
        v.reset();
    }
    // Dumping and parsing run outside the lock, so a large controller does not hold up other
    // threads. Two threads may then both parse the same new value; the later one's entry replaces
    // the earlier in the map, and each keeps a working controller.
    std::string key = j.dump();
    {
        std::lock_guard<std::mutex> lock(mutex);
        auto it = parsed.find(key);
        // The entry may have outlived its controller, in which case lock gives null and the value
        // is parsed anew.
        if (it != parsed.end()) v = it->second.lock();
        if (v) {
            remember(v);
            return;
        }
    }
    std::string error;
    v = AnimatorController::Parse(j, error);
    if (v) {
        std::lock_guard<std::mutex> lock(mutex);
        // erase returns the next iterator, so the loop advances by one of the two branches and has
        // no step of its own. The sweep runs once per new controller, not on every read.
        for (auto it = parsed.begin(); it != parsed.end();)  // forget the ones nobody holds any more
            it = it->second.expired() ? parsed.erase(it) : std::next(it);
        parsed[std::move(key)] = v;
        remember(v);
    }
    // Scene files are checked before they are read; a value that slips past (a script's "set") is logged.
    if (!v) Log::Error("Animator controller refused: " + error);
}

}  // namespace

// Writes back the JSON as it was read, so defaults that were left out stay out. An animator
// without a controller is written as null, which Read and Check accept.
Json FieldCodec<std::shared_ptr<const AnimatorController>>::Write(const std::shared_ptr<const AnimatorController>& v) {
    return v ? v->source() : Json();
}

}  // namespace engine
