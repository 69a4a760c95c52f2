// What a cart asks of the train it belongs to. The track system states it and the trains implement it
// (the level's player and AI train controllers), so the track needs nothing of the level.
#pragma once

#include "engine/core/core.h"

namespace Korvane::Track {

class TrainDriver : public engine::Component {
public:
    // The factor on the piece's drive force, read by every cart of the train each physics step.
    virtual float Throttle() const = 0;
    // While true the drive pushes against the piece's direction: what is left of the throttle brakes.
    virtual bool BrakeHeld() const { return false; }
    // While false the train's carts skip their track update (an AI train that has not started).
    virtual bool Running() const { return true; }
    // The lead cart's speed in display units (track speed x TrackCart::kDisplaySpeedFactor, truncated),
    // published every physics step.
    virtual void PublishDisplaySpeed(int) {}
    // A cart reset to a standstill puts the train's throttle control back to 0.
    virtual void ThrottleToZero() {}
};

// A train run at a set throttle, for track scenes without a level (the demo oval). Like a train
// controller it links every cart at and below its object to itself when it wakes.
class SteadyThrottle : public TrainDriver {
public:
    float Accel = 0.0f;

    void Awake() override;
    float Throttle() const override { return Accel; }
};

}  // namespace Korvane::Track
