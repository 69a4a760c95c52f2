// A wheel that turns with its cart.
#pragma once

#include "engine/core/core.h"
#include "game/track/track_cart.h"

namespace engine {
class Rigidbody;
}  // namespace engine

namespace Korvane::Track {

// Turns a wheel at the rate its cart rolls along the rails.
class WheelSpin : public engine::Component {
public:
    float wheelRadius = 0.25f;
    engine::Handle<TrackCart> cart;
    engine::Handle<engine::Rigidbody> rb;

    void Start() override;
    void Update() override;
};

}  // namespace Korvane::Track
