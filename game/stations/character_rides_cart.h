// A walking figure that boards, rides and leaves a cart.
#pragma once

#include <string>

#include "engine/core/core.h"
#include "game/stations/first_person_walker.h"
#include "game/track/track_cart.h"

namespace engine {
class Camera;
}  // namespace engine

namespace Korvane::Track {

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

}  // namespace Korvane::Track
