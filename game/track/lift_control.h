// A lift that carries a piece of track, and the cart on it, between two levels of line.
#pragma once

#include <vector>

#include "engine/core/core.h"
#include "game/track/track.h"
#include "game/track/track_cart.h"

namespace Korvane::Track {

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

}  // namespace Korvane::Track
