// The tween runner: a hidden component on a persistent object that advances every tween in the Update phase.
#include "engine/tween/tween.h"

#include <algorithm>
#include <cmath>
#include <memory>

#include "path.h"

namespace engine {

namespace {

// Keeps each tween as a record with two callbacks: one reads the start values when the tween first
// runs, the other applies eased progress. The makers in Tween build these callbacks and pass them
// to Add, which stores the record in the runner and returns a TweenRef that finds it again by id.
// On every Update, Step takes each live record through delay, start, apply and completion.
// Finished or stopped records are only marked dead, and Step removes them after its walk.
struct TweenState {
    TweenId id = 0;
    Handle<GameObject> target;
    // Tells a tween that never had an object, which runs on, from one whose object is gone, which
    // Step ends.
    bool hasTarget = false;
    float duration = 0.0f;
    float delay = 0.0f;
    Ease ease = Ease::Default;
    bool ignoreTimeScale = false;
    bool orientToPath = false;
    // Step skips a tween in the frame that made it, so setters chained onto the maker take effect
    // before the first step.
    int createdFrame = 0;
    // Includes the delay; the running time is elapsed minus delay.
    float elapsed = 0.0f;
    bool started = false;
    // A mark instead of an erase: callbacks may stop tweens while Step walks the list, and erasing
    // there would shift its indices.
    bool dead = false;
    // Reads the start values; the object is null for an ownerless value tween.
    std::function<void(TweenState&, GameObject*)> begin;
    // Applies eased progress `e` (may leave 0..1) at linear progress `p`.
    std::function<void(TweenState&, GameObject*, float e, float p)> apply;
    Handle<GameObject> completeTarget;
    bool hasCompleteTarget = false;
    std::string completeOp;
    Value completeArg;
    std::function<void()> completeFn;
};

class TweenRunner : public Component {
public:
    std::vector<std::unique_ptr<TweenState>> tweens;
    TweenId nextId = 1;

    void Update() override { Step(); }

    // Dead records are passed over, so an id stops resolving at once, even before its record is
    // removed.
    TweenState* Find(TweenId id) {
        for (auto& t : tweens)
            if (t->id == id && !t->dead) return t.get();
        return nullptr;
    }

    void Step() {
        const float scaled = Time::deltaTime();
        const float unscaled = Time::unscaledDeltaTime();
        const int frame = Time::frameCount();
        // By index: completion calls may start new tweens (they wait for the next frame).
        for (size_t i = 0; i < tweens.size(); ++i) {
            // This pointer survives a callback that adds tweens: the vector may move its
            // unique_ptrs, but the records stay where they are.
            TweenState* t = tweens[i].get();
            if (t->dead || t->createdFrame == frame) continue;
            GameObject* obj = nullptr;
            if (t->hasTarget) {
                obj = t->target.Get();
                if (!obj || obj->destroyed()) {
                    t->dead = true;
                    continue;
                }
            }
            const float dt = t->ignoreTimeScale ? unscaled : scaled;
            // Frozen time moves nothing, not even a tween whose delay is over.
            if (!(dt > 0.0f)) continue;
            t->elapsed += dt;
            if (t->elapsed < t->delay) continue;
            if (!t->started) {
                // From here on SetDelay is refused.
                t->started = true;
                if (t->begin) t->begin(*t, obj);
            }
            // Time beyond the delay counts towards the tween. With delay 0.5, duration 1 and steps
            // of 0.3, the first step waits and the second reaches 0.6, so p is 0.1.
            const float run = t->elapsed - t->delay;
            // A zero duration finishes in its first step after the delay. The cap makes the last
            // apply see exactly 1, whatever the frame length.
            const float p = t->duration > 0.0f ? std::min(run / t->duration, 1.0f) : 1.0f;
            t->apply(*t, obj, EaseValue(t->ease, p), p);
            if (p >= 1.0f) {
                // Marked before the completion calls, so IsRunning and Count already treat it as
                // finished inside them.
                t->dead = true;
                Complete(*tweens[i]);
            }
        }
        std::erase_if(tweens, [](const std::unique_ptr<TweenState>& t) { return t->dead; });
    }

    static void Complete(TweenState& t) {
        // The message to the object goes out before the function is called; a tween may have both.
        if (t.hasCompleteTarget) {
            if (GameObject* g = t.completeTarget.Get(); g && !g->destroyed())
                g->SendMessage(t.completeOp, t.completeArg, true);
        }
        if (t.completeFn) {
            auto fn = std::move(t.completeFn);
            fn();
        }
    }
};

// Pairs the runner with its engine, so that ExistingRunner turns down one left from another
// engine.
struct RunnerRef {
    Engine* engine = nullptr;
    Handle<Component> runner;
};
// Each thread has its own entry, so a tween can be found only from the thread that made it.
thread_local RunnerRef g_runner;

// Does not create a runner: setters, stops and queries get null until a first tween exists, and
// treat that as nothing to do.
TweenRunner* ExistingRunner() {
    Engine* e = Engine::TryGet();
    if (!e || g_runner.engine != e) return nullptr;
    // The cast holds because Runner() stores nothing but a TweenRunner in this handle.
    return static_cast<TweenRunner*>(g_runner.runner.Get());
}

TweenRunner* Runner() {
    if (TweenRunner* r = ExistingRunner()) return r;
    Engine& e = Engine::Get();
    GameObject* g = e.CreateObject("TweenRunner", e.persistentScene());
    auto* r = g->AddComponent<TweenRunner>();
    g_runner.engine = &e;
    g_runner.runner = Handle<Component>(static_cast<Component*>(r));
    return r;
}

// Negative, infinite and NaN times become 0, so a duration of -2 completes in the first step
// instead of upsetting the arithmetic there.
float Sane(float v) { return std::isfinite(v) && v > 0.0f ? v : 0.0f; }

TweenRef Add(GameObject* target, bool needsTarget, float duration, std::function<void(TweenState&, GameObject*)> begin,
             std::function<void(TweenState&, GameObject*, float, float)> apply) {
    // Value tweens pass needsTarget as false and may have no owner. If they have one, they end
    // with it like the others.
    if (needsTarget && (!target || target->destroyed())) {
        Log::Warning("Tween: no object to tween");
        return TweenRef();
    }
    TweenRunner* r = Runner();
    auto t = std::make_unique<TweenState>();
    t->id = r->nextId++;
    if (target) {
        t->target = Handle<GameObject>(target);
        t->hasTarget = true;
    }
    t->duration = Sane(duration);
    t->createdFrame = Time::frameCount();
    t->begin = std::move(begin);
    t->apply = std::move(apply);
    TweenId id = t->id;
    r->tweens.push_back(std::move(t));
    return TweenRef(id);
}

// Axis::All would come out as 2, so callers must deal with it first.
int AxisIndex(Axis a) { return a == Axis::X ? 0 : a == Axis::Y ? 1 : 2; }

template <class V>
TweenRef ValueTween(GameObject* owner, std::function<V()> get, V from, V to, float duration,
                    std::function<void(const V&)> set) {
    // Shared because begin writes the start value and apply, a separate closure, reads it.
    auto start = std::make_shared<V>(from);
    return Add(
        owner, false, duration,
        [get, start](TweenState&, GameObject*) {
            // With a getter the start is read when the delay is over; without one `from` stands.
            if (get) *start = get();
        },
        [start, to, set](TweenState&, GameObject*, float e, float) {
            // Not clamped, so overshooting curves pass the end: from 10 to 20 at e = 1.1 gives 21.
            if (set) set(*start + (to - *start) * e);
        });
}

}  // namespace

// ---------------------------------------------------------------- TweenRef

TweenRef& TweenRef::SetDelay(float seconds) {
    // Changing the delay of a started tween would shift its running time and make it jump.
    if (TweenRunner* r = ExistingRunner())
        if (TweenState* t = r->Find(id_); t && !t->started) t->delay = Sane(seconds);
    return *this;
}

TweenRef& TweenRef::SetEase(Ease ease) {
    // Allowed while running: the next step uses the new curve at the same linear progress.
    if (TweenRunner* r = ExistingRunner())
        if (TweenState* t = r->Find(id_)) t->ease = ease;
    return *this;
}

// Only the path tweens read this flag; on the others it has no effect.
TweenRef& TweenRef::SetOrientToPath(bool on) {
    if (TweenRunner* r = ExistingRunner())
        if (TweenState* t = r->Find(id_)) t->orientToPath = on;
    return *this;
}

TweenRef& TweenRef::SetIgnoreTimeScale(bool on) {
    // The time already counted stays; only the clock for later steps changes.
    if (TweenRunner* r = ExistingRunner())
        if (TweenState* t = r->Find(id_)) t->ignoreTimeScale = on;
    return *this;
}

TweenRef& TweenRef::OnComplete(GameObject* target, std::string operation, Value arg) {
    // A second call replaces the first, and a null target removes the message. The function set by
    // the other overload is held separately and stays.
    if (TweenRunner* r = ExistingRunner())
        if (TweenState* t = r->Find(id_)) {
            t->completeTarget = Handle<GameObject>(target);
            t->hasCompleteTarget = target != nullptr;
            t->completeOp = std::move(operation);
            t->completeArg = std::move(arg);
        }
    return *this;
}

TweenRef& TweenRef::OnComplete(std::function<void()> fn) {
    if (TweenRunner* r = ExistingRunner())
        if (TweenState* t = r->Find(id_)) t->completeFn = std::move(fn);
    return *this;
}

// ---------------------------------------------------------------- makers

namespace Tween {

// The start is read when the tween begins, so a delayed move leaves from where the object stands
// by then, not from where it stood at the call.
TweenRef Move(GameObject* obj, const Vec3& to, float duration) {
    auto start = std::make_shared<Vec3>();
    return Add(
        obj, true, duration, [start](TweenState&, GameObject* g) { *start = g->transform().position(); },
        [start, to](TweenState&, GameObject* g, float e, float) {
            g->transform().SetPosition(*start + (to - *start) * e);
        });
}

TweenRef MoveAxis(GameObject* obj, Axis axis, float to, float duration) {
    // One number serves all three components: 5 means the point (5, 5, 5).
    if (axis == Axis::All) return Move(obj, Vec3(to), duration);
    const int k = AxisIndex(axis);
    auto start = std::make_shared<float>();
    return Add(
        obj, true, duration, [start, k](TweenState&, GameObject* g) { *start = g->transform().position()[k]; },
        [start, to, k](TweenState&, GameObject* g, float e, float) {
            // The position is read anew in each step and one component replaced, so tweens on
            // different axes can run on the same object together.
            Vec3 p = g->transform().position();
            p[k] = *start + (to - *start) * e;
            g->transform().SetPosition(p);
        });
}

TweenRef MoveX(GameObject* obj, float to, float duration) { return MoveAxis(obj, Axis::X, to, duration); }
TweenRef MoveY(GameObject* obj, float to, float duration) { return MoveAxis(obj, Axis::Y, to, duration); }
TweenRef MoveZ(GameObject* obj, float to, float duration) { return MoveAxis(obj, Axis::Z, to, duration); }

// The object jumps to `from` at once, even if a delay is set later, and the place it held at the
// call becomes the end. Nothing is left to read at the start, hence the null begin.
TweenRef MoveFrom(GameObject* obj, const Vec3& from, float duration) {
    // Goes through Add for its warning and empty reference; Add returns before the null callbacks
    // could be stored.
    if (!obj) return Add(nullptr, true, duration, nullptr, nullptr);
    const Vec3 to = obj->transform().position();
    obj->transform().SetPosition(from);
    return Add(obj, true, duration, nullptr, [from, to](TweenState&, GameObject* g, float e, float) {
        g->transform().SetPosition(from + (to - from) * e);
    });
}

TweenRef MoveFromAxis(GameObject* obj, Axis axis, float from, float duration) {
    if (axis == Axis::All) return MoveFrom(obj, Vec3(from), duration);
    if (!obj) return Add(nullptr, true, duration, nullptr, nullptr);
    const int k = AxisIndex(axis);
    Vec3 p = obj->transform().position();
    // Must be read before the next line overwrites the component.
    const float to = p[k];
    p[k] = from;
    obj->transform().SetPosition(p);
    return Add(obj, true, duration, nullptr, [from, to, k](TweenState&, GameObject* g, float e, float) {
        Vec3 q = g->transform().position();
        q[k] = from + (to - from) * e;
        g->transform().SetPosition(q);
    });
}

namespace {
TweenRef PathTween(GameObject* obj, std::function<std::vector<Vec3>()> points, float duration) {
    // The holder exists from the start, but the curve is built only when the tween begins.
    auto curve = std::make_shared<std::unique_ptr<tween_detail::PathCurve>>();
    return Add(
        obj, true, duration,
        [curve, points](TweenState&, GameObject* g) {
            // Asked for now, so waypoint objects that moved during the delay count at their new
            // places.
            std::vector<Vec3> p = points();
            // A lone waypoint is reached from where the object stands.
            if (p.size() == 1) p.insert(p.begin(), g->transform().position());
            if (!p.empty()) *curve = std::make_unique<tween_detail::PathCurve>(std::move(p));
        },
        [curve](TweenState& t, GameObject* g, float e, float) {
            // Without points there is no curve: the object stays put, yet the tween runs its time
            // and completes.
            if (!*curve) return;
            const tween_detail::PathCurve& c = **curve;
            // Progress is a share of the arc length, so a linear ease moves at an even speed.
            // Overshoot is cut at the ends: on a path of length 10, e = 1.1 still gives 10.
            const float d = std::clamp(e, 0.0f, 1.0f) * c.length();
            g->transform().SetPosition(c.PointAt(d));
            if (t.orientToPath) {
                Vec3 dir = c.DirectionAt(d);
                // A curve of no length has no direction, and the object then keeps its rotation.
                if (glm::length(dir) > 0.0f) g->transform().SetRotation(math::LookRotation(dir));
            }
        });
}
}  // namespace

TweenRef MovePath(GameObject* obj, const std::vector<Handle<Transform>>& waypoints, float duration) {
    return PathTween(
        obj,
        [waypoints] {
            std::vector<Vec3> p;
            // Waypoints whose transform no longer exists are left out, and the curve joins the
            // remaining ones.
            for (const auto& w : waypoints)
                if (Transform* t = w.Get()) p.push_back(t->position());
            return p;
        },
        duration);
}

TweenRef MovePath(GameObject* obj, const std::vector<Vec3>& points, float duration) {
    // The list is copied at the call; later changes to the caller's vector do not matter.
    return PathTween(
        obj, [points] { return points; }, duration);
}

// Works on the local scale, read when the tween begins, so a parent's scale is not part of it.
TweenRef Scale(GameObject* obj, const Vec3& to, float duration) {
    auto start = std::make_shared<Vec3>();
    return Add(
        obj, true, duration, [start](TweenState&, GameObject* g) { *start = g->transform().localScale(); },
        [start, to](TweenState&, GameObject* g, float e, float) {
            g->transform().SetLocalScale(*start + (to - *start) * e);
        });
}

TweenRef ScaleFrom(GameObject* obj, const Vec3& from, float duration) {
    if (!obj) return Add(nullptr, true, duration, nullptr, nullptr);
    const Vec3 to = obj->transform().localScale();
    // Applied at once, as in MoveFrom, after the present scale has been kept as the end.
    obj->transform().SetLocalScale(from);
    return Add(obj, true, duration, nullptr, [from, to](TweenState&, GameObject* g, float e, float) {
        g->transform().SetLocalScale(from + (to - from) * e);
    });
}

TweenRef RotateTo(GameObject* obj, Axis axis, float degrees, float duration) {
    KR_ASSERT(axis != Axis::All, "RotateTo turns about one axis");
    const int k = AxisIndex(axis);
    struct Rot {
        Vec3 euler;
        float from, to;
    };
    auto r = std::make_shared<Rot>();
    return Add(
        obj, true, duration,
        [r, k, degrees](TweenState&, GameObject* g) {
            // The angles are read once and each step starts from this copy, because angles read
            // back from a rotation can come out as a different but equal triple. The other two
            // axes are therefore held at their start values.
            r->euler = g->transform().eulerAngles();
            r->from = r->euler[k];
            // Turns the short way round: from 350 to 10 degrees the difference is +20, so the end
            // is 370 and the turn does not go back through 180.
            r->to = r->from + math::DeltaAngle(r->from, degrees);
        },
        [r, k](TweenState&, GameObject* g, float e, float) {
            Vec3 a = r->euler;
            a[k] = r->from + (r->to - r->from) * e;
            g->transform().SetEulerAngles(a);
        });
}

// No getter is passed, so `from` is the start even after a delay.
TweenRef Value(GameObject* owner, float from, float to, float duration, std::function<void(float)> set) {
    return ValueTween<float>(owner, nullptr, from, to, duration, [set](const float& v) { set(v); });
}
TweenRef Value(GameObject* owner, const Vec2& from, const Vec2& to, float duration,
               std::function<void(const Vec2&)> set) {
    return ValueTween<Vec2>(owner, nullptr, from, to, duration, std::move(set));
}
TweenRef Value(GameObject* owner, const Vec3& from, const Vec3& to, float duration,
               std::function<void(const Vec3&)> set) {
    return ValueTween<Vec3>(owner, nullptr, from, to, duration, std::move(set));
}
TweenRef ValueTo(GameObject* owner, std::function<float()> get, float to, float duration,
                 std::function<void(float)> set) {
    // The 0 is only the initial start value; the getter's result replaces it when the tween
    // begins.
    return ValueTween<float>(owner, std::move(get), 0.0f, to, duration, [set](const float& v) { set(v); });
}
TweenRef ValueTo(GameObject* owner, std::function<Vec2()> get, const Vec2& to, float duration,
                 std::function<void(const Vec2&)> set) {
    return ValueTween<Vec2>(owner, std::move(get), Vec2(0.0f), to, duration, std::move(set));
}
TweenRef ValueTo(GameObject* owner, std::function<Vec3()> get, const Vec3& to, float duration,
                 std::function<void(const Vec3&)> set) {
    return ValueTween<Vec3>(owner, std::move(get), Vec3(0.0f), to, duration, std::move(set));
}

// Also ends value tweens that have this object as their owner. The object keeps the values applied
// so far.
void StopAll(GameObject* obj) {
    if (!obj) return;
    if (TweenRunner* r = ExistingRunner())
        for (auto& t : r->tweens)
            if (t->hasTarget && t->target == obj) t->dead = true;
}

void Stop(TweenId id) {
    if (TweenRunner* r = ExistingRunner())
        if (TweenState* t = r->Find(id)) t->dead = true;
}

// True during the delay as well, and for value tweens owned by the object.
bool IsTweening(const GameObject* obj) {
    if (!obj) return false;
    if (TweenRunner* r = ExistingRunner())
        for (auto& t : r->tweens)
            if (!t->dead && t->hasTarget && t->target.Get() == obj) return true;
    return false;
}

bool IsRunning(TweenId id) {
    TweenRunner* r = ExistingRunner();
    return r && r->Find(id);
}

int Count() {
    TweenRunner* r = ExistingRunner();
    if (!r) return 0;
    int n = 0;
    // Dead records can still be in the list until Step removes them, so its size would be too
    // high.
    for (auto& t : r->tweens) n += t->dead ? 0 : 1;
    return n;
}

}  // namespace Tween

}  // namespace engine
