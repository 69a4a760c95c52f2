// Small scene components built on track pieces and carts: a switch that bends a piece from one target
// to another, a one-shot re-linking trigger, a tap target for a switch, wheel spin, cart sound, and
// utility pieces for demo scenes (freezing carts, a station cycle, a push zone, a lift, a speed
// panel, riding a cart on foot).
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/core.h"
#include "game/track/simple_transform.h"
#include "game/track/track.h"
#include "game/track/track_cart.h"

namespace engine {
class AudioSource;
class Camera;
class Rigidbody;
class Slider;
}  // namespace engine

namespace Korvane::Track {

// ---------------------------------------------------------------- switches

enum class SwitchSide : std::int32_t { SwitchStart = 0, SwitchEnd = 1 };

// Bends its piece's end (or start) from where it is onto one of `positions` over `switchSpeed`
// seconds, then snaps and links the two.
class TrackSwitcher : public engine::Component {
public:
    std::vector<engine::Handle<Track>> positions;
    float switchSpeed = 1.0f;  // seconds for one switch; 0 switches in the next physics step
    SwitchSide switchSide = SwitchSide::SwitchEnd;
    engine::Handle<Track> track;
    bool switching = false;
    int desiredPosition = 0;
    SimpleTransform lastPosition;
    float switchStartTime = 0.0f;

    bool endSwitching() const { return switchSide == SwitchSide::SwitchEnd; }

    void Awake() override;
    void FixedUpdate() override;

    void Switch(int index);
    // The next target after the current one, cycling.
    void Switch();
};

// Once `triggerCart` rides `triggerTrack`, turns `switched` round to meet `switchedTo` start to start
// and links them; then switches itself off.
class TriggerTrackSwitch : public engine::Component {
public:
    engine::Handle<TrackCart> triggerCart;
    engine::Handle<Track> triggerTrack;
    engine::Handle<Track> switched;
    engine::Handle<Track> switchedTo;

    void Update() override;
};

// A tap (or click) on this object's collider throws the switcher.
class TouchSwitch : public engine::Component {
public:
    engine::Handle<TrackSwitcher> switcher;

    void Update() override;
    // The collider under a screen point, seen through the main camera, is this object's.
    bool IsHitAt(const engine::Vec2& screen) const;
};

// ---------------------------------------------------------------- cart dressing

// Turns a wheel at the rate its cart rolls along the rails.
class WheelSpin : public engine::Component {
public:
    float wheelRadius = 0.25f;
    engine::Handle<TrackCart> cart;
    engine::Handle<engine::Rigidbody> rb;

    void Start() override;
    void Update() override;
};

// A value over 0..1 given by keys, eased between them (flat at every key).
struct AnimationCurve {
    static constexpr const char* kTypeName = "AnimationCurve";
    std::vector<engine::Vec2> keys;  // (time, value), in increasing time
    bool empty() const { return keys.empty(); }
    float Evaluate(float t) const;
};

struct CartSoundClipInfo {
    static constexpr const char* kTypeName = "CartSoundClipInfo";
    std::string clip = "rail";
    float referenceSpeedPercent = 0.5f;
    float speedScale = 1.0f;
    AnimationCurve volumeVsSpeed;
    engine::Handle<engine::AudioSource> currentSource;  // not saved
};

// Rolling sound of a cart: each clip fades in and out over a speed band and its pitch follows the
// speed; bumps, dips and turns make it louder.
class TrackCartSound : public engine::Component {
public:
    float maxSpeed = 60.0f;
    float rotationAmplification = 0.01f;
    float accelerationAmplification = 0.01f;
    std::vector<CartSoundClipInfo> clips;
    engine::Handle<engine::AudioSource> primarySource;
    engine::Handle<TrackCart> cart;
    engine::Handle<engine::Rigidbody> cartRB;
    float baseVolume = 1.0f;
    float trackiness = 0.0f;
    Vec3 lastVelocity{0.0f};
    Quat lastRotation = engine::math::Identity();
    std::vector<engine::Handle<engine::AudioSource>> sources;

    void Start() override;
    void FixedUpdate() override;

    // 1 on a smooth straight; more while the cart is thrown about. Updates the last velocity and rotation.
    float IntensityModifier();

private:
    engine::AudioSource* AllocateSource();
    bool started_ = false;
};

// ---------------------------------------------------------------- utilities

// Holds carts still (kinematic) until `unlockCar` reaches `unlockPoint`.
class CartFreezer : public engine::Component {
public:
    std::vector<engine::Handle<TrackCart>> cartsToFreeze;
    engine::Handle<TrackCart> unlockCar;
    engine::Handle<Track> unlockPoint;

    void Start() override;
    void Update() override;
};

// Pushes a body that comes within `triggerDistance` of this object.
class ReverseForce : public engine::Component {
public:
    engine::Handle<engine::Rigidbody> thingToReverse;
    float triggerDistance = 0.0f;
    Vec3 force{0.0f};

    void Update() override;
};

// A stop on its piece: brakes an arriving cart to a halt, waits, then sends it on.
class Station : public engine::Component {
public:
    float waitTime = 5.0f;
    std::vector<engine::Handle<TrackCart>> cartsToStop;
    SpeedAndForceRef startingForce =
        std::make_shared<SpeedAndForce>(SpeedAndForce{10.0f, 5.0f, ActDirection::Forward});
    SpeedAndForceRef stoppingForce =
        std::make_shared<SpeedAndForce>(SpeedAndForce{0.0f, 10.0f, ActDirection::Both});
    float speedTolerance = 0.01f;
    TrackCartEvent onCartArriving;
    TrackCartEvent onCartArrived;
    TrackCartEvent onCartLeaving;
    TrackCartEvent onCartLeft;
    engine::Handle<Track> track;
    engine::Handle<TrackCart> currentCart;
    float waitStartTime = 0.0f;
    bool holdCart = false;

    void Awake() override;
    void OnEnable() override;

private:
    engine::Routine Cycle();
    TrackCart* CartOnPiece() const;
};

// Carries a lifted piece up and down between a feed-in piece (bottom) and a feed-out piece (top): the
// lifted piece rides on `lifterCart`, which is driven along `lifterTracks` at `liftSpeed`.
class LiftControl : public engine::Component {
public:
    engine::Handle<Track> liftedTrack;
    engine::Handle<Track> feedIn;
    engine::Handle<Track> feedOut;
    engine::Handle<TrackCart> lifterCart;
    std::vector<engine::Handle<Track>> lifterTracks;
    float liftSpeed = 2.0f;
    float liftForce = 2000.0f;
    bool atTop = false;
    engine::Handle<TrackCart> passenger;

    void Start() override;
    void OnDestroy() override;
    // Height of the lifter cart at which the lifted piece meets the feed-in (false) or feed-out (true).
    float TargetHeight(bool top);

private:
    engine::Routine Run();
    engine::Routine TravelTo(bool top);
    void Unlink();
    void DriveLifter(float speed);
    SpeedAndForceRef ownBrakes_;
    int enterListener_ = 0, leaveListener_ = 0;
    bool entered_ = false, left_ = false;
};

// Demo panel: one slider per course (a chain of pieces from its first piece) sets that course's
// drive speed; the main camera follows the scene's cart.
class SpeedControl : public engine::Component {
public:
    std::vector<engine::Handle<engine::Slider>> sliders;
    std::vector<engine::Handle<Track>> courses;  // first piece of each course
    engine::Handle<TrackCart> cart;
    float followDistance = 5.0f;
    float followHeight = 2.0f;

    void Start() override;
    void LateUpdate() override;
    void OnSlider(int course, float value);
    // The pieces of a course, following NextTrack until an open end or the first piece again.
    static std::vector<Track*> Course(Track* first);

private:
    std::vector<std::pair<engine::Slider*, int>> listeners_;
};

// A very small first-person walker: "Horizontal" / "Vertical" walk, "Mouse X" turns, height kept.
class FirstPersonWalker : public engine::Component {
public:
    float walkSpeed = 4.0f;
    float turnSpeed = 30.0f;  // degrees per unit of "Mouse X"
    float eyeHeight = 1.7f;

    void Update() override;
};

// Lets a walking character board the nearest cart with one button and step off with the other; on
// board it looks around with the mouse axes and pushes the cart with "Vertical".
class CharacterRidesCart : public engine::Component {
public:
    engine::Handle<FirstPersonWalker> character;
    engine::Handle<engine::Camera> characterCamera;
    std::string boardButton = "E";
    std::string leaveButton = "Q";
    float boardDistance = 3.0f;
    float lookSpeed = 30.0f;
    float pushForce = 200.0f;
    Vec3 seatOffset{0.0f, 1.2f, 0.0f};
    engine::Handle<TrackCart> ridingCart;

    void Start() override;
    void Update() override;
    void FixedUpdate() override;
    void Board(TrackCart* cart);
    void Leave();
    TrackCart* NearestCart() const;

private:
    float pitch_ = 0.0f;
};

// Registers the component types above (idempotent); called by RegisterTrackTypes.
void RegisterTrackComponentTypes();

}  // namespace Korvane::Track
