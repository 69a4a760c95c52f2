// The rolling sound of a cart and the speed curves its clips follow.
#pragma once

#include <string>
#include <vector>

#include "engine/core/core.h"
#include "game/track/track_cart.h"

namespace engine {
class AudioSource;
class Rigidbody;
}  // namespace engine

namespace Korvane::Track {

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

}  // namespace Korvane::Track
