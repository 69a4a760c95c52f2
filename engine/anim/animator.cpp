// The animator at run time: parameters, the current state and its clips, transitions, and the registry entry.
#include <charconv>
#include <cmath>

#include "engine/anim/anim.h"

namespace engine {

namespace {

// A state's end, and a loop's turn, count as reached within this (time adds up frame by frame).
constexpr double kDue = 1e-5;

// Walks up through the parents and puts each name in front, so the result reads root first, such
// as "Station/Gate/Arm".
std::string PathOf(const GameObject& g) {
    std::string p = g.name();
    for (Transform* t = g.transform().parent(); t; t = t->parent()) p = t->gameObject().name() + "/" + p;
    return p;
}

std::string Names(const AnimatorController& c, bool triggers) {
    std::string s;
    for (const auto& p : c.parameters())
        if (p.trigger == triggers) s += (s.empty() ? "" : ", ") + p.name;
    return s.empty() ? "none" : s;
}

// Seconds into the clip's current run: negative before it starts; a loop starts over every `duration`.
double LocalTime(const AnimClip& c, double stateTime, int* starts) {
    // A looping clip with at 0.5 and duration 2 at state time 5.0 has local 4.5, so two full turns
    // are done: it returns 0.5 and reports 3 starts.
    double local = stateTime - c.at;
    // A clip less than kDue short of its start counts as started, so the value returned further
    // down can be slightly negative; Progress turns that into 0.
    if (local < -kDue) {
        if (starts) *starts = 0;
        return local;
    }
    int n = 0;
    if (c.loop) {
        // Dividing needs a duration above 0, which the controller reader demands of looping clips.
        // With duration 2, a local time of 1.999995 already counts as the next turn, and the max
        // keeps the remainder at 0 instead of just below it.
        n = static_cast<int>(std::floor((local + kDue) / c.duration));
        local = std::max(0.0, local - n * static_cast<double>(c.duration));
    }
    // Starts are counted from 1, so Evaluate can tell a clip that has not begun (0) from one in
    // its first run.
    if (starts) *starts = n + 1;
    return local;
}

// Progress through a clip: 0 before it starts, 0..1 while it runs, 1 after a clip that plays once.
float Progress(const AnimClip& c, double stateTime) {
    double local = LocalTime(c, stateTime, nullptr);
    if (local < 0.0) return 0.0f;
    // A clip without length jumps straight to its end value, which also keeps the division below
    // away from zero.
    if (!(c.duration > 0.0f)) return 1.0f;
    return static_cast<float>(std::min(local / c.duration, 1.0));
}

bool Holds(const AnimCondition& c, int v) {
    switch (c.compare) {
        case AnimCompare::Equals: return v == c.value;
        case AnimCompare::NotEqual: return v != c.value;
        case AnimCompare::Greater: return v > c.value;
        case AnimCompare::Less: return v < c.value;
    }
    return false;
}

// Single-axis moves and RotateTo take their number from to.x; Axis::All selects the vector form of
// a move. The easing is not applied here, the caller sets it on the returned reference.
TweenRef StartTween(const AnimClip& c, GameObject* g) {
    switch (c.tween) {
        case AnimTweenKind::Move:
            return c.axis == Axis::All ? Tween::Move(g, c.to, c.duration)
                                       : Tween::MoveAxis(g, c.axis, c.to.x, c.duration);
        case AnimTweenKind::MoveFrom:
            return c.axis == Axis::All ? Tween::MoveFrom(g, c.to, c.duration)
                                       : Tween::MoveFromAxis(g, c.axis, c.to.x, c.duration);
        case AnimTweenKind::Scale: return Tween::Scale(g, c.to, c.duration);
        case AnimTweenKind::ScaleFrom: return Tween::ScaleFrom(g, c.to, c.duration);
        case AnimTweenKind::RotateTo: return Tween::RotateTo(g, c.axis, c.to.x, c.duration);
    }
    return TweenRef();
}

}  // namespace

// ---------------------------------------------------------------- parameters

void Animator::SetController(std::shared_ptr<const AnimatorController> c) {
    // Binding at once lets parameters be set straight after this call. The entry state waits for
    // the next Start or Update. Passing the controller that is already bound restarts nothing.
    controller = std::move(c);
    Ready();
}

// Brings the run-time state in line with the public field, which can be assigned directly without
// SetController. Methods that change values_ or enter a state call this first; otherwise their
// indices could belong to another controller.
bool Animator::Ready() {
    if (!controller) return false;
    if (controller.get() == bound_) return true;
    Leave();
    // Shared ownership keeps bound_ valid after the field is overwritten. It also makes the
    // pointer comparison above reliable, since a new controller cannot be allocated at the old
    // one's address while this reference lasts.
    keep_ = controller;
    bound_ = controller.get();
    values_.clear();
    // values_ runs parallel to parameters(), so a parameter's index serves both. Triggers start
    // cleared.
    for (const auto& p : bound_->parameters()) values_.push_back(p.trigger ? 0 : p.initial);
    targets_.clear();
    targetsBound_ = false;
    // -1 makes the next Start or Update enter the entry state, unless Play picks a state before
    // that.
    state_ = -1;
    stateTime_ = 0.0;
    blendTime_ = blendElapsed_ = 0.0f;
    return true;
}

// Looks the name up and checks its kind, logging any mismatch under the name of the calling
// operation. The result points into controller->parameters(), so callers get the index by
// subtracting data().
const AnimParameter* Animator::Parameter(const std::string& name, bool trigger, const char* op) const {
    std::string call = std::string(op) + "(\"" + name + "\")";
    if (!controller) {
        Report(call + ": it has no controller");
        return nullptr;
    }
    int i = controller->FindParameter(name);
    if (i < 0) {
        Report(call + ": no such parameter (triggers: " + Names(*controller, true) +
               "; integers: " + Names(*controller, false) + ")");
        return nullptr;
    }
    const AnimParameter& p = controller->parameters()[static_cast<size_t>(i)];
    if (p.trigger != trigger) {
        Report(call + ": \"" + name + "\" is " +
               (p.trigger ? "a trigger, not an integer" : "an integer, not a trigger"));
        return nullptr;
    }
    return &p;
}

void Animator::SetInteger(const std::string& name, int value) {
    const AnimParameter* p = Parameter(name, false, "SetInteger");
    // Binding happens here if it has not yet, so a value set before Start survives: Start then
    // finds the controller bound and does not reset values_.
    if (!p || !Ready()) return;
    values_[static_cast<size_t>(p - controller->parameters().data())] = value;
}

int Animator::GetInteger(const std::string& name) const {
    const AnimParameter* p = Parameter(name, false, "GetInteger");
    if (!p) return 0;
    // A const method cannot bind, and until then values_ may belong to another controller, so the
    // new controller's initial value is the answer.
    if (controller.get() != bound_) return p->initial;
    return values_[static_cast<size_t>(p - controller->parameters().data())];
}

void Animator::SetTrigger(const std::string& name) {
    const AnimParameter* p = Parameter(name, true, "SetTrigger");
    if (!p || !Ready()) return;
    values_[static_cast<size_t>(p - controller->parameters().data())] = 1;
}

void Animator::ResetTrigger(const std::string& name) {
    const AnimParameter* p = Parameter(name, true, "ResetTrigger");
    if (!p || !Ready()) return;
    values_[static_cast<size_t>(p - controller->parameters().data())] = 0;
}

bool Animator::IsTriggerSet(const std::string& name) const {
    const AnimParameter* p = Parameter(name, true, "IsTriggerSet");
    // Binding clears every trigger, so with an unbound controller none can be set.
    if (!p || controller.get() != bound_) return false;
    return values_[static_cast<size_t>(p - controller->parameters().data())] != 0;
}

void Animator::SetIntegerFrom(const std::string& assignment) {
    size_t eq = assignment.find('=');
    int value = 0;
    // The name and the value must both be non-empty. In "CurAnim=1" eq is 7 and the value is the
    // one character after it.
    bool ok = eq != std::string::npos && eq > 0 && eq + 1 < assignment.size();
    if (ok) {
        const char* first = assignment.data() + eq + 1;
        const char* last = assignment.data() + assignment.size();
        auto [end, ec] = std::from_chars(first, last, value);
        // Requiring the parse to reach the end refuses "CurAnim=1x", and the error code catches
        // numbers too large for an int. Spaces and a leading plus are refused too, while
        // "CurAnim=-2" passes.
        ok = ec == std::errc() && end == last;
    }
    if (!ok) {
        Report("SetInteger takes \"Name=Value\" with an integer value, not \"" + assignment + "\"");
        return;
    }
    SetInteger(assignment.substr(0, eq), value);
}

// ---------------------------------------------------------------- states

const std::string& Animator::stateName() const {
    // The method returns a reference, so the empty name needs storage that outlives the call.
    static const std::string kNone;
    return state_ >= 0 && bound_ ? bound_->states()[static_cast<size_t>(state_)].name : kNone;
}

// Naming the current state restarts it from time 0. Parameters and pending triggers stay as they
// are.
void Animator::Play(const std::string& state) {
    if (!Ready()) {
        Report("Play(\"" + state + "\"): it has no controller");
        return;
    }
    int s = bound_->FindState(state);
    if (s < 0) {
        std::string names;
        for (const auto& st : bound_->states()) names += (names.empty() ? "" : ", ") + st.name;
        Report("Play(\"" + state + "\"): no such state (" + names + ")");
        return;
    }
    Enter(s, 0.0f, 0.0);
    // Applies the new state now, so poses and clips that start at 0 take effect before the next
    // Update.
    Evaluate();
}

// Resolves the targets of every state once, at the first Enter after a controller is bound. An
// object added or renamed later is not picked up until another controller is bound.
void Animator::Bind() {
    targetsBound_ = true;
    targets_.assign(bound_->states().size(), {});
    for (size_t s = 0; s < bound_->states().size(); ++s) {
        const AnimState& st = bound_->states()[s];
        for (size_t i = 0; i < st.clips.size(); ++i) {
            const AnimClip& c = st.clips[i];
            Bound b;
            Transform* t = c.target.empty() ? &transform() : transform().Find(c.target);
            if (!t) {
                Report("state \"" + st.name + "\", clip " + std::to_string(i) + ": no object \"" + c.target +
                       "\" below it; the clip does nothing");
            } else if (c.kind == AnimClipKind::Enabled) {
                if (Component* comp = t->gameObject().GetComponent(c.component)) {
                    b.object = Handle<GameObject>(&t->gameObject());
                    b.component = comp->handle();
                } else {
                    Report("state \"" + st.name + "\", clip " + std::to_string(i) + ": " + PathOf(t->gameObject()) +
                           " has no " + c.component + "; the clip does nothing");
                }
            } else {
                b.object = Handle<GameObject>(&t->gameObject());
            }
            // A clip whose target was not found still gets an empty slot, because
            // targets_[state][clip] must line up with the controller's clip indices.
            targets_[s].push_back(std::move(b));
        }
    }
}

// Stops the tweens this state started and forgets its clip records. Poses already written stay,
// and the next state starts from them.
void Animator::Leave() {
    for (const Playing& p : playing_)
        if (p.tween) Tween::Stop(p.tween);
    playing_.clear();
}

void Animator::Enter(int state, float blend, double startTime) {
    if (!targetsBound_) Bind();
    // The old state's tweens must stop before the pose is read below, or they would go on driving
    // objects the new state animates.
    Leave();
    state_ = state;
    stateTime_ = startTime;
    blendTime_ = blend;
    blendElapsed_ = 0.0f;
    const AnimState& s = bound_->states()[static_cast<size_t>(state)];
    playing_.assign(s.clips.size(), Playing{});
    for (size_t i = 0; i < s.clips.size(); ++i) {
        const AnimClip& c = s.clips[i];
        GameObject* g = targets_[static_cast<size_t>(state)][i].object.Get();
        if (!g) continue;
        Playing& p = playing_[i];
        // The pose at entry serves twice: as the origin of the blend, and as the starting value of
        // a clip without its own "from".
        p.startRotation = g->transform().localRotation();
        p.startPosition = g->transform().localPosition();
        if (c.kind == AnimClipKind::Position) {
            p.from = c.hasFrom ? c.from : p.startPosition;
        } else if (c.kind == AnimClipKind::Rotation) {
            if (c.hasFrom) {
                p.from = c.from;
            } else {
                // From where the part stands, each angle the shorter way round to the clip's end.
                Vec3 e = math::ToEuler(p.startRotation);
                // With the part at 350 degrees and the clip ending at 10, the difference is 20, so
                // from becomes -10 and the part turns 20 degrees forward instead of 340 back.
                for (int k = 0; k < 3; ++k) p.from[k] = c.to[k] - math::DeltaAngle(e[k], c.to[k]);
            }
        }
    }
}

// Takes at most one transition per call, the first in written order whose trigger, conditions and
// end time all hold.
bool Animator::TryTransition() {
    const AnimState& s = bound_->states()[static_cast<size_t>(state_)];
    for (const AnimTransition& t : s.transitions) {
        if (t.trigger >= 0 && !values_[static_cast<size_t>(t.trigger)]) continue;
        bool ok = true;
        for (const AnimCondition& c : t.conditions) ok = ok && Holds(c, values_[static_cast<size_t>(c.parameter)]);
        if (!ok) continue;
        if (t.atEnd && stateTime_ < s.length - kDue) continue;
        // Only the trigger of the transition taken is used up; others stay pending for the states
        // that follow.
        if (t.trigger >= 0) values_[static_cast<size_t>(t.trigger)] = 0;
        // A state that simply runs out hands its overshoot on, so chains of states keep their rhythm.
        bool endOnly = t.atEnd && t.trigger < 0 && t.conditions.empty();
        // With a length of 1.0 and a state time of 1.02, the next state begins at 0.02. A
        // transition that also waits for a trigger or condition starts its target at 0, since the
        // time spent waiting is not overshoot.
        Enter(t.to, t.blend, endOnly ? std::max(0.0, stateTime_ - s.length) : 0.0);
        return true;
    }
    return false;
}

void Animator::Evaluate() {
    const AnimState& s = bound_->states()[static_cast<size_t>(state_)];
    // Weight of the new state against the pose at entry: 0.05 s into a 0.2 s blend gives 0.25.
    // Without a blend it is 1 from the first evaluation.
    const float w = blendTime_ > 0.0f ? std::min(blendElapsed_ / blendTime_, 1.0f) : 1.0f;
    for (size_t i = 0; i < s.clips.size() && i < playing_.size(); ++i) {
        const AnimClip& c = s.clips[i];
        const Bound& b = targets_[static_cast<size_t>(state_)][i];
        GameObject* g = b.object.Get();
        if (!g || g->destroyed()) continue;
        Playing& p = playing_[i];
        switch (c.kind) {
            case AnimClipKind::Rotation: {
                float e = EaseValue(c.ease, Progress(c, stateTime_));
                // The angles are interpolated one by one, which keeps the direction Enter chose
                // and allows turns of more than 180 degrees.
                Quat q = math::FromEuler(p.from + (c.to - p.from) * e);
                if (w < 1.0f) q = math::Slerp(p.startRotation, q, w);
                // Only changes are written, so a part at rest is not marked as moved every frame.
                if (!p.wrote || q != p.lastRotation) {
                    g->transform().SetLocalRotation(q);
                    p.lastRotation = q;
                    p.wrote = true;
                }
                break;
            }
            case AnimClipKind::Position: {
                float e = EaseValue(c.ease, Progress(c, stateTime_));
                Vec3 v = p.from + (c.to - p.from) * e;
                if (w < 1.0f) v = p.startPosition + (v - p.startPosition) * w;
                // The comparison is with the last value written, not with the object's present
                // position, so a move made by other code stands until the clip's own value
                // changes.
                if (!p.wrote || v != p.lastPosition) {
                    g->transform().SetLocalPosition(v);
                    p.lastPosition = v;
                    p.wrote = true;
                }
                break;
            }
            case AnimClipKind::Active:
            case AnimClipKind::Enabled:
            case AnimClipKind::Tween: {
                int starts = 0;
                LocalTime(c, stateTime_, &starts);
                // One-shot clips fire once and looping ones once per turn. If a long frame takes
                // starts from 1 to 4, the clip still fires a single time, because fired jumps to
                // 4.
                if (starts <= p.fired) break;
                p.fired = starts;
                if (c.kind == AnimClipKind::Active) {
                    g->SetActive(c.value);
                } else if (c.kind == AnimClipKind::Enabled) {
                    if (Component* comp = b.component.Get()) comp->SetEnabled(c.value);
                } else {
                    // The previous turn's tween is stopped first so that two do not drive the same
                    // object; the new id is kept for Leave.
                    if (p.tween) Tween::Stop(p.tween);
                    p.tween = StartTween(c, g).SetEase(c.ease).id();
                }
                break;
            }
        }
    }
}

// ---------------------------------------------------------------- lifecycle

void Animator::Start() {
    if (!Ready()) {
        Log::Warning("Animator on " + PathOf(gameObject()) + " has no controller; it does nothing");
        return;
    }
    // Play may have chosen a state before Start, and that choice stands.
    if (state_ < 0) {
        Enter(bound_->entry(), 0.0f, 0.0);
        Evaluate();
    }
}

void Animator::Update() {
    if (!Ready()) return;
    // Reached when a controller was assigned since the last frame. It comes before the time check,
    // so the first pose appears even while time is frozen.
    if (state_ < 0) {
        Enter(bound_->entry(), 0.0f, 0.0);
        Evaluate();
    }
    // Frozen game time holds everything, pending triggers included.
    const float dt = Time::deltaTime();
    if (!(dt > 0.0f)) return;
    // Transitions are tried before time advances, so the pose at a state's end is shown for one
    // frame. A state of length 1.0 that ended a frame at 1.01 hands on 0.01, and with a dt of 0.02
    // the next one is evaluated at 0.03.
    TryTransition();
    stateTime_ += dt;
    if (blendElapsed_ < blendTime_) blendElapsed_ = std::min(blendElapsed_ + dt, blendTime_);
    Evaluate();
}

// Tweens started by clips would otherwise run on after the animator is gone.
void Animator::OnDestroy() { Leave(); }

void Animator::Report(const std::string& what) const {
    Log::Error("Animator on " + PathOf(gameObject()) + ": " + what);
}

// ---------------------------------------------------------------- registry

void RegisterAnimTypes() {
    TypeBuilder<Animator> b("Animator");
    b.Field("controller", &Animator::controller)
        .Op("SetTrigger", &Animator::SetTrigger)
        .Op("ResetTrigger", &Animator::ResetTrigger)
        .Op("SetInteger", &Animator::SetIntegerFrom)
        .Op("Play", &Animator::Play);
    // Scripts read the current state; the first one is the controller's "entry", so scenes may not set it.
    FieldInfo state;
    state.name = "state";
    state.typeName = "state name (read-only)";
    // Refuses every value, so a scene that tries to set "state" gets this explanation.
    state.check = [](const Json&, const CheckContext&, const std::string&) {
        return std::string(
            "no \"state\" (it only reports the current state; the controller's \"entry\" names the first)");
    };
    state.read = [](void*, const Json&, const ReadContext&) {};
    state.write = [](const void* obj) { return Json(static_cast<const Animator*>(obj)->stateName()); };
    b.info().fields.push_back(std::move(state));
}

}  // namespace engine
