// A stop on a piece of track: brakes an arriving cart to a halt, waits, then sends it on.
#pragma once

#include <memory>
#include <vector>

#include "engine/core/core.h"
#include "game/track/track.h"
#include "game/track/track_cart.h"

namespace Korvane::Track {

class Station : public engine::Component {
public:
    float waitTime = 5.0f;
    std::vector<engine::Handle<TrackCart>> cartsToStop;
    SpeedAndForceRef startingForce = std::make_shared<SpeedAndForce>(SpeedAndForce{10.0f, 5.0f, ActDirection::Forward});
    SpeedAndForceRef stoppingForce = std::make_shared<SpeedAndForce>(SpeedAndForce{0.0f, 10.0f, ActDirection::Both});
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

}  // namespace Korvane::Track
