// Drive controller of an AI train: it waits until started, then runs its carts at full throttle until a
// stop point halts it. While not Active its carts skip their track update.
#pragma once

#include <vector>

#include "game/track/train_driver.h"

namespace Korvane::Track {
class TrackCart;
}

class AITrainController : public Korvane::Track::TrainDriver {
public:
    bool Active = false;
    float Accel = 0.0f;
    std::vector<engine::Handle<Korvane::Track::TrackCart>> AllCarts;  // gathered at the first frame

    void Start() override;
    // Running from rest at full throttle.
    void StartTrain();
    // Stopped dead, for good unless started again.
    void StopTrain();

    float Throttle() const override { return Accel; }
    bool Running() const override { return Active; }
};
