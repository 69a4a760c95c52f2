// Animators: integer parameters and triggers drive a small state machine whose states play clips on the
// animator's object and its children (local rotations and positions, activation, a component's enabled
// flag, and the tween layer's moves, scales and turns). Evaluated in Update in scaled game time, so a
// time scale of 0 holds every animator where it is. The scene format is in assets/README.md ("Animators").
//
//   gate->SetTrigger("Close");          // from code
//   {"operation": "SetTrigger", "argument": "Close"}      // from a scene binding, a message or a script
//   {"operation": "SetInteger", "argument": "CurAnim=1"}  // integers travel as "Name=Value"
#pragma once

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/core.h"
#include "engine/tween/tween.h"

namespace engine {

// ---------------------------------------------------------------- controller

enum class AnimClipKind { Rotation, Position, Active, Enabled, Tween };
enum class AnimTweenKind { Move, MoveFrom, Scale, ScaleFrom, RotateTo };
enum class AnimCompare { Equals, NotEqual, Greater, Less };

struct AnimClip {
    AnimClipKind kind = AnimClipKind::Rotation;
    std::string target;  // child names below the animator's object, "Arm/Tip"; "" is the object itself
    float duration = 0.0f;
    float at = 0.0f;  // seconds into the state at which the clip starts
    bool loop = false;
    Ease ease = Ease::Linear;
    // Rotation (local Euler degrees) and position (local): from `from`, or from the pose the target has
    // when the state is entered, to `to`.
    bool hasFrom = false;
    Vec3 from{0.0f};
    Vec3 to{0.0f};
    // Active and Enabled: the value set; Enabled also names the component type it switches.
    bool value = false;
    std::string component;
    // Tween: the maker and its axis (All for the vector forms); the target value is `to` (`to.x` for one
    // axis and for RotateTo).
    AnimTweenKind tween = AnimTweenKind::Move;
    Axis axis = Axis::All;
};

struct AnimCondition {
    int parameter = 0;
    AnimCompare compare = AnimCompare::Equals;
    int value = 0;
};

struct AnimTransition {
    int to = 0;
    int trigger = -1;  // parameter index, -1 for none
    std::vector<AnimCondition> conditions;
    bool atEnd = false;  // only once the state has played its length
    float blend = 0.0f;  // seconds over which the pose crosses over to the new state
};

struct AnimState {
    std::string name;
    std::vector<AnimClip> clips;
    std::vector<AnimTransition> transitions;  // tried in order; the first that holds is taken
    float length = 0.0f;                      // end of the latest clip (at + duration)
};

struct AnimParameter {
    std::string name;
    bool trigger = false;
    int initial = 0;
};

// The states, clips, transitions and parameters of an animator: read-only once made, shared by every
// animator that uses it.
class AnimatorController {
public:
    // Reads a controller from JSON. Null with `error` set when refused; the error leads with where inside
    // the controller the fault is ("states: [1]: transitions: [0]: to: a state of this animator ...") so
    // that a scene file can point at the value. With a check context, clip targets are looked up in the
    // file being checked.
    static std::shared_ptr<const AnimatorController> Parse(const Json& j, std::string& error,
                                                           const CheckContext* ctx = nullptr);

    const std::vector<AnimParameter>& parameters() const { return parameters_; }
    const std::vector<AnimState>& states() const { return states_; }
    int entry() const { return entry_; }
    int FindState(std::string_view name) const;
    int FindParameter(std::string_view name) const;
    // The JSON it was read from (written back when an animator is copied).
    const Json& source() const { return source_; }

private:
    friend class ControllerReader;
    std::vector<AnimParameter> parameters_;
    std::vector<AnimState> states_;
    int entry_ = 0;
    Json source_;
};

// Scene files write the controller in line: "controller": {"integers": ..., "triggers": ..., "states": ...}.
template <>
struct FieldCodec<std::shared_ptr<const AnimatorController>> {
    static std::string Name() { return "animator controller"; }
    static std::string Check(const Json& j, const CheckContext& ctx, const std::string& path);
    static void Read(const Json& j, std::shared_ptr<const AnimatorController>& v, const ReadContext& ctx);
    static Json Write(const std::shared_ptr<const AnimatorController>& v);
};

// ---------------------------------------------------------------- animator

class Animator : public Component {
public:
    // Registered as the field "controller". Changing it (or SetController) starts the animator afresh.
    std::shared_ptr<const AnimatorController> controller;

    void SetController(std::shared_ptr<const AnimatorController> c);

    // Parameters. A name the controller does not have (or of the other kind) is logged as an error and
    // changes nothing. A trigger stays set until a transition takes it or ResetTrigger clears it.
    void SetInteger(const std::string& name, int value);
    int GetInteger(const std::string& name) const;
    void SetTrigger(const std::string& name);
    void ResetTrigger(const std::string& name);
    bool IsTriggerSet(const std::string& name) const;
    // The registry's one-argument form of SetInteger: "CurAnim=1".
    void SetIntegerFrom(const std::string& assignment);

    // Enters a state at once, without blending.
    void Play(const std::string& state);

    // "" until the first state is entered.
    const std::string& stateName() const;
    int stateIndex() const { return state_; }
    // Seconds played in the current state.
    float stateTime() const { return static_cast<float>(stateTime_); }
    bool blending() const { return blendTime_ > 0.0f && blendElapsed_ < blendTime_; }

    void Start() override;
    void Update() override;
    void OnDestroy() override;

private:
    struct Bound {
        Handle<GameObject> object;
        Handle<Component> component;
    };
    struct Playing {
        Quat startRotation = math::Identity();
        Vec3 startPosition{0.0f};
        Vec3 from{0.0f};
        int fired = 0;
        TweenId tween = 0;
        bool wrote = false;
        Quat lastRotation = math::Identity();
        Vec3 lastPosition{0.0f};
    };

    bool Ready();
    const AnimParameter* Parameter(const std::string& name, bool trigger, const char* op) const;
    void Bind();
    void Enter(int state, float blend, double startTime);
    void Leave();
    bool TryTransition();
    void Evaluate();
    void Report(const std::string& what) const;

    const AnimatorController* bound_ = nullptr;  // the controller the state below belongs to
    std::shared_ptr<const AnimatorController> keep_;
    std::vector<int> values_;  // per parameter: an integer, or 1 for a set trigger
    std::vector<std::vector<Bound>> targets_;
    bool targetsBound_ = false;
    int state_ = -1;
    double stateTime_ = 0.0;
    float blendTime_ = 0.0f;
    float blendElapsed_ = 0.0f;
    std::vector<Playing> playing_;
};

// Registers "Animator" with its field "controller", the read-only field "state" (for scripts) and the
// operations SetTrigger, ResetTrigger, SetInteger ("Name=Value") and Play (idempotent).
void RegisterAnimTypes();

}  // namespace engine
