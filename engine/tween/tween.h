// Tweens: move an object along a path of waypoints or to / from a coordinate, scale to / from, rotate to an
// angle, or drive any float / 2- / 3-vector through a setter. Duration, delay, easing and a completion call by
// operation name; all in scaled game time (frozen at time scale 0). Tweens advance in the Update phase, from
// the frame after the one that made them. A tween whose object is destroyed ends silently.
//
//   Tween::MoveY(label, 500.0f, 1.0f).SetEase(Ease::OutBack);
//   Tween::MovePath(passenger, waypoints, 6.0f).SetDelay(0.5f).SetOrientToPath().OnComplete(passenger, "HideChild");
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "engine/core/core.h"

namespace engine {

// Easing curves (from tweeny). Default means quadratic ease-out, the curve a tween gets when none is named.
enum class Ease {
    Default,
    Linear,
    InQuad,
    OutQuad,
    InOutQuad,
    InCubic,
    OutCubic,
    InOutCubic,
    InSine,
    OutSine,
    InOutSine,
    InExpo,
    OutExpo,
    InOutExpo,
    InBack,
    OutBack,
    InOutBack,
    OutBounce,
    OutElastic,
};
constexpr Ease kDefaultEase = Ease::OutQuad;
// Eased progress for t in 0..1 (t is clamped); back and elastic curves leave 0..1 on the way.
float EaseValue(Ease ease, float t);
// "linear", "easeOutBack", ... (the enum names with "ease" in front, or "linear" / "default"); false if unknown.
bool ParseEase(const std::string& name, Ease& out);

enum class Axis { X, Y, Z, All };

using TweenId = std::uint64_t;

// Returned by every tween maker to set the tween up in the same statement. Setting delay or easing after the
// tween started has no effect on what has run. An empty ref (id 0) ignores every call.
class TweenRef {
public:
    TweenRef() = default;
    explicit TweenRef(TweenId id) : id_(id) {}
    TweenId id() const { return id_; }

    TweenRef& SetDelay(float seconds);
    TweenRef& SetEase(Ease ease);
    // Turn the object to face along its path (MovePath only).
    TweenRef& SetOrientToPath(bool on = true);
    // Advance in unscaled time instead (menus that must animate while the game is frozen).
    TweenRef& SetIgnoreTimeScale(bool on = true);
    // At the end, send `operation` to every component of `target` that has it; nothing if the target is gone.
    TweenRef& OnComplete(GameObject* target, std::string operation, Value arg = {});
    TweenRef& OnComplete(std::function<void()> fn);

private:
    TweenId id_ = 0;
};

namespace Tween {

// World position, all axes or one (the others follow whatever else moves them). The start is where the
// object is when the tween starts, after its delay.
TweenRef Move(GameObject* obj, const Vec3& to, float duration);
TweenRef MoveX(GameObject* obj, float to, float duration);
TweenRef MoveY(GameObject* obj, float to, float duration);
TweenRef MoveZ(GameObject* obj, float to, float duration);
TweenRef MoveAxis(GameObject* obj, Axis axis, float to, float duration);
// From a world position back to where the object stands now: the object is put at `from` at once (so it does
// not show at its destination during the delay) and returns to its present position.
TweenRef MoveFrom(GameObject* obj, const Vec3& from, float duration);
TweenRef MoveFromAxis(GameObject* obj, Axis axis, float from, float duration);

// Along a smooth curve (centripetal Catmull-Rom) through every waypoint, first to last, at an even pace.
// Waypoint positions are read when the tween starts; waypoints destroyed by then are left out.
TweenRef MovePath(GameObject* obj, const std::vector<Handle<Transform>>& waypoints, float duration);
TweenRef MovePath(GameObject* obj, const std::vector<Vec3>& points, float duration);

// Local scale.
TweenRef Scale(GameObject* obj, const Vec3& to, float duration);
// Put at `from` at once, back to the present local scale.
TweenRef ScaleFrom(GameObject* obj, const Vec3& from, float duration);

// World Euler angle about one axis to `degrees` the shorter way round; the other two angles stay as they
// were when the tween started.
TweenRef RotateTo(GameObject* obj, Axis axis, float degrees, float duration);

// Values through a setter. `owner` (may be null) ties the tween to an object: StopAll(owner) stops it and it
// ends silently when the owner is destroyed. The getter forms read the start value when the tween starts.
TweenRef Value(GameObject* owner, float from, float to, float duration, std::function<void(float)> set);
TweenRef Value(GameObject* owner, const Vec2& from, const Vec2& to, float duration,
               std::function<void(const Vec2&)> set);
TweenRef Value(GameObject* owner, const Vec3& from, const Vec3& to, float duration,
               std::function<void(const Vec3&)> set);
TweenRef ValueTo(GameObject* owner, std::function<float()> get, float to, float duration,
                 std::function<void(float)> set);
TweenRef ValueTo(GameObject* owner, std::function<Vec2()> get, const Vec2& to, float duration,
                 std::function<void(const Vec2&)> set);
TweenRef ValueTo(GameObject* owner, std::function<Vec3()> get, const Vec3& to, float duration,
                 std::function<void(const Vec3&)> set);

// Stops without completion calls.
void StopAll(GameObject* obj);
void Stop(TweenId id);
bool IsTweening(const GameObject* obj);
bool IsRunning(TweenId id);
// Tweens alive in the current engine (waiting or running).
int Count();

}  // namespace Tween

}  // namespace engine
