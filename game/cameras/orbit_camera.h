// The orbit camera circles its target at `distance`, steered by one finger on the touch pad
// "Touchpad"; PinchZoom changes the distance with two fingers. In a level it is the first driving view
// and plays a short automatic swing at the start and after each respawn (ResetCam); in the train
// showroom (TrainSelection) it only swings sideways within a fixed arc. In a level it pulls in along its
// boom toward the target where the ground or a tunnel's hill lies between (CameraClearance).
#pragma once

#include "engine/core/core.h"
#include "game/cameras/camera_clearance.h"

namespace engine {
class Rigidbody;
class TouchPad;
}  // namespace engine

class OrbitCamera : public engine::Component {
public:
    // The orbit camera that started last.
    static inline engine::Handle<OrbitCamera> instance;

    // Expected to share the camera's parent: positions are combined in the parent's local space.
    engine::Handle<engine::Transform> target;
    float distance = 5.0f;
    float xSpeed = 105.0f;
    float ySpeed = 100.0f;
    float yMinLimit = -20.0f;
    float yMaxLimit = 80.0f;
    engine::Handle<engine::Rigidbody> rigidbody;
    float x = 0.0f;  // yaw, degrees
    float y = 0.0f;  // pitch, degrees
    engine::Vec2 DiffValue{0.0f};
    engine::Vec2 XYResets{0.0f};
    float DummyTimer = 0.0f;
    engine::Vec3 Shake{0.0f};
    bool TrainSelection = false;

    static float ClampAngle(float angle, float min, float max);
    static float newClampAngle(float angle);

    // Back to the first-frame angles, and the automatic swing plays again.
    void ResetCam();

    void Start() override;
    void LateUpdate() override;

    // The share of the boom in use (1: the whole `distance`).
    float boomReach() const { return boom_.value(); }

private:
    // How far ahead of the target's motion the boom looks for what is coming, seconds.
    static constexpr float kLookAhead = 0.6f;
    void KeepClear(const engine::Transform& target);
    CameraClearance clearance_;
    BoomReach boom_;
    engine::Vec3 lastPivot_{0.0f};
    bool havePivot_ = false;
};

class PinchZoom : public engine::Component {
public:
    int count = 2;  // the pinch works only while this is 2
    engine::Handle<engine::TouchPad> TouchPad;

    static constexpr float kMinDistance = 4.0f;
    static constexpr float kMaxDistance = 30.0f;
    static constexpr float kMaxStep = 0.8f;

    void Update() override;
};
