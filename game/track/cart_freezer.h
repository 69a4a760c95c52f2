// Carts held still until another cart reaches a given piece.
#pragma once

#include <vector>

#include "engine/core/core.h"
#include "game/track/track.h"
#include "game/track/track_cart.h"

namespace Korvane::Track {

// Holds carts still (kinematic) until `unlockCar` reaches `unlockPoint`.
class CartFreezer : public engine::Component {
public:
    std::vector<engine::Handle<TrackCart>> cartsToFreeze;
    engine::Handle<TrackCart> unlockCar;
    engine::Handle<Track> unlockPoint;

    void Start() override;
    void Update() override;
};

}  // namespace Korvane::Track
