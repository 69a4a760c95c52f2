// Scenario steps that drive input and the interface as a tester would: touches, keys, the mouse and its
// wheel, controllers, and pressing, releasing, clicking or setting UI elements found by object path.
#include <cmath>
#include <map>
#include <set>

#include "engine/input/input.h"
#include "engine/scenario/scenario.h"
#include "engine/ui/ui.h"
#include "scenario_steps.h"

namespace engine {

namespace {

using R = ScenarioRunner;

// Leaves p untouched on failure and puts the step's error text in why, so a caller can either
// return why as the failure or, as the touch phase "end" does, ignore it and go on without a
// point.
bool ReadPoint(const Json& s, Vec2& p, std::string& why) {
    if (!s.contains("x") || !s["x"].is_number() || !s.contains("y") || !s["y"].is_number()) {
        why = "the step needs \"x\" and \"y\": screen pixels from the bottom-left";
        return false;
    }
    p = Vec2(s["x"].get<float>(), s["y"].get<float>());
    return true;
}

// Fingers the script holds on elements, by object path.
std::map<std::string, int>& HeldFingers() {
    // One map shared by "press", "release" and "click", which outlives the single step so that a
    // later "release" can find the finger an earlier "press" put down. The key is the path text as
    // the step spells it, so a release has to spell the path as its press did.
    static std::map<std::string, int> m;
    return m;
}
// The "touch" shape limits script fingers to 0..999, so the ids given out from here up never
// collide with a finger that a "touch" step drives itself.
constexpr int kFirstElementFinger = 1000;

// Returns the lowest id from 1000 up that no held element uses: with 1000 and 1002 held it gives
// 1001. The id isn't reserved; it counts as taken only once the caller stores it in HeldFingers().
int FreeFinger() {
    for (int id = kFirstElementFinger;; ++id) {
        bool used = false;
        for (auto& [path, f] : HeldFingers()) used = used || f == id;
        if (!used) return id;
    }
}

// The element's centre on screen, provided a press there would reach it.
bool ReachablePoint(GameObject& g, Vec2& point, std::string& why) {
    UiSystem* ui = UiSystem::Current();
    if (!ui) {
        why = "no UiSystem runs, so nothing can be pressed";
        return false;
    }
    if (!g.activeInHierarchy()) {
        why = g.name() + " is not active";
        return false;
    }
    RectTransform* rt = g.GetComponent<RectTransform>();
    Canvas* c = rt ? rt->canvas() : nullptr;
    if (!rt || !c) {
        why = g.name() + " is not an element of a canvas";
        return false;
    }
    // Layout has to run before the corners are read, since an earlier step may have moved, resized
    // or activated elements, and the point would then be worked out from old positions.
    ui->Layout();
    Vec3 corners[4];
    rt->GetWorldCorners(corners);
    // Corners 0 and 2 are diagonally opposite, so their mean is the centre even for a rotated
    // element: (0, 0) and (200, 100) give (100, 50).
    Vec3 centre = (corners[0] + corners[2]) * 0.5f;
    Canvas* root = c;
    // Climbs to the top of the hierarchy without stopping at the first match, so the last canvas
    // found, the outermost, wins. A nested canvas is thus projected with the event camera of its
    // root.
    for (Transform* t = &c->transform(); t; t = t->parent())
        if (Canvas* above = t->gameObject().GetComponent<Canvas>()) root = above;
    point = RectTransformUtility::WorldToScreenPoint(root->eventCamera(), centre);
    Graphic* hit = ui->Raycast(point);
    // A hit on a descendant counts too, such as a label drawn over its button. A hit on a parent
    // or sibling doesn't, because the press would then go to something other than the element
    // asked for.
    if (!hit || !(&hit->gameObject() == &g || hit->transform().IsChildOf(&g.transform()))) {
        why = g.name() + " cannot be pressed at (" + std::to_string(point.x) + ", " + std::to_string(point.y) +
              "): " + (hit ? "\"" + hit->gameObject().name() + "\" lies on top" : "nothing there takes the pointer");
        return false;
    }
    return true;
}

}  // namespace

// Each handler returns "" on success or the text the run fails with. The shapes let a bad script
// be refused at load, while the handlers still check what a shape can't express, such as names,
// allowed words and which keys go together.
void RegisterUiScenarioActions() {
    using namespace step_keys;
    R::RegisterAction(
        "touch",
        [](R&, const Json& s) -> std::string {
            std::string phase = s.value("phase", std::string("tap"));
            int finger = s.contains("finger") && s["finger"].is_number_integer() ? s["finger"].get<int>() : 0;
            Vec2 p;
            std::string why;
            // Lifting or cancelling a finger needs no position, which is why the shape leaves "x"
            // and "y" optional. An unknown phase counts as needing a point, so without one the
            // missing coordinates are reported first.
            bool needPoint = phase != "end" && phase != "cancel";
            if (needPoint && !ReadPoint(s, p, why)) return why;
            if (phase == "begin") Input::InjectTouchBegin(finger, p);
            else if (phase == "move") Input::InjectTouchMove(finger, p);
            else if (phase == "end")
                ReadPoint(s, p, why) ? Input::InjectTouchEnd(finger, p) : Input::InjectTouchEnd(finger);
            else if (phase == "cancel") Input::InjectTouchCancel(finger);
            else if (phase == "tap") {
                Input::InjectTouchBegin(finger, p);
                Input::InjectTouchEnd(finger, p);
            } else {
                return "\"phase\" is begin, move, end, cancel or tap, not \"" + phase + "\"";
            }
            return "";
        },
        R::StepShape{Str("phase"), Int("finger", 0, kFirstElementFinger - 1), Num("x", -1e6, 1e6),
                     Num("y", -1e6, 1e6)});
    R::RegisterAction(
        "key",
        [](R&, const Json& s) -> std::string {
            if (!s.contains("key") || !s["key"].is_string())
                return "\"key\" needs \"key\": a key name like \"Q\" or \"Escape\"";
            Key k = KeyFromName(s["key"].get<std::string>());
            if (k == Key::None) return "no key named \"" + s["key"].get<std::string>() + "\"";
            std::string state = s.value("state", std::string("press"));
            // Checked before anything is injected, so a misspelt state can't leave a key half
            // pressed.
            if (state != "down" && state != "up" && state != "press")
                return "\"state\" is press, down or up, not \"" + state + "\"";
            // "press" passes both conditions and so sends down and then up within the same step;
            // "down" leaves the key held until a later "up".
            if (state == "down" || state == "press") Input::InjectKey(k, true);
            if (state == "up" || state == "press") Input::InjectKey(k, false);
            return "";
        },
        R::StepShape{Str("key", true), Str("state")});
    R::RegisterAction(
        "pointer",
        [](R&, const Json& s) -> std::string {
            Vec2 p;
            std::string why;
            if (!ReadPoint(s, p, why)) return why;
            // Leaving "down" out differs from setting it to false: the first only moves the mouse,
            // the second also passes on a button state.
            if (!s.contains("down")) Input::InjectMouseMove(p);
            else if (s["down"].is_boolean()) Input::InjectPointer(p, s["down"].get<bool>());
            else return "\"down\" is a boolean";
            return "";
        },
        R::StepShape{Num("x", -1e6, 1e6, true), Num("y", -1e6, 1e6, true), Bool("down")});
    R::RegisterAction(
        "wheel",
        [](R&, const Json& s) -> std::string {
            if (!s.contains("notches") || !s["notches"].is_number())
                return "\"wheel\" needs \"notches\": a number, positive away from the player";
            Input::InjectMouseWheel(s["notches"].get<float>());
            return "";
        },
        R::StepShape{Num("notches", -1e4, 1e4, true)});
    R::RegisterAction(
        "controller",
        [](R&, const Json& s) -> std::string {
            static std::set<int> connected;  // by the script, so a button on a controller never plugged in is refused
            int pad = s.contains("pad") && s["pad"].is_number_integer() ? s["pad"].get<int>() : 0;
            // Counts which of the three forms the step uses. Both none and a mixture are refused,
            // for example "connect" with "button" gives 2.
            int parts = int(s.contains("connect")) + int(s.contains("button")) + int(s.contains("axis"));
            if (parts != 1) return "\"controller\" needs one of \"connect\" (true / false), \"button\" or \"axis\"";
            if (s.contains("connect")) {
                if (!s["connect"].is_boolean()) return "\"connect\" is a boolean";
                if (s["connect"].get<bool>()) {
                    connected.insert(pad);
                    Input::InjectGamepadAdded(pad);
                } else {
                    connected.erase(pad);
                    Input::InjectGamepadRemoved(pad);
                }
                return "";
            }
            // Comes after the "connect" branch, which has already returned, so that a step can
            // plug in a pad not yet in the set.
            if (!connected.count(pad))
                return "controller " + std::to_string(pad) +
                       " is not connected: connect it first with \"connect\": true";
            if (s.contains("button")) {
                // A value that isn't a string is mapped to Count, the same result as an unknown
                // name, so one message covers both cases.
                GamepadButton b = s["button"].is_string() ? GamepadButtonFromName(s["button"].get<std::string>())
                                                          : GamepadButton::Count;
                if (b == GamepadButton::Count)
                    return "\"button\" names a controller button like \"A\", \"Start\" or \"DpadLeft\"";
                std::string state = s.value("state", std::string("press"));
                if (state != "down" && state != "up" && state != "press")
                    return "\"state\" is press, down or up, not \"" + state + "\"";
                if (state == "down" || state == "press") Input::InjectGamepadButton(pad, b, true);
                if (state == "up" || state == "press") Input::InjectGamepadButton(pad, b, false);
                return "";
            }
            GamepadAxis a =
                s["axis"].is_string() ? GamepadAxisFromName(s["axis"].get<std::string>()) : GamepadAxis::Count;
            if (a == GamepadAxis::Count) return "\"axis\" names a controller axis like \"LeftX\" or \"RightTrigger\"";
            if (!s.contains("value") || !s["value"].is_number() || !std::isfinite(s["value"].get<double>()))
                return "\"axis\" needs \"value\": -1..1 for a stick, 0..1 for a trigger";
            Input::InjectGamepadAxis(pad, a, s["value"].get<float>());
            return "";
        },
        R::StepShape{Int("pad", 0, 15), Bool("connect"), Str("button"), Str("axis"), Str("state"),
                     Num("value", -1, 1)});
    // Builds the handlers for three kinds from two flags: press only holds the element, release
    // only lets it go, and both together make a click. The flags are captured by value because the
    // returned handler outlives this call.
    auto pressLike = [](bool press, bool release) {
        return [press, release](R& r, const Json& s) -> std::string {
            std::string why;
            GameObject* g = r.Object(s, why);
            if (!g) return why;
            std::string path = s["object"].get<std::string>();
            auto held = HeldFingers().find(path);
            if (press) {
                // A second press would overwrite the stored finger id, and the first finger could
                // then no longer be lifted by "release". This also refuses a "click" on an element
                // that is still held.
                if (held != HeldFingers().end()) return path + " is already pressed by the script";
                Vec2 p;
                if (!ReachablePoint(*g, p, why)) return why;
                int finger = FreeFinger();
                Input::InjectTouchBegin(finger, p);
                // A click lifts its finger at once and is never stored, so its id is free again
                // for the next step. Only a plain press is remembered.
                if (release) Input::InjectTouchEnd(finger, p);
                else HeldFingers()[path] = finger;
                return "";
            }
            if (held == HeldFingers().end()) return path + " was not pressed by the script";
            // Lifts without a point and without testing reachability, so an element that has since
            // been covered can still be released. The entry is erased afterwards because held is
            // no longer valid once erased.
            Input::InjectTouchEnd(held->second);
            HeldFingers().erase(held);
            return "";
        };
    };
    R::RegisterAction("press", pressLike(true, false), ScenarioRunner::StepShape{Str("object", true)});
    R::RegisterAction("release", pressLike(false, true), ScenarioRunner::StepShape{Str("object", true)});
    R::RegisterAction("click", pressLike(true, true), ScenarioRunner::StepShape{Str("object", true)});
    R::RegisterAction(
        "slider",
        [](R& r, const Json& s) -> std::string {
            std::string why;
            GameObject* g = r.Object(s, why);
            if (!g) return why;
            Slider* sl = g->GetComponent<Slider>();
            if (!sl) return g->name() + " has no Slider";
            if (!s.contains("value") || !s["value"].is_number()) return "\"slider\" needs \"value\": a number";
            // Sets the value on the component directly instead of dragging the handle, so unlike
            // "press" and "click" this doesn't require the element to be reachable by the pointer.
            sl->SetValue(s["value"].get<float>());
            return "";
        },
        R::StepShape{Str("object", true), Num("value", -3.0e38, 3.0e38, true)});
}

}  // namespace engine
