// A car of a train riding the rails. It is held on the rail by a hidden guide body placed every
// physics step on the tangent at the point the cart is about to reach; the cart slides only along
// that tangent. The current piece pushes or brakes it, it rolls onto neighbours at the ends, and at
// open ends it falls off, runs straight on or is stopped.
#pragma once

#include <memory>

#include "engine/core/core.h"
#include "engine/physics/physics.h"
#include "game/track/simple_transform.h"
#include "game/track/track.h"
#include "game/track/train_driver.h"

namespace Korvane::Track {

class TrackCart : public engine::Component {
public:
    static constexpr float leadFactor = 1.0f;
    // Shown speed = track speed times this (the figure on the speedometer).
    static constexpr float kDisplaySpeedFactor = 16.5f;
    // Below this forward speed a cart on a stopping brake counts as standing.
    static constexpr float kStandingSpeed = 0.006f;
    // Brake drag: ApplyBrakes moves the drag toward kBrakedDrag by this share of the gap per unit of
    // BreakForce.
    static constexpr float kBrakedDrag = 2.0f;
    static constexpr float kBrakeDragShare = 0.0001f;

    bool isAITrain = false;
    engine::Handle<TrainDriver> AITrainCont;
    engine::Handle<TrainDriver> TrainCont;
    static inline bool DebugDrawTracking = false;
    static inline bool DebugDrawSpeed = false;
    bool isFirstCart = false;
    engine::Handle<Track> _currentTrack;
    float clearingDistance = 0.5f;
    bool prorateForces = true;
    bool cartReversed = false;
    float curvePreservation = 0.0f;
    // The drag a released brake returns the cart to: how freely this train rolls (scene data).
    float runningDrag = 0.3f;
    engine::Handle<engine::GameObject> guide;
    engine::Handle<engine::ConfigurableJoint> trackJoint;
    engine::Handle<engine::ConfigurableJoint> guideJoint;
    engine::Handle<engine::FixedJoint> brakeJoint;
    engine::Handle<engine::ConfigurableJoint> endJoint;
    engine::Handle<engine::Rigidbody> cartRB;
    engine::Handle<engine::Rigidbody> trackRB;
    SimpleTransformRef LastTangent;
    int brakesCooldown = 0;
    float CurPos = 0.0f;
    float Speed = 0.0f;

    // The force that brings a body from `current` to `target` speed within one physics step.
    static float ProrateForce(float current, float target, float mass);

    void Start() override;
    void FixedUpdate() override;
    void OnDisable() override;
    void OnJointBreak(float breakForce) override;

    Track* CurrentTrack() const { return _currentTrack.Get(); }
    // The train this cart belongs to: its AI controller on an AI train, else its train controller.
    TrainDriver* Driver() const { return isAITrain ? AITrainCont.Get() : TrainCont.Get(); }
    // Leaves the old piece (callbacks, collisions) and enters the new one; none takes the cart off.
    void SetCurrentTrack(Track* track);
    void RemoveFromTrack() { SetCurrentTrack(nullptr); }
    void SwitchCurrentSectionTo(Track* track) { SetCurrentTrack(track); }

    // Commands of the train controllers.
    void ApplyBrakes(float BreakForce);
    void HardSTop();
    void Stabilize();
    void MoveNow();
    void ResetCart();

    // Velocity along the tangent relative to the track body (the latest tangent when none given).
    Vec3 GetVelocityOnTrack(const SimpleTransform* tangent = nullptr) const;
    void AddForceFromTrack(const Vec3& force);

protected:
    void SetupGuide();
    SimpleTransform UpdateTrackSlider();
    void RollToNextTrack(bool offEnd);
    void PreserveCurve(const SimpleTransform& tangent);
    // Returns the forwardness; `handled` is false when the piece has no brakes record.
    float PushThings(const SimpleTransform& tangent, bool& handled);
    void UpdateEndStop(const SimpleTransform& tangent, float forwardness);
    void BlockMovement(const SimpleTransform& tangent, const Vec3& end);
    void RepairVelocity(const SimpleTransform* tangent);

private:
    engine::Rigidbody* Body() const;
    void RemoveGuide();
    void RemoveBrakeLock();
    void RemoveEndStop();
    engine::Routine SetVelocityAfterStep(Vec3 velocity);
};

}  // namespace Korvane::Track
